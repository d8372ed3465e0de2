// The process-wide hash worker as content drives it through AHashThreadActor, its
// digests checked against md5sum. Reads can be held at a gate, so that the test sees
// the worker in the middle of its file.

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Engine/World.h"
#include "FileTestSupport.h"
#include "HAL/RunnableThread.h"
#include "HashThread.h"
#include "Misc/CommandLine.h"
#include "UObject/Reflection.h"

using namespace KestoTest;

namespace
{
	// Two actors share the one worker: a test can start it through one and observe it through the
	// other, which shows that the state belongs to the process and not to an actor.
	class HashThreadTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld();
			First = World->SpawnActor<AHashThreadActor>();
			Second = World->SpawnActor<AHashThreadActor>();
			ASSERT_NE(First, nullptr);
			ASSERT_NE(Second, nullptr);
		}

		void TearDown() override
		{
			// Ends the worker, so that the next test starts with none. It goes through First,
			// which must therefore still be a live actor here, and comes before the world that
			// owns the actors is destroyed.
			First->DeactivateThread();
			World->DestroyWorld();
		}

		// The worker's thread has ended (the result is then published).
		static void WaitForWorker()
		{
			// An ASSERT in a helper leaves only the helper; the test that called it goes on,
			// marked as failed.
			ASSERT_NE(FHashThread::Instance, nullptr);
			ASSERT_NE(FHashThread::Instance->Thread, nullptr);
			FHashThread::Instance->Thread->WaitForCompletion();
		}

		static std::string Md5sum(const std::string& File) { return FirstWord("md5sum " + Quote(File), true); }
		static std::string U8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }

		// A fixture member is destroyed after TearDown, so the files outlast the worker that reads
		// them.
		FScopedTempDir Temp;
		UWorld* World = nullptr;
		AHashThreadActor* First = nullptr;
		AHashThreadActor* Second = nullptr;
	};
}

TEST_F(HashThreadTest, FromNoWorkerToHashingToFinishedAndBack)
{
	WriteFile(Temp.Native("f"), PatternBytes(3 * 1024 * 1024 + 5, 9));
	// Without a worker the answers are "not finished", a fixed text in place of the digest, and
	// size 0. The same three come back after DeactivateThread below.
	EXPECT_FALSE(First->IsThreadFinished());
	EXPECT_EQ(U8(First->GetMD5Hash()), "THREAD KILLED");
	EXPECT_EQ(First->GetFilesize(), 0);

	// The gate has to be in place before InitThread, or the worker could get through its reads
	// before the test looks.
	FFaultInjectingPlatformFile Gate;
	Gate.bHoldReads = true;
	ASSERT_TRUE(First->InitThread(Temp.Path("f")));
	ASSERT_TRUE(Gate.ReadReached.Wait(10000));
	EXPECT_FALSE(Second->IsThreadFinished()) << "hashing";
	// While hashing the text is empty, which tells a running worker from an absent one.
	EXPECT_EQ(U8(Second->GetMD5Hash()), "");
	EXPECT_EQ(Second->GetFilesize(), 0);

	// Linux shows a thread's name in its comm file, followed by a newline. The thread is held at
	// the gate, so the entry still exists when it is read.
	const uint32 Tid = FHashThread::Instance->Thread->GetThreadID();
	std::string Comm = ReadFile("/proc/self/task/" + std::to_string(Tid) + "/comm");
	EXPECT_EQ(Comm, "FHashThread\n");
	EXPECT_EQ(FHashThread::Instance->Thread->GetThreadPriority(), TPri_BelowNormal);

	Gate.ReleaseReads();
	WaitForWorker();
	EXPECT_TRUE(Second->IsThreadFinished());
	EXPECT_EQ(U8(Second->GetMD5Hash()), Md5sum(Temp.Native("f")));
	EXPECT_EQ(Second->GetFilesize(), 3 * 1024 * 1024 + 5);

	// Deactivating through one actor takes the result away from the other too.
	First->DeactivateThread();
	EXPECT_FALSE(Second->IsThreadFinished());
	EXPECT_EQ(U8(Second->GetMD5Hash()), "THREAD KILLED");
	EXPECT_EQ(Second->GetFilesize(), 0);
	// With no worker left, a further call changes nothing.
	Second->DeactivateThread();
	EXPECT_EQ(FHashThread::Instance, nullptr);
}

