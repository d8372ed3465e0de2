// The platform file layer, the file manager and the file helper, checked against the
// file system as the shell and coreutils see it.

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "FileTestSupport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

using namespace KestoTest;

namespace
{
	// Goes straight to the physical layer, so these checks do not pass through whatever is stacked
	// in the platform file manager.
	IPlatformFile& Physical()
	{
		return IPlatformFile::GetPlatformPhysical();
	}

	// A byte string literal that may hold NUL bytes.
	template <size_t Size>
	std::string Lit(const char (&Bytes)[Size])
	{
		// The array size counts the closing NUL, which is dropped. Passing the size keeps inner
		// NULs, where a plain char pointer would end the string at the first.
		return std::string(Bytes, Size - 1);
	}

	std::string Hex(const std::string& Bytes)
	{
		static const char* Digits = "0123456789abcdef";
		std::string Out;
		// The byte must be unsigned, because a negative char would give a negative index into the
		// digits. For example, 0xE9 becomes "e9".
		for (unsigned char Byte : Bytes)
		{
			Out += Digits[Byte >> 4];
			Out += Digits[Byte & 15];
		}
		return Out;
	}

	// GoogleTest builds a new fixture for each test, so every test has a temporary directory of
	// its own. The same name is reachable in two forms: P gives the FString path for the code
	// under test, N the native path for system calls and shell commands that check it
	// independently.
	class FileTest : public ::testing::Test
	{
	protected:
		FScopedTempDir Temp;
		FString P(const std::string& Name) const { return Temp.Path(Name); }
		std::string N(const std::string& Name) const { return Temp.Native(Name); }
	};
}

TEST_F(FileTest, HandleReadsSeeksAndReportsShortReadsAsFailure)
{
	WriteFile(N("data.bin"), "0123456789");
	// OpenRead returns a raw pointer that the caller owns, and deleting the handle closes the
	// file.
	std::unique_ptr<IFileHandle> Handle(Physical().OpenRead(*P("data.bin")));
	ASSERT_TRUE(Handle);
	EXPECT_EQ(Handle->Size(), 10);

	uint8 Buffer[16] = {};
	ASSERT_TRUE(Handle->Read(Buffer, 4));
	EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 4), "0123");
	EXPECT_EQ(Handle->Tell(), 4);
	ASSERT_TRUE(Handle->Seek(8));
	ASSERT_TRUE(Handle->Read(Buffer, 2));
	EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 2), "89");
	ASSERT_TRUE(Handle->SeekFromEnd(-3));
	// Three bytes before the end of ten is offset 7, which leaves bytes 7, 8 and 9.
	EXPECT_EQ(Handle->Tell(), 7);
	EXPECT_FALSE(Handle->Read(Buffer, 4)) << "three bytes remain: a read of four is short";
	EXPECT_FALSE(Handle->Seek(-1));
	// Neither end may be passed: -1 lies before the start, and one past the end would be offset
	// 11.
	EXPECT_FALSE(Handle->SeekFromEnd(1));
}

TEST_F(FileTest, OpenReadTakesRegularFilesOnlyAndNeverBlocksOnAFifo)
{
	WriteFile(N("file"), "x");
	ASSERT_EQ(::mkdir(N("dir").c_str(), 0777), 0);
	ASSERT_EQ(::mkfifo(N("fifo").c_str(), 0666), 0);
	ASSERT_EQ(::symlink(N("file").c_str(), N("link").c_str()), 0);

	// Each result is wrapped at once, so a handle that opens is closed again even when the
	// expectation fails.
	EXPECT_NE(std::unique_ptr<IFileHandle>(Physical().OpenRead(*P("file"))), nullptr);
	EXPECT_NE(std::unique_ptr<IFileHandle>(Physical().OpenRead(*P("link"))), nullptr) << "links to files are followed";
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenRead(*P("dir"))), nullptr);
	// Without a writer at the other end a blocking open would never return.
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenRead(*P("fifo"))), nullptr);
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenRead(*P("missing"))), nullptr);
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenRead(TEXT(""))), nullptr);
	// Opening a FIFO for writing can block as well, while nobody reads from it, so it has to be
	// refused just as promptly.
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenWrite(*P("fifo"))), nullptr);
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenWrite(*P("dir"))), nullptr);
}

TEST_F(FileTest, OpenWriteTruncatesAppendsAndRespectsTheReadOnlyBit)
{
	WriteFile(N("f"), "old content");
	{
		// The inner block closes the handle before the file is read back.
		std::unique_ptr<IFileHandle> Handle(Physical().OpenWrite(*P("f")));
		ASSERT_TRUE(Handle);
		ASSERT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("new"), 3));
	}
	EXPECT_EQ(ReadFile(N("f")), "new");
	{
		std::unique_ptr<IFileHandle> Handle(Physical().OpenWrite(*P("f"), true));
		ASSERT_TRUE(Handle);
		// In append mode the position starts at the end of the existing three bytes.
		EXPECT_EQ(Handle->Tell(), 3);
		ASSERT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("+more"), 5));
	}
	EXPECT_EQ(ReadFile(N("f")), "new+more");

	// Tests run as root, which the system lets write anything: the mode bit decides.
	ASSERT_TRUE(Physical().SetReadOnly(*P("f"), true));
	EXPECT_TRUE(Physical().IsReadOnly(*P("f")));
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenWrite(*P("f"))), nullptr);
	EXPECT_EQ(ReadFile(N("f")), "new+more") << "a refused open must not empty the file";
	// Deletion honours the read-only bit too, although the system itself asks only for write
	// access to the directory.
	EXPECT_FALSE(Physical().DeleteFile(*P("f")));
	ASSERT_TRUE(Physical().SetReadOnly(*P("f"), false));
	EXPECT_FALSE(Physical().IsReadOnly(*P("f")));
	// Opening for writing does not create missing parent directories.
	EXPECT_EQ(std::unique_ptr<IFileHandle>(Physical().OpenWrite(*P("missing-dir/f"))), nullptr);
}

