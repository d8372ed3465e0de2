/*
 * Builds packages in memory with the writer, opens them with the reader and compares what comes
 * back with the source bytes; two tests do the same with the packer program run through the shell.
 * The usual path is a variant turned into writer options, BuildPak for the bytes, OpenMemory with
 * a key lookup, Find for an entry and ReadWhole for its content. Damage tests flip, cut or patch
 * the bytes of a finished package and expect a refusal in place of wrong data. Entry pointers lead
 * into the reader that gave them, so that reader must stay open while they are used. Sample data
 * comes from fixed seeds, so a failure repeats and a test can rebuild the same files for
 * comparison.
 */
#include "PakReader.h"
#include "PakReseal.h"
#include "PakWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include <sys/wait.h>

namespace
{
	// The same size and seed give the same bytes on every run. Random bytes do not shrink under
	// zlib, so such a file ends up stored even in a compressing variant.
	std::vector<uint8_t> RandomBytes(size_t Size, uint32_t Seed)
	{
		std::mt19937 Rng(Seed);
		std::vector<uint8_t> Out(Size);
		for (uint8_t& B : Out) B = uint8_t(Rng());
		return Out;
	}

	// Text-like bytes that zlib shrinks.
	std::vector<uint8_t> Compressible(size_t Size, uint32_t Seed)
	{
		std::mt19937 Rng(Seed);
		std::vector<uint8_t> Out(Size);
		// The literal holds ten characters before its terminating NUL, so the remainder 0 to 9
		// picks one of them and no zero byte gets into the text.
		for (uint8_t& B : Out) B = uint8_t("abcdefgh \n"[Rng() % 10]);
		return Out;
	}

	// Counts upwards from Start: TestKey() is 0, 1, ... 31 and TestKey(1) is 1, 2, ... 32, so the
	// two differ in every byte.
	FPakAesKey TestKey(uint8_t Start = 0)
	{
		FPakAesKey Key{};
		for (size_t I = 0; I < Key.size(); ++I) Key[I] = uint8_t(Start + I);
		return Key;
	}

	const FPakGuid TestGuid{0x11111111, 0x22222222, 0x33333333, 0x44444444};

	FPakKeyLookup KeysFor(const FPakGuid& Guid, const FPakAesKey& Key)
	{
		// Guid and Key are captured by value because the reader keeps the lookup after this
		// function's parameters are gone.
		return [Guid, Key](const FPakGuid& Wanted) -> std::optional<FPakAesKey>
		{
			if (Wanted == Guid) return Key;
			return std::nullopt;
		};
	}

	std::unique_ptr<FPakReader> OpenMemory(const std::vector<uint8_t>& Pak, FPakKeyLookup Keys = {})
	{
		// The package is copied, so a caller may change or drop its own vector while the reader is
		// open. Each archive from the factory shares the copy and keeps it alive, even for an
		// entry reader that outlives the package reader.
		auto Bytes = std::make_shared<const std::vector<uint8_t>>(Pak);
		return std::make_unique<FPakReader>([Bytes] { return MakeMemoryPakArchive(Bytes); }, std::move(Keys));
	}

	// Whole-entry read; nullopt when the reader refuses.
	std::optional<std::vector<uint8_t>> ReadWhole(const FPakReader& Reader, const FPakEntry& Entry)
	{
		auto EntryReader = Reader.OpenEntry(Entry);
		if (!EntryReader) return std::nullopt;
		std::vector<uint8_t> Out(size_t(EntryReader->Size()));
		// An entry of size 0 gives a zero-length read at position 0, which must succeed: the
		// result is then an empty vector, not nullopt.
		if (!EntryReader->Read(0, Out.data(), int64_t(Out.size()))) return std::nullopt;
		return Out;
	}

	struct FVariant
	{
		const char* Name;
		bool bCompress, bEncrypt;
		uint32_t BlockSize;
	};
	// Tests pick variants by position (0 plain, 1 compressed, 2 encrypted, 3 both), so new ones
	// belong at the end. 65536 is 32 x 2048 and fits the encoded entry's six-bit block size field;
	// 3000 is not a multiple of 2048 and needs the separate uint32 after the bit field.
	const FVariant Variants[] = {
		{"plain", false, false, 65536},
		{"compressed", true, false, 65536},
		{"encrypted", false, true, 65536},
		{"compressed+encrypted", true, true, 65536},
		{"compressed, odd block size", true, false, 3000},
		{"compressed+encrypted, odd block size", true, true, 3000},
	};

	FPakWriterOptions OptionsFor(const FVariant& V)
	{
		FPakWriterOptions O;
		// Differs from the writer's default mount point, so the round trip shows that the
		// package's own value is stored and read.
		O.MountPoint = "../../../MyPak/";
		O.bCompress = V.bCompress;
		O.CompressionBlockSize = V.BlockSize;
		if (V.bEncrypt)
		{
			O.Key = TestKey();
			O.KeyGuid = TestGuid;
			O.bEncryptIndex = O.bEncryptData = true;
		}
		return O;
	}

	using FFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

	FFiles SampleFiles()
	{
		FFiles Files;
		// Sizes sit on and beside the edges that matter: 16 for an AES block, 3000 and 65536 for
		// the two compression block sizes. 200000 makes four blocks of 65536 (the last holds 3392
		// bytes) or 67 blocks of 3000 (the last holds 2000).
		const size_t Sizes[] = {0, 1, 15, 16, 17, 2999, 3000, 3001, 65535, 65536, 65537, 200000};
		uint32_t Seed = 1;
		for (size_t Size : Sizes)
		{
			// The seed moves on with each file, so two files of the same size differ and an entry
			// mixed up with its neighbour shows as a mismatch.
			Files.emplace_back("Content/Random/R" + std::to_string(Size) + ".bin", RandomBytes(Size, Seed++));
			Files.emplace_back("Content/Text/T" + std::to_string(Size) + ".txt", Compressible(Size, Seed++));
		}
		Files.emplace_back("AssetRegistry.bin", Compressible(100, 99));
		Files.emplace_back("Content/Deep/er/and/deeper/Ünïcode name.uasset", Compressible(5000, 100));
		return Files;
	}

