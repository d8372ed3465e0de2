// The chunked fingerprint against one built by the shell from the scheme's definition:
// split cuts the pieces and md5sum hashes each, tr maps each hexadecimal digit to the
// character before it, md5sum hashes the result.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "HashBigFiles.h"
#include "UObject/Reflection.h"

using namespace KestoTest;

namespace
{
	// Three cases follow from the size: an empty file gives the empty text, a file of at most one
	// chunk gives the plain MD5 of its bytes, and a longer one the digest of its mapped digests.
	// "abc" with ChunkSize 2 goes the last way, as the pieces "ab" and "c".
	std::string Reference(const std::string& File, int64 ChunkSize)
	{
		const std::string Size = FirstWord("stat -c %s " + Quote(File));
		if (Size == "0")
		{
			return std::string();
		}
		// A file exactly as long as one chunk belongs here too: it is hashed once, not as a list
		// of one digest.
		if (std::stoll(Size) <= ChunkSize)
		{
			return FirstWord("md5sum " + Quote(File), true);
		}
		// Each md5sum started by split reads its piece from standard input and prints the digest
		// and a dash, so cut keeps the first 32 characters. The digits are raised to upper case
		// before the mapping, whose source set has no lower-case letters: 0 becomes /, A becomes @
		// and F becomes E. Twelve-digit suffixes leave room for many pieces, such as the 257 of a
		// file of (1 << 20) + 5 bytes in chunks of 4096.
		const std::string Script = "split -b " + std::to_string(ChunkSize) + " -a 12 -d --filter=md5sum " + Quote(File) +
			" | cut -c1-32 | tr -d '\\n' | tr a-f A-F | tr '0123456789ABCDEF' '/012345678@ABCDE' | md5sum";
		return FirstWord(Script, true);
	}

	// The conversion's buffer lives until the end of the return expression, by which time the
	// std::string has copied it.
	std::string Hash(const std::string& File, int32 ChunkSize)
	{
		return TCHAR_TO_UTF8(*UHashBigFiles::HashBigFile(FString::FromUTF8(File), ChunkSize));
	}
}