TEST_F(FileTest, StatQueriesFollowLinksAndTellKindsApart)
{
	WriteFile(N("file"), "12345");
	ASSERT_EQ(::mkdir(N("dir").c_str(), 0777), 0);
	ASSERT_EQ(::mkfifo(N("fifo").c_str(), 0666), 0);
	ASSERT_EQ(::symlink(N("file").c_str(), N("filelink").c_str()), 0);
	ASSERT_EQ(::symlink(N("dir").c_str(), N("dirlink").c_str()), 0);
	// The target is never created, so this link leads nowhere.
	ASSERT_EQ(::symlink(N("nothing").c_str(), N("dangling").c_str()), 0);

	struct FCase
	{
		const char* Name;
		bool bFile;
		bool bDirectory;
		int64 Size;
		ESymlinkResult Link;
	};
	// Existence, kind and size are those of a link's target, while IsSymlink looks at the link
	// itself. The dangling link is therefore neither file nor directory and yet a symlink. The
	// size is -1 for whatever is not a regular file.
	const FCase Cases[] = {
		{"file", true, false, 5, ESymlinkResult::NonSymlink},
		{"dir", false, true, -1, ESymlinkResult::NonSymlink},
		{"fifo", false, false, -1, ESymlinkResult::NonSymlink},
		{"filelink", true, false, 5, ESymlinkResult::Symlink},
		{"dirlink", false, true, -1, ESymlinkResult::Symlink},
		{"dangling", false, false, -1, ESymlinkResult::Symlink},
		{"missing", false, false, -1, ESymlinkResult::NonSymlink},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Physical().FileExists(*P(Case.Name)), Case.bFile);
		EXPECT_EQ(Physical().DirectoryExists(*P(Case.Name)), Case.bDirectory);
		EXPECT_EQ(Physical().FileSize(*P(Case.Name)), Case.Size);
		EXPECT_EQ(Physical().IsSymlink(*P(Case.Name)), Case.Link);
	}

	const FFileStatData Stat = Physical().GetStatData(*P("file"));
	EXPECT_TRUE(Stat.bIsValid);
	EXPECT_EQ(Stat.FileSize, 5);
	EXPECT_FALSE(Stat.bIsDirectory);
	const FFileStatData DirStat = Physical().GetStatData(*P("dir"));
	EXPECT_TRUE(DirStat.bIsValid && DirStat.bIsDirectory);
	EXPECT_EQ(DirStat.FileSize, -1);
	EXPECT_FALSE(Physical().GetStatData(*P("missing")).bIsValid);
}

TEST_F(FileTest, TimeStampsAgreeWithTouchAndStat)
{
	WriteFile(N("f"), "x");
	// The zone is fixed to UTC so that the result does not depend on the machine's local time.
	ASSERT_EQ(RunCommand("TZ=UTC touch -m -d '2001-02-03 04:05:06' " + Quote(N("f"))).ExitCode, 0);
	EXPECT_EQ(Physical().GetTimeStamp(*P("f")), FDateTime(2001, 2, 3, 4, 5, 6));
	EXPECT_EQ(Physical().GetStatData(*P("f")).ModificationTime, FDateTime(2001, 2, 3, 4, 5, 6));

	Physical().SetTimeStamp(*P("f"), FDateTime(2010, 6, 7, 8, 9, 10));
	// Read back by stat rather than by the code under test: 2010-06-07 08:09:10 UTC is 1275898150
	// seconds after the epoch.
	EXPECT_EQ(FirstWord("stat -c %Y " + Quote(N("f"))), "1275898150");
	// A missing file has no time, which is reported as the earliest date-time.
	EXPECT_EQ(Physical().GetTimeStamp(*P("missing")), FDateTime::MinValue());
}

TEST_F(FileTest, RelativePathsResolveAgainstTheBaseDirectoryAndBackslashesSeparate)
{
	ASSERT_EQ(::mkdir(N("sub").c_str(), 0777), 0);
	WriteFile(N("sub/inner.txt"), "abc");
	// The base directory is shared by the whole process and must be put back for the tests that
	// follow. Only EXPECT checks stand in between, since a failed ASSERT would return before the
	// restore.
	const FString OldBase = FPaths::BaseDir();
	FPaths::SetBaseDir(Temp.Path());
	EXPECT_TRUE(Physical().FileExists(TEXT("sub/inner.txt")));
	EXPECT_TRUE(Physical().FileExists(TEXT("sub\\inner.txt")));
	EXPECT_EQ(Physical().FileSize(TEXT("./sub/../sub/inner.txt")), 3);
	FPaths::SetBaseDir(OldBase);
	// The same relative path no longer resolves, which shows that the base directory decided the
	// results above.
	EXPECT_FALSE(Physical().FileExists(TEXT("sub/inner.txt")));
}

TEST_F(FileTest, NamesBeyondAsciiReachTheSystemAsUtf8)
{
	// The literal is split before the "e" because that letter is a hex digit and would otherwise
	// be read as part of the \x9F escape.
	WriteFile(N("Gr\xC3\xBC\xC3\x9F" "e-\xE2\x82\xAC.txt"), "x");
	EXPECT_TRUE(Physical().FileExists(*P("Gr\xC3\xBC\xC3\x9F" "e-\xE2\x82\xAC.txt")));
	// The same name built from UTF-16 text must lead to the same file as the UTF-8 bytes.
	EXPECT_TRUE(Physical().FileExists(*(Temp.Path() + FString(u"Gr\u00FC\u00DFe-\u20AC.txt"))));
	TArray<FString> Found;
	Physical().FindFiles(Found, *Temp.Path(), TEXT(".txt"));
	ASSERT_EQ(Found.Num(), 1);
	EXPECT_EQ(FPaths::GetCleanFilename(Found[0]).GetStdString(), u"Gr\u00FC\u00DFe-\u20AC.txt");
}

