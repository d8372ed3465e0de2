#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HAL/PlatformFileManager.h"
#include "PakManager.h"
#include "PakWriter.h"
#include "ProcessTestSupport.h"
#include "UpdaterGenericFunctions.h"

using namespace ProcessTest;
namespace fs = std::filesystem;

namespace
{
	FString Fs(const std::string& Utf8)
	{
		return FString::FromUTF8(Utf8);
	}

	void Touch(const std::string& Path, const std::string& Bytes = "x")
	{
		fs::create_directories(fs::path(Path).parent_path());
		std::ofstream(Path, std::ios::binary) << Bytes;
	}

	// Every regular file below Dir (relative names), links not followed.
	std::set<std::string> FilesBelow(const std::string& Dir)
	{
		std::set<std::string> Files;
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Dir))
		{
			if (Entry.is_regular_file() && !Entry.is_symlink())
			{
				Files.insert(fs::relative(Entry.path(), Dir).string());
			}
		}
		return Files;
	}

	// A tree with temporary files at several depths, files that only look like them, a
	// link back to the root (a loop) and a link to a directory outside the root.
	struct FTempTree
	{
		FTempDir Dir;
		std::string Root = Dir / "root";
		std::string Outside = Dir / "outside";

		FTempTree()
		{
			for (const char* Name : {"a.temp", "A.TEMP", "a.tmp", "a.temp.bak", "temp", "sub/b.temp", "sub/keep.txt",
					 "sub/deeper/c.temp", "sub/deeper/d.temp"})
			{
				Touch(Root + "/" + Name);
			}
			Touch(Outside + "/x.temp");
			fs::create_directory_symlink(Root, Root + "/sub/loop");
			fs::create_directory_symlink(Outside, Root + "/outside");
		}
	};
}

TEST(ClearAllTempFiles, DeletesTempFilesOnly)
{
	const std::set<std::string> Kept = {"a.tmp", "a.temp.bak", "temp", "sub/keep.txt"};
	struct FCase
	{
		const char* Spelling; // how the root is written; %s is the root
		bool bRecursive;
		std::set<std::string> Left;
	};
	std::set<std::string> NonRecursiveLeft = Kept;
	NonRecursiveLeft.insert({"sub/b.temp", "sub/deeper/c.temp", "sub/deeper/d.temp"});
	const FCase Cases[] = {
		{"%s", false, NonRecursiveLeft},
		{"%s", true, Kept},
		{"%s/", true, Kept},
		{"%s\\", true, Kept},
	};
	for (const FCase& Case : Cases)
	{
		FTempTree Tree;
		std::string Root = Case.Spelling;
		Root.replace(Root.find("%s"), 2, Tree.Root);
		if (Root.back() == '\\')
		{
			// Backslashes throughout, as content on Windows writes them.
			std::replace(Root.begin(), Root.end(), '/', '\\');
		}
		EXPECT_TRUE(UUpdaterGenericFunctions::ClearAllTempFiles(Fs(Root), Case.bRecursive)) << Root;
		EXPECT_EQ(FilesBelow(Tree.Root), Case.Left) << Root;
		EXPECT_TRUE(fs::exists(Tree.Outside + "/x.temp")) << "a directory link was followed";
	}
}

// Names that are not UTF-8 (Latin-1 bytes) are swept like any other.
TEST(ClearAllTempFiles, NamesThatAreNotUtf8AreSweptToo)
{
	FTempDir Dir;
	const std::string Root = Dir / "root";
	for (const char* Name : {"caf\xE9.temp", "dir\xE9/x.temp", "dir\xE9/keep\xE9.txt"})
	{
		Touch(Root + "/" + Name);
	}
	EXPECT_TRUE(UUpdaterGenericFunctions::ClearAllTempFiles(Fs(Root), true));
	EXPECT_EQ(FilesBelow(Root), (std::set<std::string>{"dir\xE9/keep\xE9.txt"}));
}

