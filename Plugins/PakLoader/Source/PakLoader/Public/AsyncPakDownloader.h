#pragma once

#include "CoreMinimal.h"
#include "HttpFwd.h"
#include "Kismet/BlueprintAsyncActionBase.h"
#include "UObject/ScriptDelegates.h"

class FPakDownloadFile;

// (status code, body length, file written, bytes received so far); each event fills
// only its own fields and leaves the others 0 or empty.
DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(FDownloadPakDelegate, int32, HttpResponseCode, int32, ContentLength,
	const FString&, SavePath, int32, BytesReceived);

// Downloads one file over HTTP into SavePath, reporting progress, then exactly one of
// success or failure. The file is written beside SavePath first and takes its place only
// when the whole body has arrived with a success status, so a failed download leaves
// an existing file as it was.
class UAsyncPakDownloader : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UAsyncPakDownloader, UBlueprintAsyncActionBase)

public:
	UAsyncPakDownloader();

	FDownloadPakDelegate OnSuccess;
	FDownloadPakDelegate OnFail;
	FDownloadPakDelegate OnProgress;

	static UAsyncPakDownloader* DownloadPak(const FString& URL, const FString& SavePath);

private:
	void HandleRequestProgress(FHttpRequestPtr Request, int32 BytesSent, int32 BytesReceived);
	void HandleRequestComplete(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully);

	FString SavePath;
	// Shared with the HTTP worker, which writes the body into it.
	TSharedPtr<FPakDownloadFile, ESPMode::ThreadSafe> File;
};