TEST(HashBigFileTest, TheWorkedExampleOfTheScheme)
{
	FScopedTempDir Temp;
	WriteFile(Temp.Native("abc"), "abc");
	// Chunk size 1 hashes "a", "b" and "c" separately, chunk size 2 hashes "ab" and "c". From 3
	// upwards the file fits in one chunk, so the last two lines expect the plain MD5 of "abc".
	EXPECT_EQ(Hash(Temp.Native("abc"), 1), "B00CBE1AD6D64E38D806C9F051C8217E");
	EXPECT_EQ(Hash(Temp.Native("abc"), 2), "E81FF1A39D9A5BF041CA69EFD0E364D1");
	EXPECT_EQ(Hash(Temp.Native("abc"), 3), "900150983CD24FB0D6963F7D28E17F72");
	EXPECT_EQ(Hash(Temp.Native("abc"), MAX_int32), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(HashBigFileTest, MatchesTheShellReferenceForSizesAroundEveryChunkSize)
{
	FScopedTempDir Temp;
	const int64 ChunkSizes[] = {1, 7, 4096, 1 << 20};
	for (int64 Chunk : ChunkSizes)
	{
		// Both sides of one chunk, an exact multiple, and a multiple with a short tail. For chunk
		// size 7 these are 1, 6, 7, 8, 21 and 38 bytes.
		const int64 Sizes[] = {1, Chunk - 1, Chunk, Chunk + 1, 3 * Chunk, 5 * Chunk + 3};
		for (int64 Size : Sizes)
		{
			// Chunk size 1 makes Chunk - 1 zero; the empty file has its own test,
			// WhatGivesTheEmptyText.
			if (Size <= 0)
			{
				continue;
			}
			SCOPED_TRACE("chunk " + std::to_string(Chunk) + ", size " + std::to_string(Size));
			WriteFile(Temp.Native("f"), PatternBytes(static_cast<size_t>(Size), static_cast<uint32>(Size + Chunk)));
			EXPECT_EQ(Hash(Temp.Native("f"), static_cast<int32>(Chunk)), Reference(Temp.Native("f"), Chunk));
		}
	}
	// A chunk size larger than the file, and a file whose reads span many read blocks.
	WriteFile(Temp.Native("g"), PatternBytes(3 * 1024 * 1024 + 17, 5));
	EXPECT_EQ(Hash(Temp.Native("g"), MAX_int32), Reference(Temp.Native("g"), MAX_int32));
	// 3145745 bytes in chunks of 100000 are 31 full chunks and a tail of 45745, so 32 digests go
	// into the final one.
	EXPECT_EQ(Hash(Temp.Native("g"), 100000), Reference(Temp.Native("g"), 100000));
}

// The fingerprint computed on several threads is bit for bit the one-thread fingerprint
// and the shell's, for chunks read in spans (up to 1 MiB) and chunks each thread reads itself,
// for files of many windows of work and files whose last chunk is short.
TEST(HashBigFileTest, EveryThreadCountGivesTheSameFingerprint)
{
	FScopedTempDir Temp;
	struct FCase
	{
		int64 Chunk;
		int64 Size;
	};
	// The second row has 257 chunks with a tail of 5 bytes; 12 << 20 in chunks of 1 << 20 divides
	// evenly and has no tail. The rows with 3 << 20 are above the span limit, and the last has six
	// full chunks and a tail of 2 MiB + 7 bytes.
	const FCase Cases[] = {
		{4096, 4097},
		{4096, (1 << 20) + 5},
		{65536, (9 << 20) + 1},
		{100000, (5 << 20) + 3},
		{1 << 20, (1 << 20) + 1},
		{1 << 20, 12 << 20},
		{3 << 20, (3 << 20) + 1},
		{3 << 20, (20 << 20) + 7},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE("chunk " + std::to_string(Case.Chunk) + ", size " + std::to_string(Case.Size));
		WriteFile(Temp.Native("f"), PatternBytes(static_cast<size_t>(Case.Size), static_cast<uint32>(Case.Chunk)));
		// Computed once for each file, so that every thread count is held to the same shell result
		// and not merely to the other counts.
		const std::string Expected = Reference(Temp.Native("f"), Case.Chunk);
		for (int32 Threads : {1, 2, 3, 0})
		{
			EXPECT_EQ(TCHAR_TO_UTF8(*UHashBigFiles::HashBigFileOnThreads(FString::FromUTF8(Temp.Native("f")), static_cast<int32>(Case.Chunk), Threads)),
				Expected) << Threads << " threads";
		}
	}
}

TEST(HashBigFileTest, WhatGivesTheEmptyText)
{
	FScopedTempDir Temp;
	WriteFile(Temp.Native("empty"), "");
	WriteFile(Temp.Native("abc"), "abc");
	ASSERT_EQ(::mkdir(Temp.Native("dir").c_str(), 0777), 0);
	// Opening a fifo for reading normally blocks until someone opens it for writing, and nobody
	// does here: a blocking open would hang the test.
	ASSERT_EQ(::mkfifo(Temp.Native("fifo").c_str(), 0666), 0);
	WriteFile(Temp.Native("huge"), "");
	// Growing the file with truncate leaves a hole, so 2 GiB need hardly any disk space. The size
	// is one more than the largest int32, 2147483647.
	ASSERT_EQ(::truncate(Temp.Native("huge").c_str(), 2147483648LL), 0);

	struct FCase
	{
		const char* Name;
		std::string File;
		int32 Chunk;
	};
	const FCase Cases[] = {
		{"missing file", Temp.Native("missing"), 4096},
		{"empty file", Temp.Native("empty"), 4096},
		{"chunk size 0", Temp.Native("abc"), 0},
		{"negative chunk size", Temp.Native("abc"), -5},
		{"a directory", Temp.Native("dir"), 4096},
		{"a fifo (the open must not wait for a writer)", Temp.Native("fifo"), 4096},
		{"2^31 bytes", Temp.Native("huge"), 65536},
	};
	// No fault is set: it serves only to count the reads, which shows that each case is turned
	// down before its first read.
	FFaultInjectingPlatformFile Counting;
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Hash(Case.File, Case.Chunk), "") << Case.Name;
	}
	EXPECT_EQ(Counting.ReadsStarted.load(), 0) << "none of them reads a byte";
}