// Names that are not UTF-8 (Latin-1 bytes here) are listed under names that
// open, delete and copy the very files the system holds.
TEST_F(FileTest, NamesThatAreNotUtf8AreListedOpenedDeletedAndCopied)
{
	// A lone 0xE9 opens a three-byte UTF-8 sequence that never continues, so these names cannot be
	// decoded as ordinary text.
	const std::string Cafe = "caf\xE9.temp";
	const std::string Folder = "dir\xE9";
	const std::string Inner = Folder + "/f\xE9\xFF";
	WriteFile(N(Cafe), "one");
	ASSERT_EQ(::mkdir(N(Folder).c_str(), 0755), 0);
	WriteFile(N(Inner), "three!");
	WriteFile(N("ok-\xC3\xA9"), "four");

	std::map<std::string, FString> Listed;
	EXPECT_TRUE(Physical().IterateDirectoryRecursively(*Temp.Path(), [&](const TCHAR* Path, bool) {
		// The path is turned back into bytes and the temporary directory's prefix cut off, so the
		// map is keyed by the original relative name and holds the path exactly as it was listed.
		Listed[KestoUtf::Utf16ToPathBytes(std::u16string_view(Path)).substr(Temp.Native().size())] = FString(Path);
		return true;
	}));
	ASSERT_EQ(Listed.size(), 4u);
	for (const char* Name : {"caf\xE9.temp", "dir\xE9", "dir\xE9/f\xE9\xFF", "ok-\xC3\xA9"})
	{
		ASSERT_TRUE(Listed.count(Name)) << Hex(Name);
	}
	// The valid name is plain text; the others keep their bytes.
	EXPECT_EQ(FPaths::GetCleanFilename(Listed["ok-\xC3\xA9"]).GetStdString(), u"ok-\u00E9");
	// The files differ in length, so the sizes 3 and 6 show that each listed path opens its own
	// file.
	EXPECT_EQ(Physical().FileSize(*Listed[Cafe]), 3);
	EXPECT_EQ(Physical().FileSize(*Listed[Inner]), 6);
	EXPECT_TRUE(Physical().DirectoryExists(*Listed[Folder]));

	TArray<FString> Wildcard;
	IFileManager::Get().FindFiles(Wildcard, *(Temp.Path() + TEXT("*.temp")), true, false);
	ASSERT_EQ(Wildcard.Num(), 1);
	// The file manager returns bare names, so the directory is put in front before comparing with
	// the full path from the walk.
	EXPECT_EQ(Temp.Path() + Wildcard[0], Listed[Cafe]);

	// The destination comes first and the source second.
	EXPECT_TRUE(Physical().CopyDirectoryTree(*(Temp.Path() + TEXT("copy")), *Listed[Folder], false));
	EXPECT_EQ(RunCommand("diff -r " + Quote(N(Folder)) + " " + Quote(N("copy"))).ExitCode, 0);
	EXPECT_TRUE(Physical().DeleteFile(*Listed[Cafe]));
	// access works on the original bytes, independent of the path conversion under test.
	EXPECT_NE(::access(N(Cafe).c_str(), F_OK), 0) << "the listed name deleted the file";
	EXPECT_TRUE(Physical().DeleteDirectoryRecursively(*Listed[Folder]));
	EXPECT_NE(::access(N(Folder).c_str(), F_OK), 0);
}

// The escape for bytes that are not UTF-8 is the one Python calls
// "surrogateescape": the same code units for any byte sequence, and back to the
// same bytes.
TEST_F(FileTest, PathBytesRoundTripAndMatchPythonsSurrogateEscape)
{
	// Besides valid text, these cover a lone lead byte, a cut-off sequence, a stray continuation
	// byte, an encoded surrogate, a value above U+10FFFF and an overlong form.
	std::vector<std::string> Samples = {"caf\xE9", "\xC3\xA9", "\xC3", "\xE2\x82", "\xE2\x82\xAC\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80",
		"\xF4\x90\x80\x80", "\xC0\xAF", "\xFF\xFE", "a\x80" "b"};
	std::mt19937 Random(8);
	for (int32 I = 0; I < 300; ++I)
	{
		// The bytes drawn run from 1 to 255. Zero is left out because a path cannot contain it.
		std::string Bytes;
		const int32 Len = 1 + static_cast<int32>(Random() % 12);
		for (int32 K = 0; K < Len; ++K)
		{
			// Mostly high bytes, where UTF-8's rules live.
			Bytes.push_back(static_cast<char>(Random() % 4 == 0 ? 1 + Random() % 127 : 0x80 + Random() % 128));
		}
		Samples.push_back(Bytes);
	}
	// Samples travel as hex because they may contain newlines, which would break the
	// one-sample-per-line exchange.
	std::string HexLines;
	std::vector<std::u16string> Ours;
	for (const std::string& Bytes : Samples)
	{
		// A byte that cannot be decoded becomes the lone surrogate 0xDC00 plus its value, so 0xE9
		// turns into U+DCE9. Such units never come from valid UTF-8, which is what makes the way
		// back unambiguous.
		const std::u16string Units = KestoUtf::PathBytesToUtf16(Bytes);
		EXPECT_EQ(Hex(KestoUtf::Utf16ToPathBytes(Units)), Hex(Bytes));
		Ours.push_back(Units);
		HexLines += Hex(Bytes) + "\n";
	}
	WriteFile(N("samples"), HexLines);
	// The output side needs "surrogatepass", as Python otherwise refuses to encode lone
	// surrogates.
	WriteFile(N("decode.py"),
		"import sys\n"
		"for line in open(sys.argv[1]):\n"
		"    text = bytes.fromhex(line.strip()).decode('utf-8', 'surrogateescape')\n"
		"    print(text.encode('utf-16-le', 'surrogatepass').hex())\n");
	// One Python run handles the whole batch, answering with one line per sample in the same
	// order.
	const FCommandResult Python = RunCommand("python3 " + Quote(N("decode.py")) + " " + Quote(N("samples")));
	ASSERT_EQ(Python.ExitCode, 0);
	std::istringstream Lines(Python.Output);
	std::string Line;
	for (size_t I = 0; I < Samples.size(); ++I)
	{
		ASSERT_TRUE(std::getline(Lines, Line));
		std::string Units;
		for (const char16_t Unit : Ours[I])
		{
			// Low byte first, to match the utf-16-le output of the script.
			Units.push_back(static_cast<char>(Unit & 0xFF));
			Units.push_back(static_cast<char>(Unit >> 8));
		}
		EXPECT_EQ(Hex(Units), Line) << Hex(Samples[I]);
	}
	// Text that is UTF-8 decodes as it always does.
	EXPECT_EQ(KestoUtf::PathBytesToUtf16("Gr\xC3\xBC\xC3\x9F" "e-\xE2\x82\xAC"), u"Gr\u00FC\u00DFe-\u20AC");
}

