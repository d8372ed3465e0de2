#include "Http/CurlHttpRequest.h"

#include <algorithm>
#include <string>

#include "Async/Async.h"
#include "Async/TaskForNextTick.h"
#include "Http/CurlHttpThread.h"
#include "HttpModule.h"
#include "Logging/LogMacros.h"

DEFINE_LOG_CATEGORY_STATIC(LogHttp, Log, All);

namespace
{
	using FResponseRef = TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe>;

	// An in-memory body is a TArray, whose size is an int32.
	constexpr uint64 MaxContentInMemory = static_cast<uint64>(MAX_int32);
	// Reserving for an announced length saves copies, but an announcement is not a promise.
	constexpr uint64 MaxReserveForContentLength = 64ull * 1024 * 1024;

	bool IsTokenChar(TCHAR Char)
	{
		if (Char >= u'0' && Char <= u'9')
		{
			return true;
		}
		if ((Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z'))
		{
			return true;
		}
		return Char != 0 && std::u16string_view(u"!#$%&'*+-.^_`|~").find(Char) != std::u16string_view::npos;
	}

	bool IsToken(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (!IsTokenChar(Text[Index]))
			{
				return false;
			}
		}
		return true;
	}

	bool IsHeaderValue(const FString& Text)
	{
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == u'\r' || Char == u'\n' || Char == 0)
			{
				return false;
			}
		}
		return true;
	}

	FString JoinedHeader(const TArray<FString>& Names, const TArray<FString>& Values, const FString& Name)
	{
		FString Result;
		bool bFound = false;
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			if (Names[Index].Equals(Name, ESearchCase::IgnoreCase))
			{
				if (bFound)
				{
					Result += TEXT(", ");
				}
				Result += Values[Index];
				bFound = true;
			}
		}
		return Result;
	}

	TArray<FString> HeaderLines(const TArray<FString>& Names, const TArray<FString>& Values)
	{
		TArray<FString> Lines;
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			Lines.Add(Names[Index] + TEXT(": ") + Values[Index]);
		}
		return Lines;
	}

	FString FromUtf8(std::string_view Text)
	{
		return FString::FromUTF8(Text);
	}

	// The URL as the log shows it: without user name, password, query or fragment,
	// which may carry credentials or tokens.
	FString LoggableURL(const FString& URL)
	{
		FString Result = URL;
		for (const TCHAR* Mark : {TEXT("?"), TEXT("#")})
		{
			const int32 Cut = Result.Find(Mark);
			if (Cut != INDEX_NONE)
			{
				Result.LeftInline(Cut);
			}
		}
		const int32 SchemeEnd = Result.Find(TEXT("://"));
		const int32 HostStart = SchemeEnd == INDEX_NONE ? 0 : SchemeEnd + 3;
		int32 PathStart = Result.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, HostStart);
		if (PathStart == INDEX_NONE)
		{
			PathStart = Result.Len();
		}
		const int32 At = Result.Mid(HostStart, PathStart - HostStart).Find(TEXT("@"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		if (At != INDEX_NONE)
		{
			Result = Result.Left(HostStart) + Result.Mid(HostStart + At + 1);
		}
		return Result;
	}
}

const TCHAR* EHttpRequestStatus::ToString(Type Status)
{
	switch (Status)
	{
	case NotStarted: return TEXT("NotStarted");
	case Processing: return TEXT("Processing");
	case Failed: return TEXT("Failed");
	case Failed_ConnectionError: return TEXT("ConnectionError");
	case Succeeded: return TEXT("Succeeded");
	}
	return TEXT("Unknown");
}

// The worker's side of one run of a request. It owns copies of everything the worker
// reads, builds the response, and posts what happens to the game thread; the posted
// tasks keep the request alive until its completion has been delivered.
class FCurlHttpRequestTransfer final : public FCurlTransfer
{
public:
	FCurlHttpRequestTransfer(TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> InOwner)
		: Owner(MoveTemp(InOwner))
	{
	}

	TSharedPtr<FCurlHttpRequest, ESPMode::ThreadSafe> Owner;
	FString RequestURL;
	TArray<uint8> Body;
	FHttpRequestStreamDelegate Stream;

	void OnResponseStarted(long StatusCode) override
	{
		// A redirect or an interim answer is followed by another; only the last counts.
		Response = MakeShared<FCurlHttpResponse, ESPMode::ThreadSafe>(RequestURL);
		Response->ResponseCode = static_cast<int32>(StatusCode);
	}