TEST(ClearAllTempFiles, StopsAtTheFirstFileItCannotDelete)
{
	FTempTree Tree;
	// Tests run as root, which may delete anything: read-only is the mode bit that the
	// file layer checks itself. "a.temp" sorts before "b.temp", which is never reached.
	Touch(Tree.Root + "/b.temp");
	fs::permissions(Tree.Root + "/a.temp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
	EXPECT_FALSE(UUpdaterGenericFunctions::ClearAllTempFiles(Fs(Tree.Root), true));
	EXPECT_TRUE(fs::exists(Tree.Root + "/a.temp"));
	EXPECT_TRUE(fs::exists(Tree.Root + "/b.temp"));
	EXPECT_TRUE(fs::exists(Tree.Root + "/sub/b.temp"));
}

TEST(ClearAllTempFiles, EmptyAndMissingRootsAnswerTrue)
{
	FTempDir Dir;
	EXPECT_TRUE(UUpdaterGenericFunctions::ClearAllTempFiles(FString(), true));
	EXPECT_TRUE(UUpdaterGenericFunctions::ClearAllTempFiles(Fs(Dir / "missing"), true));
}

// Any spelling of the file system's root is refused. Checked without recursion first:
// should the guard fail, that reaches only the root directory's own files.
TEST(ClearAllTempFiles, RefusesTheWholeFileSystem)
{
	FTempDir Dir;
	fs::create_directory_symlink("/", Dir / "to-root");
	fs::create_directory_symlink("/tmp", Dir / "to-tmp");
	for (const std::string& Root : {std::string("/"), std::string("\\"), std::string("//"), std::string("/tmp/.."),
			 std::string("."), std::string(".."), std::string("./"), Dir / "to-root", Dir / "to-root/",
			 // ".." after a link climbs from where the link leads, not back to where it is written.
			 Dir / "to-root/..", Dir / "to-tmp/.."})
	{
		ASSERT_FALSE(UUpdaterGenericFunctions::ClearAllTempFiles(Fs(Root), false)) << Root;
	}
	EXPECT_FALSE(UUpdaterGenericFunctions::ClearAllTempFiles(TEXT("/"), true));
}

TEST(GetAvailableDiskSpace, MatchesStatvfs)
{
	FTempDir Dir;
	const auto Available = [&] {
		struct statvfs Volume;
		EXPECT_EQ(::statvfs(Dir.Path.c_str(), &Volume), 0);
		return static_cast<double>(Volume.f_bavail) * Volume.f_frsize / 1048576.0;
	};
	// Others may write to the volume meanwhile: the answer must lie between a reading
	// before and one after it (within float rounding). A volume that fills and empties
	// again in between spoils one round, not all of them.
	bool bBracketed = false;
	double Reported = 0.0;
	for (int Round = 0; Round < 5 && !bBracketed; ++Round)
	{
		const double Before = Available();
		Reported = UUpdaterGenericFunctions::GetAvailableDiskSpace(Fs(Dir.Path));
		const double After = Available();
		const double Slack = 1e-6 * std::max(Before, After) + 0.01;
		bBracketed = Reported >= std::min(Before, After) - Slack && Reported <= std::max(Before, After) + Slack;
	}
	EXPECT_TRUE(bBracketed) << Reported;
	EXPECT_GT(Reported, 0.0);

	EXPECT_EQ(UUpdaterGenericFunctions::GetAvailableDiskSpace(FString()), 0.0f);
	EXPECT_EQ(UUpdaterGenericFunctions::GetAvailableDiskSpace(Fs(Dir / "no/such/dir")), 0.0f);
}

// On a volume of our own nobody else writes: a 1 MiB tmpfs in a private mount
// namespace, set up in a child process (the namespace must not outlive the check).
TEST(GetAvailableDiskSpace, SmallTmpfs)
{
	FTempDir Dir;
	const pid_t Child = ::fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
			|| ::mount("tmpfs", Dir.Path.c_str(), "tmpfs", 0, "size=1m") != 0)
		{
			::_exit(77);
		}
		const float Empty = UUpdaterGenericFunctions::GetAvailableDiskSpace(Fs(Dir.Path));
		Touch(Dir / "quarter", std::string(256 * 1024, 'x'));
		const float Quarter = UUpdaterGenericFunctions::GetAvailableDiskSpace(Fs(Dir.Path));
		::_exit(Empty == 1.0f && Quarter == 0.75f ? 0 : 1);
	}
	const int Status = ReapDirect(Child);
	ASSERT_TRUE(WIFEXITED(Status)) << Status;
	if (WEXITSTATUS(Status) == 77)
	{
		GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare -m and mount need root)";
	}
	EXPECT_EQ(WEXITSTATUS(Status), 0) << "free space on a 1 MiB tmpfs was not 1.0 and then 0.75 MiB";
}

