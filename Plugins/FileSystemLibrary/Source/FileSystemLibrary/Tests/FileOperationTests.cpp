// File and directory functions on a scratch tree, judged by what the file system
// holds afterwards (std::filesystem, stat), not by the library's own answers.

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileSystemLibraryBPLibrary.h"
#include "FileTestSupport.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"

using namespace KestoTest;
using L = UFileSystemLibraryBPLibrary;
namespace fs = std::filesystem;

namespace
{
	FString F(const std::string& Path)
	{
		return FString::FromUTF8(Path);
	}

	// A listing of everything below Root ("dir/", "dir/file=bytes"), to show that a
	// refused operation changed nothing.
	std::string Snapshot(const std::string& Root)
	{
		std::string Out;
		std::error_code Error;
		std::vector<std::string> Lines;
		// The error_code forms keep the iteration itself from throwing; a root that cannot be
		// opened gives an empty listing.
		for (auto It = fs::recursive_directory_iterator(Root, Error); It != fs::recursive_directory_iterator(); It.increment(Error))
		{
			const std::string Relative = fs::relative(It->path(), Root).string();
			// Links are tested first because is_directory follows them. The iterator does not
			// descend into linked directories by default, so a link back to a parent cannot make
			// the walk endless.
			if (It->is_symlink())
			{
				Lines.push_back(Relative + "@");
			}
			else if (It->is_directory())
			{
				Lines.push_back(Relative + "/");
			}
			else
			{
				Lines.push_back(Relative + "=" + ReadFile(It->path().string()));
			}
		}
		// Directory iteration has no fixed order; sorting makes two listings of the same tree
		// compare equal.
		std::sort(Lines.begin(), Lines.end());
		for (const std::string& Line : Lines)
		{
			Out += Line + "\n";
		}
		return Out;
	}

	// Stands between the library and the disk: every deletion is counted and refused,
	// so a guard that fails cannot take anything with it.
	class FDeleteRefusingPlatformFile final : public FForwardingPlatformFile
	{
	public:
		FDeleteRefusingPlatformFile()
		{
			// The platform file in use has to be fetched before this object is installed:
			// afterwards the manager would hand back this object, and forwarding would lead to
			// itself.
			Initialize(&FPlatformFileManager::Get().GetPlatformFile(), TEXT(""));
			FPlatformFileManager::Get().SetPlatformFile(*this);
		}
		~FDeleteRefusingPlatformFile() override { FPlatformFileManager::Get().RemovePlatformFile(this); }
		const TCHAR* GetName() const override { return TEXT("DeleteRefusing"); }
		bool DeleteFile(const TCHAR*) override
		{
			++Deletes;
			return false;
		}
		bool DeleteDirectory(const TCHAR*) override
		{
			++Deletes;
			return false;
		}
		bool DeleteDirectoryRecursively(const TCHAR*) override
		{
			++Deletes;
			return false;
		}
		std::atomic<int> Deletes{0};
	};

	// Every test starts from its own small tree. The upper-case extension of b.TXT is deliberate
	// data: the filter cases tell it apart from ".txt".
	class FileOperations : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Names are appended to Root without a separator, so it has to end in a slash.
			Root = Temp.Native();
			fs::create_directories(Root + "src/sub");
			WriteFile(Root + "src/a.txt", "alpha");
			WriteFile(Root + "src/sub/b.TXT", "beta");
			WriteFile(Root + "src/sub/c.txt", "gamma");
			WriteFile(Root + "other.txt", "other");
		}
		FScopedTempDir Temp;
		std::string Root;
	};
}

