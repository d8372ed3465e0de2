#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Async/Async.h"
#include "Http.h"
#include "HttpTestServer.h"
#include "Logging/LogMacros.h"

namespace
{
	constexpr double WaitSeconds = 20.0;

	std::string ToStd(const TArray<uint8>& Bytes)
	{
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), static_cast<size_t>(Bytes.Num()));
	}

	FString Url(const std::string& Text)
	{
		return FString::FromUTF8(Text);
	}

	// What a request's completion delegate saw.
	struct FOutcome
	{
		int32 Calls = 0;
		bool bConnected = false;
		bool bOnGameThread = false;
		FHttpResponsePtr Response;
	};

	// Binds the completion, starts the request, checks that nothing is reported inside
	// ProcessRequest, and pumps the game-thread queue until the completion arrives.
	FOutcome RunRequest(const FHttpRequestRef& Request, double Timeout = WaitSeconds)
	{
		auto Outcome = std::make_shared<FOutcome>();
		Request->OnProcessRequestComplete().BindLambda(
			[Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
			{
				++Outcome->Calls;
				Outcome->bConnected = bConnected;
				Outcome->Response = Response;
				Outcome->bOnGameThread = IsInGameThread();
			});
		Request->ProcessRequest();
		EXPECT_EQ(Outcome->Calls, 0) << "completion reported inside ProcessRequest";
		EXPECT_TRUE(FGameThreadQueue::DrainUntil([Outcome] { return Outcome->Calls > 0; }, Timeout));
		// Whatever else was posted for this request (nothing should be) runs now.
		FGameThreadQueue::Drain();
		EXPECT_EQ(Outcome->Calls, 1);
		EXPECT_TRUE(Outcome->bOnGameThread);
		return *Outcome;
	}

	class HttpTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Server.Start());
		}

		void TearDown() override
		{
			Server.Stop();
			FGameThreadQueue::Drain();
		}

		FHttpTestServer Server;
	};
}

TEST_F(HttpTest, RequestAndAnswerRoundTrip)
{
	struct FCase
	{
		const char* Verb;
		std::string Body;
		int Status;
		bool bBodyExpected;
	};
	const std::vector<FCase> Cases = {
		{"GET", "", 200, true},
		{"POST", "{\"name\":\"Zo\xC3\xAB\"}", 201, true},
		{"PUT", FHttpTestServer::RandomBytes(100000, 3), 200, true},
		{"DELETE", "", 204, false},
		{"PATCH", "x", 200, true},
		{"HEAD", "", 200, false},
		// An error answer is still an answer: the connection succeeded.
		{"GET", "", 404, true},
		{"get", "", 500, true},
	};

	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(std::string(Case.Verb) + " " + std::to_string(Case.Status));
		const std::string Path = "/round/" + std::to_string(Index);
		const std::string AnswerBody = "answer " + std::to_string(Index) + " \xE2\x9C\x93";
		FHttpTestServer::FAnswer Answer;
		Answer.Status = Case.Status;
		Answer.Headers = {{"X-Answer", "yes"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
		Answer.Body = FHttpTestServer::MakeBody(AnswerBody);
		Server.SetAnswer(Path, Answer);

		std::vector<std::pair<FString, FString>> HeadersSeen;
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetVerb(FString::FromUTF8(Case.Verb));
		Request->SetURL(Url(Server.Url(Path + "?q=1")));
		Request->SetHeader(TEXT("X-Kesto"), TEXT("value one"));
		Request->SetHeader(TEXT("X-Kesto"), TEXT("value two"));
		Request->AppendToHeader(TEXT("X-List"), TEXT("a"));
		Request->AppendToHeader(TEXT("X-List"), TEXT("b"));
		// Refused: it would smuggle a header of its own.
		Request->SetHeader(TEXT("X-Bad"), TEXT("v\r\nX-Injected: 1"));
		if (!Case.Body.empty())
		{
			TArray<uint8> Body;
			Body.Append(reinterpret_cast<const uint8*>(Case.Body.data()), static_cast<int32>(Case.Body.size()));
			Request->SetContent(MoveTemp(Body));
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/octet-stream"));
		}
		Request->OnHeaderReceived().BindLambda([&HeadersSeen](FHttpRequestPtr, const FString& Name, const FString& Value)
		{
			HeadersSeen.emplace_back(Name, Value);
		});
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::NotStarted);
		const FOutcome Outcome = RunRequest(Request);

		ASSERT_TRUE(Server.WaitForRequests(Index + 1, WaitSeconds));
		const FHttpTestServer::FRecordedRequest Seen = Server.GetRequests().back();
		EXPECT_EQ(Seen.Method, std::string(Case.Verb) == "get" ? "GET" : Case.Verb);
		EXPECT_EQ(Seen.Target, Path + "?q=1");
		EXPECT_EQ(Seen.Header("X-Kesto"), "value two");
		EXPECT_EQ(Seen.Header("X-List"), "a, b");
		EXPECT_FALSE(Seen.HasHeader("X-Bad"));
		EXPECT_FALSE(Seen.HasHeader("X-Injected"));
		EXPECT_FALSE(Seen.HasHeader("Expect"));
		EXPECT_EQ(Seen.Body, Case.Body);
		EXPECT_EQ(Seen.HasHeader("Content-Type"), !Case.Body.empty());

		EXPECT_TRUE(Outcome.bConnected);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
		ASSERT_TRUE(Outcome.Response.IsValid());
		EXPECT_EQ(Request->GetResponse(), Outcome.Response);
		const IHttpResponse& Response = *Outcome.Response;
		EXPECT_EQ(Response.GetResponseCode(), Case.Status);
		EXPECT_EQ(Response.GetHeader(TEXT("x-answer")), TEXT("yes"));
		EXPECT_EQ(Response.GetHeader(TEXT("Set-Cookie")), TEXT("a=1, b=2"));
		EXPECT_TRUE(Response.GetAllHeaders().Contains(FString(TEXT("X-Answer: yes"))));
		EXPECT_EQ(Response.GetURL(), Url(Server.Url(Path + "?q=1")));
		const std::string Expected = Case.bBodyExpected && std::string(Case.Verb) != "HEAD" ? AnswerBody : std::string();
		EXPECT_EQ(ToStd(Response.GetContent()), Expected);
		EXPECT_EQ(Response.GetContentLength(), Expected.size());
		EXPECT_EQ(Response.GetContentAsString(), FString::FromUTF8(Expected));
		const bool bSawAnswerHeader = std::any_of(HeadersSeen.begin(), HeadersSeen.end(),
			[](const auto& Pair) { return Pair.first == FString(TEXT("X-Answer")) && Pair.second == FString(TEXT("yes")); });
		EXPECT_TRUE(bSawAnswerHeader);
	}
}

