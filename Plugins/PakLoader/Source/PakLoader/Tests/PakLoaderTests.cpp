/*
 * Exercises UPakLoaderLibrary with real package files, made either by the PakTool program from a
 * source folder or by FPakWriter from chosen entries. The pak layer, the mount points and the
 * asset registry are shared by the whole process, so the fixture gives each test a root name, a
 * folder and a log of its own and undoes its mounts afterwards. Tests then mount a package, ask
 * the library for its contents and compare with the source files, the log lines or the engine's
 * own state. Tests of the layer's first use run in a fresh child process, because an earlier call
 * would already have installed the layer.
 */
#include "PakLoaderLibrary.h"
#include "PakLoaderWorldContexts.h"

#include "Animation/AnimSequence.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "HAL/PlatformFileManager.h"
#include "IPlatformFilePak.h"
#include "Materials/Material.h"
#include "Misc/App.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PakWriter.h"
#include "Sound/SoundWave.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace
{
	namespace fs = std::filesystem;

	FString Str(const std::string& Utf8) { return FString(Utf8.c_str()); }
	std::string Utf8(const FString& S) { return std::string(TCHAR_TO_UTF8(*S)); }

	// Returns what the command prints on standard output, or an empty string when it could not be
	// started.
	std::string RunCommand(const std::string& Command)
	{
		std::string Out;
		FILE* Pipe = ::popen(Command.c_str(), "r");
		if (!Pipe) return Out;
		char Buffer[4096];
		size_t Got;
		while ((Got = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0) Out.append(Buffer, Got);
		::pclose(Pipe);
		return Out;
	}

	// sha1sum's digest in upper case.
	std::string Sha1sum(const fs::path& File)
	{
		// sha1sum prints 40 hex digits followed by the file name, so the first 40 characters are
		// the digest. It serves as an independent reference for the library's SHA1SUM.
		std::string Hex = RunCommand("sha1sum '" + File.string() + "'").substr(0, 40);
		for (char& C : Hex) C = char(std::toupper(uint8_t(C)));
		return Hex;
	}

	void WriteFile(const fs::path& Path, const std::string& Bytes)
	{
		// Missing parent folders are created here, so a test can name a nested file directly.
		fs::create_directories(Path.parent_path());
		std::ofstream(Path, std::ios::binary) << Bytes;
	}

	// Time stamps compare as their shape: every digit becomes '9'.
	std::string DigitsAsNines(std::string Text)
	{
		for (char& C : Text) C = (C >= '0' && C <= '9') ? '9' : C;
		return Text;
	}

	std::string ReadFile(const fs::path& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), {});
	}

	// Builds a registry entry from its parts. Root must end in a slash: "/X/", "Meshes" and
	// "Chair" give the package "/X/Meshes/Chair" in the path "/X/Meshes".
	FAssetData Asset(const FString& Root, const TCHAR* Path, const TCHAR* Name, const TCHAR* Class)
	{
		FAssetData A;
		const FString Package = Root + Path + TEXT("/") + Name;
		A.PackageName = FName(*Package);
		A.PackagePath = FName(*(Root + Path));
		A.AssetName = FName(Name);
		A.AssetClass = FName(Class);
		return A;
	}

	// Together with the process id this gives each test a root name that no other test of a
	// running process uses.
	std::atomic<int> Counter{0};

	// Sets up an empty folder and a runtime log per test, and offers helpers that build packages
	// whose mount point, root and content folder all derive from Name.
	class PakLoaderTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// For process 4242 the first name is "LoaderPak4242n0". It serves as a folder name and
			// as the root "/LoaderPak4242n0/", so it holds nothing but letters and digits.
			Name = "LoaderPak" + std::to_string(::getpid()) + "n" + std::to_string(Counter++);
			Root = fs::temp_directory_path() / Name;
			// A process id can come round again, so leftovers of an earlier run are cleared first.
			fs::remove_all(Root);
			fs::create_directories(Root);
			Log = (Root / "runtime.log").string();
			UPakLoaderLibrary::EnableRuntimeLog(true, Str(Log));
		}

		void TearDown() override
		{
			// Logging ends before the cleanup, so the calls below do not write into a file that is
			// about to be deleted.
			UPakLoaderLibrary::EnableRuntimeLog(false, FString());
			for (const FString& Mounted : UPakLoaderLibrary::GetMountedPakFilenames())
			{
				// rfind with position 0 tests for a prefix: packages outside this test's folder
				// stay mounted. The loop runs over a returned array, not over the layer's own
				// list, so unmounting inside it is no problem.
				if (Utf8(Mounted).rfind(Root.string(), 0) == 0) UPakLoaderLibrary::UnmountPakFile(Mounted);
			}
			// Unmounting leaves the root registered, so it has to be removed separately or it
			// would outlive the test.
			UPakLoaderLibrary::UnRegisterMountPoint(RootPath(), ContentDir());
			fs::remove_all(Root);
		}

		// Root, content folder and mount point are three views of one name: "/N/",
		// "<Root>/N/Content/" and "<Root>/N/". All end in a slash, and the library is expected to
		// derive the first two from the third.
		FString RootPath() const { return Str("/" + Name + "/"); }
		FString ContentDir() const { return Str((Root / Name / "Content").string() + "/"); }
		std::string MountPoint() const { return (Root / Name).string() + "/"; }

		// A folder laid out as a package of assets, its registry included.
		fs::path MakeSourceFolder()
		{
			// The source lies in "src", away from the mount point. A file found under the mount
			// point after mounting therefore comes from the package and not from here.
			const fs::path Src = Root / "src";
			FAssetRegistryState State;
			State.AddAsset(Asset(RootPath(), TEXT("Meshes"), TEXT("Chair"), TEXT("StaticMesh")));
			State.AddAsset(Asset(RootPath(), TEXT("Textures"), TEXT("Wood"), TEXT("Texture2D")));
			State.AddAsset(Asset(RootPath(), TEXT("Sounds"), TEXT("Beep"), TEXT("SoundWave")));
			FAssetData Car = Asset(RootPath(), TEXT("BP"), TEXT("BP_Car"), TEXT("Blueprint"));
			Car.TagsAndValues.Add(FName(TEXT("ParentClass")), TEXT("/Script/CoreUObject.Object"));
			State.AddAsset(Car);
			State.AddAsset(Asset(RootPath(), TEXT("Meshes"), TEXT("Ghost"), TEXT("StaticMesh"))); // no file
			TArray<uint8> Registry;
			State.Save(Registry);
			// The registry goes to the top of the package, where MountPakFileEasy needs it to
			// detect the root.
			WriteFile(Src / "AssetRegistry.bin", std::string(reinterpret_cast<const char*>(Registry.GetData()), size_t(Registry.Num())));
			WriteFile(Src / "Content/Meshes/Chair.uasset", "chair asset");
			WriteFile(Src / "Content/Meshes/Chair.uexp", "chair exports");
			WriteFile(Src / "Content/Textures/Wood.uasset", "wood");
			WriteFile(Src / "Content/Sounds/Beep.uasset", "beep");
			WriteFile(Src / "Content/BP/BP_Car.uasset", "car");
			WriteFile(Src / "Content/Readme.txt", "Read me, please.\n");
			// The fixed seed gives the same bytes in each run. About one byte in five is random
			// and the rest are 'x', so the file shrinks under compression without becoming
			// trivial.
			std::mt19937 Rng(7);
			std::string Big(300000, '\0');
			for (char& C : Big) C = char(Rng() % 5 == 0 ? Rng() : 'x');
			WriteFile(Src / "Content/Data/Big.bin", Big);
			// An entry of size zero, which must mount and hash like the others.
			WriteFile(Src / "Content/Data/Empty.bin", "");
			return Src;
		}

		// Runs PakTool as a separate process over the source folder. Flags chooses compression and
		// encryption, and File keeps several packages of one test apart. A failing tool marks the
		// test as failed but the path is still returned.
		std::string Pack(const fs::path& Src, const std::string& Flags, const std::string& File = "Pack.pak")
		{
			const std::string Pak = (Root / File).string();
			const std::string Tool = std::string(KESTO_BINARY_DIR) + "/bin/PakTool";
			const std::string Command = Tool + " '" + Pak + "' -create='" + Src.string() + "' -mount='" + MountPoint() + "' " + Flags + " > /dev/null";
			EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
			return Pak;
		}

		// Writes a package straight from names and texts, for layouts that a source folder would
		// not give: odd mount points, a registry that is no registry, and delete records.
		std::string WritePak(const std::string& File, const std::string& Mount, const std::vector<std::pair<std::string, std::string>>& Files,
			const std::vector<std::string>& Deleted = {})
		{
			FPakWriterOptions Options;
			Options.MountPoint = Mount;
			FPakWriter Writer(Options);
			for (const auto& [Path, Data] : Files) EXPECT_TRUE(Writer.AddFile(Path, std::vector<uint8_t>(Data.begin(), Data.end())));
			for (const std::string& Path : Deleted) EXPECT_TRUE(Writer.AddDeleteRecord(Path));
			const std::string Pak = (Root / File).string();
			EXPECT_TRUE(Writer.Write(Pak));
			return Pak;
		}

		// Without a log file the result is empty, so a test can also see that nothing was logged.
		std::vector<std::string> LogLines() const
		{
			std::vector<std::string> Lines;
			std::ifstream In(Log);
			for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
			return Lines;
		}

		std::string Name;
		fs::path Root;
		std::string Log;
	};

	const std::string TestKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="; // bytes 0..31
}