// The steps build on one another: other.txt holds "alpha" from the first copy on, and the n1
// directory created here later receives m.txt. Moving a step changes what the following ones
// expect.
TEST_F(FileOperations, FilesCopyMoveRenameDelete)
{
	EXPECT_TRUE(L::VerifyFile(F(Root + "src/a.txt")));
	EXPECT_FALSE(L::VerifyFile(F(Root + "src")));
	EXPECT_TRUE(L::VerifyDirectory(F(Root + "src")));

	// Without the create flag the call is only a question, so not even the first missing level,
	// n1, may appear.
	EXPECT_FALSE(L::VerifyAndCreateDirectory(F(Root + "n1/n2/n3"), false));
	EXPECT_FALSE(fs::exists(Root + "n1"));
	EXPECT_TRUE(L::VerifyAndCreateDirectory(F(Root + "n1/n2/n3"), true));
	EXPECT_TRUE(fs::is_directory(Root + "n1/n2/n3"));
	EXPECT_TRUE(L::VerifyAndCreateDirectory(F(Root + "src"), false));

	// Copy replaces; a missing destination directory or source fails.
	EXPECT_TRUE(L::CopyFile(F(Root + "src/a.txt"), F(Root + "other.txt")));
	EXPECT_EQ(ReadFile(Root + "other.txt"), "alpha");
	EXPECT_FALSE(L::CopyFile(F(Root + "src/a.txt"), F(Root + "missing/x.txt")));
	EXPECT_FALSE(L::CopyFile(F(Root + "nothing.txt"), F(Root + "x.txt")));
	// A failed copy must not leave an empty destination behind.
	EXPECT_FALSE(fs::exists(Root + "x.txt"));
	// A copy onto itself keeps the bytes.
	EXPECT_TRUE(L::CopyFile(F(Root + "src/a.txt"), F(Root + "src/a.txt")));
	EXPECT_EQ(ReadFile(Root + "src/a.txt"), "alpha");

	// Move never replaces.
	WriteFile(Root + "m.txt", "move me");
	// The contents of both files are checked after the refusal, since a false result alone would
	// not show that the source survived and the target kept its bytes.
	EXPECT_FALSE(L::MoveFile(F(Root + "m.txt"), F(Root + "other.txt")));
	EXPECT_EQ(ReadFile(Root + "m.txt"), "move me");
	EXPECT_EQ(ReadFile(Root + "other.txt"), "alpha");
	EXPECT_TRUE(L::MoveFile(F(Root + "m.txt"), F(Root + "n1/m.txt")));
	EXPECT_FALSE(fs::exists(Root + "m.txt"));
	EXPECT_EQ(ReadFile(Root + "n1/m.txt"), "move me");

	EXPECT_TRUE(L::DeleteFile(F(Root + "n1/m.txt")));
	EXPECT_FALSE(fs::exists(Root + "n1/m.txt"));
	EXPECT_FALSE(L::DeleteFile(F(Root + "n1/m.txt")));
}

TEST_F(FileOperations, RenameStaysInItsDirectory)
{
	EXPECT_TRUE(L::RenameFile(F(Root + "src/sub/c.txt"), TEXT("d.txt")));
	EXPECT_EQ(ReadFile(Root + "src/sub/d.txt"), "gamma");
	EXPECT_FALSE(fs::exists(Root + "src/sub/c.txt"));
	// An existing name is not replaced.
	EXPECT_FALSE(L::RenameFile(F(Root + "src/sub/d.txt"), TEXT("b.TXT")));
	EXPECT_EQ(ReadFile(Root + "src/sub/b.TXT"), "beta");

	// A bare file name is renamed where it is (the base directory), not moved to "/".
	const FString OldBase = FPaths::BaseDir();
	// The base directory is shared by the whole process, so it points at the scratch tree for a
	// single call only. The call is checked with EXPECT, which carries on after a failure, so the
	// old value is still restored.
	FPaths::SetBaseDir(F(Root));
	EXPECT_TRUE(L::RenameFile(TEXT("other.txt"), TEXT("renamed.txt")));
	FPaths::SetBaseDir(OldBase);
	EXPECT_EQ(ReadFile(Root + "renamed.txt"), "other");
	EXPECT_FALSE(fs::exists("/renamed.txt"));

	// Names that are paths would move the file elsewhere.
	const std::string Before = Snapshot(Root);
	// Covers both separators, both dot names and the empty name. A backslash is an ordinary file
	// name character on Linux, yet it is refused as a separator too.
	for (const TCHAR* Name : {TEXT("../x.txt"), TEXT("sub/x.txt"), TEXT(".."), TEXT("."), TEXT(""), TEXT("a\\b.txt")})
	{
		EXPECT_FALSE(L::RenameFile(F(Root + "src/a.txt"), Name)) << TCHAR_TO_UTF8(Name);
	}
	EXPECT_EQ(Snapshot(Root), Before);
}

TEST_F(FileOperations, DirectoriesCopyAndMove)
{
	// Neither copy nor copy/deep exists yet, so this also shows that missing parents of the
	// destination are created.
	EXPECT_TRUE(L::CopyDirectory(F(Root + "src"), F(Root + "copy/deep"), false));
	EXPECT_EQ(ReadFile(Root + "copy/deep/sub/c.txt"), "gamma");
	// Copying again without overwrite fails before writing; with it, replaces.
	WriteFile(Root + "src/a.txt", "changed");
	// The source now differs from its copy, so the content tells what happened: still "alpha"
	// after the refused call, "changed" after the one that may overwrite.
	EXPECT_FALSE(L::CopyDirectory(F(Root + "src"), F(Root + "copy/deep"), false));
	EXPECT_EQ(ReadFile(Root + "copy/deep/a.txt"), "alpha");
	EXPECT_TRUE(L::CopyDirectory(F(Root + "src"), F(Root + "copy/deep"), true));
	EXPECT_EQ(ReadFile(Root + "copy/deep/a.txt"), "changed");

	// A move with a conflict deletes nothing.
	const std::string Before = Snapshot(Root);
	// Every file of src already has a namesake in copy/deep. The whole tree is compared because a
	// move that copies first and deletes afterwards could lose files on either side.
	EXPECT_FALSE(L::MoveDirectory(F(Root + "src"), F(Root + "copy/deep"), false));
	EXPECT_EQ(Snapshot(Root), Before);

	EXPECT_TRUE(L::MoveDirectory(F(Root + "src"), F(Root + "moved"), false));
	EXPECT_FALSE(fs::exists(Root + "src"));
	EXPECT_EQ(ReadFile(Root + "moved/sub/b.TXT"), "beta");
	EXPECT_FALSE(L::MoveDirectory(F(Root + "src"), F(Root + "again"), false));
}

