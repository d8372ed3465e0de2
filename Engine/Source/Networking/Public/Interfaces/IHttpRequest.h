#pragma once

#include "CoreMinimal.h"
#include "HttpDelegate.h"
#include "HttpFwd.h"
#include "Interfaces/IHttpBase.h"

namespace EHttpRequestStatus
{
	enum Type : int32
	{
		NotStarted,
		Processing,
		// Ended without a complete answer after a connection was made.
		Failed,
		// No connection could be made.
		Failed_ConnectionError,
		Succeeded,
	};

	const TCHAR* ToString(Type Status);
}

// (request, response or null, connected successfully): a complete answer arrived,
// whatever its status code. False for no connection, a cut or timed-out transfer,
// a cancelled request or one that could not start.
using FHttpRequestCompleteDelegate = THttpDelegate<void(FHttpRequestPtr, FHttpResponsePtr, bool)>;
// (request, bytes sent, bytes received) so far.
using FHttpRequestProgressDelegate = THttpDelegate<void(FHttpRequestPtr, int32, int32)>;
using FHttpRequestProgressDelegate64 = THttpDelegate<void(FHttpRequestPtr, uint64, uint64)>;
// (request, header name, header value), for each response header as it arrives.
using FHttpRequestHeaderReceivedDelegate = THttpDelegate<void(FHttpRequestPtr, const FString&, const FString&)>;
// Receives the response body in pieces on the HTTP worker thread instead of the
// response keeping it; false stops the transfer (it then fails).
using FHttpRequestStreamDelegate = THttpDelegate<bool(void* /*Data*/, int64 /*Length*/)>;

// One HTTP request. Set it up, bind its delegates and call ProcessRequest; the
// transfer runs on the HTTP worker and every delegate except the stream delegate is
// called on the game thread when the engine loop drains its queue, never inside
// ProcessRequest, so delegates bound right after ProcessRequest still hear the result.
class IHttpRequest : public IHttpBase
{
public:
	virtual const FString& GetVerb() const = 0;
	virtual void SetVerb(const FString& Verb) = 0;
	virtual void SetURL(const FString& URL) = 0;
	virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;
	virtual void SetContent(TArray<uint8>&& ContentPayload) = 0;
	// Sends the text as UTF-8.
	virtual void SetContentAsString(const FString& ContentString) = 0;
	// Replaces a header of that name. Names and values that would break the request
	// apart (line breaks, a colon or a space in a name) are refused with a warning.
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;
	// Appends ", Value" to an existing header, or sets it.
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) = 0;

	// The longest the whole request may take, in seconds.
	virtual void SetTimeout(float InTimeoutSecs) = 0;
	virtual void ClearTimeout() = 0;
	virtual TOptional<float> GetTimeout() const = 0;
	// The longest the transfer may go without a byte moving, in seconds.
	virtual void SetActivityTimeout(float InTimeoutSecs) = 0;

	// Receive the body through this delegate (on the worker thread) instead of into the
	// response's content. Only before ProcessRequest; false once the request is running.
	virtual bool SetResponseBodyReceiveStreamDelegate(FHttpRequestStreamDelegate StreamDelegate) = 0;

	// Starts the request. False when it is already running or cannot start (no URL, a
	// bad verb); a request that cannot start still reports its failure through
	// OnProcessRequestComplete, later, on the game thread.
	virtual bool ProcessRequest() = 0;
	// Ends a running request; its completion then reports a failure.
	virtual void CancelRequest() = 0;

	virtual EHttpRequestStatus::Type GetStatus() const = 0;
	// The response once the request has completed; null before, and when no answer came.
	virtual FHttpResponsePtr GetResponse() const = 0;
	// Seconds since ProcessRequest (until completion, then frozen).
	virtual float GetElapsedTime() const = 0;

	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;
	virtual FHttpRequestProgressDelegate& OnRequestProgress() = 0;
	virtual FHttpRequestProgressDelegate64& OnRequestProgress64() = 0;
	virtual FHttpRequestHeaderReceivedDelegate& OnHeaderReceived() = 0;
};