TEST_F(FileTest, MoveNeverReplacesWhileReplaceAndCopyDo)
{
	WriteFile(N("a"), "A");
	WriteFile(N("b"), "B");
	// The destination is the first argument here and in the replace and copy calls below. The move
	// is refused because "b" exists, and both files keep their content.
	EXPECT_FALSE(Physical().MoveFile(*P("b"), *P("a")));
	EXPECT_EQ(ReadFile(N("a")), "A");
	EXPECT_EQ(ReadFile(N("b")), "B");
	EXPECT_TRUE(Physical().MoveFile(*P("c"), *P("a")));
	EXPECT_FALSE(Physical().FileExists(*P("a")));
	// "c" holds the "A" moved there above, so replacing "b" with it must leave "A" in "b".
	EXPECT_TRUE(Physical().ReplaceFile(*P("b"), *P("c")));
	EXPECT_EQ(ReadFile(N("b")), "A");

	// Three mebibytes of a repeatable pattern; the same arguments give the same bytes again for
	// the comparisons below.
	WriteFile(N("src"), PatternBytes(3 << 20, 7));
	EXPECT_TRUE(Physical().CopyFile(*P("b"), *P("src")));
	EXPECT_EQ(RunCommand("cmp " + Quote(N("src")) + " " + Quote(N("b"))).ExitCode, 0);
	// A copy that first emptied its destination would destroy the source in this case.
	EXPECT_TRUE(Physical().CopyFile(*P("src"), *P("src"))) << "a copy onto itself keeps the file";
	EXPECT_EQ(ReadFile(N("src")), PatternBytes(3 << 20, 7));
	EXPECT_FALSE(Physical().CopyFile(*P("nodir/x"), *P("src")));
	ASSERT_TRUE(Physical().SetReadOnly(*P("b"), true));
	WriteFile(N("other"), "other");
	// The read-only bit protects the destination of a copy, and its old content must stay whole.
	EXPECT_FALSE(Physical().CopyFile(*P("b"), *P("other")));
	EXPECT_EQ(ReadFile(N("b")), PatternBytes(3 << 20, 7));
	EXPECT_EQ(RunCommand("ls -A " + Quote(Temp.Native()) + " | grep -c '\\.tmp$'").Output, "0\n") << "no temporary file left";
}

TEST_F(FileTest, IterationIsSortedAndNeverEntersDirectoryLinks)
{
	// The tree holds two traps: "loop" points back to its own parent directory and would never
	// end, and "etc" leads out of the tree.
	ASSERT_EQ(RunCommand("cd " + Quote(Temp.Native()) + " && mkdir -p t/b/deep t/a && touch t/c.txt t/b/deep/x t/a/y "
		"&& ln -s .. t/b/loop && ln -s /etc t/etc").ExitCode, 0);
	std::vector<std::string> Seen;
	EXPECT_TRUE(Physical().IterateDirectoryRecursively(*P("t"), [&](const TCHAR* Path, bool bIsDirectory) {
		std::string Name = TCHAR_TO_UTF8(Path);
		// Paths are cut to the part below the temporary directory, and directories are marked with
		// a slash.
		Seen.push_back(Name.substr(Temp.Native().size()) + (bIsDirectory ? "/" : ""));
		return true;
	}));
	// A directory comes directly before its contents and siblings are in name order. The two links
	// are reported as directories, but nothing beneath them appears.
	const std::vector<std::string> Expected = {"t/a/", "t/a/y", "t/b/", "t/b/deep/", "t/b/deep/x", "t/b/loop/", "t/c.txt", "t/etc/"};
	EXPECT_EQ(Seen, Expected);

	int32 Visits = 0;
	// The visitor answers true for visits 1 and 2 and false for the third, which must stop the
	// walk at all levels.
	EXPECT_FALSE(Physical().IterateDirectoryRecursively(*P("t"), [&](const TCHAR*, bool) { return ++Visits < 3; }));
	EXPECT_EQ(Visits, 3) << "a visitor answering false ends the walk";
	EXPECT_FALSE(Physical().IterateDirectory(*P("missing"), [](const TCHAR*, bool) { return true; }));
}

