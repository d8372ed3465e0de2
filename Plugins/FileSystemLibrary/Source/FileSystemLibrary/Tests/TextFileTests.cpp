// Text files of lines, byte for byte against files written by printf and iconv.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileSystemLibraryBPLibrary.h"
#include "FileTestSupport.h"

using namespace KestoTest;
using L = UFileSystemLibraryBPLibrary;
namespace fs = std::filesystem;

namespace
{
	// Runs a command and returns its output, which serves as expected bytes made independently of
	// the library.
	std::string Shell(const std::string& Command)
	{
		const FCommandResult Result = RunCommand(Command);
		// A fatal assertion needs a void function, so a failed command is reported here and its
		// output is still returned.
		EXPECT_EQ(Result.ExitCode, 0) << Command;
		return Result.Output;
	}

	TArray<FString> Lines(std::initializer_list<const char*> Texts)
	{
		TArray<FString> Out;
		for (const char* Text : Texts)
		{
			// The texts hold UTF-8 bytes, such as "caf\xc3\xa9", and must become characters rather
			// than one character per byte.
			Out.Add(FString(Text));
		}
		return Out;
	}

	// No temporary file of a rewrite may stay behind.
	int CountEntries(const std::string& Dir)
	{
		// The iterator leaves out "." and ".." and does not descend, so a folder holding one file
		// counts as 1.
		int Count = 0;
		for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(Dir))
		{
			++Count;
		}
		return Count;
	}
}

TEST(TextFiles, ReadingWhateverTheLineEnds)
{
	FScopedTempDir Temp;
	struct FCase
	{
		// The doubled backslashes keep the escapes intact through C++, leaving them for the
		// shell's printf to turn into bytes.
		const char* Printf;
		const char* Joined;
		int Lines;
	};
	// Each line end becomes "\n", and a last line without one gains it: "a\nb\nc" is joined as
	// "a\nb\nc\n". A "\r\n" pair ends one line, not two, and three bare "\n" are three empty lines
	// with no fourth after them. A leading UTF-8 mark is dropped.
	const FCase Cases[] = {
		{"a\\r\\nb\\r\\nc\\r\\n", "a\nb\nc\n", 3},
		{"a\\nb\\nc", "a\nb\nc\n", 3},
		{"a\\rb\\rc\\r", "a\nb\nc\n", 3},
		{"\\n\\n\\n", "\n\n\n", 3},
		{"\\357\\273\\277caf\\303\\251\\n", "caf\xc3\xa9\n", 1},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Path = Temp.Native("in.txt");
		Shell("printf '" + std::string(Case.Printf) + "' > " + Quote(Path));
		FString Joined;
		ASSERT_TRUE(L::LoadTextFileToString(Joined, Temp.Path("in.txt"))) << Case.Printf;
		EXPECT_EQ(Joined.ToUTF8(), Case.Joined) << Case.Printf;
		TArray<FString> Read;
		ASSERT_TRUE(L::LoadTextFileToStringArray(Read, Temp.Path("in.txt")));
		EXPECT_EQ(Read.Num(), Case.Lines) << Case.Printf;
	}
	// UTF-16 with its mark, as iconv writes it.
	Shell("printf '\\377\\376' > " + Quote(Temp.Native("w.txt")) + " && printf 'x\\r\\n\\303\\274\\r\\n' | iconv -f UTF-8 -t UTF-16LE >> " +
		Quote(Temp.Native("w.txt")));
	TArray<FString> Wide;
	ASSERT_TRUE(L::LoadTextFileToStringArray(Wide, Temp.Path("w.txt")));
	// The mark must not end up in the first line, which is exactly "x".
	EXPECT_EQ(Wide, (TArray<FString>{TEXT("x"), FString(u8"\u00fc")}));

	// Missing and empty files read as nothing; the output is left alone.
	WriteFile(Temp.Native("empty.txt"), "");
	FString Kept = TEXT("kept");
	EXPECT_FALSE(L::LoadTextFileToString(Kept, Temp.Path("empty.txt")));
	EXPECT_FALSE(L::LoadTextFileToString(Kept, Temp.Path("missing.txt")));
	EXPECT_EQ(Kept, TEXT("kept"));
}

