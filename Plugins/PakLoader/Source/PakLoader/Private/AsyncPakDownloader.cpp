#include "AsyncPakDownloader.h"

#include <algorithm>
#include <random>

#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

// Where a download is written: a temporary file beside the destination, which
// replaces the destination in one rename once the download has succeeded. The HTTP
// worker writes the pieces; the game thread commits or discards after the transfer
// has ended. Whatever is not committed is deleted when the last owner lets go.
// Folders the destination needs are made only on success: until then the file
// waits in the nearest folder that exists (on the same file system, so the rename
// still moves it in one step).
class FPakDownloadFile
{
public:
	explicit FPakDownloadFile(const FString& InDestination)
		: Destination(InDestination)
	{
	}

	~FPakDownloadFile()
	{
		Discard();
	}

	// On the HTTP worker, for each piece of the body. False stops the download.
	bool Write(const void* Data, int64 Length)
	{
		if (bFailed)
		{
			return false;
		}
		if (!Handle)
		{
			IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
			FString WaitingFolder = FPaths::GetPath(Destination);
			while (!WaitingFolder.IsEmpty() && !PlatformFile.DirectoryExists(*WaitingFolder))
			{
				const FString Parent = FPaths::GetPath(WaitingFolder);
				WaitingFolder = Parent == WaitingFolder ? FString() : Parent;
			}
			const FString Name = FPaths::GetCleanFilename(Destination);
			TempPath = MakeTempPath(WaitingFolder.IsEmpty() ? Name : WaitingFolder + TEXT("/") + Name);
			Handle.Reset(PlatformFile.OpenWrite(*TempPath));
			if (!Handle)
			{
				bFailed = true;
				return false;
			}
			bTempExists = true;
		}
		if (!Handle->Write(static_cast<const uint8*>(Data), Length))
		{
			bFailed = true;
			return false;
		}
		return true;
	}

	// Puts the written file in place of the destination; false (and nothing changed)
	// when nothing was written, a write failed, or the destination is read-only (as
	// the file manager's writers refuse to replace it).
	bool Commit()
	{
		if (bFailed || !Handle)
		{
			Discard();
			return false;
		}
		const bool bFlushed = Handle->Flush();
		Handle.Reset();
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (!bFlushed || (PlatformFile.FileExists(*Destination) && PlatformFile.IsReadOnly(*Destination)))
		{
			Discard();
			return false;
		}
		// The folders that are missing, innermost first.
		TArray<FString> Made;
		for (FString Folder = FPaths::GetPath(Destination); !Folder.IsEmpty() && !PlatformFile.DirectoryExists(*Folder);)
		{
			Made.Add(Folder);
			const FString Parent = FPaths::GetPath(Folder);
			Folder = Parent == Folder ? FString() : Parent;
		}
		const bool bFolders = Made.IsEmpty() || PlatformFile.CreateDirectoryTree(*Made[0]);
		if (!bFolders || !PlatformFile.ReplaceFile(*Destination, *TempPath))
		{
			Discard();
			for (const FString& Folder : Made)
			{
				PlatformFile.DeleteDirectory(*Folder);
			}
			return false;
		}
		bTempExists = false;
		return true;
	}

	void Discard()
	{
		Handle.Reset();
		if (bTempExists)
		{
			FPlatformFileManager::Get().GetPlatformFile().DeleteFile(*TempPath);
			bTempExists = false;
		}
	}

private:
	// "<destination>.<random>.temp": unique, so that downloads to one place never share
	// a file, and named like the other temporary files the updater clears away. A name
	// too long to take the suffix gives "<random>.temp" in the same folder instead.
	static FString MakeTempPath(const FString& Destination)
	{
		std::random_device Random;
		const uint64 Token = (static_cast<uint64>(Random()) << 32) ^ Random();
		const FString Suffix = FString::Printf(TEXT(".%016llx.temp"), static_cast<unsigned long long>(Token));
		constexpr size_t MaxNameBytes = 255;
		if (FPaths::GetCleanFilename(Destination).ToUTF8().size() + Suffix.ToUTF8().size() <= MaxNameBytes)
		{
			return Destination + Suffix;
		}
		const FString Directory = FPaths::GetPath(Destination);
		return (Directory.IsEmpty() ? FString() : Directory + TEXT("/")) + Suffix.Mid(1);
	}

	const FString Destination;
	FString TempPath;
	TUniquePtr<IFileHandle> Handle;
	bool bTempExists = false;
	bool bFailed = false;
};

namespace
{
	bool IsSeparator(TCHAR Char)
	{
		return Char == u'/' || Char == u'\\';
	}