TEST_F(HttpTest, ProgressIsMonotoneAndEndsAtTheFullSize)
{
	const std::string Served = FHttpTestServer::RandomBytes(3 * 1024 * 1024 + 17, 11);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(Served);
	// Each piece waits for a progress report of the one before, so there are several.
	Answer.Pieces = 8;
	Server.SetAnswer("/big", Answer);

	std::vector<uint64> Received;
	std::vector<int32> Received32;
	bool bCompleted = false;
	bool bProgressAfterCompletion = false;
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url(Server.Url("/big")));
	Request->OnRequestProgress64().BindLambda([&](FHttpRequestPtr, uint64 Sent, uint64 Bytes)
	{
		EXPECT_EQ(Sent, 0u);
		bProgressAfterCompletion |= bCompleted;
		Received.push_back(Bytes);
		Server.OpenGate();
	});
	Request->OnRequestProgress().BindLambda([&](FHttpRequestPtr, int32, int32 Bytes) { Received32.push_back(Bytes); });
	Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr, bool) { bCompleted = true; });
	const FOutcome Outcome = RunRequest(Request);

	ASSERT_TRUE(Outcome.bConnected);
	EXPECT_EQ(ToStd(Outcome.Response->GetContent()), Served);
	ASSERT_GE(Received.size(), 8u);
	EXPECT_TRUE(std::is_sorted(Received.begin(), Received.end()));
	EXPECT_EQ(Received.back(), Served.size());
	ASSERT_EQ(Received32.size(), Received.size());
	EXPECT_EQ(static_cast<uint64>(Received32.back()), Served.size());
	EXPECT_FALSE(bProgressAfterCompletion);
}

