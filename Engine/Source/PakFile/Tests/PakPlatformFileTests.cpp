/*
 * Checks FPakPlatformFile end to end: real packages are written to a temporary directory, mounted,
 * and read back through the IPlatformFile interface. The fixture sets up the directory and one
 * layer stacked on the physical file system, and its helpers keep the paths written into packages
 * in step with the paths looked up later. A test writes a package, mounts it with an order, then
 * compares what the layer returns with the bytes held in memory. Encrypted packages also need
 * their key registered under the matching guid before the mount.
 */
#include "IPlatformFilePak.h"
#include "PakKeyStore.h"
#include "PakWriter.h"

#include "HAL/PlatformFile.h"
#include "Misc/CoreDelegates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

namespace
{
	namespace fs = std::filesystem;

	std::vector<uint8_t> Bytes(const std::string& Text) { return std::vector<uint8_t>(Text.begin(), Text.end()); }

	// About one byte in seven is arbitrary and the rest are 'a', 'b' or 'c', so the data
	// compresses but is not uniform. The same size and seed give the same bytes again.
	std::vector<uint8_t> RandomBytes(size_t Size, uint32_t Seed)
	{
		std::mt19937 Rng(Seed);
		std::vector<uint8_t> Out(Size);
		for (uint8_t& B : Out) B = uint8_t(Rng() % 7 == 0 ? Rng() : 'a' + Rng() % 3);
		return Out;
	}

	FString Str(const std::string& Utf8) { return FString(Utf8.c_str()); }

	// Reads the whole file with a single Read. A failed open and a failed read both give nullopt,
	// while an empty file gives an empty vector, so the two outcomes stay distinct in comparisons.
	std::optional<std::vector<uint8_t>> ReadThrough(IPlatformFile& Layer, const std::string& Path)
	{
		std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*Str(Path)));
		if (!Handle) return std::nullopt;
		std::vector<uint8_t> Out(size_t(Handle->Size()));
		if (!Handle->Read(Out.data(), int64(Out.size()))) return std::nullopt;
		return Out;
	}

	class PakPlatformFileTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Process id plus test name keeps parallel runs apart. The directory is cleared first
			// because a run that was killed could have left files under the same name.
			Root = fs::temp_directory_path() / ("pakpf-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
			fs::remove_all(Root);
			fs::create_directories(Root / "MyPak");
			ASSERT_TRUE(Layer.Initialize(&IPlatformFile::GetPlatformPhysical(), TEXT("")));
		}
		void TearDown() override { fs::remove_all(Root); }

		std::string Pak(const std::string& Name, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& Files,
			FPakWriterOptions Options = {}, const std::vector<std::string>& Deleted = {})
		{
			// A default mount point is replaced by the MyPak directory, with the trailing slash,
			// so that entries show up at the paths In() builds. Options is a copy, so the caller's
			// object keeps its own value.
			if (Options.MountPoint == PakFormat::DefaultMountPoint) Options.MountPoint = (Root / "MyPak").string() + "/";
			FPakWriter Writer(Options);
			for (const auto& [Path, Data] : Files) EXPECT_TRUE(Writer.AddFile(Path, Data));
			for (const std::string& Path : Deleted) EXPECT_TRUE(Writer.AddDeleteRecord(Path));
			const std::string Path = (Root / Name).string();
			std::string Error;
			EXPECT_TRUE(Writer.Write(Path, &Error)) << Error;
			return Path;
		}

		std::string In(const std::string& Relative) const { return (Root / "MyPak" / Relative).string(); }

		fs::path Root;
		FPakPlatformFile Layer;
	};
}