TEST_F(HashThreadTest, ASecondStartKeepsTheFirstWorkerAndItsFile)
{
	WriteFile(Temp.Native("a"), "first file");
	WriteFile(Temp.Native("b"), "second file");
	{
		// The second start comes while the first worker is still reading.
		FFaultInjectingPlatformFile Gate;
		Gate.bHoldReads = true;
		ASSERT_TRUE(First->InitThread(Temp.Path("a")));
		// Kept to compare addresses: a replaced worker would show as a different pointer.
		FHashThread* Worker = FHashThread::Instance;
		ASSERT_TRUE(Gate.ReadReached.Wait(10000));
		// True here means that a worker exists, not that file "b" was accepted: the digest read
		// below is the one of "a".
		EXPECT_TRUE(Second->InitThread(Temp.Path("b")));
		EXPECT_EQ(FHashThread::Instance, Worker) << "nothing new is started";
		EXPECT_FALSE(Second->IsThreadFinished());
		Gate.ReleaseReads();
		WaitForWorker();
	}
	EXPECT_EQ(U8(Second->GetMD5Hash()), Md5sum(Temp.Native("a")));

	// The worker belongs to the process: the actor that started it can go.
	First->Destroy();
	EXPECT_EQ(U8(Second->GetMD5Hash()), Md5sum(Temp.Native("a")));
	// "first file" has 10 bytes.
	EXPECT_EQ(Second->GetFilesize(), 10);
	// The first actor is destroyed, and TearDown calls through First, so it must point to the one
	// still alive.
	First = Second;

	// Even a finished worker keeps its file; only after it is removed does InitThread take a new
	// one.
	First->DeactivateThread();
	ASSERT_TRUE(First->InitThread(Temp.Path("b")));
	WaitForWorker();
	EXPECT_EQ(U8(First->GetMD5Hash()), Md5sum(Temp.Native("b"))) << "after DeactivateThread a new file is hashed";
}

TEST_F(HashThreadTest, DeactivatingWaitsForTheRunningHash)
{
	WriteFile(Temp.Native("f"), PatternBytes(1 << 20, 4));
	FFaultInjectingPlatformFile Gate;
	Gate.bHoldReads = true;
	ASSERT_TRUE(First->InitThread(Temp.Path("f")));
	ASSERT_TRUE(Gate.ReadReached.Wait(10000));

	FEvent Deactivating(true);
	// The gate must be opened from another thread, since DeactivateThread blocks this one until
	// the worker ends. Released only after that call, the gate would never open.
	std::thread Releaser([&] {
		Deactivating.Wait(10000);
		Gate.ReleaseReads();
	});
	Deactivating.Trigger();
	First->DeactivateThread();
	// A read still under way would leave the finished count behind the started one.
	EXPECT_EQ(Gate.ReadsFinished.load(), Gate.ReadsStarted.load()) << "the read ended before DeactivateThread returned";
	EXPECT_EQ(FHashThread::Instance, nullptr);
	EXPECT_EQ(U8(First->GetMD5Hash()), "THREAD KILLED");
	Releaser.join();
}