TEST_F(HttpTest, RedirectsAreFollowedAndChunkedBodiesJoined)
{
	const std::string Served = FHttpTestServer::RandomBytes(200000, 5);
	FHttpTestServer::FAnswer Chunked;
	Chunked.Body = FHttpTestServer::MakeBody(Served);
	Chunked.bChunked = true;
	Chunked.Pieces = 4;
	Server.SetAnswer("/chunked", Chunked);
	FHttpTestServer::FAnswer Redirect;
	Redirect.Status = 302;
	Redirect.Headers = {{"Location", "/chunked"}};
	Redirect.Body = FHttpTestServer::MakeBody("moved");
	Server.SetAnswer("/old", Redirect);
	Server.OpenGate(3);

	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url(Server.Url("/old")));
	const FOutcome Outcome = RunRequest(Request);
	ASSERT_TRUE(Outcome.bConnected);
	EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
	EXPECT_EQ(ToStd(Outcome.Response->GetContent()), Served);
	EXPECT_EQ(Outcome.Response->GetEffectiveURL(), Url(Server.Url("/chunked")));
	// The final answer's headers only, not the redirect's.
	EXPECT_TRUE(Outcome.Response->GetHeader(TEXT("Location")).IsEmpty());
}

TEST_F(HttpTest, FailuresAreReportedLaterAndWithoutAnAnswer)
{
	FHttpTestServer::FAnswer Cut;
	Cut.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(500000, 1));
	Cut.CutAfter = 100000;
	Server.SetAnswer("/cut", Cut);
	FHttpTestServer::FAnswer Stall;
	Stall.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(500000, 2));
	Stall.StallAfter = 1000;
	Server.SetAnswer("/stall", Stall);
	FHttpTestServer::FAnswer Chunked = Cut;
	Chunked.bChunked = true;
	Chunked.Pieces = 1;
	Server.SetAnswer("/cut-chunked", Chunked);
	FRefusingPort Refusing;

	struct FCase
	{
		const char* Name;
		std::string Url;
		float ActivityTimeout;
		float TotalTimeout;
		// The status code of the answer that began, 0 for none at all.
		int32 Code;
		EHttpRequestStatus::Type Status;
	};
	const std::vector<FCase> Cases = {
		{"refused", Refusing.Url("/x"), 0, 0, 0, EHttpRequestStatus::Failed_ConnectionError},
		{"cut short", Server.Url("/cut"), 0, 0, 200, EHttpRequestStatus::Failed},
		{"cut short, chunked", Server.Url("/cut-chunked"), 0, 0, 200, EHttpRequestStatus::Failed},
		{"stalled, activity time-out", Server.Url("/stall"), 0.3f, 0, 200, EHttpRequestStatus::Failed},
		{"stalled, whole time-out", Server.Url("/stall"), 0, 0.3f, 200, EHttpRequestStatus::Failed},
		{"no URL", "", 0, 0, 0, EHttpRequestStatus::Failed_ConnectionError},
		{"local file", "file:///etc/hostname", 0, 0, 0, EHttpRequestStatus::Failed_ConnectionError},
		{"other protocol", "ftp://127.0.0.1:" + std::to_string(Refusing.GetPort()) + "/", 0, 0, 0,
			EHttpRequestStatus::Failed_ConnectionError},
		{"not a URL", "http://", 0, 0, 0, EHttpRequestStatus::Failed_ConnectionError},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url(Case.Url));
		if (Case.ActivityTimeout > 0)
		{
			Request->SetActivityTimeout(Case.ActivityTimeout);
		}
		if (Case.TotalTimeout > 0)
		{
			Request->SetTimeout(Case.TotalTimeout);
		}
		const auto Start = std::chrono::steady_clock::now();
		const FOutcome Outcome = RunRequest(Request);
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		EXPECT_FALSE(Outcome.bConnected);
		EXPECT_EQ(Request->GetStatus(), Case.Status);
		if (Case.Code == 0)
		{
			EXPECT_FALSE(Outcome.Response.IsValid());
		}
		else
		{
			ASSERT_TRUE(Outcome.Response.IsValid());
			EXPECT_EQ(Outcome.Response->GetResponseCode(), Case.Code);
		}
		// Time-outs end the request in about the time asked for, not the defaults.
		EXPECT_LT(Seconds, 10.0);
	}
}

