// The console link against real peers: socat echoing on a path and on an abstract name,
// and a scripted server in the test for the peers that misbehave. Events are counted
// as content would see them, on the game thread.

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Async/Async.h"
#include "FileTestSupport.h"
#include "KelvorCommSubsystem.h"
#include "Engine/GameInstance.h"
#include "KelvorJsonSplitter.h"
#include "UObject/UObjectGlobals.h"

using namespace KestoTest;

// Records every event of a subsystem.
class UKelvorListener : public UObject
{
	KESTO_DECLARE_CLASS(UKelvorListener, UObject)

public:
	void Connected() { Events.push_back("connected"); }
	void Disconnected() { Events.push_back("disconnected"); }
	void Json(const FString& Text) { Events.push_back("json " + Text.ToUTF8()); }
	void Error(const FString& Text) { Events.push_back("error " + Text.ToUTF8()); }
	// In order of arrival, with the kind as a prefix, so a test can compare a whole run with one
	// list.
	std::vector<std::string> Events;
};

KESTO_IMPLEMENT_CLASS(UKelvorListener, "/Script/KelvorCommTests", CLASS_None)
{
	// The parameter names given here match those in the delegate declarations, Json and
	// ErrorMessage.
	B.Function<&UKelvorListener::Connected>("Connected", FUNC_None, {});
	B.Function<&UKelvorListener::Disconnected>("Disconnected", FUNC_None, {});
	B.Function<&UKelvorListener::Json>("Json", FUNC_None, {"Json"});
	B.Function<&UKelvorListener::Error>("Error", FUNC_None, {"ErrorMessage"});
}

namespace
{
	// A subsystem with a listener bound to its four events, taken down again when the test leaves
	// its scope.
	struct FLink
	{
		FLink()
		{
			Subsystem = NewObject<UKelvorCommSubsystem>();
			Listener = NewObject<UKelvorListener>();
			Subsystem->OnConnected.AddDynamic(Listener, &UKelvorListener::Connected);
			Subsystem->OnDisconnected.AddDynamic(Listener, &UKelvorListener::Disconnected);
			Subsystem->OnJsonReceived.AddDynamic(Listener, &UKelvorListener::Json);
			Subsystem->OnError.AddDynamic(Listener, &UKelvorListener::Error);
		}
		~FLink()
		{
			// Deinitialize joins the worker first, so Drain then finds the last of its tasks and
			// none is left for the next test.
			Subsystem->Deinitialize();
			FGameThreadQueue::Drain();
		}
		// Drains the game-thread queue until the listener has Count events (bounded).
		bool WaitForEvents(size_t Count, double Seconds = 10.0)
		{
			// Returns as soon as Count is reached, so a test that wants an exact list must drain a
			// little longer to catch extra events.
			return FGameThreadQueue::DrainUntil([&] { return Listener->Events.size() >= Count; }, Seconds);
		}
		UKelvorCommSubsystem* Subsystem;
		UKelvorListener* Listener;
	};

	// A Unix-domain server in the test, run by a script on its own thread.
	class FScriptedServer
	{
	public:
		explicit FScriptedServer(const std::string& InPath) : Path(InPath)
		{
			// Listening starts in the constructor, so a client can connect before Serve has
			// reached accept; the backlog holds it.
			Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_un Address{};
			Address.sun_family = AF_UNIX;
			// The address is zeroed and the copy stops one byte short, which keeps the terminating
			// zero.
			std::strncpy(Address.sun_path, Path.c_str(), sizeof(Address.sun_path) - 1);
			::bind(Listen, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
			::listen(Listen, 4);
		}
		~FScriptedServer()
		{
			// The script thread uses the listening socket, so it is joined before that is closed.
			// It is not joinable if Serve was never called or Join already ran.
			if (Thread.joinable())
			{
				Thread.join();
			}
			::close(Listen);
			// bind refuses a path that exists, and the next server may use the same one.
			std::filesystem::remove(Path);
		}
		// Accepts one connection and runs the script with its descriptor, then closes it.
		void Serve(std::function<void(int)> Script)
		{
			Thread = std::thread([this, Script] {
				// Gives up after ten seconds without a client, so a failed test cannot hang in the
				// join.
				pollfd Poll{Listen, POLLIN, 0};
				if (::poll(&Poll, 1, 10000) != 1)
				{
					return;
				}
				const int Fd = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
				Script(Fd);
				::close(Fd);
			});
		}
		// After this the test may read what the script wrote without a lock.
		void Join() { Thread.join(); }

		// The result is ignored because the link may already have hung up, as it does on an
		// oversized object; MSG_NOSIGNAL keeps that from ending the test process.
		static void Write(int Fd, const std::string& Bytes) { ::send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL); }
		// Everything the peer sent until it closed (bounded).
		static std::string ReadLine(int Fd)
		{
			std::string Text;
			char Byte;
			pollfd Poll{Fd, POLLIN, 0};
			// Stops at a newline, which is dropped, at a close or after ten seconds of silence.
			// Single-byte reads leave the following line in the socket. Scripts that expect no
			// line call this to hold the connection open until the link goes away.
			while (::poll(&Poll, 1, 10000) == 1 && ::recv(Fd, &Byte, 1, 0) == 1 && Byte != '\n')
			{
				Text.push_back(Byte);
			}
			return Text;
		}