	// Override replaces the variant's options as a whole; V is then not looked at. The checks are
	// EXPECT and not ASSERT because ASSERT can only return from a void function, so after a failed
	// write the caller still gets whatever Pak holds.
	std::vector<uint8_t> BuildPak(const FVariant& V, const FFiles& Files, FPakWriterOptions* Override = nullptr)
	{
		FPakWriter Writer(Override ? *Override : OptionsFor(V));
		for (const auto& [Path, Data] : Files) EXPECT_TRUE(Writer.AddFile(Path, Data)) << Path;
		std::vector<uint8_t> Pak;
		std::string Error;
		EXPECT_TRUE(Writer.WriteToMemory(Pak, &Error)) << Error;
		return Pak;
	}
}

// Every entry of every variant reads back byte for byte: whole, in odd-sized pieces, and
// piecewise from the end backwards (which decodes blocks out of order).
TEST(PakContainer, RoundTripEveryVariant)
{
	const FFiles Files = SampleFiles();
	for (const FVariant& V : Variants)
	{
		SCOPED_TRACE(V.Name);
		const std::vector<uint8_t> Pak = BuildPak(V, Files);
		auto Reader = OpenMemory(Pak, KeysFor(TestGuid, TestKey()));
		ASSERT_TRUE(Reader->IsValid()) << Reader->GetError();
		EXPECT_EQ(Reader->GetMountPoint(), "../../../MyPak/");
		EXPECT_EQ(Reader->Files().size(), Files.size());
		// Guards the test against passing for the wrong reason: if the writer stored every file,
		// all reads would match and no block would have been decompressed.
		bool bAnyCompressed = false;
		for (const auto& [Path, Data] : Files)
		{
			SCOPED_TRACE(Path);
			const FPakEntry* Entry = nullptr;
			ASSERT_EQ(Reader->Find(Path, &Entry), FPakReader::EFindResult::Found);
			EXPECT_EQ(Entry->IsEncrypted(), V.bEncrypt);
			bAnyCompressed |= Entry->IsCompressed();
			EXPECT_EQ(ReadWhole(*Reader, *Entry), Data);

			// One entry reader serves both passes, so the backward pass starts with whatever block
			// the forward pass left in its cache.
			auto Pieces = Reader->OpenEntry(*Entry);
			ASSERT_TRUE(Pieces);
			std::vector<uint8_t> Forward(Data.size()), Backward(Data.size());
			// 7777 is no multiple of either block size, so pieces cross block edges. With blocks
			// of 3000 the second piece, bytes 7777 to 15553, begins in block 2 and ends in block
			// 5.
			for (size_t Pos = 0; Pos < Data.size(); Pos += 7777)
			{
				const size_t Len = std::min<size_t>(7777, Data.size() - Pos);
				ASSERT_TRUE(Pieces->Read(int64_t(Pos), Forward.data() + Pos, int64_t(Len)));
			}
			// Works down from the end, the first piece being whatever is left when the file is
			// shorter than 4099. For 200000 bytes it starts at 195901, which lies in block 2 of
			// 65536 while its end lies in block 3.
			for (size_t End = Data.size(); End > 0;)
			{
				const size_t Len = std::min<size_t>(4099, End);
				ASSERT_TRUE(Pieces->Read(int64_t(End - Len), Backward.data() + End - Len, int64_t(Len)));
				End -= Len;
			}
			EXPECT_EQ(Forward, Data);
			EXPECT_EQ(Backward, Data);
			uint8_t Byte;
			// A read that starts at the end of the entry must fail and not come back short. For
			// the empty files this is position 0.
			EXPECT_FALSE(Pieces->Read(int64_t(Data.size()), &Byte, 1));
		}
		EXPECT_EQ(bAnyCompressed, V.bCompress);
	}
}

TEST(PakContainer, LookupsIgnoreLetterCaseAndKnowDirectories)
{
	auto Reader = OpenMemory(BuildPak(Variants[0], SampleFiles()));
	ASSERT_TRUE(Reader->IsValid());
	EXPECT_EQ(Reader->Find("content/random/r17.BIN"), FPakReader::EFindResult::Found);
	// A directory is not found as a file, and further down a file is not found as a directory.
	EXPECT_EQ(Reader->Find("Content/Random"), FPakReader::EFindResult::NotFound);
	EXPECT_EQ(Reader->Find("Content/Random/R18.bin"), FPakReader::EFindResult::NotFound);
	EXPECT_TRUE(Reader->DirectoryExists("CONTENT/deep/ER"));
	EXPECT_TRUE(Reader->DirectoryExists("Content/Deep/er/and/deeper/"));
	EXPECT_TRUE(Reader->DirectoryExists(""));
	EXPECT_FALSE(Reader->DirectoryExists("Content/Random/R17.bin"));

	const auto* Root = Reader->ListDirectory("");
	ASSERT_TRUE(Root);
	ASSERT_EQ(Root->Files.size(), 1u);
	EXPECT_EQ(Reader->Files()[size_t(Root->Files[0])].Path, "AssetRegistry.bin");
	// Just the direct children are listed, with the trailing slash and the letter case they were
	// written with; nothing from below "Content/" shows up here.
	EXPECT_EQ(Root->Directories, std::vector<std::string>{"Content/"});
	const auto* Content = Reader->ListDirectory("Content");
	ASSERT_TRUE(Content);
	// The order is that in which SampleFiles first names each directory, so reordering that list
	// changes the expected value here.
	EXPECT_EQ(Content->Directories, (std::vector<std::string>{"Content/Random/", "Content/Text/", "Content/Deep/"}));
}