TEST(HashBigFileTest, AnyFailedOrShortReadGivesFileError)
{
	FScopedTempDir Temp;
	// Larger than one read block, so that a failure can fall into any piece.
	const int64 Size = (1 << 20) + 100;
	WriteFile(Temp.Native("f"), PatternBytes(Size, 1));
	struct FCase
	{
		const char* Name;
		int32 Chunk;
		int64 FailAfter;
	};
	// The file has 1048676 bytes. In chunks of 300000 that is three full chunks and a tail of
	// 148676: a limit of 600000 falls at the start of the third chunk, and Size - 50 inside the
	// tail. The first row's chunk is larger than the file, which takes the path without chunks.
	const FCase Cases[] = {
		{"the reads of a whole file", 2 << 20, 500000},
		{"the first chunk", 300000, 0},
		{"a later full chunk", 300000, 600000},
		{"the tail", 300000, Size - 50},
	};
	// The hashing threads read their own jobs, each through a handle of its own.
	WriteFile(Temp.Native("large"), PatternBytes(5 << 20, 3));
	{
		FFaultInjectingPlatformFile Faults;
		// The limit lies in the middle of the first 2 MiB chunk of a 5 MiB file.
		Faults.FailReadsAfterBytes = 1 << 20;
		EXPECT_EQ(Hash(Temp.Native("large"), 2 << 20), "FileError") << "a chunk read by a hashing thread";
	}
	for (const FCase& Case : Cases)
	{
		// A new object for each case, so that the bytes read by the case before do not count
		// towards this limit.
		FFaultInjectingPlatformFile Faults;
		Faults.FailReadsAfterBytes = Case.FailAfter;
		EXPECT_EQ(Hash(Temp.Native("f"), Case.Chunk), "FileError") << Case.Name;
	}
	// The same file hashes correctly once the faults are gone, so the errors above came from the
	// reads and not from the file.
	EXPECT_EQ(Hash(Temp.Native("f"), 300000), Reference(Temp.Native("f"), 300000)) << "without faults";
}

TEST(HashBigFileTest, AFileCutShortWhileItIsReadGivesFileError)
{
	FScopedTempDir Temp;
	WriteFile(Temp.Native("f"), PatternBytes(1 << 20, 2));
	FFaultInjectingPlatformFile Gate;
	Gate.bHoldReads = true;
	std::string Result;
	// The hash needs a thread of its own because the held read blocks it, while this thread still
	// has to shorten the file and open the gate.
	std::thread Hasher([&] { Result = Hash(Temp.Native("f"), 4096); });
	ASSERT_TRUE(Gate.ReadReached.Wait(10000));
	// The first read is pending at this moment; when it goes on, the file has 1000 bytes instead
	// of 1048576.
	ASSERT_EQ(::truncate(Temp.Native("f").c_str(), 1000), 0);
	Gate.ReleaseReads();
	// Result is written by the other thread and may be read only after the join.
	Hasher.join();
	EXPECT_EQ(Result, "FileError");
}

TEST(HashBigFileTest, ReflectedAsAPrivatePureFunctionOfTheUpdaterPackage)
{
	UClass* Class = UHashBigFiles::StaticClass();
	EXPECT_EQ(FString(Class->GetOuter()->GetName()), FString(TEXT("/Script/Updater")));
	UFunction* Function = Class->FindFunctionByName(FName(TEXT("HashBigFile")));
	ASSERT_NE(Function, nullptr);
	EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Static | FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Private));
	const TArray<FProperty*> Params = Function->GetParameters();
	// The return value is listed as a parameter as well, after the two inputs.
	ASSERT_EQ(Params.Num(), 3);
	EXPECT_EQ(Params[0]->GetName(), FString(TEXT("File")));
	EXPECT_EQ(Params[1]->GetName(), FString(TEXT("chunkSize")));
	EXPECT_EQ(Params[2]->GetName(), FString(TEXT("ReturnValue")));

	FScopedTempDir Temp;
	WriteFile(Temp.Native("abc"), "abc");
	// Calls the function by name with chunk size 2 and expects the same digest as the worked
	// example.
	const FString Result = RaiseEventWithResult<FString>(Class->GetDefaultObject(), FName(TEXT("HashBigFile")),
		Temp.Path("abc"), 2);
	EXPECT_EQ(Result, FString(TEXT("E81FF1A39D9A5BF041CA69EFD0E364D1")));
}