		std::string Path;
		int Listen = -1;
		std::thread Thread;
	};

	// The iterator's own descriptor is counted too, which cancels out when two counts are
	// compared.
	int CountOpenDescriptors()
	{
		int Count = 0;
		for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
		{
			++Count;
		}
		return Count;
	}

	// Linux lists one entry here for each thread of the process.
	int CountThreads()
	{
		int Count = 0;
		for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
		{
			++Count;
		}
		return Count;
	}

	// socat as the console: echoes every byte back.
	class FSocatEcho
	{
	public:
		explicit FSocatEcho(const std::string& Listen)
		{
			// The child becomes socat; if that fails, _exit ends it without running the exit
			// handlers it inherited from the test process.
			Pid = ::fork();
			if (Pid == 0)
			{
				::execlp("socat", "socat", Listen.c_str(), "EXEC:cat", static_cast<char*>(nullptr));
				::_exit(127);
			}
		}
		~FSocatEcho()
		{
			::kill(Pid, SIGKILL);
			// Waiting reaps the killed child, so it does not stay behind as a zombie.
			int Status = 0;
			::waitpid(Pid, &Status, 0);
		}
		pid_t Pid = -1;
	};
	// Connects to a socat peer, which needs a moment to listen: retried, bounded.
	bool ConnectToPeer(UKelvorCommSubsystem* Subsystem, UKelvorListener* Listener, const std::string& Name)
	{
		// The pauses add up to two seconds at most; a try made before the peer listens ends in an
		// error event and is repeated.
		for (int Try = 0; Try < 100; ++Try)
		{
			// Clears the error of the try before, so after success "connected" is the first entry.
			Listener->Events.clear();
			if (!Subsystem->Connect(FString::FromUTF8(Name)) ||
				!FGameThreadQueue::DrainUntil([&] { return !Listener->Events.empty(); }, 10.0))
			{
				return false;
			}
			// A worker's first event settles the try: either "connected" or the reason it failed.
			if (Listener->Events[0] == "connected")
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}
}

// These errors are broadcast inside the call itself, so the events are compared without draining
// the queue.
TEST(KelvorComm, CallFailuresAreReportedAtOnce)
{
	FLink Link;
	struct FCase
	{
		const TCHAR* Json;
		const char* Error;
	};
	// The last row is a valid object with spaces around it: it passes the blank and JSON checks
	// and fails only for want of a worker.
	const FCase Cases[] = {
		{TEXT(""), "error Cannot send empty JSON."},
		{TEXT("  \t\n "), "error Cannot send empty JSON."},
		{TEXT("[1, 2]"), "error SendJson received invalid JSON or a non-object JSON value."},
		{TEXT("word"), "error SendJson received invalid JSON or a non-object JSON value."},
		{TEXT("\"text\""), "error SendJson received invalid JSON or a non-object JSON value."},
		{TEXT("{\"a\": 1"), "error SendJson received invalid JSON or a non-object JSON value."},
		{TEXT(" {\"a\": 1} "), "error Kelvor socket is not connected."},
	};
	for (const FCase& Case : Cases)
	{
		Link.Listener->Events.clear();
		EXPECT_FALSE(Link.Subsystem->SendJson(Case.Json));
		EXPECT_EQ(Link.Listener->Events, std::vector<std::string>{Case.Error}) << TCHAR_TO_UTF8(Case.Json);
	}
	Link.Listener->Events.clear();
	EXPECT_FALSE(Link.Subsystem->Connect(TEXT("   ")));
	EXPECT_EQ(Link.Listener->Events, std::vector<std::string>{"error Socket name is empty."});
	// Disconnecting with no worker, or one that never connected, raises nothing.
	Link.Listener->Events.clear();
	Link.Subsystem->Disconnect();
	EXPECT_TRUE(Link.Listener->Events.empty());
}

TEST(KelvorComm, StaleEventsAreDropped)
{
	FScopedTempDir Temp;
	FLink Link;
	// Connect to nothing, then disconnect or connect again before the error is delivered.
	EXPECT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Temp.Native("missing.sock"))));
	// The generations run 1 for the first worker, 2 after this Disconnect, 3 for the second
	// worker, then 4 and 5 as the last Connect replaces it. Only an event stamped 5 may be
	// delivered.
	Link.Subsystem->Disconnect();
	EXPECT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Temp.Native("missing.sock"))));
	EXPECT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Temp.Native("other.sock"))));
	ASSERT_TRUE(Link.WaitForEvents(1));
	// The condition never holds, so this drains for the full 0.2 seconds and gives a stale event
	// time to show up.
	FGameThreadQueue::DrainUntil([] { return false; }, 0.2);
	ASSERT_EQ(Link.Listener->Events.size(), 1u);
	// The two file names differ, so the text proves which worker reported.
	EXPECT_EQ(Link.Listener->Events[0], "error KelvorComm could not connect to '" + Temp.Native("other.sock") + "': No such file or directory");
	EXPECT_FALSE(Link.Subsystem->IsConnected());

	// A name too long for a socket address.
	Link.Listener->Events.clear();
	// The name has 201 bytes. Connect still returns true because the thread started; the refusal
	// arrives as an event.
	EXPECT_TRUE(Link.Subsystem->Connect(FString(TEXT("/")) + FString::ChrN(200, TEXT('x'))));
	ASSERT_TRUE(Link.WaitForEvents(1));
	EXPECT_NE(Link.Listener->Events[0].find("is longer than 107 bytes"), std::string::npos);
}