TEST(TextFiles, SavingPicksTheEncodingAsOtherToolsWriteIt)
{
	FScopedTempDir Temp;
	// Pure ASCII is written one byte per character without a mark. The empty element becomes a
	// blank line, and the last line is ended with "\r\n" too.
	ASSERT_TRUE(L::SaveStringArrayToFile(Temp.Path("ascii.txt"), Lines({"one", "", "three"})));
	EXPECT_EQ(ReadFile(Temp.Native("ascii.txt")), Shell("printf 'one\\r\\n\\r\\nthree\\r\\n'"));

	// A single non-ASCII character switches the whole file, "plain" included, to marked UTF-16LE.
	// The last character lies beyond U+FFFF, so it also exercises surrogate pairs.
	ASSERT_TRUE(L::SaveStringArrayToFile(Temp.Path("wide.txt"), Lines({"plain", "caf\xc3\xa9 \xf0\x9f\x9a\xb4"})));
	EXPECT_EQ(ReadFile(Temp.Native("wide.txt")),
		Shell("printf '\\377\\376' && printf 'plain\\r\\ncaf\\303\\251 \\360\\237\\232\\264\\r\\n' | iconv -f UTF-8 -t UTF-16LE"));
	TArray<FString> Back;
	ASSERT_TRUE(L::LoadTextFileToStringArray(Back, Temp.Path("wide.txt")));
	EXPECT_EQ(Back, Lines({"plain", "caf\xc3\xa9 \xf0\x9f\x9a\xb4"}));

	// The folders new/dir do not exist yet and are created by the save. No lines means a file of
	// zero bytes, without even a mark, and still a success.
	ASSERT_TRUE(L::SaveStringArrayToFile(Temp.Path("new/dir/empty.txt"), TArray<FString>()));
	EXPECT_EQ(fs::file_size(Temp.Native("new/dir/empty.txt")), 0u);
}

TEST(TextFiles, AppendAndInsert)
{
	FScopedTempDir Temp;
	const FString Path = Temp.Path("f.txt");
	struct FCase
	{
		const char* Name;
		// A plain function pointer, which is why the lambdas capture nothing and receive the path
		// as a parameter.
		bool (*Edit)(const FString&);
		bool bResult;
		const char* Expected;
	};
	// The file starts with two lines, so the valid insert positions are 0 to 2, and 2 acts as an
	// append. A successful edit rewrites the old "\n" ends as "\r\n"; a refused one leaves the
	// bytes exactly as they were.
	const FCase Cases[] = {
		{"append at the end", [](const FString& P) { return L::AppendStringArrayToFile(P, Lines({"x", "y"}), false); }, true,
			"a\r\nb\r\nx\r\ny\r\n"},
		{"append in front", [](const FString& P) { return L::AppendStringArrayToFile(P, Lines({"x"}), true); }, true,
			"x\r\na\r\nb\r\n"},
		{"insert first", [](const FString& P) { return L::InsertStringArrayToFile(P, Lines({"x"}), 0); }, true,
			"x\r\na\r\nb\r\n"},
		{"insert between", [](const FString& P) { return L::InsertStringArrayToFile(P, Lines({"x", "y"}), 1); }, true,
			"a\r\nx\r\ny\r\nb\r\n"},
		{"insert at the count", [](const FString& P) { return L::InsertStringArrayToFile(P, Lines({"x"}), 2); }, true,
			"a\r\nb\r\nx\r\n"},
		{"insert past the end", [](const FString& P) { return L::InsertStringArrayToFile(P, Lines({"x"}), 3); }, false,
			"a\nb\n"},
		{"insert before the start", [](const FString& P) { return L::InsertStringArrayToFile(P, Lines({"x"}), -1); }, false,
			"a\nb\n"},
	};
	for (const FCase& Case : Cases)
	{
		// Written anew for each case, so no case sees the edit of the one before.
		WriteFile(Temp.Native("f.txt"), "a\nb\n");
		EXPECT_EQ(Case.Edit(Path), Case.bResult) << Case.Name;
		EXPECT_EQ(ReadFile(Temp.Native("f.txt")), Case.Expected) << Case.Name;
	}

	// Neither creates a missing file nor adds to an empty one.
	EXPECT_FALSE(L::AppendStringArrayToFile(Temp.Path("missing.txt"), Lines({"x"}), false));
	EXPECT_FALSE(fs::exists(Temp.Native("missing.txt")));
	WriteFile(Temp.Native("empty.txt"), "");
	// Position 0 would be in range for a file of no lines; the refusal comes from the file being
	// empty.
	EXPECT_FALSE(L::InsertStringArrayToFile(Temp.Path("empty.txt"), Lines({"x"}), 0));
	EXPECT_EQ(ReadFile(Temp.Native("empty.txt")), "");
}

TEST(TextFiles, AFailedRewriteKeepsTheOriginal)
{
	FScopedTempDir Temp;
	const std::string Original = "first line\nsecond line\n";
	WriteFile(Temp.Native("f.txt"), Original);
	// Created after the original is on disk, so the write limit cannot affect the setup.
	FFaultInjectingPlatformFile Faults;
	// Five bytes is less than each of the three calls has to write; even "replacement" with its
	// line end is 13. Each write therefore starts and breaks off partway.
	Faults.FailWritesAfterBytes = 5;
	EXPECT_FALSE(L::AppendStringArrayToFile(Temp.Path("f.txt"), Lines({"third line"}), false));
	EXPECT_FALSE(L::InsertStringArrayToFile(Temp.Path("f.txt"), Lines({"zeroth line"}), 0));
	EXPECT_FALSE(L::SaveStringArrayToFile(Temp.Path("f.txt"), Lines({"replacement"})));
	EXPECT_EQ(ReadFile(Temp.Native("f.txt")), Original);
	// One entry means that just f.txt is left.
	EXPECT_EQ(CountEntries(Temp.Native()), 1);
}
