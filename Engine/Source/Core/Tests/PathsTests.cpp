// Path helpers: the engine's text rules as tables, the full and relative forms against
// coreutils' realpath.

#include <string>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

using namespace KestoTest;

namespace
{
	std::string U8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}
}

TEST(PathsTest, PartsOfAPath)
{
	struct FCase
	{
		const TCHAR* Path;
		const char* Clean;
		const char* Base;
		const char* Extension;
		const char* Directory;
	};
	// The extension is looked for in the last part only, so the dot in "dir.d" doesn't count. One
	// trailing slash is skipped for the file name, yet GetPath still cuts at it: "a/b/" gives "b"
	// and "a/b". A file directly under the root has an empty directory, not "/".
	const FCase Cases[] = {
		{TEXT("/a/b/file.tar.gz"), "file.tar.gz", "file.tar", "gz", "/a/b"},
		{TEXT("C:\\Dir\\Name.TXT"), "Name.TXT", "Name", "TXT", "C:\\Dir"},
		{TEXT("dir.d/noext"), "noext", "noext", "", "dir.d"},
		{TEXT("a/b/"), "b", "b", "", "a/b"},
		{TEXT(".hidden"), ".hidden", "", "hidden", ""},
		{TEXT("/file"), "file", "file", "", ""},
		{TEXT(""), "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(U8(Case.Path));
		EXPECT_EQ(U8(FPaths::GetCleanFilename(Case.Path)), Case.Clean);
		EXPECT_EQ(U8(FPaths::GetBaseFilename(Case.Path)), Case.Base);
		EXPECT_EQ(U8(FPaths::GetExtension(Case.Path)), Case.Extension);
		EXPECT_EQ(U8(FPaths::GetPath(Case.Path)), Case.Directory);
	}
	// The flag keeps the dot in front of the extension.
	EXPECT_EQ(U8(FPaths::GetExtension(TEXT("x/a.png"), true)), ".png");
	// Passing false keeps the directory and removes only the extension.
	EXPECT_EQ(U8(FPaths::GetBaseFilename(TEXT("dir.d/name.ext"), false)), "dir.d/name");
	EXPECT_EQ(U8(FPaths::GetBaseFilename(TEXT("dir.d/name"), false)), "dir.d/name");
}

TEST(PathsTest, ChangingAndSettingExtensions)
{
	struct FCase
	{
		const TCHAR* Path;
		const TCHAR* Extension;
		const char* Changed;
		const char* Set;
	};
	// ChangeExtension replaces an extension that is there and otherwise leaves the path alone,
	// while SetExtension also adds one: "a/b" with "png" stays "a/b" in the first and becomes
	// "a/b.png" in the second. The dot in the argument is optional, and an empty extension removes
	// the old dot too.
	const FCase Cases[] = {
		{TEXT("a/b.txt"), TEXT("png"), "a/b.png", "a/b.png"},
		{TEXT("a/b.txt"), TEXT(".png"), "a/b.png", "a/b.png"},
		{TEXT("a/b.txt"), TEXT(""), "a/b", "a/b"},
		{TEXT("a/b"), TEXT("png"), "a/b", "a/b.png"},
		{TEXT("a.d/b"), TEXT("png"), "a.d/b", "a.d/b.png"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(U8(Case.Path));
		EXPECT_EQ(U8(FPaths::ChangeExtension(Case.Path, Case.Extension)), Case.Changed);
		EXPECT_EQ(U8(FPaths::SetExtension(Case.Path, Case.Extension)), Case.Set);
	}
}

TEST(PathsTest, NormalisingDirectoryNames)
{
	struct FCase
	{
		const TCHAR* In;
		const char* Out;
	};
	// Backslashes turn into slashes and a single trailing slash goes. A double one stays, as does
	// the slash of a drive root, but "/" alone becomes empty.
	const FCase Cases[] = {
		{TEXT("C:\\Temp\\"), "C:/Temp"},
		{TEXT("/tmp/dir/"), "/tmp/dir"},
		{TEXT("/tmp/dir//"), "/tmp/dir//"},
		{TEXT("C:/"), "C:/"},
		{TEXT("/"), ""},
		{TEXT("rel\\dir"), "rel/dir"},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.In);
		FPaths::NormalizeDirectoryName(Path);
		EXPECT_EQ(U8(Path), Case.Out) << U8(Case.In);
	}
	FString File(TEXT("a\\b\\c.txt"));
	FPaths::NormalizeFilename(File);
	EXPECT_EQ(U8(File), "a/b/c.txt");
}

TEST(PathsTest, CollapsingRelativeDirectories)
{
	struct FCase
	{
		const TCHAR* In;
		bool bOk;
		const char* Out;
	};
	// Each ".." takes away the part before it. When one would climb above the start, the root or
	// the drive, the call returns false and leaves the whole text as it was: in "C:/a/../.." even
	// the first pair, which could be collapsed, remains.
	const FCase Cases[] = {
		{TEXT("/base/some/../other/file.ext"), true, "/base/other/file.ext"},
		{TEXT("a/./b/../c/"), true, "a/c/"},
		{TEXT("/a/.."), true, "/"},
		{TEXT("a/b/../.."), true, ""},
		{TEXT("../a"), false, "../a"},
		{TEXT("/.."), false, "/.."},
		{TEXT("C:/a/../.."), false, "C:/a/../.."},
	};
	for (const FCase& Case : Cases)
	{
		FString Path(Case.In);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Case.bOk) << U8(Case.In);
		EXPECT_EQ(U8(Path), Case.Out) << U8(Case.In);
	}
}