TEST(KelvorComm, EchoThroughSocatOnAPathAndAnAbstractName)
{
	FScopedTempDir Temp;
	// Abstract names are shared by processes in the same network namespace, so the process id
	// keeps parallel test runs apart.
	const std::string Abstract = "kesto-kelvor-" + std::to_string(::getpid());
	for (const std::string& Name : {Temp.Native("console.sock"), Abstract})
	{
		const bool bPath = Name[0] == '/';
		FSocatEcho Peer(bPath ? "UNIX-LISTEN:" + Name : "ABSTRACT-LISTEN:" + Name);
		FLink Link;
		ASSERT_TRUE(ConnectToPeer(Link.Subsystem, Link.Listener, Name)) << Name;
		EXPECT_TRUE(Link.Subsystem->IsConnected());
		// Covers the trimming of outer spaces, and a closing brace and escaped quotes inside a
		// string, which must not end the object early.
		EXPECT_TRUE(Link.Subsystem->SendJson(TEXT("  {\"power\": 250, \"text\": \"a } in \\\"quotes\\\"\"}  ")));
		EXPECT_TRUE(Link.Subsystem->SendJson(FString(u8"{\"name\": \"K\u00e4rnten \U0001F6B4\"}")));
		// One "connected" and two echoed objects.
		ASSERT_TRUE(Link.WaitForEvents(3)) << Name;
		EXPECT_EQ(Link.Listener->Events[1], "json {\"power\": 250, \"text\": \"a } in \\\"quotes\\\"\"}");
		// The umlaut comes back as two UTF-8 bytes and the emoji as four, unchanged by the way
		// through FString.
		EXPECT_EQ(Link.Listener->Events[2], "json {\"name\": \"K\xc3\xa4rnten \xf0\x9f\x9a\xb4\"}");
		Link.Subsystem->Disconnect();
		// No draining is needed, because Disconnect raises this event before it returns.
		EXPECT_EQ(Link.Listener->Events.back(), "disconnected");
		EXPECT_FALSE(Link.Subsystem->IsConnected());
	}
}