// A folder packed every way, mounted with MountPakFileEasy: every file reads back through the
// topmost layer, and SHA1SUM of every entry equals sha1sum of its source file.
TEST_F(PakLoaderTest, PackedFoldersMountAndHashLikeTheirSources)
{
	const fs::path Src = MakeSourceFolder();
	// Registered before the loop, since the encrypted variants need the key while mounting. The
	// dashed text here and the plain hex given to the tool are the same GUID.
	ASSERT_TRUE(UPakLoaderLibrary::RegisterEncryptionKey(TEXT("01020304-0506-0708-090A-0B0C0D0E0F10"), Str(TestKey)));
	const std::string Guid = "-guid=0102030405060708090A0B0C0D0E0F10";
	int N = 0;
	// The four variants are plain, compressed, encrypted, and both together.
	for (const std::string& Flags : {std::string(), std::string("-compress"), "-aes=" + TestKey + " " + Guid, "-compress -aes=" + TestKey + " " + Guid})
	{
		SCOPED_TRACE(Flags);
		const std::string Pak = Pack(Src, Flags, "Pack" + std::to_string(N++) + ".pak");
		ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
		TArray<FString> Contents = FPackageName::GetContentPathsForRoot(RootPath());
		// The root stays registered from one pass to the next, so from the second pass on this
		// also shows that mounting again adds no second content path.
		ASSERT_EQ(Contents.Num(), 1);
		EXPECT_EQ(Contents[0], ContentDir());
		EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().Contains(Str(Pak)));
		for (const auto& Entry : fs::recursive_directory_iterator(Src))
		{
			if (!Entry.is_regular_file()) continue;
			// For example, src/Content/Data/Big.bin is looked up as the mount point followed by
			// "Content/Data/Big.bin".
			const std::string Inside = MountPoint() + fs::relative(Entry.path(), Src).generic_string();
			EXPECT_EQ(Utf8(UPakLoaderLibrary::SHA1SUM(Str(Inside))), Sha1sum(Entry.path())) << Inside;
		}
		FString Text;
		ASSERT_TRUE(UPakLoaderLibrary::GetPakFileText(Str(MountPoint() + "Content/Readme.txt"), Text));
		EXPECT_EQ(Utf8(Text), "Read me, please.\n");
		ASSERT_TRUE(UPakLoaderLibrary::UnmountPakFile(Str(Pak)));
		EXPECT_FALSE(FPaths::FileExists(Str(MountPoint() + "Content/Readme.txt")));
		EXPECT_TRUE(FPackageName::MountPointExists(RootPath())) << "the root stays until UnRegisterMountPoint";
	}
	// A file that cannot be read gives an empty text, while an empty file gives the SHA-1 of zero
	// bytes. Callers can tell the two apart.
	EXPECT_EQ(UPakLoaderLibrary::SHA1SUM(Str((Root / "missing.bin").string())), FString());
	WriteFile(Root / "empty.bin", "");
	EXPECT_EQ(Utf8(UPakLoaderLibrary::SHA1SUM(Str((Root / "empty.bin").string()))), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// A damaged entry (a flipped byte of its text, or of the SHA-1 in its record) gives neither
// its text nor a digest; the package's other entries still do.
TEST_F(PakLoaderTest, DamagedEntriesGiveNoTextAndNoDigest)
{
	const fs::path Src = MakeSourceFolder();
	// Packed without compression or encryption, so that the text stands literally in the package
	// and can be searched for.
	const std::string Clean = ReadFile(Pack(Src, ""));
	const size_t Text = Clean.find("Read me, please.\n");
	ASSERT_NE(Text, std::string::npos);
	// The second offset steps back over the record that stands right before the data, skips three
	// 8-byte fields and one of 4 bytes, and adds 7. That is 35 bytes into the record, on the
	// eighth byte of the stored SHA-1.
	const size_t Flips[] = {Text + 5, Text - size_t(PakFormat::EntryRecordBaseSize) + 8 + 8 + 8 + 4 + 7};
	int N = 0;
	for (const size_t At : Flips)
	{
		std::string Bad = Clean;
		// XOR with 0x04 turns over one bit, so the byte changes whatever it was.
		Bad[At] = char(Bad[At] ^ 0x04);
		const fs::path Pak = Root / ("Bad" + std::to_string(N++) + ".pak");
		WriteFile(Pak, Bad);
		// Mounting still succeeds: the damage lies in one entry and shows when that entry is read.
		ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak.string())));
		FString Read;
		EXPECT_FALSE(UPakLoaderLibrary::GetPakFileText(Str(MountPoint() + "Content/Readme.txt"), Read)) << At;
		EXPECT_TRUE(Read.IsEmpty());
		EXPECT_EQ(UPakLoaderLibrary::SHA1SUM(Str(MountPoint() + "Content/Readme.txt")), FString()) << At;
		EXPECT_EQ(Utf8(UPakLoaderLibrary::SHA1SUM(Str(MountPoint() + "Content/Data/Big.bin"))), Sha1sum(Src / "Content/Data/Big.bin"));
		ASSERT_TRUE(UPakLoaderLibrary::UnmountPakFile(Str(Pak.string())));
	}
}