	void OnHeader(std::string_view Name, std::string_view Value) override
	{
		if (!Response)
		{
			return;
		}
		const FString HeaderName = FromUtf8(Name);
		const FString HeaderValue = FromUtf8(Value);
		Response->HeaderNames.Add(HeaderName);
		Response->HeaderValues.Add(HeaderValue);
		if (!Stream.IsBound() && HeaderName.Equals(TEXT("Content-Length"), ESearchCase::IgnoreCase))
		{
			const uint64 Announced = std::strtoull(std::string(Value).c_str(), nullptr, 10);
			Response->Content.Reserve(static_cast<int32>(std::min(Announced, MaxReserveForContentLength)));
		}
		AsyncTask(ENamedThreads::GameThread, [Request = Owner, Self = SharedSelf(), HeaderName, HeaderValue]()
		{
			Request->DeliverHeader(Self.get(), HeaderName, HeaderValue);
		});
	}

	bool OnBody(const uint8_t* Data, size_t Size) override
	{
		if (!Response)
		{
			OnResponseStarted(0);
		}
		if (Stream.IsBound())
		{
			if (!Stream.Execute(const_cast<uint8_t*>(Data), static_cast<int64>(Size)))
			{
				return false;
			}
		}
		else
		{
			if (Response->ContentLength + Size > MaxContentInMemory)
			{
				bContentTooLarge = true;
				return false;
			}
			Response->Content.Append(Data, static_cast<int32>(Size));
		}
		Response->ContentLength += Size;
		return true;
	}

	void OnProgress() override
	{
		// One progress task at a time, delivered at the next tick: it reads the counters
		// when it runs, so a fast transfer reports once per tick and never wakes the game
		// thread on its own.
		if (!bProgressPosted.exchange(true))
		{
			AsyncTaskForNextTick([Request = Owner, Self = SharedSelf()]()
			{
				Self->bProgressPosted.store(false);
				Request->DeliverProgress(Self.get());
			});
		}
	}

	void OnFinished(CURLcode Result, long StatusCode, const std::string& EffectiveUrl, bool bTimedOut) override
	{
		const bool bConnected = Result == CURLE_OK;
		FResponseRef Final;
		if (Response && StatusCode != 0)
		{
			Response->ResponseCode = static_cast<int32>(StatusCode);
			Response->EffectiveURL = FromUtf8(EffectiveUrl);
			Final = Response;
		}
		Response.Reset();
		const bool bConnectionError = !bConnected && !Final;
		// Cancellations (and transfers ended because the process exits) are not news.
		if (!bConnected && Result != CURLE_ABORTED_BY_CALLBACK)
		{
			const FString Reason = bContentTooLarge ? FString(TEXT("body too large for memory"))
				: bTimedOut ? FString(TEXT("timed out"))
				: FromUtf8(curl_easy_strerror(Result));
			UE_LOG(LogHttp, Log, TEXT("%s %s failed: %s"), *FromUtf8(Verb), *LoggableURL(RequestURL), *Reason);
		}
		AsyncTask(ENamedThreads::GameThread, [Request = Owner, Self = SharedSelf(), Final, bConnected, bConnectionError]()
		{
			Request->Finish(Self.get(), Final, bConnected, bConnectionError);
		});
		// The request is now kept alive by the posted task alone, and what the worker
		// needed goes now: a stream's owner may wait for it to be let go.
		Owner.Reset();
		Stream.Unbind();
		Body.Empty();
	}

	std::atomic<bool> bProgressPosted{false};

private:
	// Posted tasks hold the transfer too, so whatever order things end in, none of them
	// outlives it.
	std::shared_ptr<FCurlHttpRequestTransfer> SharedSelf()
	{
		return std::static_pointer_cast<FCurlHttpRequestTransfer>(shared_from_this());
	}

	FResponseRef Response;
	bool bContentTooLarge = false;
};

FCurlHttpResponse::FCurlHttpResponse(const FString& InURL)
	: URL(InURL)
	, EffectiveURL(InURL)
{
}

FString FCurlHttpResponse::GetHeader(const FString& HeaderName) const
{
	return JoinedHeader(HeaderNames, HeaderValues, HeaderName);
}

TArray<FString> FCurlHttpResponse::GetAllHeaders() const
{
	return HeaderLines(HeaderNames, HeaderValues);
}

FString FCurlHttpResponse::GetContentType() const
{
	return GetHeader(TEXT("Content-Type"));
}