TEST_F(FileTest, RecursiveDeleteRemovesLinksButNotWhatTheyPointTo)
{
	// One link leads to a directory outside the doomed tree and the other to a directory above it.
	// Following the first would delete "keep".
	ASSERT_EQ(RunCommand("cd " + Quote(Temp.Native()) + " && mkdir -p outside doomed/a/b && touch outside/keep doomed/a/b/f "
		"&& ln -s ../../outside doomed/a/out && ln -s .. doomed/a/b/up").ExitCode, 0);
	EXPECT_TRUE(Physical().DeleteDirectoryRecursively(*P("doomed")));
	EXPECT_FALSE(Physical().DirectoryExists(*P("doomed")));
	EXPECT_TRUE(Physical().FileExists(*P("outside/keep")));

	ASSERT_EQ(::symlink(N("outside").c_str(), N("linkdir").c_str()), 0);
	EXPECT_FALSE(Physical().DeleteDirectoryRecursively(*P("linkdir"))) << "a link named as the directory is not followed";
	EXPECT_TRUE(Physical().FileExists(*P("outside/keep")));

	// chmod takes away the write bit of the file, not of its directory, so the refusal must come
	// from the check on the file.
	ASSERT_EQ(RunCommand("mkdir -p " + Quote(N("ro")) + " && touch " + Quote(N("ro/f")) + " && chmod a-w " + Quote(N("ro/f"))).ExitCode, 0);
	EXPECT_FALSE(Physical().DeleteDirectoryRecursively(*P("ro"))) << "read-only files are not deleted";
	EXPECT_TRUE(Physical().FileExists(*P("ro/f")));
}

TEST_F(FileTest, DirectoryTreesAreCreatedAndCopied)
{
	EXPECT_TRUE(Physical().CreateDirectoryTree(*P("x/y/z")));
	EXPECT_TRUE(Physical().DirectoryExists(*P("x/y/z")));
	// A tree that already exists counts as success, so callers need not test for it first.
	EXPECT_TRUE(Physical().CreateDirectoryTree(*P("x/y/z")));
	WriteFile(N("plain"), "");
	// A plain file stands where a directory is needed.
	EXPECT_FALSE(Physical().CreateDirectoryTree(*P("plain/sub")));

	ASSERT_EQ(RunCommand("cd " + Quote(Temp.Native()) + " && mkdir -p src/d/e && echo one > src/1 && echo two > src/d/e/2").ExitCode, 0);
	EXPECT_TRUE(Physical().CopyDirectoryTree(*P("dst"), *P("src"), false));
	EXPECT_EQ(RunCommand("diff -r " + Quote(N("src")) + " " + Quote(N("dst"))).ExitCode, 0);

	WriteFile(N("src/1"), "changed\n");
	// Together with the changed "1" this sets up a partial conflict: one file is already in the
	// destination, the other is not.
	WriteFile(N("src/new"), "new\n");
	EXPECT_FALSE(Physical().CopyDirectoryTree(*P("dst"), *P("src"), false)) << "an existing file without overwrite";
	EXPECT_EQ(ReadFile(N("dst/1")), "one\n");
	EXPECT_FALSE(Physical().FileExists(*P("dst/new"))) << "nothing is copied when the copy cannot complete";
	// With overwriting allowed, the same copy goes through and updates the conflicting file.
	EXPECT_TRUE(Physical().CopyDirectoryTree(*P("dst"), *P("src"), true));
	EXPECT_EQ(ReadFile(N("dst/1")), "changed\n");
	EXPECT_FALSE(Physical().CopyDirectoryTree(*P("src/d/inside"), *P("src"), true)) << "into itself would never end";
	EXPECT_FALSE(Physical().CopyDirectoryTree(*P("src"), *P("src"), true));
}