TEST_F(PakLoaderTest, AssetsLoadByTheirRegistryClass)
{
	const std::string Pak = Pack(MakeSourceFolder(), "-compress");
	ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
	const FString R = RootPath();

	UStaticMesh* Chair = UPakLoaderLibrary::GetPakFileStaticMesh(R + TEXT("Meshes/Chair"));
	ASSERT_NE(Chair, nullptr);
	EXPECT_EQ(Chair->GetName(), FString(TEXT("Chair")));
	// Asking through another function gives the same object, so a package loaded once is reused.
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject(R + TEXT("Meshes/Chair")), Chair) << "loaded once";

	// Asked before Wood has been loaded in any way. The wrong class gives null and must not spoil
	// the correct request that follows.
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileStaticMesh(R + TEXT("Textures/Wood")), nullptr) << "a texture is no static mesh";
	UObject* Wood = UPakLoaderLibrary::GetPakFileObject(R + TEXT("Textures/Wood"));
	ASSERT_NE(Wood, nullptr);
	EXPECT_TRUE(Wood->IsA(UTexture2D::StaticClass()));
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileTexture2D(R + TEXT("Textures/Wood")), Wood);
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileMaterial(R + TEXT("Textures/Wood")), nullptr);

	// The request is for the base class USoundBase, and an asset of the derived class USoundWave
	// satisfies it.
	USoundBase* Beep = UPakLoaderLibrary::GetPakFileSound(R + TEXT("Sounds/Beep"));
	ASSERT_NE(Beep, nullptr);
	EXPECT_TRUE(Beep->IsA(USoundWave::StaticClass()));
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileAnimSequence(R + TEXT("Sounds/Beep")), nullptr);

	UClass* Car = UPakLoaderLibrary::GetPakFileClass(R + TEXT("BP/BP_Car"));
	ASSERT_NE(Car, nullptr);
	// The class generated by a Blueprint carries the asset's name with "_C" added.
	EXPECT_EQ(Car->GetName(), FString(TEXT("BP_Car_C")));
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileClass(R + TEXT("BP/BP_Car")), Car);
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileClass(R + TEXT("Meshes/Chair")), nullptr) << "not a Blueprint";

	EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject(R + TEXT("Meshes/Ghost")), nullptr) << "in the registry, not in the package";
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject(R + TEXT("Meshes/Nothing")), nullptr);
	EXPECT_EQ(UPakLoaderLibrary::GetPakFileObject(TEXT("/NoSuchRoot/Meshes/Chair")), nullptr);

	FString PackageName;
	// The registered content folder is replaced by its root and the extension is dropped, so
	// "<content>/Meshes/Chair.uasset" becomes "/N/Meshes/Chair". The expected name has no trace of
	// the disk path.
	EXPECT_TRUE(UPakLoaderLibrary::TryConvertFilenameToLongPackageName(ContentDir() + TEXT("Meshes/Chair.uasset"), PackageName));
	EXPECT_EQ(PackageName, R + TEXT("Meshes/Chair"));
	EXPECT_EQ(UPakLoaderLibrary::GetShortName(R + TEXT("Meshes/Chair")), FString(TEXT("Chair")));
}