TEST_F(HttpTest, CancelEndsARunningRequestOnce)
{
	FHttpTestServer::FAnswer Stall;
	Stall.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(100000, 9));
	Stall.StallAfter = 10;
	Server.SetAnswer("/stall", Stall);

	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url(Server.Url("/stall")));
	int32 Calls = 0;
	bool bConnected = true;
	bool bReceived = false;
	Request->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr, bool bOk)
	{
		++Calls;
		bConnected = bOk;
	});
	Request->OnRequestProgress64().BindLambda([&](FHttpRequestPtr, uint64, uint64) { bReceived = true; });
	ASSERT_TRUE(Request->ProcessRequest());
	EXPECT_FALSE(Request->ProcessRequest()) << "a running request cannot start again";
	ASSERT_TRUE(FGameThreadQueue::DrainUntil([&] { return bReceived; }, WaitSeconds));
	Request->CancelRequest();
	Request->CancelRequest();
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&] { return Calls > 0; }, WaitSeconds));
	FGameThreadQueue::Drain();
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(bConnected);
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);

	// The request can run again afterwards.
	FHttpTestServer::FAnswer Small;
	Small.Body = FHttpTestServer::MakeBody("again");
	Server.SetAnswer("/small", Small);
	Request->SetURL(Url(Server.Url("/small")));
	Request->OnRequestProgress64().Unbind();
	ASSERT_TRUE(Request->ProcessRequest());
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&] { return Calls > 1; }, WaitSeconds));
	EXPECT_TRUE(bConnected);
	EXPECT_EQ(Request->GetResponse()->GetContentAsString(), TEXT("again"));
}

TEST_F(HttpTest, StreamDelegateReceivesTheBodyInsteadOfTheResponse)
{
	const std::string Served = FHttpTestServer::RandomBytes(1000000, 4);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(Served);
	Server.SetAnswer("/file", Answer);

	{
		auto Streamed = std::make_shared<std::string>();
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url(Server.Url("/file")));
		FHttpRequestStreamDelegate Stream;
		Stream.BindLambda([Streamed](void* Data, int64 Length)
		{
			Streamed->append(static_cast<const char*>(Data), static_cast<size_t>(Length));
			return true;
		});
		EXPECT_TRUE(Request->SetResponseBodyReceiveStreamDelegate(Stream));
		const FOutcome Outcome = RunRequest(Request);
		ASSERT_TRUE(Outcome.bConnected);
		EXPECT_EQ(*Streamed, Served);
		EXPECT_EQ(Outcome.Response->GetContent().Num(), 0);
		EXPECT_EQ(Outcome.Response->GetContentLength(), Served.size());
	}
	{
		// A stream that refuses (a full disk, say) ends the transfer as a failure.
		FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url(Server.Url("/file")));
		FHttpRequestStreamDelegate Stream;
		Stream.BindLambda([](void*, int64) { return false; });
		Request->SetResponseBodyReceiveStreamDelegate(Stream);
		const FOutcome Outcome = RunRequest(Request);
		EXPECT_FALSE(Outcome.bConnected);
		ASSERT_TRUE(Outcome.Response.IsValid());
		EXPECT_EQ(Outcome.Response->GetResponseCode(), 200);
	}
}

TEST_F(HttpTest, EnvironmentProxiesAreNotUsed)
{
	FRefusingPort Proxy;
	::setenv("http_proxy", Proxy.Url("").c_str(), 1);
	::setenv("HTTP_PROXY", Proxy.Url("").c_str(), 1);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody("direct");
	Server.SetAnswer("/direct", Answer);
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url(Server.Url("/direct")));
	const FOutcome Outcome = RunRequest(Request);
	::unsetenv("http_proxy");
	::unsetenv("HTTP_PROXY");
	ASSERT_TRUE(Outcome.bConnected);
	EXPECT_EQ(Outcome.Response->GetContentAsString(), TEXT("direct"));
}

TEST_F(HttpTest, FailuresAreLoggedWithoutCredentialsOrQuery)
{
	FRefusingPort Refusing;
	const std::string Secret = "http://kesto:hunter2@127.0.0.1:" + std::to_string(Refusing.GetPort()) + "/packs/a.pak?token=s3cr3t#frag";
	FLogCapture Log;
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url(Secret));
	const FOutcome Outcome = RunRequest(Request);
	EXPECT_FALSE(Outcome.bConnected);
	const FString Expected = Url("127.0.0.1:" + std::to_string(Refusing.GetPort()) + "/packs/a.pak");
	EXPECT_TRUE(Log.Contains(*Expected));
	for (const TCHAR* Hidden : {TEXT("hunter2"), TEXT("kesto:"), TEXT("s3cr3t"), TEXT("frag")})
	{
		EXPECT_FALSE(Log.Contains(Hidden)) << FString(Hidden).ToUTF8();
	}
}