TEST_F(FileTest, FindFilesMatchesExtensionsExactlyWithoutWildcards)
{
	ASSERT_EQ(RunCommand("cd " + Quote(Temp.Native()) + " && touch a.txt b.TXT mytxt c.txt.bak && mkdir d.txt").ExitCode, 0);
	struct FCase
	{
		const TCHAR* Extension;
		std::vector<std::string> Names;
	};
	// The extension is compared as a case-sensitive suffix: "txt" without the dot also matches
	// "mytxt", and "*.txt" would need a literal star in the name. An empty extension lists all
	// files. The directory d.txt never appears.
	const FCase Cases[] = {
		{TEXT(".txt"), {"a.txt"}},
		{TEXT("txt"), {"a.txt", "mytxt"}},
		{TEXT("*.txt"), {}},
		{TEXT(""), {"a.txt", "b.TXT", "c.txt.bak", "mytxt"}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FString> Found;
		Physical().FindFiles(Found, *Temp.Path(), Case.Extension);
		std::vector<std::string> Names;
		for (const FString& Path : Found)
		{
			EXPECT_TRUE(Path.StartsWith(Temp.Path(), ESearchCase::CaseSensitive)) << "full paths";
			Names.push_back(TCHAR_TO_UTF8(*FPaths::GetCleanFilename(Path)));
		}
		EXPECT_EQ(Names, Case.Names) << TCHAR_TO_UTF8(Case.Extension);
	}
}

TEST_F(FileTest, FileManagerWildcardListingsGiveSortedNames)
{
	ASSERT_EQ(RunCommand("cd " + Quote(Temp.Native()) + " && touch b.temp A.TEMP a.tmp a.temp.bak x.temp && mkdir sub.temp sub2").ExitCode, 0);
	TArray<FString> Files;
	// The two flags ask for files and for directories, so sub.temp is missing here although it
	// matches the pattern.
	IFileManager::Get().FindFiles(Files, *(Temp.Path() + TEXT("*.temp")), true, false);
	TArray<FString> Dirs;
	IFileManager::Get().FindFiles(Dirs, *(Temp.Path() + TEXT("*")), false, true);
	auto Names = [](const TArray<FString>& List) {
		std::vector<std::string> Out;
		for (const FString& Name : List)
		{
			Out.push_back(TCHAR_TO_UTF8(*Name));
		}
		return Out;
	};
	// Unlike the suffix match of the physical layer, the wildcard ignores case and finds A.TEMP.
	// The names come sorted with capitals first.
	EXPECT_EQ(Names(Files), (std::vector<std::string>{"A.TEMP", "b.temp", "x.temp"}));
	EXPECT_EQ(Names(Dirs), (std::vector<std::string>{"sub.temp", "sub2"}));

	TArray<FString> ByExtension;
	IFileManager::Get().FindFiles(ByExtension, *Temp.Path(), TEXT("tmp"));
	EXPECT_EQ(Names(ByExtension), (std::vector<std::string>{"a.tmp"}));
}

TEST_F(FileTest, FileManagerDeleteMoveAndCopyFollowTheirFlags)
{
	IFileManager& FileManager = IFileManager::Get();
	// Deleting a missing file succeeds unless the second argument demands that the file exist.
	EXPECT_TRUE(FileManager.Delete(*P("missing")));
	EXPECT_FALSE(FileManager.Delete(*P("missing"), true));
	WriteFile(N("ro"), "r");
	ASSERT_EQ(::chmod(N("ro").c_str(), 0444), 0);
	EXPECT_FALSE(FileManager.Delete(*P("ro")));
	EXPECT_TRUE(FileManager.FileExists(*P("ro")));
	// The third argument allows read-only files to be deleted.
	EXPECT_TRUE(FileManager.Delete(*P("ro"), false, true));
	EXPECT_FALSE(FileManager.FileExists(*P("ro")));

	WriteFile(N("a"), "A");
	WriteFile(N("b"), "B");
	EXPECT_FALSE(FileManager.Move(*P("b"), *P("a"), false));
	// Replacing is the default; the call above turned it off and had to leave both files alone.
	EXPECT_TRUE(FileManager.Move(*P("b"), *P("a")));
	EXPECT_EQ(ReadFile(N("b")), "A");
	EXPECT_TRUE(FileManager.Move(*P("new/dir/b"), *P("b"))) << "the destination's directory is made";
	EXPECT_EQ(FileManager.Copy(*P("again/b"), *P("new/dir/b")), static_cast<uint32>(COPY_OK));
	// Without permission to replace, the copy fails because the call before has already created
	// the file.
	EXPECT_EQ(FileManager.Copy(*P("again/b"), *P("new/dir/b"), false), static_cast<uint32>(COPY_Fail));
	EXPECT_EQ(ReadFile(N("again/b")), "A");

	EXPECT_TRUE(FileManager.MakeDirectory(*P("t1/t2"), true));
	EXPECT_FALSE(FileManager.DeleteDirectory(*P("t1"))) << "not empty";
	// The flags are "must exist" and "whole tree". The next two calls show the first one at work:
	// a missing directory is fine without it and an error with it.
	EXPECT_TRUE(FileManager.DeleteDirectory(*P("t1"), true, true));
	EXPECT_TRUE(FileManager.DeleteDirectory(*P("t1")));
	EXPECT_FALSE(FileManager.DeleteDirectory(*P("t1"), true));
}

TEST_F(FileTest, WriterReplacesTheFileOnlyWhenEverythingWasWritten)
{
	WriteFile(N("keep"), "precious");
	{
		// The fault layer affects the helper without being handed to it, and the block limits it
		// to this one save.
		FFaultInjectingPlatformFile Faults;
		// The save is 204800 bytes long, so writing starts normally and breaks off part of the
		// way.
		Faults.FailWritesAfterBytes = 100;
		// The pattern string is a temporary that lives until the end of this statement, by when
		// the array has copied its bytes.
		const TArray<uint8> Big(reinterpret_cast<const uint8*>(PatternBytes(200 * 1024, 3).data()), 200 * 1024);
		EXPECT_FALSE(FFileHelper::SaveArrayToFile(Big, *P("keep")));
	}
	EXPECT_EQ(ReadFile(N("keep")), "precious");
	EXPECT_EQ(RunCommand("ls -A " + Quote(Temp.Native())).Output, "keep\n") << "the temporary file is gone";

	const TArray<uint8> Small = {'n', 'e', 'w'};
	EXPECT_TRUE(FFileHelper::SaveArrayToFile(Small, *P("keep")));
	EXPECT_EQ(ReadFile(N("keep")), "new");
	EXPECT_TRUE(FFileHelper::SaveArrayToFile(Small, *P("keep"), &IFileManager::Get(), FILEWRITE_Append));
	EXPECT_EQ(ReadFile(N("keep")), "newnew");
	// Missing parent directories are created on save. The next call fails because "keep" is a file
	// and cannot serve as one.
	EXPECT_TRUE(FFileHelper::SaveArrayToFile(Small, *P("made/on/the/way")));
	EXPECT_FALSE(FFileHelper::SaveArrayToFile(Small, *P("keep/under/a/file")));
	EXPECT_FALSE(FFileHelper::SaveArrayToFile(Small, *P("keep"), &IFileManager::Get(), FILEWRITE_NoReplaceExisting));
	ASSERT_EQ(::chmod(N("keep").c_str(), 0444), 0);
	EXPECT_FALSE(FFileHelper::SaveArrayToFile(Small, *P("keep")));
	// The flag overrides the read-only bit that stopped the save just before.
	EXPECT_TRUE(FFileHelper::SaveArrayToFile(Small, *P("keep"), &IFileManager::Get(), FILEWRITE_EvenIfReadOnly));
}

TEST_F(FileTest, LoadFileToArrayReadsEverythingOrFails)
{
	const std::string Bytes = PatternBytes(1234567, 11);
	WriteFile(N("blob"), Bytes);
	TArray<uint8> Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Loaded, *P("blob")));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Loaded.GetData()), Loaded.Num()), Bytes);
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *P("missing")));
	// The array still held the whole blob, so a failed load has to clear it rather than leave old
	// data behind.
	EXPECT_EQ(Loaded.Num(), 0);

	FFaultInjectingPlatformFile Faults;
	// The blob has 1234567 bytes, so the load gets some of its data before the failure.
	Faults.FailReadsAfterBytes = 1000;
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *P("blob"))) << "a short read is a failure";
	EXPECT_EQ(Loaded.Num(), 0);

	// Larger than an array holds: refused from the size, without reading.
	ASSERT_EQ(::truncate(N("blob").c_str(), 2147483648LL), 0);
	// Injected failures are switched off, so the refusal below can only come from the size.
	Faults.FailReadsAfterBytes = -1;
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *P("blob")));
	EXPECT_EQ(Faults.ReadsStarted.load(), 1) << "only the failed short read above";
}