FString FCurlHttpResponse::GetContentAsString() const
{
	return FromUtf8(std::string_view(reinterpret_cast<const char*>(Content.GetData()), static_cast<size_t>(Content.Num())));
}

FCurlHttpRequest::FCurlHttpRequest()
	: Verb(TEXT("GET"))
{
}

FCurlHttpRequest::~FCurlHttpRequest() = default;

FString FCurlHttpRequest::GetHeader(const FString& HeaderName) const
{
	return JoinedHeader(HeaderNames, HeaderValues, HeaderName);
}

TArray<FString> FCurlHttpRequest::GetAllHeaders() const
{
	return HeaderLines(HeaderNames, HeaderValues);
}

FString FCurlHttpRequest::GetContentType() const
{
	return GetHeader(TEXT("Content-Type"));
}

void FCurlHttpRequest::SetVerb(const FString& InVerb)
{
	Verb = InVerb.ToUpper();
}

void FCurlHttpRequest::SetContentAsString(const FString& ContentString)
{
	const std::string Utf8 = ContentString.ToUTF8();
	Content.Reset();
	Content.Append(reinterpret_cast<const uint8*>(Utf8.data()), static_cast<int32>(Utf8.size()));
}

int32 FCurlHttpRequest::FindHeader(const FString& HeaderName) const
{
	for (int32 Index = 0; Index < HeaderNames.Num(); ++Index)
	{
		if (HeaderNames[Index].Equals(HeaderName, ESearchCase::IgnoreCase))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

void FCurlHttpRequest::SetHeader(const FString& HeaderName, const FString& HeaderValue)
{
	// A line break in a header would let the text write headers (or a whole request) of its own.
	if (!IsToken(HeaderName) || !IsHeaderValue(HeaderValue))
	{
		UE_LOG(LogHttp, Warning, TEXT("Header refused (not a valid name or value): %s"), *HeaderName);
		return;
	}
	const int32 Index = FindHeader(HeaderName);
	if (Index == INDEX_NONE)
	{
		HeaderNames.Add(HeaderName);
		HeaderValues.Add(HeaderValue);
	}
	else
	{
		HeaderValues[Index] = HeaderValue;
	}
}

void FCurlHttpRequest::AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue)
{
	const int32 Index = FindHeader(HeaderName);
	if (Index == INDEX_NONE || HeaderValues[Index].IsEmpty())
	{
		SetHeader(HeaderName, AdditionalHeaderValue);
	}
	else if (IsHeaderValue(AdditionalHeaderValue))
	{
		HeaderValues[Index] += TEXT(", ") + AdditionalHeaderValue;
	}
}

bool FCurlHttpRequest::SetResponseBodyReceiveStreamDelegate(FHttpRequestStreamDelegate InStreamDelegate)
{
	if (Status == EHttpRequestStatus::Processing)
	{
		return false;
	}
	StreamDelegate = MoveTemp(InStreamDelegate);
	return true;
}

bool FCurlHttpRequest::CanStart(FString& OutReason) const
{
	if (URL.IsEmpty())
	{
		OutReason = TEXT("no URL");
		return false;
	}
	if (!IsToken(Verb))
	{
		OutReason = TEXT("bad verb");
		return false;
	}
	return true;
}

bool FCurlHttpRequest::ProcessRequest()
{
	if (Status == EHttpRequestStatus::Processing)
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest: %s is already running"), *LoggableURL(URL));
		return false;
	}

	const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe> Self = AsShared();
	Transfer = std::make_shared<FCurlHttpRequestTransfer>(Self);
	Status = EHttpRequestStatus::Processing;
	Response.Reset();
	DeliveredBytesSent = 0;
	DeliveredBytesReceived = 0;
	StartTime = std::chrono::steady_clock::now();
	FinishedElapsed = -1.0;

	FString Reason;
	if (!CanStart(Reason))
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest: cannot start %s (%s)"), *LoggableURL(URL), *Reason);
		// Reported later, like every other outcome: content binds its delegates after this call.
		Transfer->Owner.Reset();
		AsyncTask(ENamedThreads::GameThread, [Self, From = Transfer.get()]()
		{
			Self->Finish(From, nullptr, false, true);
		});
		return false;
	}

	FCurlHttpRequestTransfer& T = *Transfer;
	const FHttpModule& Module = FHttpModule::Get();
	T.RequestURL = URL;
	T.Url = URL.ToUTF8();
	T.Verb = Verb.ToUTF8();
	T.Body = Content;
	T.BodyData = T.Body.GetData();
	T.BodySize = static_cast<size_t>(T.Body.Num());
	T.Stream = StreamDelegate;
	T.ProxyAddress = Module.GetProxyAddress().ToUTF8();
	T.TotalTimeout = Timeout.IsSet() ? Timeout.GetValue() : Module.GetHttpTimeout();
	T.ConnectTimeout = Module.GetHttpConnectionTimeout();
	T.ActivityTimeout = ActivityTimeout.IsSet() ? ActivityTimeout.GetValue() : Module.GetHttpActivityTimeout();
	for (int32 Index = 0; Index < HeaderNames.Num(); ++Index)
	{
		// "Name;" is libcurl's way of sending a header with an empty value.
		T.HeaderLines.push_back(HeaderValues[Index].IsEmpty() ? HeaderNames[Index].ToUTF8() + ";"
			: HeaderNames[Index].ToUTF8() + ": " + HeaderValues[Index].ToUTF8());
	}
	// No waiting for "100 Continue" before a body, and no form content type the
	// caller did not ask for.
	if (FindHeader(TEXT("Expect")) == INDEX_NONE)
	{
		T.HeaderLines.push_back("Expect:");
	}
	if (FindHeader(TEXT("Content-Type")) == INDEX_NONE)
	{
		T.HeaderLines.push_back("Content-Type:");
	}

	FCurlHttpThread::Get().Add(Transfer);
	return true;
}