TEST(PathsTest, FullAndRelativeFormsAgreeWithRealpath)
{
	FScopedTempDir Temp;
	// The base directory is shared by the process, so it is kept here and put back at the end.
	const FString OldBase = FPaths::BaseDir();
	FPaths::SetBaseDir(Temp.Path("base/dir"));
	const std::string Base = Temp.Native("base/dir");
	const char* Inputs[] = {"x/y.txt", "../up/z", "./a//b/../c", "/abs/olute/../path", "../../x"};
	for (const char* Input : Inputs)
	{
		SCOPED_TRACE(Input);
		// With -m missing parts are accepted and with -s links are not followed, so realpath works
		// on the text alone, as FPaths does. Relative inputs get the base put in front: "../up/z"
		// under base/dir ends as base/up/z. The comparison adds a newline because realpath prints
		// one.
		const std::string Expected = RunCommand("cd / && realpath -m -s " + Quote(Input[0] == '/' ? Input : Base + "/" + Input)).Output;
		EXPECT_EQ(U8(FPaths::ConvertRelativePathToFull(FString(Input))) + "\n", Expected);
	}

	const char* Targets[] = {"/tmp/a/b/c.txt", "/tmp/a/x/y", "/other/place", "/tmp/a"};
	for (const char* Target : Targets)
	{
		SCOPED_TRACE(Target);
		FString Path(Target);
		// The trailing slash marks the second argument as a directory. Without it the last part is
		// taken as a file name and dropped, as the FromFile case below shows.
		ASSERT_TRUE(FPaths::MakePathRelativeTo(Path, TEXT("/tmp/a/b/")));
		const std::string Expected = RunCommand("realpath -m -s --relative-to=/tmp/a/b " + Quote(Target)).Output;
		// For the directory itself realpath prints ".", where an empty path is expected here.
		EXPECT_EQ(U8(Path) + "\n", Expected == ".\n" ? "\n" : Expected);
	}
	FString FromFile(TEXT("/tmp/a/b/c.txt"));
	ASSERT_TRUE(FPaths::MakePathRelativeTo(FromFile, TEXT("/tmp/a/x/file.txt")));
	EXPECT_EQ(U8(FromFile), "../b/c.txt") << "the last part of a path without '/' is a file name";

	// The base is base/dir, so one step up leads to base, and from there to other/f.
	EXPECT_EQ(U8(IFileManager::Get().ConvertToRelativePath(*Temp.Path("base/other/f"))), "../other/f");
	FPaths::SetBaseDir(OldBase);
}