// Packages written with only one of the two path indexes still find their files.
TEST(PakContainer, EitherPathIndexAloneFindsFiles)
{
	// The first round writes the full-directory index alone, the second the path-hash index alone,
	// so each lookup path has to answer without help from the other.
	for (bool bDirectoryIndex : {true, false})
	{
		FPakWriterOptions O = OptionsFor(Variants[1]);
		O.bWriteDirectoryIndex = bDirectoryIndex;
		O.bWritePathHashIndex = !bDirectoryIndex;
		// With hashes as the only index, a path is found only if the reader hashes it with the
		// seed the package was written with; a value other than zero makes a forgotten seed fail.
		O.PathHashSeed = 0x1234;
		auto Reader = OpenMemory(BuildPak(Variants[1], SampleFiles(), &O));
		ASSERT_TRUE(Reader->IsValid()) << Reader->GetError();
		const FPakEntry* Entry = nullptr;
		ASSERT_EQ(Reader->Find("CONTENT/Text/t3001.TXT", &Entry), FPakReader::EFindResult::Found);
		// Built again from the same seeds, so these are the very bytes that went into the package.
		const FFiles Files = SampleFiles();
		const auto Source = std::find_if(Files.begin(), Files.end(), [](const auto& F) { return F.first == "Content/Text/T3001.txt"; });
		ASSERT_NE(Source, Files.end());
		EXPECT_EQ(ReadWhole(*Reader, *Entry), Source->second);
		EXPECT_EQ(Reader->Find("Content/Text/T3002.txt"), FPakReader::EFindResult::NotFound);
	}
}

TEST(PakContainer, DeleteRecordsAreFoundAsDeleted)
{
	FPakWriter Writer(OptionsFor(Variants[0]));
	ASSERT_TRUE(Writer.AddFile("Content/Keep.txt", Compressible(10, 1)));
	ASSERT_TRUE(Writer.AddDeleteRecord("Content/Gone.txt"));
	// Duplicates are judged without regard to letter case, and a delete record takes up its path
	// just as a file does.
	EXPECT_FALSE(Writer.AddFile("content/GONE.txt", {})) << "same path in another letter case";
	std::vector<uint8_t> Pak;
	ASSERT_TRUE(Writer.WriteToMemory(Pak));
	auto Reader = OpenMemory(Pak);
	ASSERT_TRUE(Reader->IsValid()) << Reader->GetError();
	const FPakEntry* Entry = nullptr;
	// A deleted path still hands out its entry, which is what the next check uses: the entry
	// exists but has no content to open.
	EXPECT_EQ(Reader->Find("Content/Gone.txt", &Entry), FPakReader::EFindResult::FoundDeleted);
	EXPECT_EQ(Reader->OpenEntry(*Entry), nullptr);
	EXPECT_EQ(Reader->Find("Content/Keep.txt"), FPakReader::EFindResult::Found);
	// The delete record counts as a file of the index, so a caller that walks Files() has to skip
	// such records itself.
	EXPECT_EQ(Reader->Files().size(), 2u);
}

TEST(PakContainer, WriterRefusesPathsTheReaderWouldRefuse)
{
	FPakWriter Writer(FPakWriterOptions{});
	// In order: no path, an absolute one, a parent step, a "." component, an empty component, a
	// backslash, a colon and a missing file name. The valid path added afterwards shows that
	// refusals leave the writer usable.
	for (const char* Bad : {"", "/abs.txt", "a/../b.txt", "./a.txt", "a//b.txt", "a\\b.txt", "c:x.txt", "dir/"})
	{
		EXPECT_FALSE(Writer.AddFile(Bad, {})) << Bad;
	}
	EXPECT_TRUE(Writer.AddFile("a/b.c", {}));
}

TEST(PakContainer, KeysDecideWhetherEncryptedPackagesOpen)
{
	// Variant 3 encrypts the index as well as the data, so without the right key nothing can be
	// listed and the whole package is invalid.
	const std::vector<uint8_t> Pak = BuildPak(Variants[3], SampleFiles());
	EXPECT_FALSE(OpenMemory(Pak)->IsValid());
	EXPECT_FALSE(OpenMemory(Pak, KeysFor(TestGuid, TestKey(1)))->IsValid()) << "wrong key";
	// The key bytes are right, but the lookup compares GUIDs and answers nullopt for the one in
	// the footer, so this ends like having no key.
	EXPECT_FALSE(OpenMemory(Pak, KeysFor(FPakGuid{1, 2, 3, 4}, TestKey()))->IsValid()) << "key under another GUID";
	EXPECT_TRUE(OpenMemory(Pak, KeysFor(TestGuid, TestKey()))->IsValid());

	// Encrypted data under a plain index: the package opens, its entries do not without the key.
	FPakWriterOptions O = OptionsFor(Variants[2]);
	O.bEncryptIndex = false;
	const std::vector<uint8_t> DataOnly = BuildPak(Variants[2], SampleFiles(), &O);
	auto Reader = OpenMemory(DataOnly);
	ASSERT_TRUE(Reader->IsValid()) << Reader->GetError();
	const FPakEntry* Entry = nullptr;
	ASSERT_EQ(Reader->Find("AssetRegistry.bin", &Entry), FPakReader::EFindResult::Found);
	EXPECT_EQ(Reader->OpenEntry(*Entry), nullptr);
	// Entry belongs to the first reader, which is still open. It can be passed to another reader
	// because both hold the same package, so its offsets mean the same place.
	EXPECT_TRUE(ReadWhole(*OpenMemory(DataOnly, KeysFor(TestGuid, TestKey())), *Entry).has_value());
}