// Detection failures: false, the exact Error line, nothing mounted; and IsValidPakFile on the
// same inputs.
TEST_F(PakLoaderTest, PackagesWithoutADetectableRootAreRefused)
{
	// %s and %r are markers for the text replacement in the loop below, not format directives.
	const std::string NotValid = "Pak file not valid: %s";
	const std::string NoRoot = "Unable to automatically detect root and content path for pak file %s. This happens when there is no "
		"AssetRegistry.bin in the pak file. Make sure that your pak file has one or use MountPakFile and RegisterMountPoint to specifiy them yourself.";
	const std::string Refused = "Refusing root path %r of pak file %s: it is not a plain name or it already stands for other content. "
		"Use MountPakFile and RegisterMountPoint to specify the root yourself.";
	WriteFile(Root / "garbage.pak", std::string(4000, 'x'));
	const fs::path Game = Root / "Game";
	// RootText is set for refused roots alone. bValid is the answer of IsValidPakFile, which looks
	// at the package format: a well-formed package is valid even when its root cannot be detected.
	struct FCase { std::string Pak; std::string Message; std::string RootText; bool bValid; };
	// The root comes from the last folder of the mount point and needs AssetRegistry.bin in
	// exactly this spelling. "Top/" has no slash before its name and gives no root. A mount point
	// ending in "/../../" gives "/../", which is no plain name, and one ending in "/Game/" names a
	// root that is already taken.
	const std::vector<FCase> Cases = {
		{(Root / "garbage.pak").string(), NotValid, "", false},
		{(Root / "missing.pak").string(), NotValid, "", false},
		{WritePak("lower.pak", MountPoint(), {{"assetregistry.bin", "x"}}), NoRoot, "", true},
		{WritePak("none.pak", MountPoint(), {{"Content/A.txt", "x"}}), NoRoot, "", true},
		{WritePak("noslash.pak", "Top/", {{"AssetRegistry.bin", "x"}}), NoRoot, "", true},
		{WritePak("climb.pak", (Root / "a").string() + "/../../", {{"AssetRegistry.bin", "x"}}), Refused, "/../", true},
		{WritePak("game.pak", Game.string() + "/", {{"AssetRegistry.bin", "x"}}), Refused, "/Game/", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Pak);
		// The log is removed before each case, so the single line expected below belongs to this
		// case.
		fs::remove(Log);
		EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Str(Case.Pak)));
		EXPECT_FALSE(UPakLoaderLibrary::GetMountedPakFilenames().Contains(Str(Case.Pak)));
		std::string Expected = Case.Message;
		Expected.replace(Expected.find("%s"), 2, Case.Pak);
		// Done when the case names a root; otherwise the message has no %r to find.
		if (!Case.RootText.empty()) Expected.replace(Expected.find("%r"), 2, Case.RootText);
		const auto Lines = LogLines();
		ASSERT_EQ(Lines.size(), 1u);
		// The part up to "] " is the time stamp, which differs per run; the remainder must match
		// to the letter.
		EXPECT_EQ(Lines[0].substr(Lines[0].find("] ") + 2), "Error: " + Expected);
		// -7 is a value no file size can have. It must still be there after a refused file, which
		// shows that the output is not touched on failure.
		int64 Size = -7;
		EXPECT_EQ(UPakLoaderLibrary::IsValidPakFile(Str(Case.Pak), Size), Case.bValid);
		EXPECT_EQ(Size, Case.bValid ? int64(fs::file_size(Case.Pak)) : -7);
	}
	// A refused package must leave no registration behind either.
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/../")));
	EXPECT_TRUE(FPackageName::GetContentPathsForRoot(TEXT("/Game/")).Num() == 1) << "/Game/ keeps its own content";
}

// A second package naming a root that already stands for other content is refused; the same
// package mounted again answers true without a second mount, registration or registry merge.
TEST_F(PakLoaderTest, RootsCannotBeTakenOverAndRemountsChangeNothing)
{
	const std::string Pak = Pack(MakeSourceFolder(), "");
	ASSERT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
	// The number of merged registries shows a second merge that the list of mounts would not
	// reveal.
	const int32 States = IAssetRegistry::Get().GetNumAppendedStates();
	EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
	EXPECT_EQ(IAssetRegistry::Get().GetNumAppendedStates(), States);
	int Count = 0;
	// Counts equal names instead of using Contains, which would miss a double mount.
	for (const FString& Mounted : UPakLoaderLibrary::GetMountedPakFilenames()) Count += Mounted == Str(Pak) ? 1 : 0;
	EXPECT_EQ(Count, 1);
	EXPECT_EQ(FPackageName::GetContentPathsForRoot(RootPath()).Num(), 1);

	const fs::path Other = Root / "other";
	// Its mount point ends in the same folder name, so it claims the same root, but it lies under
	// "other" and so stands for different content. That difference is what gets it refused.
	const std::string Intruder = WritePak("intruder.pak", (Other / Name).string() + "/", {{"AssetRegistry.bin", "x"}});
	EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Str(Intruder)));
	EXPECT_EQ(FPackageName::GetContentPathsForRoot(RootPath()).Num(), 1);

	// The mount point equals that of the first package, so root and content path agree with what
	// is registered and the mount is allowed.
	const std::string Patch = WritePak("patch.pak", MountPoint(), {{"AssetRegistry.bin", "x"}, {"Content/Readme.txt", "patched"}});
	EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Patch))) << "same root, same content: a patch";
	UPakLoaderLibrary::UnmountPakFile(Str(Patch));
}