TEST(KelvorComm, PeersThatMisbehave)
{
	FScopedTempDir Temp;
	struct FCase
	{
		const char* Name;
		std::function<void(int)> Script;
		std::vector<std::string> Expected;
	};
	// Ten bytes past the limit before the opening of the object is even counted, so the splitter
	// must overflow.
	const std::string Big(FKelvorJsonSplitter::DefaultLimit + 10, ' ');
	const FCase Cases[] = {
		{"byte by byte",
			[](int Fd) {
				for (char Byte : std::string("{\"a\": [1, {\"b\": \"}\"}]}\n"))
				{
					FScriptedServer::Write(Fd, std::string(1, Byte));
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
				// Keeps the connection open, so "disconnected" does not belong in the expected
				// list.
				FScriptedServer::ReadLine(Fd);
			},
			{"connected", "json {\"a\": [1, {\"b\": \"}\"}]}"}},
		{"two objects in one write, back to back and on lines",
			[](int Fd) {
				FScriptedServer::Write(Fd, "{\"x\":1}{\"y\":2}\n{\"z\":3}\n");
				FScriptedServer::ReadLine(Fd);
			},
			{"connected", "json {\"x\":1}", "json {\"y\":2}", "json {\"z\":3}"}},
		{"garbage and a non-object, then a good one",
			[](int Fd) {
				// The first line is skipped whole from its "h", including the object in it. The
				// second fails at its bracket; the third has balanced braces, so only the JSON
				// reader refuses it. The fourth shows that the splitter has recovered.
				FScriptedServer::Write(Fd, "hello {\"skipped\":1}\n[1,2]\n{\"bad\" 1}\n{\"ok\":true}\n");
				FScriptedServer::ReadLine(Fd);
			},
			{"connected", "error KelvorComm received data that is not a JSON object; skipped to the next line.",
				"error KelvorComm received data that is not a JSON object; skipped to the next line.",
				"error KelvorComm received invalid JSON; skipped to the next line.", "json {\"ok\":true}"}},
		{"a close in the middle of an object",
			[](int Fd) { FScriptedServer::Write(Fd, "{\"done\":1}\n{\"cut\": "); },
			{"connected", "json {\"done\":1}", "disconnected"}},
		{"an object past the bound",
			[&Big](int Fd) {
				// The string is never closed, so only the limit can end this object.
				FScriptedServer::Write(Fd, "{\"big\": \"" + Big);
				FScriptedServer::ReadLine(Fd);
			},
			{"connected", "error KelvorComm received a message larger than 1048576 bytes; disconnecting.", "disconnected"}},
	};
	for (const FCase& Case : Cases)
	{
		// Declared before the link and so destroyed after it: if an assertion leaves the loop
		// early, the link hangs up first and the script's read ends before the server joins its
		// thread.
		FScriptedServer Server(Temp.Native("peer.sock"));
		Server.Serve(Case.Script);
		FLink Link;
		ASSERT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Server.Path)));
		ASSERT_TRUE(Link.WaitForEvents(Case.Expected.size())) << Case.Name;
		// Leaves 50 ms for an event beyond the expected ones to spoil the comparison.
		FGameThreadQueue::DrainUntil([] { return false; }, 0.05);
		EXPECT_EQ(Link.Listener->Events, Case.Expected) << Case.Name;
		Link.Subsystem->Disconnect();
	}
}

TEST(KelvorComm, OurMessagesReachThePeerAsLines)
{
	FScopedTempDir Temp;
	FScriptedServer Server(Temp.Native("peer.sock"));
	std::vector<std::string> Lines;
	Server.Serve([&Lines](int Fd) {
		for (int I = 0; I < 3; ++I)
		{
			Lines.push_back(FScriptedServer::ReadLine(Fd));
		}
	});
	FLink Link;
	ASSERT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Server.Path)));
	// SendJson is refused until the worker has connected, so the "connected" event has to come
	// first.
	ASSERT_TRUE(Link.WaitForEvents(1));
	// Large enough that a single non-blocking send is unlikely to take it all, which exercises the
	// worker's handling of partial writes.
	const std::string Large = std::string(300000, 'x');
	EXPECT_TRUE(Link.Subsystem->SendJson(TEXT("{\"n\":1}")));
	EXPECT_TRUE(Link.Subsystem->SendJson(FString(("{\"big\":\"" + Large + "\"}").c_str())));
	// Without trimming, the leading newline would reach the peer as an empty line of its own.
	EXPECT_TRUE(Link.Subsystem->SendJson(TEXT("\n{\"n\":3}\t")));
	// The script ends after three lines, so the join both waits for them and makes the vector
	// ready to read here.
	Server.Join();
	EXPECT_EQ(Lines, (std::vector<std::string>{"{\"n\":1}", "{\"big\":\"" + Large + "\"}", "{\"n\":3}"}));
	// The peer closed: content hears it, and a later send fails.
	ASSERT_TRUE(Link.WaitForEvents(2));
	EXPECT_EQ(Link.Listener->Events.back(), "disconnected");
	EXPECT_FALSE(Link.Subsystem->IsConnected());
	// An empty object is valid JSON, so the refusal can only come from the closed link.
	EXPECT_FALSE(Link.Subsystem->SendJson(TEXT("{}")));
}