// A damaged package is refused, or each damaged entry fails its read; no read ever returns
// bytes other than the file's. Every byte of a small package is flipped in turn, and the
// package is cut at every sixteenth of its length.
TEST(PakContainer, DamageIsRefusedNeverMisread)
{
	// Kept small because each byte is flipped twice and every flip opens and reads the package
	// anew. The set covers a stored file, an empty one and one of five blocks at a block size of
	// 1024 (four full ones and 904 bytes).
	FFiles Files;
	Files.emplace_back("AssetRegistry.bin", Compressible(40, 1));
	Files.emplace_back("Content/A.bin", RandomBytes(300, 2));
	Files.emplace_back("Content/Sub/B.txt", Compressible(5000, 3));
	Files.emplace_back("Content/Sub/Empty.txt", std::vector<uint8_t>());
	const FVariant Small[] = {{"plain", false, false, 65536}, {"compressed", true, false, 1024},
		{"encrypted", false, true, 65536}, {"compressed+encrypted", true, true, 1024}};
	for (const FVariant& V : Small)
	{
		SCOPED_TRACE(V.Name);
		const std::vector<uint8_t> Pak = BuildPak(V, Files);
		const FPakKeyLookup Keys = KeysFor(TestGuid, TestKey());
		// Without this a wrong key or a bad build would make every later refusal pass for no
		// reason.
		ASSERT_TRUE(OpenMemory(Pak, Keys)->IsValid());

		// Returns how many files were refused. A package refused as a whole must give a reason and
		// returns 0, so the count speaks only for packages that open.
		auto CheckNeverMisread = [&](const std::vector<uint8_t>& Damaged, const std::string& What)
		{
			auto Reader = OpenMemory(Damaged, Keys);
			if (!Reader->IsValid())
			{
				EXPECT_FALSE(Reader->GetError().empty());
				return 0;
			}
			int Refused = 0;
			for (const auto& [Path, Data] : Files)
			{
				const FPakEntry* Entry = nullptr;
				if (Reader->Find(Path, &Entry) != FPakReader::EFindResult::Found) { ++Refused; continue; }
				const auto Read = ReadWhole(*Reader, *Entry);
				if (!Read) { ++Refused; continue; }
				EXPECT_EQ(*Read, Data) << What << " misread " << Path;
			}
			return Refused;
		};

		for (int Sixteenth = 0; Sixteenth < 16; ++Sixteenth)
		{
			// The multiplication comes before the division to keep the cut points exact. Sixteenth
			// 0 gives an empty package, and 15 still loses the end of the file, where the footer
			// lives.
			std::vector<uint8_t> Cut(Pak.begin(), Pak.begin() + ptrdiff_t(Pak.size() * size_t(Sixteenth) / 16));
			EXPECT_FALSE(OpenMemory(Cut, Keys)->IsValid()) << "cut at " << Sixteenth << "/16";
		}
		// One missing byte shifts the footer, which is located from the end of the file, so each
		// of its fields is read one byte early.
		std::vector<uint8_t> OneShort(Pak.begin(), Pak.end() - 1);
		EXPECT_FALSE(OpenMemory(OneShort, Keys)->IsValid());

		int64_t IndexOffset = 0;
		// The field starts 221 - 25 = 196 bytes before the end. Everything in front of the offset
		// it holds is entry data, which is where flips are counted.
		std::memcpy(&IndexOffset, Pak.data() + Pak.size() - PakFormat::FooterSize + PakFormat::FooterIndexOffsetOffset, 8);
		int DataFlipsCaught = 0, DataFlips = 0;
		for (size_t Pos = 0; Pos < Pak.size(); ++Pos)
		{
			for (uint8_t Mask : {uint8_t(0x01), uint8_t(0x80)})
			{
				std::vector<uint8_t> Damaged = Pak;
				Damaged[Pos] ^= Mask;
				// Each position is tried with its lowest and its highest bit. Whatever the flip
				// hits, the call fails the test if a read returns bytes that differ from the
				// source.
				const int Refused = CheckNeverMisread(Damaged, "flip at " + std::to_string(Pos));
				if (int64_t(Pos) < IndexOffset)
				{
					++DataFlips;
					DataFlipsCaught += Refused > 0 ? 1 : 0;
				}
			}
		}
		// In the data area only the unused fields of each record may change unnoticed: its offset
		// (written as zero) and, for stored entries, its block size.
		EXPECT_GE(DataFlipsCaught, DataFlips - 2 * (8 + 4) * int(Files.size())) << DataFlipsCaught << " of " << DataFlips;
	}
}