// Every variant mounted reads back byte for byte through the layer.
TEST_F(PakPlatformFileTest, MountedPackagesReadBackThroughTheLayer)
{
	// The sizes matter with 4096-byte compression blocks: Big.bin needs 74 of them, the last
	// holding 992 bytes, Small.txt fits in one, and Empty.txt has no data at all.
	std::vector<std::pair<std::string, std::vector<uint8_t>>> Files = {
		{"AssetRegistry.bin", Bytes("registry")}, {"Content/Big.bin", RandomBytes(300000, 1)},
		{"Content/Sub/Small.txt", Bytes("small")}, {"Content/Empty.txt", {}}};
	FPakAesKey Key{};
	Key.fill(7);
	const FPakGuid Guid{5, 6, 7, 8};
	FPakKeyStore::RegisterKey(Guid, Key);
	int N = 0;
	// The four passes give v0 plain, v1 encrypted, v2 compressed and v3 both.
	for (bool bCompress : {false, true})
	{
		for (bool bEncrypt : {false, true})
		{
			FPakWriterOptions O;
			O.bCompress = bCompress;
			O.CompressionBlockSize = 4096;
			if (bEncrypt) { O.Key = Key; O.KeyGuid = Guid; O.bEncryptData = O.bEncryptIndex = true; }
			const std::string Path = Pak("v" + std::to_string(N++) + ".pak", Files, O);
			ASSERT_TRUE(Layer.Mount(*Str(Path), 0));
			for (const auto& [Relative, Data] : Files)
			{
				SCOPED_TRACE(Path + " " + Relative);
				EXPECT_TRUE(Layer.FileExists(*Str(In(Relative))));
				EXPECT_EQ(Layer.FileSize(*Str(In(Relative))), int64(Data.size()));
				EXPECT_TRUE(Layer.IsReadOnly(*Str(In(Relative))));
				EXPECT_EQ(ReadThrough(Layer, In(Relative)), Data);
			}
			std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*Str(In("Content/Big.bin"))));
			ASSERT_TRUE(Handle);
			uint8 Tail[10];
			// Seeks to offset 299990, inside the short last block. Reading ten bytes ends exactly
			// at the end of the file, so the one-byte read further down has to fail.
			ASSERT_TRUE(Handle->SeekFromEnd(-10));
			ASSERT_TRUE(Handle->Read(Tail, 10));
			EXPECT_EQ(std::vector<uint8_t>(Tail, Tail + 10), std::vector<uint8_t>(Files[1].second.end() - 10, Files[1].second.end()));
			EXPECT_FALSE(Handle->Read(Tail, 1));
			// All variants share the same virtual paths and order 0, and the earlier mount wins a
			// tie. Without this unmount the later variants would be shadowed and never really
			// read.
			ASSERT_TRUE(Layer.Unmount(*Str(Path)));
			EXPECT_TRUE(Handle->Seek(0)) << "a handle outlives the unmount";
			EXPECT_TRUE(Handle->Read(Tail, 10));
			EXPECT_FALSE(Layer.FileExists(*Str(In("Content/Big.bin"))));
		}
	}
}

// Higher orders shadow lower ones; equal orders keep mount order; a delete record hides the
// file of the packages below; a second mount of the same file changes nothing.
TEST_F(PakPlatformFileTest, OrderShadowingAndDuplicateMounts)
{
	const std::string Low = Pak("low.pak", {{"Content/A.txt", Bytes("low")}, {"Content/B.txt", Bytes("low b")}});
	const std::string High = Pak("high.pak", {{"Content/A.txt", Bytes("high")}}, {}, {"Content/B.txt"});
	const std::string Tie = Pak("tie.pak", {{"Content/A.txt", Bytes("tie")}});
	ASSERT_TRUE(Layer.Mount(*Str(Low), 1));
	ASSERT_TRUE(Layer.Mount(*Str(High), 3));
	ASSERT_TRUE(Layer.Mount(*Str(Tie), 3));
	// The differing case shows that lookup ignores it. High and Tie both have order 3, so High
	// wins by being mounted first.
	EXPECT_EQ(ReadThrough(Layer, In("content/a.TXT")), Bytes("high"));
	EXPECT_FALSE(Layer.FileExists(*Str(In("Content/B.txt")))) << "deleted by the higher package";

	TArray<FString> Names;
	Layer.GetMountedPakFilenames(Names);
	ASSERT_EQ(Names.Num(), 3);
	EXPECT_EQ(Names[0], Str(High));
	EXPECT_EQ(Names[1], Str(Tie));
	EXPECT_EQ(Names[2], Str(Low));

	// Had order 9 been applied, Low would move to the front of the list; it must stay last with
	// its order of 1.
	EXPECT_TRUE(Layer.Mount(*Str(Low), 9)) << "already mounted: answered true";
	EXPECT_TRUE(Layer.Mount(*Str((Root / "." / "low.pak").string()), 9)) << "the same file spelled otherwise";
	// Names still holds the three earlier entries, so a count of 3 also shows that the call
	// replaces the array's contents instead of appending.
	Layer.GetMountedPakFilenames(Names);
	EXPECT_EQ(Names.Num(), 3);
	EXPECT_EQ(Names[2], Str(Low)) << "the first mount keeps its order";

	// Unmounting High takes away both its file and its delete record: A.txt falls to Tie, whose
	// order 3 beats Low's 1, and B.txt from Low becomes visible again.
	ASSERT_TRUE(Layer.Unmount(*Str(High)));
	EXPECT_FALSE(Layer.Unmount(*Str(High)));
	EXPECT_EQ(ReadThrough(Layer, In("Content/A.txt")), Bytes("tie"));
	EXPECT_EQ(ReadThrough(Layer, In("Content/B.txt")), Bytes("low b"));
	EXPECT_FALSE(Layer.Mount(*Str((Root / "missing.pak").string()), 0));
}