TEST_F(FileTest, TextIsSavedInTheEncodingTheOptionsName)
{
	const FString Ascii(TEXT("plain text"));
	// One character each from Latin-1, from the rest of the basic plane and from beyond it, where
	// UTF-16 needs two units.
	const FString Wide(u"caf\u00E9 \u20AC \U0001F600");
	const std::string WideUtf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
	WriteFile(N("wide.utf8"), WideUtf8);
	// The expected UTF-16 bytes come from iconv, so the encoder is not checked against itself.
	const std::string WideUtf16 = RunCommand("iconv -f UTF-8 -t UTF-16LE " + Quote(N("wide.utf8"))).Output;

	struct FCase
	{
		const char* Name;
		// Held by reference, so the two strings declared above must outlive the table.
		const FString& Text;
		FFileHelper::EEncodingOptions Encoding;
		std::string Expected;
	};
	// Automatic choice writes pure ASCII as it is and anything else as UTF-16 with a mark.
	// Eight-bit output keeps characters up to 0xFF and writes one question mark per UTF-16 unit
	// beyond that, which is why the euro sign gives one and the emoji two.
	const FCase Cases[] = {
		{"ascii auto", Ascii, FFileHelper::EEncodingOptions::AutoDetect, "plain text"},
		{"wide auto", Wide, FFileHelper::EEncodingOptions::AutoDetect, "\xFF\xFE" + WideUtf16},
		{"wide unicode", Wide, FFileHelper::EEncodingOptions::ForceUnicode, "\xFF\xFE" + WideUtf16},
		{"ascii unicode", Ascii, FFileHelper::EEncodingOptions::ForceUnicode,
			"\xFF\xFE" + RunCommand("printf 'plain text' | iconv -f UTF-8 -t UTF-16LE").Output},
		{"wide utf8", Wide, FFileHelper::EEncodingOptions::ForceUTF8, "\xEF\xBB\xBF" + WideUtf8},
		{"wide utf8 no mark", Wide, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, WideUtf8},
		{"wide ansi", Wide, FFileHelper::EEncodingOptions::ForceAnsi, "caf\xE9 ? ??"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, *P("out"), Case.Encoding));
		EXPECT_EQ(Hex(ReadFile(N("out"))), Hex(Case.Expected));
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *P("out")));
		// The question marks cannot be turned back, so the round trip is skipped for eight-bit
		// output.
		if (Case.Encoding != FFileHelper::EEncodingOptions::ForceAnsi)
		{
			EXPECT_EQ(Loaded.GetStdString(), Case.Text.GetStdString()) << "round trip";
		}
	}
}

TEST_F(FileTest, TextIsLoadedByItsByteOrderMarkOrAsUtf8OrAsEightBitText)
{
	const std::u16string Expected = u"h\u00E9 \u20AC";
	struct FCase
	{
		const char* Name;
		std::string Bytes;
		std::u16string Text;
	};
	// Rows with NUL bytes go through Lit to keep their full length. In the odd row the last 0xE9
	// has no second byte and is dropped. In the Latin-1 row 0xE9 is followed by a space, which is
	// not valid UTF-8, so the whole file is read one byte per character.
	const FCase Cases[] = {
		{"utf-16 le", Lit("\xFF\xFE" "h\0\xE9\0 \0\xAC\x20"), Expected},
		{"utf-16 be", Lit("\xFE\xFF" "\0h\0\xE9\0 \x20\xAC"), Expected},
		{"utf-16 odd byte dropped", Lit("\xFF\xFE" "h\0\xE9"), u"h"},
		{"utf-8 with mark", "\xEF\xBB\xBF" "h\xC3\xA9 \xE2\x82\xAC", Expected},
		{"utf-8 without mark", "h\xC3\xA9 \xE2\x82\xAC", Expected},
		{"latin-1", "h\xE9 \xA4", u"h\u00E9 \u00A4"},
		{"overlong utf-8 is not utf-8", "\xC0\xAF", u"\u00C0\u00AF"},
		{"empty", "", u""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteFile(N("in"), Case.Bytes);
		// Old content shows that the load replaces the string, which matters most for the empty
		// file.
		FString Loaded(TEXT("previous"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *P("in")));
		EXPECT_EQ(Loaded.GetStdString(), Case.Text);
	}
}

TEST_F(FileTest, LinesSplitAtEveryTerminatorAndAreSavedWithCrLf)
{
	struct FCase
	{
		const char* Name;
		std::string Bytes;
		std::vector<std::string> Lines;
	};
	// In "\n\r\n\r" the terminators are LF, CR LF and CR, which makes three empty lines. The
	// UTF-16 row only works if the text is decoded before it is split.
	const FCase Cases[] = {
		{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
		{"final terminator adds nothing", "a\nb\n", {"a", "b"}},
		{"empty lines stay", "\n\r\n\r", {"", "", ""}},
		{"cr then lf is one terminator", "a\r\n\nb", {"a", "", "b"}},
		{"utf-16", Lit("\xFF\xFE" "x\0\r\0\n\0y\0"), {"x", "y"}},
		{"empty file", "", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteFile(N("lines"), Case.Bytes);
		TArray<FString> Lines;
		// Must be gone after the load, even when the file is empty.
		Lines.Add(TEXT("stale"));
		ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *P("lines")));
		std::vector<std::string> Got;
		for (const FString& Line : Lines)
		{
			Got.push_back(TCHAR_TO_UTF8(*Line));
		}
		EXPECT_EQ(Got, Case.Lines);
	}

	TArray<FString> Out = {TEXT("one"), TEXT(""), TEXT("three")};
	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile(Out, *P("saved")));
	// Every line gets a terminator, including the last, so loading gives back the same three
	// lines.
	EXPECT_EQ(ReadFile(N("saved")), "one\r\n\r\nthree\r\n");
	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile(TArray<FString>(), *P("empty")));
	EXPECT_EQ(RunCommand("stat -c %s " + Quote(N("empty"))).Output, "0\n");
	TArray<FString> Wide = {FString(u"\u00E9")};
	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile(Wide, *P("wide")));
	// The mark FF FE, then 00E9, CR and LF, each low byte first.
	EXPECT_EQ(Hex(ReadFile(N("wide"))), "fffee9000d000a00");
}