TEST(PathsTest, CombineIsRelativeAndSamePath)
{
	// Parts are joined by exactly one slash, whether neither or both sides bring one, and empty
	// parts add none.
	EXPECT_EQ(U8(FPaths::Combine(TEXT("a"), TEXT("b"), TEXT("c.txt"))), "a/b/c.txt");
	EXPECT_EQ(U8(FPaths::Combine(TEXT("a/"), TEXT("/b"))), "a/b");
	EXPECT_EQ(U8(FPaths::Combine(TEXT("a"), TEXT(""), FString(TEXT("b")))), "a/b");
	EXPECT_EQ(U8(FPaths::Combine(TEXT(""), TEXT("/abs"))), "/abs");

	EXPECT_TRUE(FPaths::IsRelative(TEXT("a/b")));
	EXPECT_TRUE(FPaths::IsRelative(TEXT("../a")));
	// Empty text counts as relative; a leading slash, a leading backslash or a drive makes a path
	// absolute.
	EXPECT_TRUE(FPaths::IsRelative(TEXT("")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("/a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("\\a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("C:/a")));

	// Both sides are collapsed, given forward slashes and stripped of a trailing slash before the
	// comparison, but case still matters.
	EXPECT_TRUE(FPaths::IsSamePath(TEXT("/a/b/../c/"), TEXT("/a/c")));
	EXPECT_TRUE(FPaths::IsSamePath(TEXT("\\a\\c"), TEXT("/a/c")));
	EXPECT_FALSE(FPaths::IsSamePath(TEXT("/a/C"), TEXT("/a/c")));
}

TEST(PathsTest, ProjectDirectoriesHangOffTheProjectDirectory)
{
	const FString Old = FPaths::ProjectDir();
	// "./" is collapsed and a trailing slash added. The directories checked below all follow from
	// this value, so setting it moves them together.
	FPaths::SetProjectDir(TEXT("/srv/kesto/./game"));
	EXPECT_EQ(U8(FPaths::ProjectDir()), "/srv/kesto/game/");
	EXPECT_EQ(U8(FPaths::ProjectContentDir()), "/srv/kesto/game/Content/");
	EXPECT_EQ(U8(FPaths::ProjectConfigDir()), "/srv/kesto/game/Config/");
	EXPECT_EQ(U8(FPaths::ProjectSavedDir()), "/srv/kesto/game/Saved/");
	EXPECT_EQ(U8(FPaths::ProjectLogDir()), "/srv/kesto/game/Saved/Logs/");
	// Unlike its neighbours this one has no trailing slash, so a caller must add a separator
	// before appending a name.
	EXPECT_EQ(U8(FPaths::ProjectPersistentDownloadDir()), "/srv/kesto/game/Saved/PersistentDownloadDir");
	EXPECT_EQ(U8(FPaths::EngineDir()), "/srv/kesto/game/Engine/");
	EXPECT_EQ(U8(FPaths::EngineContentDir()), "/srv/kesto/game/Engine/Content/");

	FString Standard(TEXT("/srv/kesto/game/Content/../Content/x.pak"));
	const FString OldBase = FPaths::BaseDir();
	// From Binaries/Linux two steps up reach the project directory, which gives
	// "../../Content/x.pak".
	FPaths::SetBaseDir(TEXT("/srv/kesto/game/Binaries/Linux/"));
	FPaths::MakeStandardFilename(Standard);
	EXPECT_EQ(U8(Standard), "../../Content/x.pak");
	// A path outside the project is only collapsed and stays absolute.
	FString Outside(TEXT("/elsewhere/./x"));
	FPaths::MakeStandardFilename(Outside);
	EXPECT_EQ(U8(Outside), "/elsewhere/x");
	FPaths::SetBaseDir(OldBase);
	FPaths::SetProjectDir(Old);
	EXPECT_TRUE(FPaths::LaunchDir().EndsWith(TEXT("/"), ESearchCase::CaseSensitive));
}