// The engine's own form: a mount point relative to the binaries' folder.
TEST_F(PakLoaderTest, RelativeMountPointsGiveRelativeContentPaths)
{
	// The base folder applies to the whole process, so it is kept here and restored at the end.
	const FString SavedBase = FPaths::BaseDir();
	FPaths::SetBaseDir(Str((Root / "Bin/Linux/KESTO").string() + "/"));
	// From <Root>/Bin/Linux/KESTO/ the three steps up lead to <Root>, so this spelling means the
	// same folder as MountPoint().
	const std::string Relative = "../../../" + Name + "/";
	const std::string Pak = WritePak("relative.pak", Relative, {{"AssetRegistry.bin", "r"}, {"Content/Readme.txt", "relative"}});
	EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
	const TArray<FString> Contents = FPackageName::GetContentPathsForRoot(RootPath());
	ASSERT_EQ(Contents.Num(), 1);
	// The content path keeps the relative form of the mount point and is not turned into a full
	// path.
	EXPECT_EQ(Utf8(Contents[0]), Relative + "Content/");
	FString Text;
	EXPECT_TRUE(UPakLoaderLibrary::GetPakFileText(Str(Relative + "Content/Readme.txt"), Text));
	EXPECT_EQ(Utf8(Text), "relative");
	EXPECT_TRUE(UPakLoaderLibrary::GetPakFileText(Str(MountPoint() + "Content/Readme.txt"), Text)) << "the full spelling finds it too";
	UPakLoaderLibrary::UnmountPakFile(Str(Pak));
	// TearDown unregisters the full spelling of the content path, so the relative one has to be
	// removed here.
	UPakLoaderLibrary::UnRegisterMountPoint(RootPath(), Str(Relative + "Content/"));
	FPaths::SetBaseDir(SavedBase);
}

TEST_F(PakLoaderTest, PakOrderFollowsWhereTheFileLies)
{
	// The project folder is replaced for the test, so that the paths can be made up; none of these
	// packages exists, as the order follows from the path alone.
	const FString SavedProject = FPaths::ProjectDir();
	FPaths::SetProjectDir(Str((Root / "Project").string() + "/"));
	const std::string Content = (Root / "Project/Content").string();
	const std::string Project = Utf8(FApp::GetProjectName());
	// A package in Content/Paks whose name begins with the project's gets 4, with the case of the
	// folder ignored. Elsewhere in the project's content it gets 3, in the engine's content 2, in
	// Saved 1 and outside 0. Dots are resolved first: "Saved/../Content/x.pak" counts as content
	// and gets 3.
	const struct { std::string Path; uint32 Order; } Cases[] = {
		{Content + "/Paks/" + Project + "-1.pak", 4},
		{Content + "/PAKS/" + Project + "-Patch.pak", 4},
		{Content + "/Paks/Other-1.pak", 3},
		{Content + "/DLC/x.pak", 3},
		{Utf8(FPaths::EngineContentDir()) + "x.pak", 2},
		{(Root / "Project/Saved/x.pak").string(), 1},
		{(Root / "Project/Saved/../Content/x.pak").string(), 3},
		{"/somewhere/else.pak", 0},
	};
	for (const auto& Case : Cases) EXPECT_EQ(UPakLoaderLibrary::GetPakOrder(Str(Case.Path)), Case.Order) << Case.Path;
	FPaths::SetProjectDir(SavedProject);
}

TEST_F(PakLoaderTest, EncryptionKeysAreCheckedBeforeTheyAreBroadcast)
{
	// A key must be base64 of 32 bytes and its GUID must be readable. The last two accepted cases
	// show that braces and a form of four groups of eight digits are read as well.
	const struct { const TCHAR* Guid; std::string Key; bool bOk; } Cases[] = {
		{TEXT(""), "", false},
		{TEXT("not-a-guid"), TestKey, false},
		{TEXT(""), "not base64!", false},
		{TEXT(""), "AAECAwQFBgcICQoLDA0ODw==", false}, // 16 bytes: too short for AES-256
		{TEXT(""), TestKey, true},
		{TEXT("{0A0B0C0D-0000-0000-0000-000000000001}"), TestKey, true},
		{TEXT("0A0B0C0D-00000000-00000000-00000001"), TestKey, true},
	};
	for (const auto& Case : Cases) EXPECT_EQ(UPakLoaderLibrary::RegisterEncryptionKey(Case.Guid, Str(Case.Key)), Case.bOk) << Case.Key;

	// Under the zero GUID (the empty text) a package without a -guid opens.
	const std::string Pak = Pack(MakeSourceFolder(), "-aes=" + TestKey);
	EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Pak)));
	// A key of its own GUID, registered later, opens a package that failed before.
	const std::string OtherKey = "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8="; // bytes 32..63
	// Uses the source folder that the package above was made from, with a key the library does not
	// know yet.
	const std::string Late = Pack(Root / "src", "-aes=" + OtherKey + " -guid=99999999999999999999999999999999", "Late.pak");
	// Both packages have the same mount point, so the first is taken away before the second is
	// tried.
	UPakLoaderLibrary::UnmountPakFile(Str(Pak));
	EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Str(Late)));
	EXPECT_TRUE(UPakLoaderLibrary::RegisterEncryptionKey(TEXT("99999999-9999-9999-9999-999999999999"), Str(OtherKey)));
	// The same call that failed now succeeds: a failed mount is not remembered, and registering
	// the missing key is enough.
	EXPECT_TRUE(UPakLoaderLibrary::MountPakFileEasy(Str(Late)));
}