TEST_F(HashThreadTest, AFileThatCannotBeReadFinishesWithAnEmptyHash)
{
	WriteFile(Temp.Native("empty"), "");
	WriteFile(Temp.Native("cut"), PatternBytes(1 << 20, 5));
	WriteFile(Temp.Native("removed"), PatternBytes(100000, 6));
	// Taken now, because the file has lost its name by the time the results are compared.
	const std::string RemovedHash = Md5sum(Temp.Native("removed"));

	struct FCase
	{
		const char* Name;
		std::string File;
		// Done while the worker's read is held.
		std::function<void()> Meanwhile;
		std::string Hash;
		int32 Size;
	};
	// An empty file gives the MD5 of zero bytes here, while HashBigFile answers the empty text for
	// one. A missing or shortened file also reports size 0, so the digest is what tells failure
	// from an empty file.
	const FCase Cases[] = {
		{"missing", Temp.Native("missing"), nullptr, "", 0},
		{"empty", Temp.Native("empty"), nullptr, "D41D8CD98F00B204E9800998ECF8427E", 0},
		{"cut short while read", Temp.Native("cut"), [&] { ::truncate(Temp.Native("cut").c_str(), 10); }, "", 0},
		// An open file outlives its name on Linux: the bytes are still read.
		{"removed while read", Temp.Native("removed"), [&] { ::unlink(Temp.Native("removed").c_str()); }, RemovedHash, 100000},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		{
			FFaultInjectingPlatformFile Gate;
			// Reads are held only when there is something to do meanwhile; a missing file never
			// reaches a read, and waiting for one would time out.
			Gate.bHoldReads = Case.Meanwhile != nullptr;
			ASSERT_TRUE(First->InitThread(FString::FromUTF8(Case.File)));
			if (Case.Meanwhile)
			{
				ASSERT_TRUE(Gate.ReadReached.Wait(10000));
				Case.Meanwhile();
				Gate.ReleaseReads();
			}
			// Waits inside the block, so that the gate outlives the worker's reads.
			WaitForWorker();
		}
		EXPECT_TRUE(First->IsThreadFinished()) << "content polling the worker sees it end";
		EXPECT_EQ(U8(First->GetMD5Hash()), Case.Hash);
		EXPECT_EQ(First->GetFilesize(), Case.Size);
		// Without this the next case would find the finished worker and get its result.
		First->DeactivateThread();
	}
}

TEST_F(HashThreadTest, WithoutThreadsNoWorkerIsStarted)
{
	// A copy of the command line, since Set replaces it for the whole process; it is put back at
	// the end for the tests that follow.
	const FString Saved(FCommandLine::Get());
	FCommandLine::Set(TEXT("-log -NoThreading"));
	EXPECT_FALSE(First->InitThread(Temp.Path("f")));
	EXPECT_EQ(FHashThread::Instance, nullptr);
	EXPECT_EQ(U8(First->GetMD5Hash()), "THREAD KILLED");
	FCommandLine::Set(*Saved);
}

TEST_F(HashThreadTest, ReflectedForContent)
{
	UClass* Class = AHashThreadActor::StaticClass();
	EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
	EXPECT_TRUE(First->PrimaryActorTick.bCanEverTick);
	for (const TCHAR* Name : {TEXT("InitThread"), TEXT("IsThreadFinished"), TEXT("GetMD5Hash"), TEXT("GetFilesize"), TEXT("DeactivateThread")})
	{
		UFunction* Function = Class->FindFunctionByName(FName(Name));
		ASSERT_NE(Function, nullptr) << TCHAR_TO_UTF8(Name);
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Native | FUNC_BlueprintCallable | FUNC_Public));
		// These work on an actor and have side effects or changing answers, so they are neither
		// static nor pure, unlike HashBigFile.
		EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_Static | FUNC_BlueprintPure));
	}
	EXPECT_EQ(RaiseEventWithResult<FString>(First, FName(TEXT("GetMD5Hash"))), FString(TEXT("THREAD KILLED")));
	WriteFile(Temp.Native("abc"), "abc");
	// Started by name through Second and read by name through First: calls from content reach the
	// same shared worker.
	EXPECT_TRUE(RaiseEventWithResult<bool>(Second, FName(TEXT("InitThread")), Temp.Path("abc")));
	WaitForWorker();
	EXPECT_EQ(RaiseEventWithResult<FString>(First, FName(TEXT("GetMD5Hash"))), FString(TEXT("900150983CD24FB0D6963F7D28E17F72")));
	EXPECT_EQ(RaiseEventWithResult<int32>(First, FName(TEXT("GetFilesize"))), 3);
}