void FCurlHttpRequest::CancelRequest()
{
	if (Status == EHttpRequestStatus::Processing && Transfer)
	{
		FCurlHttpThread::Get().Cancel(Transfer);
	}
}

float FCurlHttpRequest::GetElapsedTime() const
{
	if (Status == EHttpRequestStatus::NotStarted)
	{
		return 0.0f;
	}
	if (FinishedElapsed >= 0.0)
	{
		return static_cast<float>(FinishedElapsed);
	}
	return std::chrono::duration<float>(std::chrono::steady_clock::now() - StartTime).count();
}

void FCurlHttpRequest::DeliverHeader(const FCurlHttpRequestTransfer* From, const FString& Name, const FString& Value)
{
	if (Transfer.get() == From && Status == EHttpRequestStatus::Processing)
	{
		HeaderDelegate.ExecuteIfBound(AsShared(), Name, Value);
	}
}

void FCurlHttpRequest::DeliverProgress(const FCurlHttpRequestTransfer* From)
{
	if (Transfer.get() != From || Status != EHttpRequestStatus::Processing)
	{
		return;
	}
	const uint64 Sent = From->BytesSent.load(std::memory_order_relaxed);
	const uint64 Received = From->BytesReceived.load(std::memory_order_relaxed);
	if (Sent == DeliveredBytesSent && Received == DeliveredBytesReceived)
	{
		return;
	}
	DeliveredBytesSent = Sent;
	DeliveredBytesReceived = Received;
	const FHttpRequestPtr Self = AsShared();
	ProgressDelegate64.ExecuteIfBound(Self, Sent, Received);
	// The 32-bit form stops at its largest value instead of wrapping to a negative count.
	ProgressDelegate.ExecuteIfBound(Self, static_cast<int32>(std::min<uint64>(Sent, MAX_int32)),
		static_cast<int32>(std::min<uint64>(Received, MAX_int32)));
}

void FCurlHttpRequest::Finish(const FCurlHttpRequestTransfer* From, TSharedPtr<FCurlHttpResponse, ESPMode::ThreadSafe> InResponse,
	bool bConnectedSuccessfully, bool bConnectionError)
{
	if (Transfer.get() != From || Status != EHttpRequestStatus::Processing)
	{
		return;
	}
	// The last counts reach content before the completion does.
	DeliverProgress(From);
	const std::shared_ptr<FCurlHttpRequestTransfer> Finished = MoveTemp(Transfer);
	Transfer.reset();
	FinishedElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - StartTime).count();
	Response = MoveTemp(InResponse);
	Status = bConnectedSuccessfully ? EHttpRequestStatus::Succeeded
		: bConnectionError ? EHttpRequestStatus::Failed_ConnectionError
		: EHttpRequestStatus::Failed;
	CompleteDelegate.ExecuteIfBound(AsShared(), Response, bConnectedSuccessfully);
}