// A damaged entry never hands out a byte, whichever part is read first and in whatever order;
// once refused it stays refused for every reader of the opened package, and the entry beside
// it still reads. Damage: a byte of the data, a byte of the SHA-1 in the entry's record.
TEST(PakContainer, DamagedEntriesHandOutNothingInAnyReadOrder)
{
	// At a block size of 1024 the damaged file spans five blocks, so an order can begin in a block
	// that the damage does not touch. The good file sits beside it to show that a refusal stays
	// with its own entry.
	const std::vector<uint8_t> Damaged = Compressible(5000, 7), Good = RandomBytes(700, 8);
	const FFiles Files = {{"Content/Damaged.txt", Damaged}, {"Content/Good.bin", Good}};
	const FVariant Kinds[] = {{"plain", false, false, 65536}, {"compressed", true, false, 1024},
		{"encrypted", false, true, 65536}, {"compressed+encrypted", true, true, 1024}};
	using FOrder = std::function<bool(FPakEntryReader&)>;
	// Each order returns true as soon as some read handed out data, so for a damaged entry the
	// expected answer is false.
	const std::pair<const char*, FOrder> Orders[] = {
		{"whole", [](FPakEntryReader& R) { std::vector<uint8_t> B(size_t(R.Size())); return R.Read(0, B.data(), R.Size()); }},
		{"head only", [](FPakEntryReader& R) { uint8_t B[10]; return R.Read(0, B, 10); }},
		{"tail then head", [](FPakEntryReader& R) {
			std::vector<uint8_t> B(size_t(R.Size()));
			const int64_t Half = R.Size() / 2;
			// The head is tried only after the tail was refused, which is the case the damaged
			// entry needs. On an undamaged entry the first read succeeds and ends the expression.
			return R.Read(Half, B.data() + Half, R.Size() - Half) || R.Read(0, B.data(), Half);
		}},
		{"one byte at a time", [](FPakEntryReader& R) {
			bool bAny = false;
			for (int64_t I = 0; I < R.Size(); ++I)
			{
				uint8_t B;
				// The compound assignment calls Read every time, also after a success, so no byte
				// of the entry is left untried.
				bAny |= R.Read(I, &B, 1);
			}
			return bAny;
		}},
	};
	const FPakKeyLookup Keys = KeysFor(TestGuid, TestKey());
	for (const FVariant& V : Kinds)
	{
		const std::vector<uint8_t> Pak = BuildPak(V, Files);
		const FPakEntry* Entry = nullptr;
		auto Clean = OpenMemory(Pak, Keys);
		ASSERT_EQ(Clean->Find("Content/Damaged.txt", &Entry), FPakReader::EFindResult::Found);
		const int64_t DataStart = Entry->Offset + Entry->RecordSize();
		// The first position is the middle of the stored bytes. The second skips offset, size,
		// uncompressed size (8 each) and method (4) to reach the SHA-1 at 28, then goes to its
		// fourth byte. Both come from the entry's own offset, so Clean must still be open here.
		const std::pair<const char*, int64_t> Flips[] = {{"data", DataStart + Entry->Size / 2}, {"record hash", Entry->Offset + 8 + 8 + 8 + 4 + 3}};
		for (const auto& [Where, At] : Flips)
		{
			std::vector<uint8_t> Bad = Pak;
			Bad[size_t(At)] ^= 0x10;
			for (const auto& [OrderName, Order] : Orders)
			{
				SCOPED_TRACE(std::string(V.Name) + ", " + Where + ", " + OrderName);
				// A fresh package for each order, because the verdict on an entry is shared by all
				// readers of one opened package; with a reused one, later orders would only meet
				// the remembered refusal.
				auto Reader = OpenMemory(Bad, Keys);
				ASSERT_TRUE(Reader->IsValid());
				const FPakEntry* E = nullptr;
				ASSERT_EQ(Reader->Find("Content/Damaged.txt", &E), FPakReader::EFindResult::Found);
				auto First = Reader->OpenEntry(*E);
				ASSERT_TRUE(First);
				EXPECT_FALSE(Order(*First));
				// Refused for good: the same reader, and a new one, even for a single byte.
				uint8_t Byte;
				EXPECT_FALSE(First->Read(0, &Byte, 1));
				auto Second = Reader->OpenEntry(*E);
				// The refusal may come when the entry is opened or at the read, and both count.
				// The byte asked for is the last one, far from the first reader's last request.
				EXPECT_TRUE(!Second || !Second->Read(E->UncompressedSize - 1, &Byte, 1));
				const FPakEntry* G = nullptr;
				ASSERT_EQ(Reader->Find("Content/Good.bin", &G), FPakReader::EFindResult::Found);
				EXPECT_EQ(ReadWhole(*Reader, *G), Good);
			}
		}
		// Undamaged, every order reads, and a piece read first is the file's.
		auto Reader = OpenMemory(Pak, Keys);
		// Entry pointed into Clean until now; from here on it belongs to this new reader, which
		// the entry readers below are opened from.
		ASSERT_EQ(Reader->Find("Content/Damaged.txt", &Entry), FPakReader::EFindResult::Found);
		auto Tail = Reader->OpenEntry(*Entry);
		std::vector<uint8_t> Piece(100);
		// Bytes 4900 to 4999 lie in the last block of 1024 (it starts at 4096), so the very first
		// read of the entry is answered from its end.
		ASSERT_TRUE(Tail->Read(4900, Piece.data(), 100));
		EXPECT_TRUE(std::equal(Piece.begin(), Piece.end(), Damaged.begin() + 4900));
		for (const auto& [OrderName, Order] : Orders)
		{
			auto R = Reader->OpenEntry(*Entry);
			EXPECT_TRUE(Order(*R)) << V.Name << ", " << OrderName;
		}
	}
}