namespace
{
	std::string MakePak(const std::string& Path, const std::string& MountPoint, const std::string& Entry, const std::string& Bytes)
	{
		FPakWriterOptions Options;
		Options.MountPoint = MountPoint;
		FPakWriter Writer(Options);
		EXPECT_TRUE(Writer.AddFile(Entry, std::vector<uint8_t>(Bytes.begin(), Bytes.end())));
		EXPECT_TRUE(Writer.Write(Path));
		return Path;
	}

	bool Readable(const std::string& Path)
	{
		return FPlatformFileManager::Get().GetPlatformFile().FileExists(*Fs(Path));
	}

	struct FPakFixture : ::testing::Test
	{
		void TearDown() override { FPlatformFileManager::Get().ResetToPhysical(); }
	};
}

using MountPakFiles = FPakFixture;

TEST_F(MountPakFiles, AddsALayerEveryCall)
{
	IPlatformFile* Before = &FPlatformFileManager::Get().GetPlatformFile();
	EXPECT_TRUE(UPakManager::MountPakFiles({}, FString()));
	IPlatformFile* Top = &FPlatformFileManager::Get().GetPlatformFile();
	EXPECT_NE(Top, Before);
	EXPECT_EQ(FString(Top->GetName()), FString(TEXT("PakFile")));
	EXPECT_EQ(Top->GetLowerLevel(), Before);
	EXPECT_TRUE(UPakManager::MountPakFiles({}, FString()));
	EXPECT_EQ(FPlatformFileManager::Get().GetPlatformFile().GetLowerLevel(), Top);
}

TEST_F(MountPakFiles, MountsPackagesAndReportsFailures)
{
	FTempDir Dir;
	const std::string Mount = Dir / "mnt/";
	const std::string Extra = MakePak(Dir / "Extra.PAK", Dir / "own/", "a.txt", "a");
	const std::string Other = MakePak(Dir / "Other.pak", Dir / "own/", "b.txt", "b");
	const std::string Zip = MakePak(Dir / "Extra.zip", Dir / "own/", "z.txt", "z");

	// A skipped entry leaves the result alone; a failed one makes it false and the
	// later ones are mounted all the same.
	EXPECT_TRUE(UPakManager::MountPakFiles({Fs(Extra), Fs(Zip)}, Fs(Mount)));
	EXPECT_TRUE(Readable(Mount + "a.txt"));
	EXPECT_FALSE(Readable(Mount + "z.txt"));
	EXPECT_FALSE(UPakManager::MountPakFiles({Fs(Dir / "missing.pak"), Fs(Other)}, Fs(Mount)));
	EXPECT_TRUE(Readable(Mount + "b.txt"));
}

TEST_F(MountPakFiles, WithoutAMountPointEachPackageKeepsItsOwn)
{
	FTempDir Dir;
	const std::string Own = Dir / "own/";
	const std::string Pak = MakePak(Dir / "Own.pak", Own, "Content/c.txt", "c");
	EXPECT_TRUE(UPakManager::MountPakFiles({Fs(Pak)}, FString()));
	EXPECT_TRUE(Readable(Own + "Content/c.txt"));
	EXPECT_FALSE(Readable("Content/c.txt"));
}