// A registry file that is missing or cannot be read as one changes nothing; one inside a
// package that is only mounted (no root registered) is found through the layer and merged.
TEST_F(PakLoaderTest, RegistryFilesLoadFromPackagesOrNotAtAll)
{
	const int32 Before = IAssetRegistry::Get().GetNumAppendedStates();
	UPakLoaderLibrary::LoadPakAssetRegistryFile(Str((Root / "missing.bin").string()));
	// A hundred equal bytes exist as a file but cannot be read as a registry, so this reaches a
	// later check than the missing file does.
	WriteFile(Root / "garbage.bin", std::string(100, 'g'));
	UPakLoaderLibrary::LoadPakAssetRegistryFile(Str((Root / "garbage.bin").string()));
	UPakLoaderLibrary::LoadPakAssetRegistryFile(FString());
	EXPECT_EQ(IAssetRegistry::Get().GetNumAppendedStates(), Before);

	const std::string Pak = Pack(MakeSourceFolder(), "-compress");
	// No mount path is given, so the package's own mount point applies; the registry is found
	// under it below.
	ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(Str(Pak), FString()));
	EXPECT_TRUE(UPakLoaderLibrary::GetMountedPakFilenames().Contains(Str(Pak)));
	EXPECT_FALSE(FPackageName::MountPointExists(RootPath())) << "MountPakFile registers nothing";
	EXPECT_EQ(IAssetRegistry::Get().GetNumAppendedStates(), Before) << "and merges nothing";
	// With the source folder gone, the registry's bytes can come from nowhere but the mounted
	// package.
	fs::remove_all(Root / "src");
	UPakLoaderLibrary::LoadPakAssetRegistryFile(Str(MountPoint() + "AssetRegistry.bin"));
	// Exactly one more than before: the three failed loads and the plain mount added nothing.
	EXPECT_EQ(IAssetRegistry::Get().GetNumAppendedStates(), Before + 1);
	EXPECT_NE(IAssetRegistry::Get().GetAssetByObjectPath(RootPath() + TEXT("Meshes/Chair.Chair")), nullptr);
}

TEST_F(PakLoaderTest, RuntimeLogAppendsLinesOnlyWhileEnabled)
{
	// A path is given although logging is switched off, to show that the path alone creates no
	// file.
	UPakLoaderLibrary::EnableRuntimeLog(false, Str(Log));
	UPakLoaderLibrary::RuntimeLog(TEXT("hidden"));
	EXPECT_FALSE(fs::exists(Log));
	UPakLoaderLibrary::EnableRuntimeLog(true, Str(Log));
	UPakLoaderLibrary::RuntimeLog(TEXT("hello"));
	UPakLoaderLibrary::RuntimeLog(TEXT("again"));
	const std::string Text = ReadFile(Log);
	// Both lines are there in order, so the second call appended to the file and did not overwrite
	// it.
	EXPECT_EQ(DigitsAsNines(Text), "[9999.99.99-99.99.99] Log: hello\n[9999.99.99-99.99.99] Log: again\n") << Text;

	WriteFile(Root / "file", "x");
	// A log file cannot be created below a plain file. Logging then has to give up quietly, and
	// the failing mount below, which reports an error, must still just answer false.
	UPakLoaderLibrary::EnableRuntimeLog(true, Str((Root / "file" / "log.txt").string()));
	UPakLoaderLibrary::RuntimeLog(TEXT("nowhere")); // the parent is a file: passed over
	EXPECT_FALSE(UPakLoaderLibrary::MountPakFileEasy(Str((Root / "none.pak").string())));
	EXPECT_EQ(ReadFile(Root / "file"), "x");
}

TEST_F(PakLoaderTest, ListingPackagesAndDirectories)
{
	// Seven files and one delete record, chosen to differ in extension, in case and in depth.
	const std::string Pak = WritePak("list.pak", MountPoint(),
		{{"AssetRegistry.bin", "r"}, {"Content/Chair.uasset", "a"}, {"Content/Other/CHAIR.UASSET", "b"}, {"Content/Chair.uexp", "c"},
			{"Content/Level.umap", "d"}, {"Content/NoExtension", "e"}, {"Content/Sub/Deep.uasset", "f"}},
		{"Content/Deleted.uasset"});
	const auto Names = [](const TArray<FString>& A) { std::vector<std::string> V; for (const FString& S : A) V.push_back(Utf8(S)); return V; };
	// The package is not mounted yet. The filter ignores the case of the extension, so
	// CHAIR.UASSET is listed, while .umap and .uexp are left out. Names are relative to the mount
	// point.
	EXPECT_EQ(Names(UPakLoaderLibrary::GetFilesInPak(Str(Pak), true)),
		(std::vector<std::string>{"Content/Chair.uasset", "Content/Other/CHAIR.UASSET", "Content/Sub/Deep.uasset"}));
	EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Str(Pak), false).Num(), 7) << "unmounted, delete record left out";
	EXPECT_EQ(Names(UPakLoaderLibrary::GetFilesInPak(Str(Pak), false))[0], "AssetRegistry.bin") << "a root file gives its bare name";
	EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Str((Root / "missing.pak").string()), false).Num(), 0);
	std::string Cut = ReadFile(Pak);
	// A package keeps its index at the end, so half of the file has lost it and nothing can be
	// listed.
	Cut.resize(Cut.size() / 2);
	WriteFile(Root / "cut.pak", Cut);
	EXPECT_EQ(UPakLoaderLibrary::GetFilesInPak(Str((Root / "cut.pak").string()), false).Num(), 0) << "not a valid package";

	ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(Str(Pak), FString()));
	// Real files at the place where the package is mounted: Disk.txt exists on disk alone,
	// Level.umap in both. The listing has to merge the two sources and name Level.umap once.
	WriteFile(Root / Name / "Content/Disk.txt", "disk");
	WriteFile(Root / Name / "Content/Level.umap", "disk copy");
	const std::string Dir = MountPoint() + "Content";
	EXPECT_TRUE(UPakLoaderLibrary::DoesPakDirectoryExist(Str(Dir + "/Sub")));
	EXPECT_FALSE(UPakLoaderLibrary::DoesPakDirectoryExist(Str(Dir + "/Nope")));
	std::vector<std::string> Flat = Names(UPakLoaderLibrary::GetFilesInPakDirectory(Str(Dir), false));
	EXPECT_EQ(Flat, (std::vector<std::string>{Dir + "/Chair.uasset", Dir + "/Chair.uexp", Dir + "/Level.umap", Dir + "/NoExtension", Dir + "/Disk.txt"}))
		<< "package entries first, each name once, no directories, no deleted entry";
	std::vector<std::string> Deep = Names(UPakLoaderLibrary::GetFilesInPakDirectory(Str(Dir), true));
	EXPECT_NE(std::find(Deep.begin(), Deep.end(), Dir + "/Sub/Deep.uasset"), Deep.end());
	// Descending adds Sub/Deep.uasset and Other/CHAIR.UASSET to the five flat names, which makes
	// seven. AssetRegistry.bin lies above Content and is not part of it.
	EXPECT_EQ(Deep.size(), Flat.size() + 2);

	ASSERT_TRUE(UPakLoaderLibrary::UnmountPakFile(Str(Pak)));
	const std::string Elsewhere = (Root / "Elsewhere").string() + "/";
	// A given mount path takes the place of the package's own, so the same entries now appear
	// under Elsewhere.
	ASSERT_TRUE(UPakLoaderLibrary::MountPakFile(Str(Pak), Str(Elsewhere)));
	FString Text;
	EXPECT_TRUE(UPakLoaderLibrary::GetPakFileText(Str(Elsewhere + "Content/Sub/Deep.uasset"), Text));
	EXPECT_EQ(Utf8(Text), "f");
	EXPECT_FALSE(UPakLoaderLibrary::MountPakFile(Str((Root / "missing.pak").string()), FString()));
}

