/*
 * Downloads packages from a local HTTP test server and checks the events that UAsyncPakDownloader
 * sends as well as what lies on disk afterwards. A test gives the server its answers, starts a
 * download through the fixture and then drains the game-thread queue until a listener has recorded
 * a success or a failure. Listeners are bound after the factory has returned, so the tests count
 * on events coming through that queue and not from inside DownloadPak. Progress events also open
 * the server's gate, which ties the pace of an answer in pieces to what the listener has seen. The
 * full-disk case needs a mount namespace and therefore runs in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AsyncPakDownloader.h"
#include "Async/Async.h"
#include "HttpModule.h"
#include "HttpTestServer.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

namespace fs = std::filesystem;

namespace
{
	// Upper limit of a wait, in seconds. A download that never ends then fails its test instead of
	// hanging the run.
	constexpr double WaitSeconds = 20.0;

	std::string ReadFile(const fs::path& Path)
	{
		// A file that cannot be opened reads as an empty string, so comparing with non-empty
		// expected bytes also catches a missing file.
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	void WriteFile(const fs::path& Path, const std::string& Bytes)
	{
		// The parent folder must exist already; this helper creates none.
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
	}

	// Names in one folder, without descending. They are sorted because directory iteration has no
	// fixed order, and tests compare the whole list so that a forgotten temporary file shows up as
	// an extra name.
	std::vector<std::string> Entries(const fs::path& Directory)
	{
		std::vector<std::string> Names;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Directory))
		{
			Names.push_back(Entry.path().filename().string());
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	fs::path MakeTempDirectory()
	{
		std::string Template = (fs::temp_directory_path() / "kesto-download-XXXXXX").string();
		// mkdtemp replaces the X characters in place, so it needs a writable buffer and not a
		// literal. The name it picks is new, which keeps parallel runs apart.
		return fs::path(::mkdtemp(Template.data()));
	}

	FString ToF(const std::string& Text)
	{
		return FString::FromUTF8(Text);
	}
}

// One event of a download as content would see it.
struct FDownloadEvent
{
	// The numbers start at -1 to differ from the 0 that an event carries in a field it does not
	// use.
	int32 HttpResponseCode = -1;
	int32 ContentLength = -1;
	FString SavePath;
	int32 BytesReceived = -1;
};

// Stands in for the Blueprint graph: binds the three events of a download and
// records what they carry.
class UDownloadListener : public UObject
{
	KESTO_DECLARE_CLASS(UDownloadListener, UObject)

public:
	void HandleSuccess(int32 HttpResponseCode, int32 ContentLength, const FString& SavePath, int32 BytesReceived)
	{
		Successes.push_back({HttpResponseCode, ContentLength, SavePath, BytesReceived});
	}
	void HandleFail(int32 HttpResponseCode, int32 ContentLength, const FString& SavePath, int32 BytesReceived)
	{
		Failures.push_back({HttpResponseCode, ContentLength, SavePath, BytesReceived});
	}
	void HandleProgress(int32 HttpResponseCode, int32 ContentLength, const FString& SavePath, int32 BytesReceived)
	{
		Progress.push_back({HttpResponseCode, ContentLength, SavePath, BytesReceived});
		// The event is recorded first and the gate opened second, so a gated piece is not released
		// before its predecessor has been seen. With a null Server the listener just records.
		if (Server != nullptr)
		{
			Server->OpenGate();
		}
	}

	void Listen(UAsyncPakDownloader* Downloader)
	{
		// Dynamic delegates reach their target through reflection, which is why the three handlers
		// are also registered by name in the class implementation below.
		Downloader->OnSuccess.AddDynamic(this, &UDownloadListener::HandleSuccess);
		Downloader->OnFail.AddDynamic(this, &UDownloadListener::HandleFail);
		Downloader->OnProgress.AddDynamic(this, &UDownloadListener::HandleProgress);
	}

	// True after either kind of end. Tests check the sizes of both lists as well, since this alone
	// would not notice a download that reports twice.
	bool Ended() const { return !Successes.empty() || !Failures.empty(); }

	std::vector<FDownloadEvent> Successes;
	std::vector<FDownloadEvent> Failures;
	std::vector<FDownloadEvent> Progress;
	// Released one piece per progress event, for answers sent in gated pieces.
	FHttpTestServer* Server = nullptr;
};

// The handlers share one parameter list because all three events use the same delegate signature.
KESTO_IMPLEMENT_CLASS(UDownloadListener, "/Script/PakLoaderTests", CLASS_None)
{
	const std::initializer_list<FParamSpec> Params = {"HttpResponseCode", "ContentLength", "SavePath", "BytesReceived"};
	B.Function<&UDownloadListener::HandleSuccess>("HandleSuccess", FUNC_Native | FUNC_Public, Params);
	B.Function<&UDownloadListener::HandleFail>("HandleFail", FUNC_Native | FUNC_Public, Params);
	B.Function<&UDownloadListener::HandleProgress>("HandleProgress", FUNC_Native | FUNC_Public, Params);
}

namespace
{
	// Gives each test its own server and its own folder, in which Content.pak already holds
	// OldBytes. A test can thus tell a replaced file from one that was left alone.
	class PakDownloadTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Server.Start());
			Directory = MakeTempDirectory();
			OldPath = Directory / "Content.pak";
			WriteFile(OldPath, OldBytes);
		}

		void TearDown() override
		{
			// The server stops first, then the queue is emptied so that no task of this test runs
			// during the next one, and the folder goes last, when nothing queued can still refer
			// to it.
			Server.Stop();
			FGameThreadQueue::Drain();
			fs::remove_all(Directory);
		}

		UDownloadListener* StartDownload(const std::string& Url, const fs::path& SavePath)
		{
			UAsyncPakDownloader* Downloader = UAsyncPakDownloader::DownloadPak(ToF(Url), ToF(SavePath.string()));
			// The test holds plain pointers, which do not keep an object alive through garbage
			// collection, so the downloader has to root itself while it runs. The queue has not
			// been drained since the call, so the end of the download cannot have been handled
			// yet.
			EXPECT_TRUE(Downloader->IsRooted());
			UDownloadListener* Listener = NewObject<UDownloadListener>();
			// Set before the events are bound, so that the very first progress event can already
			// release the next piece.
			Listener->Server = &Server;
			// Bound after the factory returned, as a Blueprint graph binds its pins.
			Listener->Listen(Downloader);
			Downloaders.push_back(Downloader);
			return Listener;
		}

		// Waits for all given listeners to end and answers false when the time runs out.
		bool WaitUntilEnded(const std::vector<UDownloadListener*>& Listeners)
		{
			const bool bEnded = FGameThreadQueue::DrainUntil([&Listeners]
			{
				return std::all_of(Listeners.begin(), Listeners.end(), [](const UDownloadListener* L) { return L->Ended(); });
			}, WaitSeconds);
			// Runs what is still queued after the last end, so that a second success or failure
			// would be recorded and break the size checks of the caller.
			FGameThreadQueue::Drain();
			return bEnded;
		}

		FHttpTestServer Server;
		fs::path Directory;
		fs::path OldPath;
		const std::string OldBytes = "the package that was there before";
		std::vector<UAsyncPakDownloader*> Downloaders;
	};
}

TEST_F(PakDownloadTest, SavesTheServedBytesAndReportsProgress)
{
	// 3 * 1024 * 1024 + 5 is 3,145,733 bytes; the odd 5 keeps the size from being a multiple of a
	// usual buffer size.
	const std::string Served = FHttpTestServer::RandomBytes(3 * 1024 * 1024 + 5, 21);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(Served);
	Answer.Pieces = 8;
	Server.SetAnswer("/packs/Content.pak", Answer);
	const std::string Small = FHttpTestServer::RandomBytes(70000, 22);
	FHttpTestServer::FAnswer SmallAnswer;
	SmallAnswer.Body = FHttpTestServer::MakeBody(Small);
	Server.SetAnswer("/packs/Small.pak", SmallAnswer);

	// Two downloads at once, each with its own events.
	UDownloadListener* Big = StartDownload(Server.Url("/packs/Content.pak"), OldPath);
	UDownloadListener* Other = StartDownload(Server.Url("/packs/Small.pak"), Directory / "Small.pak");
	// Only the big download's own progress releases its next piece, so each piece shows as a
	// progress event of its own however the two downloads interleave.
	Other->Server = nullptr;
	ASSERT_TRUE(WaitUntilEnded({Big, Other}));

	ASSERT_EQ(Big->Failures.size(), 0u);
	ASSERT_EQ(Big->Successes.size(), 1u);
	const FDownloadEvent& Done = Big->Successes[0];
	EXPECT_EQ(Done.HttpResponseCode, 200);
	EXPECT_EQ(Done.ContentLength, static_cast<int32>(Served.size()));
	EXPECT_EQ(Done.SavePath, ToF(OldPath.string()));
	// The byte count belongs to progress events; a success carries the total in ContentLength.
	EXPECT_EQ(Done.BytesReceived, 0);
	EXPECT_TRUE(ReadFile(OldPath) == Served);

	// The first piece arrives unasked, and each of the other seven waits for a gate that a
	// progress event opens. The full body can therefore not arrive with fewer than seven events.
	ASSERT_GE(Big->Progress.size(), 7u);
	int32 Previous = 0;
	for (const FDownloadEvent& Event : Big->Progress)
	{
		EXPECT_EQ(Event.HttpResponseCode, 0);
		EXPECT_EQ(Event.ContentLength, 0);
		EXPECT_TRUE(Event.SavePath.IsEmpty());
		// Equal counts in a row are allowed, going backwards is not. The check after the loop
		// demands that the last event reports the full size.
		EXPECT_GE(Event.BytesReceived, Previous);
		Previous = Event.BytesReceived;
	}
	EXPECT_EQ(Big->Progress.back().BytesReceived, static_cast<int32>(Served.size()));

	ASSERT_EQ(Other->Successes.size(), 1u);
	EXPECT_EQ(Other->Successes[0].ContentLength, static_cast<int32>(Small.size()));
	EXPECT_TRUE(ReadFile(Directory / "Small.pak") == Small);

	for (UAsyncPakDownloader* Downloader : Downloaders)
	{
		// Each downloader must give up its root at the end, or it would never be collected.
		EXPECT_FALSE(Downloader->IsRooted());
	}
	// Nothing left behind but the two packages.
	EXPECT_EQ(Entries(Directory), (std::vector<std::string>{"Content.pak", "Small.pak"}));
}

// Runs one failing download after another in the same folder and checks the complete folder after
// each, so that leftovers of a case are caught at once.
TEST_F(PakDownloadTest, FailuresLeaveTheOldFileAsItWas)
{
	const std::string Body = FHttpTestServer::RandomBytes(400000, 23);
	// Builds an answer with the given status and the shared 400,000-byte body, then lets Change
	// adjust it. Same is the adjustment that alters nothing.
	auto AnswerWith = [&Body](int Status, auto&& Change)
	{
		FHttpTestServer::FAnswer Answer;
		Answer.Status = Status;
		Answer.Body = FHttpTestServer::MakeBody(Body);
		Change(Answer);
		return Answer;
	};
	auto Same = [](FHttpTestServer::FAnswer&) {};
	Server.SetAnswer("/not-found", AnswerWith(404, Same));
	Server.SetAnswer("/server-error", AnswerWith(500, Same));
	// A success status with no bytes counts as a failure, otherwise an empty file would replace
	// the old package.
	Server.SetAnswer("/empty", AnswerWith(200, [](FHttpTestServer::FAnswer& A) { A.Body = FHttpTestServer::MakeBody(""); }));
	Server.SetAnswer("/no-content", AnswerWith(204, Same));
	// The cut comes after 150,000 of 400,000 bytes: the status has arrived and part of the body
	// too, so there is partial data to throw away.
	Server.SetAnswer("/cut", AnswerWith(200, [](FHttpTestServer::FAnswer& A) { A.CutAfter = 150000; }));
	Server.SetAnswer("/stall", AnswerWith(200, [](FHttpTestServer::FAnswer& A) { A.StallAfter = 150000; }));
	Server.SetAnswer("/file", AnswerWith(200, Same));
	FRefusingPort Refusing;
	// Two obstacles on disk: a plain file where a case needs a folder, and a folder where another
	// case needs a file.
	const fs::path RegularFile = Directory / "plain-file";
	WriteFile(RegularFile, "not a folder");
	fs::create_directory(Directory / "Folder.pak");

	struct FCase
	{
		const char* Name;
		std::string Url;
		fs::path SavePath;
		// The status that the failure event must carry. It is 0 when no response came at all, and
		// 200 when the server answered well but the body broke off, was empty or could not be put
		// in place.
		int32 ExpectedCode;
	};
	const std::vector<FCase> Cases = {
		{"error status with a body", Server.Url("/not-found"), OldPath, 404},
		{"server error with a body", Server.Url("/server-error"), OldPath, 500},
		{"empty body", Server.Url("/empty"), OldPath, 200},
		{"no content", Server.Url("/no-content"), OldPath, 204},
		{"connection cut", Server.Url("/cut"), OldPath, 200},
		{"stalled server", Server.Url("/stall"), OldPath, 200},
		{"connection refused", Refusing.Url("/Content.pak"), OldPath, 0},
		{"malformed URL", "http://[::1", OldPath, 0},
		{"folder that is a file", Server.Url("/file"), RegularFile / "Content.pak", 200},
		{"destination is a folder", Server.Url("/file"), Directory / "Folder.pak", 200},
		// The folders a failed download would have needed are not left behind.
		{"error status into new folders", Server.Url("/not-found"), Directory / "new" / "deeper" / "Content.pak", 404},
		{"connection cut into a new folder", Server.Url("/cut"), Directory / "new" / "Content.pak", 200},
	};

	// A stalled server ends the download after this long without a byte.
	struct FShortActivityTimeout
	{
		// As a member initializer this reads the old value before the constructor body changes it.
		// The destructor puts it back even when an ASSERT leaves the test early, since the setting
		// belongs to the shared HTTP module.
		const float Default = FHttpModule::Get().GetHttpActivityTimeout();
		FShortActivityTimeout() { FHttpModule::Get().SetHttpActivityTimeout(0.3f); }
		~FShortActivityTimeout() { FHttpModule::Get().SetHttpActivityTimeout(Default); }
	} ShortActivityTimeout;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UDownloadListener* Listener = StartDownload(Case.Url, Case.SavePath);
		ASSERT_TRUE(WaitUntilEnded({Listener}));
		EXPECT_EQ(Listener->Successes.size(), 0u);
		ASSERT_EQ(Listener->Failures.size(), 1u);
		const FDownloadEvent& Failed = Listener->Failures[0];
		EXPECT_EQ(Failed.HttpResponseCode, Case.ExpectedCode);
		EXPECT_EQ(Failed.ContentLength, 0);
		EXPECT_TRUE(Failed.SavePath.IsEmpty());
		EXPECT_EQ(Failed.BytesReceived, 0);
		EXPECT_EQ(ReadFile(OldPath), OldBytes);
		EXPECT_EQ(ReadFile(RegularFile), "not a folder");
		EXPECT_TRUE(fs::is_directory(Directory / "Folder.pak"));
		EXPECT_TRUE(fs::is_empty(Directory / "Folder.pak"));
		// This list also proves that the folders named new and deeper are gone, although two of
		// the cases save into them.
		EXPECT_EQ(Entries(Directory), (std::vector<std::string>{"Content.pak", "Folder.pak", "plain-file"}));
		EXPECT_FALSE(Downloaders.back()->IsRooted());
	}
}

// A read-only destination is not replaced, as the file manager's writers refuse
// to: the download fails and the old file stays as it was, read-only.
TEST_F(PakDownloadTest, AReadOnlyDestinationIsRefused)
{
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(5000, 29));
	Server.SetAnswer("/Content.pak", Answer);
	// On POSIX systems, renaming onto a file asks for write permission on the folder and not on
	// the file. The refusal must therefore come from the downloader itself.
	fs::permissions(OldPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

	UDownloadListener* Listener = StartDownload(Server.Url("/Content.pak"), OldPath);
	ASSERT_TRUE(WaitUntilEnded({Listener}));
	EXPECT_EQ(Listener->Successes.size(), 0u);
	ASSERT_EQ(Listener->Failures.size(), 1u);
	// The server's answer was good; the failure happened on the local side, and the event still
	// reports the received status.
	EXPECT_EQ(Listener->Failures[0].HttpResponseCode, 200);
	EXPECT_EQ(ReadFile(OldPath), OldBytes);
	EXPECT_EQ(fs::status(OldPath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
	EXPECT_EQ(Entries(Directory), (std::vector<std::string>{"Content.pak"}));
}

TEST_F(PakDownloadTest, SavePathEndingInASeparatorReceivesTheFileName)
{
	const std::string Served = FHttpTestServer::RandomBytes(5000, 24);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(Served);
	Server.SetAnswer("/packs/Extra.pak", Answer);
	// The address without a file name gets a good answer too, so that case can fail just because
	// of its destination.
	Server.SetAnswer("/packs/", Answer);
	const fs::path Target = Directory / "into";

	struct FCase
	{
		std::string Url;
		std::string SavePath;
		// Empty when the download must fail.
		std::string Written;
	};
	// The first case has a slash in its query: cutting at the last slash of the whole URL would
	// give "b#part", so query and fragment must go before the name is taken. The second case ends
	// in a backslash, which counts as a separator as well, and its download replaces the Extra.pak
	// of the first.
	const std::vector<FCase> Cases = {
		{Server.Url("/packs/Extra.pak?token=a/b#part"), Target.string() + "/", Target.string() + "/Extra.pak"},
		{Server.Url("/packs/Extra.pak"), Target.string() + "\\", Target.string() + "\\Extra.pak"},
		// No name in the URL: the folder itself cannot be replaced by a file.
		{Server.Url("/packs/"), Directory.string() + "/", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Url);
		UDownloadListener* Listener = StartDownload(Case.Url, Case.SavePath);
		ASSERT_TRUE(WaitUntilEnded({Listener}));
		if (Case.Written.empty())
		{
			EXPECT_EQ(Listener->Failures.size(), 1u);
			continue;
		}
		ASSERT_EQ(Listener->Successes.size(), 1u);
		// The event repeats the separator as the caller wrote it, so the backslash stays in the
		// reported path, while the file itself is looked up inside the folder below.
		EXPECT_EQ(Listener->Successes[0].SavePath, ToF(Case.Written));
		EXPECT_TRUE(ReadFile(fs::path(Target) / "Extra.pak") == Served);
	}
	EXPECT_EQ(Entries(Directory), (std::vector<std::string>{"Content.pak", "into"}));
	EXPECT_EQ(Entries(Target), (std::vector<std::string>{"Extra.pak"}));
}

TEST_F(PakDownloadTest, ANameAtTheFileSystemsLimitIsStillWritten)
{
	const std::string Served = FHttpTestServer::RandomBytes(5000, 28);
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(Served);
	Server.SetAnswer("/Long.pak", Answer);
	// 255 bytes is the longest name the file system takes; the file written beside it
	// must not need a longer one.
	const fs::path Target = Directory / (std::string(251, 'p') + ".pak");
	// The name has 251 + 4 = 255 bytes, so a suffix of even one character would be refused. A file
	// already stands there, which makes this a replacement and not a first write.
	WriteFile(Target, OldBytes);

	UDownloadListener* Listener = StartDownload(Server.Url("/Long.pak"), Target);
	ASSERT_TRUE(WaitUntilEnded({Listener}));
	ASSERT_EQ(Listener->Successes.size(), 1u);
	EXPECT_TRUE(ReadFile(Target) == Served);
	EXPECT_EQ(Entries(Directory), (std::vector<std::string>{"Content.pak", Target.filename().string()}));
}

TEST_F(PakDownloadTest, ADownloaderThatIsGoneHearsNothingAndLeavesNothing)
{
	FHttpTestServer::FAnswer Answer;
	Answer.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(1024 * 1024, 25));
	// One piece comes by itself and three wait for gates, so the download is surely unfinished
	// when its object is collected.
	Answer.Pieces = 4;
	Server.SetAnswer("/Content.pak", Answer);

	UDownloadListener* Listener = StartDownload(Server.Url("/Content.pak"), OldPath);
	// The listener opens no gates itself here; the first piece arrives on its own.
	Listener->Server = nullptr;
	ASSERT_TRUE(FGameThreadQueue::DrainUntil([Listener] { return !Listener->Progress.empty(); }, WaitSeconds));
	const size_t ProgressSeen = Listener->Progress.size();

	UAsyncPakDownloader* Downloader = Downloaders.back();
	// A rooted object would survive the collection, so the root is removed first.
	Downloader->RemoveFromRoot();
	Downloader->MarkAsGarbage();
	CollectGarbage(RF_NoFlags);
	// Opened after the collection, so that the rest of the body and the completion find the
	// downloader gone.
	Server.OpenGate(3);

	// The request runs to its end; its temporary file goes with it.
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([this] { return Entries(Directory).size() == 1; }, WaitSeconds));
	FGameThreadQueue::Drain();
	EXPECT_EQ(Listener->Progress.size(), ProgressSeen);
	EXPECT_FALSE(Listener->Ended());
	EXPECT_EQ(ReadFile(OldPath), OldBytes);
}

namespace
{
	// In a child process: a private mount namespace with a 1 MiB file system, where a
	// 4 MiB download must fail without touching the package already there.
	int RunDownloadOntoAFullDisk()
	{
		// The new namespace starts as a copy whose mounts may still propagate to the parent;
		// making everything under / private stops that. Results 2 to 5 tell which step of the
		// setup failed.
		if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		{
			return 2;
		}
		const fs::path Mount = MakeTempDirectory();
		// Of 1,048,576 bytes the old package takes 200,000, which leaves far too little for the
		// 4,194,304 bytes to come.
		if (::mount("kesto-full", Mount.c_str(), "tmpfs", 0, "size=1m") != 0)
		{
			return 3;
		}
		const fs::path Package = Mount / "Content.pak";
		const std::string Old = FHttpTestServer::RandomBytes(200000, 26);
		WriteFile(Package, Old);

		FHttpTestServer Server;
		if (!Server.Start())
		{
			return 4;
		}
		FHttpTestServer::FAnswer Answer;
		Answer.Body = FHttpTestServer::MakeBody(FHttpTestServer::RandomBytes(4 * 1024 * 1024, 27));
		Server.SetAnswer("/Content.pak", Answer);

		UAsyncPakDownloader* Downloader = UAsyncPakDownloader::DownloadPak(ToF(Server.Url("/Content.pak")), ToF(Package.string()));
		UDownloadListener* Listener = NewObject<UDownloadListener>();
		Listener->Listen(Downloader);
		if (!FGameThreadQueue::DrainUntil([Listener] { return Listener->Ended(); }, WaitSeconds))
		{
			return 5;
		}
		const bool bFailed = Listener->Successes.empty() && Listener->Failures.size() == 1
			&& Listener->Failures[0].HttpResponseCode == 200 && Listener->Failures[0].SavePath.IsEmpty();
		const bool bOldIntact = ReadFile(Package) == Old;
		const bool bNothingElse = Entries(Mount) == std::vector<std::string>{"Content.pak"};
		Server.Stop();
		::umount(Mount.c_str());
		fs::remove(Mount);
		// 0 means success. Otherwise the failed checks add up: a damaged old file and a leftover
		// entry give 10 + 2 + 4 = 16.
		return bFailed && bOldIntact && bNothingElse ? 0 : 10 + (bFailed ? 0 : 1) + (bOldIntact ? 0 : 2) + (bNothingElse ? 0 : 4);
	}

	// Whether this machine lets a process mount a file system in a namespace of its own.
	bool CanMountPrivately()
	{
		// Tried in a child, so that the mount vanishes with it and this process keeps its own
		// namespace.
		const pid_t Child = ::fork();
		if (Child == 0)
		{
			const bool bOk = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
				&& ::mount("kesto-probe", "/mnt", "tmpfs", 0, "size=64k") == 0;
			::_exit(bOk ? 0 : 1);
		}
		int Status = 0;
		// A failed fork, a child killed by a signal and a non-zero exit code all count as no.
		return Child > 0 && ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
	}
}

TEST(PakDownloadFullDisk, FailsAndKeepsTheOldFile)
{
	if (!CanMountPrivately())
	{
		GTEST_SKIP() << "needs a private mount namespace (root in a namespace-capable container)";
	}
	// The child starts afresh (a re-run of this binary), so that the mount namespace is
	// in place before any thread exists.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The statement runs in the child; its result becomes the exit code, and the parent passes on
	// 0.
	EXPECT_EXIT(::_exit(RunDownloadOntoAFullDisk()), ::testing::ExitedWithCode(0), "");
}

TEST(PakDownloadReflection, ClassEventsAndFactoryAreNamedAsContentExpects)
{
	UClass* Class = UAsyncPakDownloader::StaticClass();
	EXPECT_EQ(Class->GetName(), TEXT("AsyncPakDownloader"));
	EXPECT_EQ(Class->GetPathName(), TEXT("/Script/PakLoader.AsyncPakDownloader"));
	EXPECT_EQ(Class->GetSuperClass(), UBlueprintAsyncActionBase::StaticClass());
	// The class default object is made without a download, so creating an instance must not root
	// it by itself.
	EXPECT_FALSE(Class->GetDefaultObject()->IsRooted());

	std::vector<FString> Events;
	for (FProperty* Property : Class->GetOwnProperties())
	{
		Events.push_back(Property->GetName());
		EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_BlueprintAssignable));
		const FMulticastDelegateProperty* Delegate = CastField<FMulticastDelegateProperty>(Property);
		ASSERT_NE(Delegate, nullptr);
		ASSERT_NE(Delegate->SignatureFunction, nullptr);
		// Unreal names a delegate's signature function after the delegate plus this suffix, and
		// the three events share the one function.
		EXPECT_EQ(Delegate->SignatureFunction->GetPathName(), TEXT("/Script/PakLoader.DownloadPakDelegate__DelegateSignature"));
	}
	EXPECT_EQ(Events, (std::vector<FString>{TEXT("OnSuccess"), TEXT("OnFail"), TEXT("OnProgress")}));

	struct FParam
	{
		const TCHAR* Name;
		const TCHAR* Type;
		bool bConst;
	};
	const std::vector<FParam> Expected = {
		{TEXT("HttpResponseCode"), TEXT("int32"), false},
		{TEXT("ContentLength"), TEXT("int32"), false},
		{TEXT("SavePath"), TEXT("FString"), true},
		{TEXT("BytesReceived"), TEXT("int32"), false},
	};
	const TArray<FProperty*> Params = FDownloadPakDelegate::StaticSignature()->GetParameters();
	// A fatal check, because the loop below indexes Expected by the parameter count.
	ASSERT_EQ(Params.Num(), static_cast<int32>(Expected.size()));
	for (int32 Index = 0; Index < Params.Num(); ++Index)
	{
		EXPECT_EQ(Params[Index]->GetName(), Expected[Index].Name);
		EXPECT_EQ(Params[Index]->GetCPPType(), Expected[Index].Type);
		EXPECT_EQ(Params[Index]->HasAnyPropertyFlags(CPF_ConstParm), Expected[Index].bConst);
	}

	UFunction* Factory = Class->FindFunctionByName(TEXT("DownloadPak"));
	ASSERT_NE(Factory, nullptr);
	EXPECT_TRUE(Factory->HasAnyFunctionFlags(FUNC_Static));
	EXPECT_TRUE(Factory->HasAnyFunctionFlags(FUNC_Public));
	EXPECT_TRUE(Factory->HasAnyFunctionFlags(FUNC_Native));
	EXPECT_TRUE(Factory->HasAnyFunctionFlags(FUNC_BlueprintCallable));
	std::vector<FString> FactoryParams;
	for (FProperty* Param : Factory->GetParameters())
	{
		FactoryParams.push_back(Param->GetName());
	}
	// Reflection lists the return value as a last parameter named ReturnValue.
	EXPECT_EQ(FactoryParams, (std::vector<FString>{TEXT("URL"), TEXT("SavePath"), TEXT("ReturnValue")}));
}