TEST(KelvorComm, DisconnectFromASilentPeerReturnsAtOnceAndCyclesLeakNothing)
{
	FScopedTempDir Temp;
	const std::string Abstract = "kesto-kelvor-cycles-" + std::to_string(::getpid());
	// With fork, socat serves each connection in a child process and keeps listening, so one peer
	// lasts for all the cycles.
	FSocatEcho Peer("ABSTRACT-LISTEN:" + Abstract + ",fork");
	FLink Link;
	ASSERT_TRUE(ConnectToPeer(Link.Subsystem, Link.Listener, Abstract));
	// The peer never answers; the worker waits on its socket, and Disconnect must not wait
	// for a time-out (a hang would show as a test time-out).
	const auto Start = std::chrono::steady_clock::now();
	Link.Subsystem->Disconnect();
	EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));

	// Taken while no worker exists, so after the cycles both counts must be equal to these, not
	// merely close.
	const int Descriptors = CountOpenDescriptors();
	const int Threads = CountThreads();
	for (int I = 0; I < 1000; ++I)
	{
		// Nothing waits for the connection here, so Disconnect may meet the worker at different
		// stages of its start.
		ASSERT_TRUE(Link.Subsystem->Connect(FString::FromUTF8(Abstract)));
		if (I % 2 == 0)
		{
			// The result is left unchecked: whether the worker has connected by now is a matter of
			// timing.
			Link.Subsystem->SendJson(TEXT("{\"i\":1}"));
		}
		Link.Subsystem->Disconnect();
	}
	FGameThreadQueue::Drain();
	EXPECT_EQ(CountOpenDescriptors(), Descriptors);
	EXPECT_EQ(CountThreads(), Threads);
}

TEST(KelvorComm, EachGameInstanceHasOneAndItsShutDownStopsTheLink)
{
	const std::string Abstract = "kesto-kelvor-gi-" + std::to_string(::getpid());
	FSocatEcho Peer("ABSTRACT-LISTEN:" + Abstract + ",fork");
	UGameInstance* First = NewObject<UGameInstance>();
	UGameInstance* Second = NewObject<UGameInstance>();
	First->InitializeStandalone();
	Second->InitializeStandalone();
	UKelvorCommSubsystem* Link = First->GetSubsystem<UKelvorCommSubsystem>();
	ASSERT_NE(Link, nullptr);
	// Each game instance must have its own subsystem object, not a shared one.
	EXPECT_NE(Second->GetSubsystem<UKelvorCommSubsystem>(), Link);
	UKelvorListener* Listener = NewObject<UKelvorListener>();
	Link->OnConnected.AddDynamic(Listener, &UKelvorListener::Connected);
	Link->OnDisconnected.AddDynamic(Listener, &UKelvorListener::Disconnected);
	Link->OnError.AddDynamic(Listener, &UKelvorListener::Error);
	ASSERT_TRUE(ConnectToPeer(Link, Listener, Abstract));
	// Counted with the link up, so the stopped worker must show as exactly one thread fewer.
	const int WithWorker = CountThreads();
	// Shutting the game instance down ends the worker without OnDisconnected.
	Listener->Events.clear();
	First->Shutdown();
	// Waits a tenth of a second, so that a late event would still be seen.
	FGameThreadQueue::DrainUntil([] { return false; }, 0.1);
	EXPECT_TRUE(Listener->Events.empty());
	EXPECT_EQ(CountThreads(), WithWorker - 1);
	Second->Shutdown();
}