	// The last component of the URL's path, without query or fragment; empty when it
	// is not usable as a file name. No percent-decoding: "%2e%2e" stays a plain name.
	FString NameFromURL(const FString& URL)
	{
		FString Path = URL;
		int32 Cut = Path.Find(TEXT("#"), ESearchCase::CaseSensitive);
		if (Cut != INDEX_NONE)
		{
			Path.LeftInline(Cut);
		}
		Cut = Path.Find(TEXT("?"), ESearchCase::CaseSensitive);
		if (Cut != INDEX_NONE)
		{
			Path.LeftInline(Cut);
		}
		// Past "scheme://authority", so that a bare host never becomes the name.
		const int32 SchemeEnd = Path.Find(TEXT("://"), ESearchCase::CaseSensitive);
		const int32 PathStart = SchemeEnd == INDEX_NONE ? 0 : Path.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, SchemeEnd + 3);
		if (PathStart == INDEX_NONE)
		{
			return FString();
		}
		const int32 LastSlash = Path.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		FString Name = Path.Mid(LastSlash + 1);
		const bool bUnusable = Name.IsEmpty() || Name == TEXT(".") || Name == TEXT("..")
			|| Name.FindLastCharByPredicate([](TCHAR Char) { return Char == u'\\' || Char < 0x20 || Char == 0x7F; }) != INDEX_NONE;
		return bUnusable ? FString() : Name;
	}

	// A SavePath that names a folder (it ends in a separator) receives the name of the
	// downloaded file.
	FString ResolveSavePath(const FString& SavePath, const FString& URL)
	{
		if (SavePath.IsEmpty() || !IsSeparator(SavePath[SavePath.Len() - 1]))
		{
			return SavePath;
		}
		const FString Name = NameFromURL(URL);
		return Name.IsEmpty() ? SavePath : SavePath + Name;
	}
}

UAsyncPakDownloader::UAsyncPakDownloader()
{
	// Nothing refers to a running download but its request, so it stays out of the
	// collector's reach until the request has completed.
	if (!HasAnyFlags(RF_ClassDefaultObject))
	{
		AddToRoot();
	}
}

UAsyncPakDownloader* UAsyncPakDownloader::DownloadPak(const FString& URL, const FString& SavePath)
{
	UAsyncPakDownloader* Downloader = NewObject<UAsyncPakDownloader>(GetTransientPackage());
	Downloader->SavePath = ResolveSavePath(SavePath, URL);
	Downloader->File = MakeShared<FPakDownloadFile, ESPMode::ThreadSafe>(Downloader->SavePath);

	const FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->OnProcessRequestComplete().BindUObject(Downloader, &UAsyncPakDownloader::HandleRequestComplete);
	Request->OnRequestProgress().BindUObject(Downloader, &UAsyncPakDownloader::HandleRequestProgress);
	// The body goes to the file as it arrives instead of into memory: packages are large.
	FHttpRequestStreamDelegate Stream;
	Stream.BindLambda([File = Downloader->File](void* Data, int64 Length) { return File->Write(Data, Length); });
	Request->SetResponseBodyReceiveStreamDelegate(Stream);
	Request->SetURL(URL);
	Request->SetVerb(TEXT("GET"));
	Request->ProcessRequest();
	return Downloader;
}

void UAsyncPakDownloader::HandleRequestProgress(FHttpRequestPtr Request, int32 /*BytesSent*/, int32 BytesReceived)
{
	if (Request.IsValid())
	{
		OnProgress.Broadcast(0, 0, FString(), BytesReceived);
	}
}

void UAsyncPakDownloader::HandleRequestComplete(FHttpRequestPtr /*Request*/, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	RemoveFromRoot();
	const int32 ResponseCode = Response.IsValid() ? Response->GetResponseCode() : 0;
	const uint64 ContentLength = Response.IsValid() ? Response->GetContentLength() : 0;
	const TSharedPtr<FPakDownloadFile, ESPMode::ThreadSafe> Written = MoveTemp(File);
	File.Reset();

	// An error page is a complete answer too, but not the file asked for: it must not
	// replace a good package, nor be reported as one.
	const bool bSaved = bConnectedSuccessfully && Response.IsValid() && ContentLength != 0
		&& EHttpResponseCodes::IsOk(ResponseCode) && Written.IsValid() && Written->Commit();
	if (bSaved)
	{
		// A body past the 32-bit range reports the largest length it can, not a wrapped one.
		OnSuccess.Broadcast(ResponseCode, static_cast<int32>(std::min<uint64>(ContentLength, MAX_int32)), SavePath, 0);
	}
	else
	{
		if (Written.IsValid())
		{
			Written->Discard();
		}
		OnFail.Broadcast(ResponseCode, 0, FString(), 0);
	}
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FDownloadPakDelegate, "/Script/PakLoader")

KESTO_IMPLEMENT_CLASS(UAsyncPakDownloader, "/Script/PakLoader", CLASS_None)
{
	B.Property(&UAsyncPakDownloader::OnSuccess, "OnSuccess", UP::BlueprintAssignable);
	B.Property(&UAsyncPakDownloader::OnFail, "OnFail", UP::BlueprintAssignable);
	B.Property(&UAsyncPakDownloader::OnProgress, "OnProgress", UP::BlueprintAssignable);
	B.Function<&UAsyncPakDownloader::DownloadPak>("DownloadPak",
		FUNC_Static | FUNC_Public | FUNC_Native | FUNC_BlueprintCallable, {"URL", "SavePath"});
}