// Absurd counts and lengths behind valid hashes: the parsers refuse them without reading or
// allocating what they claim.
TEST(PakContainer, AbsurdIndexValuesAreRefused)
{
	FFiles Files;
	Files.emplace_back("Content/A.bin", RandomBytes(300, 2));
	Files.emplace_back("Content/Sub/B.txt", Compressible(5000, 3));
	const std::vector<uint8_t> Pak = BuildPak({"compressed", true, false, 1024}, Files);
	const auto Layout = PakReseal::Locate(Pak);
	ASSERT_TRUE(Layout);
	// Zero stands for a package without a directory index. Otherwise this is the position of two
	// int64 values in the file, the index's offset and then its size.
	ASSERT_NE(Layout->DirectoryFields, 0);
	int64_t DirectoryOffset, DirectorySize;
	std::memcpy(&DirectoryOffset, Pak.data() + Layout->DirectoryFields, 8);
	std::memcpy(&DirectorySize, Pak.data() + Layout->DirectoryFields + 8, 8);

	// Copies with memcpy because the target may be any byte position, aligned or not.
	auto Patch32 = [](std::vector<uint8_t>& P, int64_t At, uint32_t V) { std::memcpy(P.data() + At, &V, 4); };
	// As int32 these are the largest value, the smallest, -1 and 2^30, which catch sign errors and
	// products that overflow.
	const uint32_t Absurd[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x40000000u};
	int Refused = 0, Tried = 0;
	// Every 4-byte window of the primary index and of the directory index.
	auto Sweep = [&](int64_t Start, int64_t Size)
	{
		// Moves by one byte, not four, so every field is hit at its exact start wherever it lies,
		// and also straddled with its neighbours. The bound keeps the last window inside the
		// index.
		for (int64_t At = Start; At + 4 <= Start + Size; ++At)
		{
			for (uint32_t V : Absurd)
			{
				std::vector<uint8_t> Damaged = Pak;
				Patch32(Damaged, At, V);
				// Has to follow the patch: with an outdated SHA-1 the index would be refused
				// before a parser ever saw the value.
				PakReseal::Reseal(Damaged);
				auto Reader = OpenMemory(Damaged);
				++Tried;
				if (!Reader->IsValid()) { ++Refused; continue; }
				for (const FPakReader::FFile& File : Reader->Files())
				{
					// The result is ignored on purpose, since a patched index may point to other
					// data or to none. What counts is that the read comes back, with bytes or a
					// refusal.
					ReadWhole(*Reader, Reader->Entries()[size_t(File.EntryIndex)]);
				}
			}
		}
	};
	Sweep(Layout->IndexOffset, Layout->IndexSize);
	Sweep(DirectoryOffset, DirectorySize);
	// Shows that the patches really reach the parsers; if most of them were accepted, the sweep
	// would prove little.
	EXPECT_GT(Refused, Tried / 2);

	// Named cases.
	std::vector<uint8_t> MountIntMin = Pak;
	// The index begins with the length of the mount point string. INT32_MIN has no positive int32
	// counterpart, so code that turns a negative length around would overflow.
	Patch32(MountIntMin, Layout->IndexOffset, 0x80000000u);
	PakReseal::Reseal(MountIntMin);
	EXPECT_FALSE(OpenMemory(MountIntMin)->IsValid());
	std::vector<uint8_t> HugeIndex = Pak;
	const int64_t Huge = int64_t(1) << 40;
	// The size is part of the footer, so nothing is resealed. 2^40 bytes must fail the range check
	// before anything is allocated or hashed; the exact message tells that it was this check.
	std::memcpy(HugeIndex.data() + HugeIndex.size() - PakFormat::FooterSize + PakFormat::FooterIndexSizeOffset, &Huge, 8);
	EXPECT_EQ(OpenMemory(HugeIndex)->GetError(), "index lies outside the file");
}