TEST_F(FileOperations, MoveIntoItselfIsRefusedBeforeAnythingIsCopied)
{
	// The link gives src a second path, so comparing path texts alone would not reveal that
	// alias/new lies inside src.
	fs::create_symlink(Root + "src", Root + "alias");
	const std::string Before = Snapshot(Root);
	// The source itself, with and without a trailing slash, a place below it, a detour through
	// "..", and two routes through the link all have to be recognised as the same directory or its
	// inside.
	for (const std::string& Destination :
		{Root + "src", Root + "src/", Root + "src/sub/inner", Root + "src/../src/new", Root + "alias/new", Root + "alias"})
	{
		// Overwriting is allowed here, so an existing destination is no reason to fail and the
		// refusal has to come from the nesting.
		EXPECT_FALSE(L::MoveDirectory(F(Root + "src"), F(Destination), true)) << Destination;
		// Compared inside the loop so that a failure names the destination that changed the tree.
		EXPECT_EQ(Snapshot(Root), Before) << Destination;
	}
	// Through the link to the source, likewise.
	EXPECT_FALSE(L::MoveDirectory(F(Root + "alias"), F(Root + "src/x"), true));
	EXPECT_EQ(Snapshot(Root), Before);
}

TEST_F(FileOperations, DeleteDirectoryRefusesTheRoot)
{
	EXPECT_TRUE(L::DeleteDirectory(F(Root + "src/sub")));
	EXPECT_FALSE(fs::exists(Root + "src/sub"));
	EXPECT_FALSE(L::DeleteDirectory(F(Root + "src/sub")));

	fs::create_symlink("/", Root + "to-root");
	fs::create_directories(Root + "d");
	// The file system follows the link before applying "..", so d/to-tmp/.. is "/". Shortening the
	// text alone would give d, an ordinary directory that exists and could be deleted.
	fs::create_symlink("/tmp", Root + "d/to-tmp");
	const FString OldBase = FPaths::BaseDir();
	// With the base directory at "/", the empty path, "." and ".." all lead to the root as well.
	FPaths::SetBaseDir(TEXT("/"));
	// Installed after the real deletion above, which it would have refused, and before the first
	// path that means the root.
	FDeleteRefusingPlatformFile Guard;
	for (const std::string& Path : {std::string(""), std::string("/"), std::string("//"), std::string("/tmp/.."),
			 std::string("."), std::string(".."), Root + "to-root", Root + "to-root/", Root + "d/to-tmp/.."})
	{
		EXPECT_FALSE(L::DeleteDirectory(F(Path))) << "'" << Path << "'";
	}
	FPaths::SetBaseDir(OldBase);
	// The guard answers false too, so the results in the loop cannot tell who refused. A count of
	// zero shows that the library stopped before asking for a deletion.
	EXPECT_EQ(Guard.Deletes.load(), 0);
}