TEST_F(FileTest, AppendedTextKeepsTheFileInOneEncoding)
{
	const uint32 Append = FILEWRITE_Append;
	IFileManager* FileManager = &IFileManager::Get();
	// Appends with the automatic choice, so what the file already contains is the only thing that
	// can sway the encoding.
	auto Save = [&](const FString& Text, const char* Name) {
		return FFileHelper::SaveStringToFile(Text, *P(Name), FFileHelper::EEncodingOptions::AutoDetect, FileManager, Append);
	};
	ASSERT_TRUE(Save(TEXT("first "), "log"));
	// In a new file this text would be saved as UTF-16. After existing ASCII it has to be UTF-8,
	// or the file would mix two encodings.
	ASSERT_TRUE(Save(FString(u"caf\u00E9"), "log"));
	EXPECT_EQ(ReadFile(N("log")), "first caf\xC3\xA9") << "ASCII then UTF-8, no mark in the middle";

	ASSERT_TRUE(Save(FString(u"\u00E9"), "wide"));
	// The reverse case: "a" alone would be written as one byte, but the file began as UTF-16, so
	// it becomes 61 00.
	ASSERT_TRUE(Save(TEXT("a"), "wide"));
	EXPECT_EQ(Hex(ReadFile(N("wide"))), "fffee9006100") << "UTF-16 continues without a second mark";

	FString Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *P("log")));
	EXPECT_EQ(Loaded.GetStdString(), u"first caf\u00E9");
}

namespace
{
	// A pass-through layer that differs from the one below only in its name and in claiming that
	// one made-up file exists.
	class FNamedLayer final : public FForwardingPlatformFile
	{
	public:
		// Only the pointer is kept, so the name must outlive the layer; the literals used below
		// do.
		explicit FNamedLayer(const TCHAR* InName) : Name(InName) {}
		const TCHAR* GetName() const override { return Name; }
		bool FileExists(const TCHAR* Filename) override
		{
			// Names it does not claim are passed down, so stacked layers each get their turn until
			// the bottom one answers.
			return FString(Filename).EndsWith(TEXT("virtual.file"), ESearchCase::CaseSensitive) || Lower().FileExists(Filename);
		}

	private:
		const TCHAR* Name;
	};
}

TEST(PlatformFileManagerTest, LayersStackFindAndComeOutAgain)
{
	FPlatformFileManager& Manager = FPlatformFileManager::Get();
	IPlatformFile& Bottom = Manager.GetPlatformFile();
	EXPECT_EQ(FString(Bottom.GetName()), FString(IPlatformFile::GetPhysicalTypeName()));

	// The manager refers to the layers themselves, as the address checks below show, so both must
	// be removed before these locals go out of scope.
	FNamedLayer First(TEXT("First"));
	// The layer is linked to the current top before it becomes the top. In the opposite order it
	// would be given itself as its lower level.
	ASSERT_TRUE(First.Initialize(&Manager.GetPlatformFile(), TEXT("")));
	Manager.SetPlatformFile(First);
	FNamedLayer Second(TEXT("Second"));
	ASSERT_TRUE(Second.Initialize(&Manager.GetPlatformFile(), TEXT("")));
	Manager.SetPlatformFile(Second);

	EXPECT_EQ(&Manager.GetPlatformFile(), &Second);
	// Names are looked up through the whole stack without regard to case.
	EXPECT_EQ(Manager.FindPlatformFile(TEXT("first")), &First);
	EXPECT_EQ(Manager.FindPlatformFile(TEXT("PhysicalFile")), &Bottom);
	EXPECT_EQ(Manager.FindPlatformFile(TEXT("PakFile")), nullptr);
	EXPECT_TRUE(FPaths::FileExists(TEXT("/nowhere/virtual.file"))) << "queries go through the topmost layer";

	// Removing a layer from the middle must link the one above to the one below, or Second would
	// go on forwarding to a layer that has left the stack.
	Manager.RemovePlatformFile(&First);
	EXPECT_EQ(Second.GetLowerLevel(), &Bottom);
	EXPECT_EQ(Manager.FindPlatformFile(TEXT("First")), nullptr);
	Manager.RemovePlatformFile(&Second);
	// With both layers out, the stack is as the test found it and the made-up file is gone again.
	EXPECT_EQ(&Manager.GetPlatformFile(), &Bottom);
	EXPECT_FALSE(FPaths::FileExists(TEXT("/nowhere/virtual.file")));
}