// The packer, run as a program, writes what the reader reads back byte for byte.
TEST(PakContainer, PakToolPacksAFolder)
{
	namespace fs = std::filesystem;
	// The process id keeps test runs at the same time apart, and the folder is cleared first in
	// case an earlier process with the same id left one behind.
	const fs::path Root = fs::temp_directory_path() / ("paktool-" + std::to_string(::getpid()));
	fs::remove_all(Root);
	fs::create_directories(Root / "src/Content/Maps");
	FFiles Files = {{"AssetRegistry.bin", Compressible(100, 1)}, {"Content/Maps/Level.umap", RandomBytes(70000, 2)},
		{"Content/Readme.txt", Compressible(200000, 3)}, {"Content/Empty", {}}};
	for (const auto& [Path, Data] : Files)
	{
		// The stream is a temporary, closed at the end of the statement, so the bytes are on disk
		// before the tool starts.
		std::ofstream(Root / "src" / Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
	}
	// The link is left out of Files, so a packer that followed it would give one file too many in
	// the count below.
	fs::create_symlink(Root / "src/Content/Readme.txt", Root / "src/Content/Link.txt");

	const std::string Tool = std::string(KESTO_BINARY_DIR) + "/bin/PakTool";
	const std::string Key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="; // bytes 0..31
	const std::string Guid = "11111111-2222-2222-3333-333344444444";
	// The same value as the text above, cut into four numbers: the second and third groups form B,
	// the fourth and the first half of the fifth form C, and the rest is D.
	const FPakGuid ParsedGuid{0x11111111, 0x22222222, 0x33333333, 0x44444444};
	// Every round writes over the same out.pak. The last one must stay an encrypted one, because
	// the check after the loop lists that file without a key.
	for (const std::string& Flags : std::vector<std::string>{"", "-compress", "-aes=" + Key + " -guid=" + Guid, "-compress -aes=" + Key + " -guid=" + Guid})
	{
		SCOPED_TRACE(Flags);
		const std::string Pak = (Root / "out.pak").string();
		const std::string Command = Tool + " " + Pak + " -create=" + (Root / "src").string() + " -mount=../../../MyPak/ " + Flags + " > /dev/null";
		ASSERT_EQ(std::system(Command.c_str()), 0);
		// The factory opens the file anew for each archive, so entry readers do not share a file
		// position.
		FPakReader Reader([Pak] { return MakeOsFilePakArchive(Pak); }, KeysFor(ParsedGuid, TestKey()));
		ASSERT_TRUE(Reader.IsValid()) << Reader.GetError();
		EXPECT_EQ(Reader.Files().size(), Files.size()) << "symbolic links are not packed";
		for (const auto& [Path, Data] : Files)
		{
			const FPakEntry* Entry = nullptr;
			ASSERT_EQ(Reader.Find(Path, &Entry), FPakReader::EFindResult::Found) << Path;
			EXPECT_EQ(ReadWhole(Reader, *Entry), Data) << Path;
		}
		// An encrypted index cannot even be listed without its key, so the key options are
		// repeated for those rounds and left out for the others.
		const std::string List = Tool + " " + Pak + " -list " + (Flags.find("-aes") != std::string::npos ? "-aes=" + Key + " -guid=" + Guid : "") + " > /dev/null";
		EXPECT_EQ(std::system(List.c_str()), 0);
	}
	EXPECT_NE(std::system((Tool + " " + (Root / "out.pak").string() + " -list > /dev/null 2>&1").c_str()), 0) << "encrypted without a key";
	EXPECT_NE(std::system((Tool + " x.pak -create=/nonexistent-folder > /dev/null 2>&1").c_str()), 0);
	EXPECT_NE(std::system((Tool + " x.pak -create=. -aes=c2hvcnQ= > /dev/null 2>&1").c_str()), 0) << "short key";
	fs::remove_all(Root);
}

// What PakTool says about files that are not good packages, how -verify finds a damaged
// entry that -list cannot see, and which -blocksize values it refuses.
TEST(PakContainer, PakToolNamesWhatIsWrong)
{
	namespace fs = std::filesystem;
	const fs::path Root = fs::temp_directory_path() / ("paktool-verify-" + std::to_string(::getpid()));
	fs::remove_all(Root);
	fs::create_directories(Root / "src/Content");
	auto Write = [](const fs::path& Path, const std::vector<uint8_t>& Data)
	{ std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size())); };
	const std::vector<uint8_t> Level = RandomBytes(70000, 2);
	Write(Root / "src/Content/Level.umap", Level);
	Write(Root / "src/Content/Notes.txt", Compressible(3000, 3));
	const std::string Tool = std::string(KESTO_BINARY_DIR) + "/bin/PakTool";
	const std::string Good = (Root / "good.pak").string();
	ASSERT_EQ(std::system((Tool + " " + Good + " -create=" + (Root / "src").string() + " > /dev/null").c_str()), 0);

	std::vector<uint8_t> Pak(fs::file_size(Good));
	std::ifstream(Good, std::ios::binary).read(reinterpret_cast<char*>(Pak.data()), std::streamsize(Pak.size()));
	std::vector<uint8_t> Damaged = Pak;
	// The file was packed without compression or encryption, so its content stands in the package
	// unchanged and can be found by searching. At is then the first byte of that content.
	const auto At = std::search(Damaged.begin(), Damaged.end(), Level.begin(), Level.end());
	ASSERT_NE(At, Damaged.end());
	// Byte 60000 of 70000 is well inside the data and outside every index, so -list still succeeds
	// and only a check of the content notices.
	At[60000] ^= 0x01;
	Write(Root / "damaged.pak", Damaged);
	Write(Root / "truncated.pak", std::vector<uint8_t>(Pak.begin(), Pak.end() - 100));
	Write(Root / "garbage.pak", RandomBytes(5000, 9));
	// Ten bytes are fewer than the 221 of the footer, so the tool must refuse by length before it
	// looks for a footer.
	Write(Root / "tiny.pak", RandomBytes(10, 9));

	struct FCase
	{
		std::string Args;
		// 0 for success, 1 for a package that is bad or cannot be opened, 2 for a command line the
		// tool does not accept.
		int ExitCode;
		std::string Says; // in its output, standard error included
	};
	const std::string Src = " -create=" + (Root / "src").string();
	// Each case looks for one piece of text, so the damaged package is verified twice: once for
	// the name of the entry, once for the totals.
	const FCase Cases[] = {
		{Good + " -verify", 0, "2 files checked, 0 damaged"},
		{(Root / "damaged.pak").string() + " -list", 0, "Content/Level.umap"},
		{(Root / "damaged.pak").string() + " -verify", 1, "\"Content/Level.umap\" is damaged"},
		{(Root / "damaged.pak").string() + " -verify", 1, "2 files checked, 1 damaged"},
		{(Root / "truncated.pak").string() + " -verify", 1, "not a pak file, or truncated"},
		{(Root / "garbage.pak").string() + " -list", 1, "not a pak file, or truncated"},
		{(Root / "tiny.pak").string() + " -list", 1, "not a pak file, or truncated"},
		{(Root / "missing.pak").string() + " -list", 1, "cannot open the file: No such file or directory"},
		{Root.string() + " -verify", 1, "cannot open the file: Is a directory"},
		{Good + " -list -verify", 2, "usage:"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=3000", 0, "Added 2 files"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=0", 2, "-blocksize needs a whole number"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=abc", 2, "-blocksize needs a whole number"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=-5", 2, "-blocksize needs a whole number"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=4096x", 2, "-blocksize needs a whole number"},
		{(Root / "b.pak").string() + Src + " -compress -blocksize=99999999999", 2, "-blocksize needs a whole number"},
	};
	const std::string Out = (Root / "out.txt").string();
	for (const FCase& Case : Cases)
	{
		// The order of the redirections matters: standard error joins standard output after that
		// has been sent to the file, so both end up in it. The file is emptied for each case.
		const int Status = std::system((Tool + " " + Case.Args + " > " + Out + " 2>&1").c_str());
		std::ifstream In(Out);
		const std::string Said((std::istreambuf_iterator<char>(In)), {});
		// system returns a wait status, not the exit code. WIFEXITED comes first because the exit
		// code has no meaning when the tool was ended by a signal.
		EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == Case.ExitCode) << Case.Args << ": " << Said;
		EXPECT_NE(Said.find(Case.Says), std::string::npos) << Case.Args << ": " << Said;
	}
	fs::remove_all(Root);
}