TEST_F(FileOperations, ListingsAndFilters)
{
	struct FCase
	{
		const char* Filter;
		bool bRecursive;
		std::vector<std::string> Expected;
	};
	// The filter works with or without its dot and respects case: ".txt" finds a.txt and c.txt,
	// ".TXT" only b.TXT. The first case leaves out the files in sub because it does not recurse.
	const FCase Cases[] = {
		{"", false, {"src/a.txt"}},
		{".txt", true, {"src/a.txt", "src/sub/c.txt"}},
		{"txt", true, {"src/a.txt", "src/sub/c.txt"}},
		{".TXT", true, {"src/sub/b.TXT"}},
		{"", true, {"src/a.txt", "src/sub/b.TXT", "src/sub/c.txt"}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FString> Files;
		const bool bFound = Case.bRecursive ? L::GetFilesRecursivelyInDirectory(Files, F(Root + "src"), F(Case.Filter), false)
											: L::GetFilesInDirectory(Files, F(Root + "src"), F(Case.Filter), false);
		ASSERT_TRUE(bFound) << Case.Filter;
		std::vector<std::string> Got;
		for (const FString& File : Files)
		{
			Got.push_back(fs::relative(File.ToUTF8(), Root).string());
		}
		// The order of a listing is not promised, so it is sorted to match Expected, which has to
		// be written in sorted order.
		std::sort(Got.begin(), Got.end());
		EXPECT_EQ(Got, Case.Expected) << Case.Filter;
	}

	TArray<FString> Names;
	// Names alone lose both directory and extension: src/sub/b.TXT comes back as "b".
	ASSERT_TRUE(L::GetFilesRecursivelyInDirectory(Names, F(Root + "src"), TEXT(""), true));
	Names.Sort();
	EXPECT_EQ(Names, (TArray<FString>{TEXT("a"), TEXT("b"), TEXT("c")}));

	// Nothing found, an empty or missing directory: false, the array left alone.
	fs::create_directories(Root + "empty");
	// The array starts with an element so that a call which clears it before failing is noticed.
	// "*.txt" finds nothing although a.txt is there, because the filter is an extension and not a
	// wildcard pattern.
	TArray<FString> Kept{TEXT("kept")};
	EXPECT_FALSE(L::GetFilesInDirectory(Kept, F(Root + "src"), TEXT("*.txt"), false));
	EXPECT_FALSE(L::GetFilesInDirectory(Kept, F(Root + "empty"), TEXT(""), false));
	EXPECT_FALSE(L::GetFilesRecursivelyInDirectory(Kept, F(Root + "missing"), TEXT(""), false));
	EXPECT_EQ(Kept, TArray<FString>{TEXT("kept")});
}

TEST_F(FileOperations, PropertiesAgreeWithStat)
{
	WriteFile(Root + "ro.bin", std::string(1234, 'x'));
	::chmod((Root + "ro.bin").c_str(), 0444);
	struct stat Info{};
	ASSERT_EQ(::stat((Root + "ro.bin").c_str(), &Info), 0);

	FPathProperties Properties;
	ASSERT_TRUE(L::GetFileOrDirectoryProperties(Properties, F(Root + "ro.bin")));
	EXPECT_EQ(Properties.FileSizeBytes, 1234);
	EXPECT_FALSE(Properties.isDirectory);
	EXPECT_TRUE(Properties.isReadOnly);
	// Compared as whole seconds, since st_mtime carries no fraction.
	EXPECT_EQ(Properties.ModificationDate.ToUnixTimestamp(), static_cast<int64>(Info.st_mtime));

	// Seven is neither the directory's answer nor the default, so it shows whether the call wrote:
	// -1 replaces it for a directory, which is a success, and the missing path leaves it alone.
	int32 Size = 7;
	ASSERT_TRUE(L::GetFileOrDirectorySize(Size, F(Root + "src")));
	EXPECT_EQ(Size, -1);
	ASSERT_TRUE(L::GetFileOrDirectoryProperties(Properties, F(Root + "src")));
	EXPECT_TRUE(Properties.isDirectory);
	EXPECT_FALSE(Properties.isReadOnly);

	Size = 7;
	EXPECT_FALSE(L::GetFileOrDirectorySize(Size, F(Root + "missing")));
	EXPECT_EQ(Size, 7);
	EXPECT_EQ(FPathProperties().FileSizeBytes, 0);
}

// The test creates none of these paths; the expected parts follow from the text alone.
TEST(FileSystemLibraryPaths, PartsOfAPath)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* Extension;
		const TCHAR* NameWith;
		const TCHAR* NameWithout;
		const TCHAR* Directory;
	};
	// Only the last dot separates an extension, so file.tar.gz splits into "file.tar" and "gz",
	// and a dot in a directory name does not count. Backslashes divide a path too and are kept in
	// the directory part, while a bare name has an empty directory.
	const FCase Cases[] = {
		{TEXT("dir/sub/file.tar.gz"), TEXT("gz"), TEXT("file.tar.gz"), TEXT("file.tar"), TEXT("dir/sub")},
		{TEXT("C:\\data\\notes.txt"), TEXT("txt"), TEXT("notes.txt"), TEXT("notes"), TEXT("C:\\data")},
		{TEXT("dir.d/README"), TEXT(""), TEXT("README"), TEXT("README"), TEXT("dir.d")},
		{TEXT("plain"), TEXT(""), TEXT("plain"), TEXT("plain"), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(L::GetFileExtension(Case.Path), FString(Case.Extension)) << TCHAR_TO_UTF8(Case.Path);
		EXPECT_EQ(L::GetFileName(Case.Path, true), FString(Case.NameWith)) << TCHAR_TO_UTF8(Case.Path);
		EXPECT_EQ(L::GetFileName(Case.Path, false), FString(Case.NameWithout)) << TCHAR_TO_UTF8(Case.Path);
		EXPECT_EQ(L::GetFilePath(Case.Path), FString(Case.Directory)) << TCHAR_TO_UTF8(Case.Path);
	}
}