// The third Mount argument replaces the mount point stored in the package, so entries appear only
// under the new directory. That directory is never created on disk, so the positive answers below
// can come only from the package.
TEST_F(PakPlatformFileTest, MountPointOverrideAndDirectories)
{
	const std::string Path = Pak("p.pak", {{"Content/Maps/A.umap", Bytes("map")}, {"AssetRegistry.bin", Bytes("r")}});
	const std::string Elsewhere = (Root / "Other" / "Place").string() + "/";
	ASSERT_TRUE(Layer.Mount(*Str(Path), 0, *Str(Elsewhere)));
	EXPECT_FALSE(Layer.FileExists(*Str(In("Content/Maps/A.umap"))));
	EXPECT_EQ(ReadThrough(Layer, Elsewhere + "Content/Maps/A.umap"), Bytes("map"));
	EXPECT_TRUE(Layer.DirectoryExists(*Str(Elsewhere + "Content/Maps")));
	EXPECT_TRUE(Layer.DirectoryExists(*Str((Root / "Other").string()))) << "on the way to a mount point";
	EXPECT_FALSE(Layer.DirectoryExists(*Str(Elsewhere + "Content/Textures")));
	const FFileStatData Stat = Layer.GetStatData(*Str(Elsewhere + "Content/Maps/A.umap"));
	EXPECT_TRUE(Stat.bIsValid);
	EXPECT_EQ(Stat.FileSize, 3);
	EXPECT_FALSE(Layer.DeleteFile(*Str(Elsewhere + "Content/Maps/A.umap")));
}

// Package entries and disk entries of one directory come once each, packages first.
TEST_F(PakPlatformFileTest, IterationMergesPackagesWithTheDisk)
{
	fs::create_directories(Root / "MyPak/Content");
	std::ofstream(Root / "MyPak/Content/Shared.txt") << "disk";
	std::ofstream(Root / "MyPak/Content/DiskOnly.txt") << "disk";
	const std::string Path = Pak("p.pak", {{"Content/Shared.txt", Bytes("pak")}, {"Content/PakOnly.txt", Bytes("pak")},
		{"Content/Sub/Deep.txt", Bytes("deep")}});
	ASSERT_TRUE(Layer.Mount(*Str(Path), 0));

	std::vector<std::pair<std::string, bool>> Seen;
	const std::string Dir = In("Content");
	EXPECT_TRUE(Layer.IterateDirectory(*Str(Dir), [&](const TCHAR* Name, bool bDir)
	{
		Seen.emplace_back(fs::path(std::u16string(Name)).filename().string(), bDir);
		return true;
	}));
	// The exact order can be compared because Shared.txt was already reported from the package,
	// leaving a single entry for the disk to add; the order of several disk entries would not be
	// fixed. Sub has no entry of its own and follows from Content/Sub/Deep.txt.
	const std::vector<std::pair<std::string, bool>> Expected = {{"Shared.txt", false}, {"PakOnly.txt", false}, {"Sub", true}, {"DiskOnly.txt", false}};
	EXPECT_EQ(Seen, Expected);
	EXPECT_EQ(ReadThrough(Layer, In("Content/Shared.txt")), Bytes("pak"));

	std::vector<std::string> All;
	EXPECT_TRUE(Layer.IterateDirectoryRecursively(*Str(Dir), [&](const TCHAR* Name, bool bDir)
	{
		if (!bDir) All.push_back(fs::path(std::u16string(Name)).lexically_relative(Dir).generic_string());
		return true;
	}));
	// Sorting removes the dependence on walk order, yet a file reported twice would still show up
	// as an extra element.
	std::sort(All.begin(), All.end());
	EXPECT_EQ(All, (std::vector<std::string>{"DiskOnly.txt", "PakOnly.txt", "Shared.txt", "Sub/Deep.txt"}));

	int Visits = 0;
	// The visitor returns true on the first entry and false on the second, so the walk must end
	// after two of the four entries and return false.
	EXPECT_FALSE(Layer.IterateDirectory(*Str(Dir), [&](const TCHAR*, bool) { return ++Visits < 2; })) << "a visitor can stop the walk";
	EXPECT_EQ(Visits, 2);
}

// A key broadcast on the engine delegate before any layer exists still opens the package.
TEST_F(PakPlatformFileTest, KeysRegisteredThroughTheEngineDelegate)
{
	FAES::FAESKey EngineKey;
	// The bytes run 200, 199, 198 and so on, so a key copied in the wrong order or only in part
	// would not match.
	for (int32 I = 0; I < FAES::FAESKey::KeySize; ++I) EngineKey.Key[I] = uint8(200 - I);
	FPakAesKey Key{};
	std::copy(std::begin(EngineKey.Key), std::end(EngineKey.Key), Key.begin());
	const FPakGuid Guid{0xA1, 0xB2, 0xC3, 0xD4};
	FPakWriterOptions O;
	O.Key = Key;
	O.KeyGuid = Guid;
	O.bEncryptIndex = O.bEncryptData = true;
	const std::string Path = Pak("enc.pak", {{"Content/Secret.txt", Bytes("secret")}}, O);
	EXPECT_FALSE(Layer.Mount(*Str(Path), 0)) << "no key yet";
	// The guid has the same four words as the one in the package, which is how the key is found.
	// Layer is already initialised and has refused this package once, so the same Mount call must
	// now succeed without a new layer.
	FCoreDelegates::GetRegisterEncryptionKeyMulticastDelegate().Broadcast(FGuid(0xA1, 0xB2, 0xC3, 0xD4), EngineKey);
	ASSERT_TRUE(Layer.Mount(*Str(Path), 0));
	EXPECT_EQ(ReadThrough(Layer, In("Content/Secret.txt")), Bytes("secret"));
}