namespace
{
	// An archive over memory that counts the bytes read on threads other than the test's.
	struct FCountingArchive final : IPakArchive
	{
		// Elsewhere is held by reference and shared by every archive of the test, so the counter
		// must outlive the package and its workers.
		FCountingArchive(std::shared_ptr<const std::vector<uint8_t>> InBytes, std::thread::id InTestThread, std::atomic<int64_t>& InElsewhere)
			: Inner(MakeMemoryPakArchive(InBytes)), TestThread(InTestThread), Elsewhere(InElsewhere) {}
		int64_t Size() override { return Inner->Size(); }
		bool ReadAt(int64_t Offset, void* Dest, int64_t Len) override
		{
			// Counted before the read is done, so the total covers reads that are still running.
			if (std::this_thread::get_id() != TestThread) Elsewhere += Len;
			return Inner->ReadAt(Offset, Dest, Len);
		}
		std::unique_ptr<IPakArchive> Inner;
		std::thread::id TestThread;
		std::atomic<int64_t>& Elsewhere;
	};
}

// With checks ahead, a reader starting on an entry sets workers on the entries after it; readers
// on several threads then read every good entry right and no damaged one, and a package closed
// while workers are busy waits for them.
TEST(PakContainer, CheckAheadChecksTheFollowingEntriesOnWorkers)
{
	FFiles Files;
	// Sizes grow by 1000 from 20000 and each file has its own seed, so no two entries can be taken
	// for each other.
	for (int I = 0; I < 40; ++I) Files.emplace_back("Content/E" + std::to_string(100 + I) + ".bin", RandomBytes(20000 + 1000 * size_t(I), uint32_t(I)));
	std::vector<uint8_t> Pak = BuildPak({"plain", false, false, 65536}, Files);
	{
		auto Clean = OpenMemory(Pak);
		const FPakEntry* E = nullptr;
		ASSERT_EQ(Clean->Find("Content/E110.bin", &E), FPakReader::EFindResult::Found);
		// Changing Pak while Clean is open is fine because OpenMemory made its own copy. The entry
		// is stored, so this is byte 500 of the file's content.
		Pak[size_t(E->Offset + E->RecordSize() + 500)] ^= 0x02; // data
		ASSERT_EQ(Clean->Find("Content/E125.bin", &E), FPakReader::EFindResult::Found);
		Pak[size_t(E->Offset + 8 + 8 + 8 + 4)] ^= 0x02; // the record's SHA-1
	}
	auto Bytes = std::make_shared<const std::vector<uint8_t>>(Pak);
	std::atomic<int64_t> Elsewhere{0};
	const std::thread::id Me = std::this_thread::get_id();
	// Me and Elsewhere are captured by reference and are declared before any reader, so they are
	// still there when the last archive goes.
	auto Open = [&] { return std::make_unique<FPakReader>([&, Bytes] { return std::make_unique<FCountingArchive>(Bytes, Me, Elsewhere); }, FPakKeyLookup()); };

	{
		auto Reader = Open();
		// Has to come before the first OpenEntry, since entry readers handed out earlier are not
		// covered.
		Reader->EnableCheckAhead(4);
		const FPakEntry* First = nullptr;
		ASSERT_EQ(Reader->Find("Content/E100.bin", &First), FPakReader::EFindResult::Found);
		uint8_t Byte;
		ASSERT_TRUE(Reader->OpenEntry(*First)->Read(0, &Byte, 1));
		// Eight entries after the first (twice the workers) are checked without being asked for.
		int64_t Ahead = 0;
		// Sizes 21000 to 28000 add up to 196000 bytes, the least that must be read away from the
		// test's thread.
		for (int I = 1; I <= 8; ++I) Ahead += int64_t(Files[size_t(I)].second.size());
		// Waits up to ten seconds (1000 x 10 ms) but leaves as soon as the count is reached, so a
		// slow machine passes and a fast one loses no time.
		for (int Wait = 0; Wait < 1000 && Elsewhere.load() < Ahead; ++Wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_GE(Elsewhere.load(), Ahead);

		std::atomic<int> Wrong{0};
		std::vector<std::thread> Readers;
		for (int T = 0; T < 3; ++T)
		{
			Readers.emplace_back([&]
			{
				for (const auto& [Path, Data] : Files)
				{
					const FPakEntry* Entry = nullptr;
					if (Reader->Find(Path, &Entry) != FPakReader::EFindResult::Found) { ++Wrong; continue; }
					const auto Read = ReadWhole(*Reader, *Entry);
					const bool bDamaged = Path == "Content/E110.bin" || Path == "Content/E125.bin";
					// For a damaged entry any content at all is wrong. For a good one a refusal
					// counts too, because nullopt compares unequal to the data.
					if (bDamaged ? Read.has_value() : Read != Data) ++Wrong;
				}
			});
		}
		// The threads use Reader, Files and Wrong by reference, so they must end before the result
		// is read and the package is closed.
		for (std::thread& T : Readers) T.join();
		EXPECT_EQ(Wrong.load(), 0);
	}
	// Closed right after the first touch: the queued checks are dropped, the running ones end.
	for (int Round = 0; Round < 20; ++Round)
	{
		// Twenty rounds because how far the workers have got at the moment of closing depends on
		// timing.
		auto Reader = Open();
		Reader->EnableCheckAhead(4);
		const FPakEntry* First = nullptr;
		ASSERT_EQ(Reader->Find("Content/E100.bin", &First), FPakReader::EFindResult::Found);
		auto Entry = Reader->OpenEntry(*First);
		uint8_t Byte;
		EXPECT_TRUE(Entry->Read(0, &Byte, 1));
		// First points into the reader and is dead after this line. Entry has its own archive and
		// its own copy of the entry, which is why the next read can still succeed.
		Reader.reset();
		EXPECT_TRUE(Entry->Read(1, &Byte, 1)) << "an entry reader outlives its package";
	}
}
