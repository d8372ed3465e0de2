/*
 * Declares an HTTP request and the response it yields. A caller sets the URL, verb, headers, body
 * and time-outs, binds the delegates it wants and then calls ProcessRequest. What the transfer
 * reports comes back through the private Deliver and Finish methods on the game thread, and
 * callers read the outcome through Status, Response and the delegates. The inline accessors take
 * no lock and several return references to members, so such a reference is good only while its
 * object lives and the member is left unchanged.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

class FCurlHttpResponse final : public IHttpResponse
{
public:
	explicit FCurlHttpResponse(const FString& InURL);

	const FString& GetURL() const override { return URL; }
	FString GetHeader(const FString& HeaderName) const override;
	TArray<FString> GetAllHeaders() const override;
	FString GetContentType() const override;
	uint64 GetContentLength() const override { return ContentLength; }
	const TArray<uint8>& GetContent() const override { return Content; }
	int32 GetResponseCode() const override { return ResponseCode; }
	FString GetContentAsString() const override;
	const FString& GetEffectiveURL() const override { return EffectiveURL; }

private:
	// The public side of a response is read-only; this friend is the one class let in to write the
	// fields.
	friend class FCurlHttpRequestTransfer;

	FString URL;
	FString EffectiveURL;
	// Stays 0 until a status is stored, a value that no real HTTP answer carries.
	int32 ResponseCode = 0;
	TArray<FString> HeaderNames;
	TArray<FString> HeaderValues;
	TArray<uint8> Content;
	// Body bytes received, also when they went to a stream instead of Content.
	uint64 ContentLength = 0;
};

class FCurlHttpRequestTransfer;

// TSharedFromThis works only on an object already owned by a shared pointer, so create requests
// that way and not on the stack. The thread-safe mode makes the reference count atomic, which
// matters once a reference is held on another thread.
class FCurlHttpRequest final : public IHttpRequest, public TSharedFromThis<FCurlHttpRequest, ESPMode::ThreadSafe>
{
public:
	FCurlHttpRequest();
	~FCurlHttpRequest() override;

	const FString& GetURL() const override { return URL; }
	FString GetHeader(const FString& HeaderName) const override;
	TArray<FString> GetAllHeaders() const override;
	FString GetContentType() const override;
	uint64 GetContentLength() const override { return static_cast<uint64>(Content.Num()); }
	const TArray<uint8>& GetContent() const override { return Content; }

	const FString& GetVerb() const override { return Verb; }
	void SetVerb(const FString& InVerb) override;
	void SetURL(const FString& InURL) override { URL = InURL; }
	void SetContent(const TArray<uint8>& ContentPayload) override { Content = ContentPayload; }
	// Takes over the caller's buffer, which spares a copy of a large body; the overload above
	// leaves the caller's array intact.
	void SetContent(TArray<uint8>&& ContentPayload) override { Content = MoveTemp(ContentPayload); }
	void SetContentAsString(const FString& ContentString) override;
	void SetHeader(const FString& HeaderName, const FString& HeaderValue) override;
	void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) override;
	void SetTimeout(float InTimeoutSecs) override { Timeout = TOptional<float>(InTimeoutSecs); }
	// Back to unset, which GetTimeout reports differently from a time-out that was set to 0.
	void ClearTimeout() override { Timeout.Reset(); }
	TOptional<float> GetTimeout() const override { return Timeout; }
	void SetActivityTimeout(float InTimeoutSecs) override { ActivityTimeout = TOptional<float>(InTimeoutSecs); }
	bool SetResponseBodyReceiveStreamDelegate(FHttpRequestStreamDelegate StreamDelegate) override;

	bool ProcessRequest() override;
	void CancelRequest() override;

	EHttpRequestStatus::Type GetStatus() const override { return Status; }
	FHttpResponsePtr GetResponse() const override { return Response; }
	float GetElapsedTime() const override;

	// Handed out by reference, so that binding acts on the member itself and not on a copy.
	FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return CompleteDelegate; }
	FHttpRequestProgressDelegate& OnRequestProgress() override { return ProgressDelegate; }
	FHttpRequestProgressDelegate64& OnRequestProgress64() override { return ProgressDelegate64; }
	FHttpRequestHeaderReceivedDelegate& OnHeaderReceived() override { return HeaderDelegate; }

private:
	friend class FCurlHttpRequestTransfer;

	int32 FindHeader(const FString& HeaderName) const;
	bool CanStart(FString& OutReason) const;

	// Game-thread ends of what the transfer posts.
	void DeliverHeader(const FCurlHttpRequestTransfer* From, const FString& Name, const FString& Value);
	void DeliverProgress(const FCurlHttpRequestTransfer* From);
	// From tells which transfer posted the call, so that it can be compared with the one held in
	// Transfer.
	void Finish(const FCurlHttpRequestTransfer* From, TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> InResponse,
		bool bConnectedSuccessfully, bool bConnectionError);

	FString URL;
	FString Verb;
	TArray<FString> HeaderNames;
	TArray<FString> HeaderValues;
	TArray<uint8> Content;
	TOptional<float> Timeout;
	TOptional<float> ActivityTimeout;
	FHttpRequestStreamDelegate StreamDelegate;

	FHttpRequestCompleteDelegate CompleteDelegate;
	FHttpRequestProgressDelegate ProgressDelegate;
	FHttpRequestProgressDelegate64 ProgressDelegate64;
	FHttpRequestHeaderReceivedDelegate HeaderDelegate;

	EHttpRequestStatus::Type Status = EHttpRequestStatus::NotStarted;
	TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> Response;
	std::shared_ptr<FCurlHttpRequestTransfer> Transfer;
	uint64 DeliveredBytesSent = 0;
	uint64 DeliveredBytesReceived = 0;
	std::chrono::steady_clock::time_point StartTime;
	// Negative until a final time is stored; a measured duration cannot be below zero, so the two
	// cannot be confused.
	double FinishedElapsed = -1.0;
};