// Through the layer, a damaged entry (a flipped data byte, or a flipped byte of the SHA-1 in
// its record) gives no byte in any read order; its neighbour reads.
TEST_F(PakPlatformFileTest, DamagedEntriesReadInNoOrder)
{
	const std::vector<uint8_t> Data = RandomBytes(3000, 5), Other = RandomBytes(500, 6);
	const std::string Clean = Pak("Clean.pak", {{"Content/Damaged.bin", Data}, {"Content/Other.bin", Other}});
	std::vector<uint8_t> File(fs::file_size(Clean));
	std::ifstream(Clean, std::ios::binary).read(reinterpret_cast<char*>(File.data()), std::streamsize(File.size()));
	// Stored and plain: the data stands in the file as it is, right after its record.
	const int64_t DataStart = std::search(File.begin(), File.end(), Data.begin(), Data.end()) - File.begin();
	// std::search returns the end when nothing matches, which would make DataStart equal to the
	// file size.
	ASSERT_LT(DataStart, int64_t(File.size()));
	using FOrder = std::function<bool(IFileHandle&)>;
	// An order returns true as soon as any of its reads succeeds, so false means that nothing was
	// delivered. The flipped data byte is at offset 1234 of 3000: the first 16 bytes and the tail
	// from 1500 on are intact, yet reading them must fail too, so checking only the requested
	// range would not be enough.
	const std::pair<const char*, FOrder> Orders[] = {
		{"whole", [](IFileHandle& H) { std::vector<uint8_t> B(size_t(H.Size())); return H.Read(B.data(), H.Size()); }},
		{"head only", [](IFileHandle& H) { uint8_t B[16]; return H.Read(B, 16); }},
		{"tail then head", [](IFileHandle& H) {
			std::vector<uint8_t> B(size_t(H.Size()));
			const int64 Half = H.Size() / 2;
			return (H.Seek(Half) && H.Read(B.data() + Half, H.Size() - Half)) || (H.Seek(0) && H.Read(B.data(), Half));
		}},
		{"one byte at a time", [](IFileHandle& H) {
			bool bAny = false;
			for (int64 I = 0; I < H.Size(); ++I)
			{
				uint8_t B;
				bAny |= H.Seek(I) && H.Read(&B, 1);
			}
			return bAny;
		}},
	};
	// Going back from the data by the record size gives the start of the record; 28 bytes further
	// on lies the hash.
	const std::pair<const char*, int64_t> Flips[] = {{"data", DataStart + 1234}, {"record hash", DataStart - PakFormat::EntryRecordBaseSize + 8 + 8 + 8 + 4}};
	int N = 0;
	for (const auto& [Where, At] : Flips)
	{
		for (const auto& [OrderName, Order] : Orders)
		{
			SCOPED_TRACE(std::string(Where) + ", " + OrderName);
			std::vector<uint8_t> Bad = File;
			Bad[size_t(At)] ^= 0x01;
			const std::string Path = (Root / ("Bad" + std::to_string(N++) + ".pak")).string();
			std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bad.data()), std::streamsize(Bad.size()));
			// A new layer and a new file name for each combination keep one case's result from
			// influencing the next. The mount itself must succeed, since the damage is in one
			// entry and not in the index.
			FPakPlatformFile Fresh;
			ASSERT_TRUE(Fresh.Initialize(&IPlatformFile::GetPlatformPhysical(), TEXT("")));
			ASSERT_TRUE(Fresh.Mount(*Str(Path), 0));
			std::unique_ptr<IFileHandle> Handle(Fresh.OpenRead(*Str(In("Content/Damaged.bin"))));
			// Refusing to open the entry is as acceptable as opening it and failing the reads.
			if (Handle)
			{
				EXPECT_FALSE(Order(*Handle));
			}
			// Opens the entry again after the attempts above, so a second try must not get through
			// either.
			EXPECT_FALSE(ReadThrough(Fresh, In("Content/Damaged.bin")));
			EXPECT_EQ(ReadThrough(Fresh, In("Content/Other.bin")), Other);
		}
	}
}