TEST(PakLoaderLayer, TheLibraryInstallsOnePakLayerOnTop)
{
	// Any call that needs the layer would do. It makes sure the layer exists even when this test
	// runs first or alone.
	UPakLoaderLibrary::DoesPakDirectoryExist(TEXT("/nowhere"));
	IPlatformFile* Found = FPlatformFileManager::Get().FindPlatformFile(TEXT("PakFile"));
	ASSERT_NE(Found, nullptr);
	// Both sides are compared as pointers to the base class, so the test is about one and the same
	// object and not just about equal names.
	EXPECT_EQ(static_cast<IPlatformFile*>(UPakLoaderLibrary::GetPakPlatformFile()), Found);
	EXPECT_EQ(FString(FPlatformFileManager::Get().GetPlatformFile().GetName()), FString(TEXT("PakFile")));
}

// In a fresh process (the "threadsafe" style runs the test again from the start): the first
// call of the library puts a new layer on top, or takes a "PakFile" layer that is there already.
TEST(PakLoaderLayer, TheFirstCallFindsOrInstallsTheLayer)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child looks for a layer before it calls the library, as the call itself would install
	// one. It reports through its exit code, since its own test results are not seen by the
	// parent.
	EXPECT_EXIT(
		{
			const bool bNoneBefore = FPlatformFileManager::Get().FindPlatformFile(TEXT("PakFile")) == nullptr;
			const bool bAnswer = UPakLoaderLibrary::DoesPakDirectoryExist(TEXT("/nowhere"));
			IPlatformFile* Found = FPlatformFileManager::Get().FindPlatformFile(TEXT("PakFile"));
			const bool bOnTop = Found && Found == &FPlatformFileManager::Get().GetPlatformFile()
				&& Found == UPakLoaderLibrary::GetPakPlatformFile();
			std::_Exit(bNoneBefore && !bAnswer && bOnTop ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");

	// The child runs this test again: it takes the parent's log name from the environment.
	if (!std::getenv("PAKLOADER_FOUND_LOG"))
	{
		::setenv("PAKLOADER_FOUND_LOG", (fs::temp_directory_path() / ("PakLoaderFound" + std::to_string(::getpid()) + ".log")).c_str(), 1);
	}
	const std::string Log = std::getenv("PAKLOADER_FOUND_LOG");
	// The child comes through here too before it runs the statement below, so it starts with no
	// old log.
	fs::remove(Log);
	// Here a layer is put on top before the library is used, and the library must return that
	// object and leave it on top. Logging is switched on before the first library call that looks
	// for the layer, or its line would be lost.
	EXPECT_EXIT(
		{
			FPakPlatformFile* Existing = new FPakPlatformFile();
			Existing->Initialize(&FPlatformFileManager::Get().GetPlatformFile(), TEXT(""));
			FPlatformFileManager::Get().SetPlatformFile(*Existing);
			UPakLoaderLibrary::EnableRuntimeLog(true, Str(Log));
			const bool bTaken = UPakLoaderLibrary::GetPakPlatformFile() == Existing && &FPlatformFileManager::Get().GetPlatformFile() == Existing;
			std::_Exit(bTaken ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "");
	// The parent reads what the child wrote. Exactly one line shows that the existing layer was
	// found once and that nothing else was reported.
	const std::string Text = ReadFile(Log);
	EXPECT_EQ(DigitsAsNines(Text), "[9999.99.99-99.99.99] Verbose: Found PakPlatformFile\n") << Text;
	fs::remove(Log);
}

TEST(PakLoaderNames, ProjectAndBuildQuestions)
{
	EXPECT_EQ(UPakLoaderLibrary::GetProjectName(), FString(FApp::GetProjectName()));
	EXPECT_EQ(UPakLoaderLibrary::ProjectPersistentDownloadDir(), FPaths::ProjectPersistentDownloadDir());

	using namespace PakLoaderWorldContexts;
	// Builds one context; bPlayer gives it a local player with controller id 0, the id that
	// IsPackagedBuild looks for.
	auto Context = [](EWorldType Type, bool bPlayer, bool bServer = false, bool bWorld = true)
	{
		FContext C;
		C.WorldType = Type;
		C.bDedicatedServer = bServer;
		C.bHasWorld = bWorld;
		if (bPlayer) C.LocalPlayerControllerIds.Add(0);
		return C;
	};
	// The answer is false just when the player is found in a play-in-editor context that has a
	// world and is no dedicated server. With no contexts or no player it is true. In the last case
	// the first context has no player, so the search must go on to the second.
	const struct { TArray<FContext> Contexts; bool bPackaged; } Cases[] = {
		{{}, true},
		{{Context(EWorldType::Game, false)}, true},
		{{Context(EWorldType::Game, true)}, true},
		{{Context(EWorldType::PIE, true)}, false},
		{{Context(EWorldType::PIE, true, true)}, true},
		{{Context(EWorldType::PIE, true, false, false)}, true},
		{{Context(EWorldType::Editor, true)}, true},
		{{Context(EWorldType::Game, false), Context(EWorldType::PIE, true)}, false},
	};
	for (const auto& Case : Cases)
	{
		SetForTests(Case.Contexts);
		EXPECT_EQ(UPakLoaderLibrary::IsPackagedBuild(), Case.bPackaged);
	}
	// The contexts are shared by the process, so they are emptied again for later tests.
	SetForTests({});
}

// Every function as content sees it: static, public, native, Blueprint-callable, pure where
// it has no execution pins, parameters by name and in order, outputs marked.
TEST(PakLoaderReflection, ThirtyFunctionsInScriptPakLoader)
{
	UClass* Class = UPakLoaderLibrary::StaticClass();
	EXPECT_EQ(Class->GetPackage()->GetName(), FString(TEXT("/Script/PakLoader")));
	EXPECT_EQ(Class->GetSuperClass(), UBlueprintFunctionLibrary::StaticClass());
	EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
	// Parameters in order; "&" marks an output, "ReturnValue" the result.
	const struct { const char* Name; bool bPure; std::vector<std::string> Params; } Functions[] = {
		{"MountPakFileEasy", false, {"PakFilename", "ReturnValue"}},
		{"MountPakFile", false, {"PakFilename", "MountPath", "ReturnValue"}},
		{"UnmountPakFile", false, {"PakFilename", "ReturnValue"}},
		{"IsValidPakFile", false, {"PakFilename", "&PakSize", "ReturnValue"}},
		{"GetMountedPakFilenames", true, {"ReturnValue"}},
		{"RegisterMountPoint", false, {"RootPath", "ContentPath"}},
		{"UnRegisterMountPoint", false, {"RootPath", "ContentPath"}},
		{"RegisterEncryptionKey", false, {"Guid", "AesKey", "ReturnValue"}},
		{"LoadPakAssetRegistryFile", false, {"AssetRegistryFile"}},
		{"EnableRuntimeLog", false, {"bEnable", "NewLogPath"}},
		{"RuntimeLog", false, {"Text"}},
		{"DoesPakDirectoryExist", true, {"PakDirectory", "ReturnValue"}},
		{"GetFilesInPak", true, {"PakFilename", "bUAssetOnly", "ReturnValue"}},
		{"GetFilesInPakDirectory", false, {"PakDirectory", "bRecursively", "ReturnValue"}},
		{"GetPakFileAnimSequence", true, {"Filename", "ReturnValue"}},
		{"GetPakFileClass", true, {"Filename", "ReturnValue"}},
		{"GetPakFileMaterial", true, {"Filename", "ReturnValue"}},
		{"GetPakFileMaterialInstanceConstant", true, {"Filename", "ReturnValue"}},
		{"GetPakFileObject", true, {"Filename", "ReturnValue"}},
		{"GetPakFileSkeletalMesh", true, {"Filename", "ReturnValue"}},
		{"GetPakFileSound", true, {"Filename", "ReturnValue"}},
		{"GetPakFileStaticMesh", true, {"Filename", "ReturnValue"}},
		{"GetPakFileText", true, {"Filename", "&String", "ReturnValue"}},
		{"GetPakFileTexture2D", true, {"Filename", "ReturnValue"}},
		{"SHA1SUM", true, {"Filename", "ReturnValue"}},
		{"TryConvertFilenameToLongPackageName", true, {"Filename", "&PackageName", "ReturnValue"}},
		{"GetShortName", true, {"LongName", "ReturnValue"}},
		{"GetProjectName", true, {"ReturnValue"}},
		{"ProjectPersistentDownloadDir", true, {"ReturnValue"}},
		{"IsPackagedBuild", true, {"ReturnValue"}},
	};
	int Count = 0;
	for (TFieldIterator<UFunction> It(Class, EIncludeSuperFlag::ExcludeSuper); It; ++It) ++Count;
	// The table is checked by looking up its names, which would not notice an extra function in
	// the class. This count of the class's own functions does.
	EXPECT_EQ(Count, 30);
	for (const auto& Function : Functions)
	{
		SCOPED_TRACE(Function.Name);
		UFunction* F = Class->FindFunctionByName(FName(Function.Name));
		ASSERT_NE(F, nullptr);
		for (EFunctionFlags Flag : {FUNC_Static, FUNC_Public, FUNC_Native, FUNC_BlueprintCallable}) EXPECT_TRUE(F->HasAllFunctionFlags(Flag));
		// Compared for equality, so a function wrongly marked pure fails as well as one that lacks
		// the mark.
		EXPECT_EQ(F->HasAnyFunctionFlags(FUNC_BlueprintPure), Function.bPure);
		std::vector<std::string> Params;
		for (TFieldIterator<FProperty> P(F); P; ++P)
		{
			// Unreal sets the out flag on const references and on return values too, so these are
			// excluded to leave the real outputs. GetPakFileText thus gives "Filename", "&String",
			// "ReturnValue".
			const bool bOutput = P->HasAnyPropertyFlags(CPF_OutParm) && !P->HasAnyPropertyFlags(CPF_ConstParm | CPF_ReturnParm);
			Params.push_back((bOutput ? "&" : "") + Utf8(P->GetName()));
			// The flag and the name must agree in both directions: no ordinary parameter may be
			// called ReturnValue, and no result may have another name.
			EXPECT_EQ(P->HasAnyPropertyFlags(CPF_ReturnParm), Params.back() == "ReturnValue");
		}
		EXPECT_EQ(Params, Function.Params);
	}
}
