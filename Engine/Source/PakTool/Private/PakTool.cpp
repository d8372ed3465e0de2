// PakTool <Package.pak> -create=<Folder> [-compress] [-aes=<base64 key>] [-guid=<guid>] [-mount=<mount point>] [-blocksize=<bytes>]
// PakTool <Package.pak> -list [-aes=<base64 key>] [-guid=<guid>]
// PakTool <Package.pak> -verify [-aes=<base64 key>] [-guid=<guid>]
//
// -verify reads every entry whole (checking its SHA-1 and its compression) and names each
// damaged one; the exit code is 1 when any is damaged.
//
// -create packs every regular file below Folder (symbolic links are not followed), in sorted
// order, under its path relative to Folder. -aes encrypts the index and the data with the
// 32-byte key; -guid names the key in the footer (default: all zero).
#include "PakReader.h"
#include "PakWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// Turns each group of four characters into 24 bits and those into up to three bytes. Padding
	// is required, so the length must be a multiple of four; empty text and line breaks are
	// refused. When it returns false, Out may hold the bytes decoded so far.
	bool DecodeBase64(const std::string& In, std::vector<uint8_t>& Out)
	{
		static const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
		if (In.empty() || In.size() % 4 != 0) return false;
		Out.clear();
		for (size_t I = 0; I < In.size(); I += 4)
		{
			uint32_t Bits = 0;
			int Pad = 0;
			for (size_t K = 0; K < 4; ++K)
			{
				const char C = In[I + K];
				const bool bLastQuad = I + 4 == In.size();
				// "=" counts as padding only at the end of the last group: as its fourth
				// character, or as its third when the fourth is "=" too. Anywhere else it falls
				// through to the alphabet lookup, which fails.
				if (C == '=' && bLastQuad && K >= 2 && (K == 3 || In[I + 3] == '='))
				{
					++Pad;
					// Padding still shifts, so the real bits end up in the same place as in a full
					// group.
					Bits <<= 6;
					continue;
				}
				const size_t V = Alphabet.find(C);
				if (V == std::string::npos || Pad > 0) return false;
				Bits = (Bits << 6) | uint32_t(V);
			}
			// With "QQ==" both Q are 16, Bits becomes 0x410000 and Pad 2, so only the byte 0x41 is
			// written.
			Out.push_back(uint8_t(Bits >> 16));
			if (Pad < 2) Out.push_back(uint8_t(Bits >> 8));
			if (Pad < 1) Out.push_back(uint8_t(Bits));
		}
		return true;
	}

	// 32 hexadecimal digits, optionally as 8-4-4-4-12 with dashes.
	bool ParseGuid(std::string Text, FPakGuid& Out)
	{
		// Dashes are dropped wherever they stand; only the 32 digits that remain are checked.
		Text.erase(std::remove(Text.begin(), Text.end(), '-'), Text.end());
		if (Text.size() != 32) return false;
		uint32_t Words[4] = {};
		for (size_t I = 0; I < 32; ++I)
		{
			const char C = Text[I];
			const int V = (C >= '0' && C <= '9') ? C - '0' : (C >= 'a' && C <= 'f') ? C - 'a' + 10 : (C >= 'A' && C <= 'F') ? C - 'A' + 10 : -1;
			if (V < 0) return false;
			// Eight digits fill one word, the first being the highest: "0000001A" gives 26. Out is
			// assigned only after all the digits passed, so a failure leaves it alone.
			Words[I / 8] = (Words[I / 8] << 4) | uint32_t(V);
		}
		Out = {Words[0], Words[1], Words[2], Words[3]};
		return true;
	}

	// Returns 2, the exit code for a bad command line, so that callers can return it directly.
	// Failures while working on a package give 1.
	int Usage()
	{
		std::fprintf(stderr,
			"usage: PakTool <Package.pak> -create=<Folder> [-compress] [-aes=<base64 key>] [-guid=<guid>] [-mount=<mount point>] [-blocksize=<bytes>]\n"
			"       PakTool <Package.pak> -list [-aes=<base64 key>] [-guid=<guid>]\n"
			"       PakTool <Package.pak> -verify [-aes=<base64 key>] [-guid=<guid>]\n");
		return 2;
	}

	// Collects the whole file list first, then hands it to the writer. PakPath reaches the writer
	// only in Write, so a folder that cannot be walked or a refused name ends the run before the
	// target is touched.
	int Create(const std::string& PakPath, const std::string& Folder, FPakWriterOptions Options)
	{
		namespace fs = std::filesystem;
		std::error_code Ec;
		if (!fs::is_directory(Folder, Ec))
		{
			std::fprintf(stderr, "PakTool: %s is not a folder\n", Folder.c_str());
			return 1;
		}
		std::vector<std::pair<std::string, std::string>> Files;
		for (fs::recursive_directory_iterator It(Folder, fs::directory_options::none, Ec), End; !Ec && It != End; It.increment(Ec))
		{
			if (!It->is_regular_file(Ec) || It->is_symlink(Ec)) continue;
			// The relative path comes first in the pair because it is the sort key, and
			// generic_string gives it forward slashes on every platform.
			Files.emplace_back(fs::relative(It->path(), Folder, Ec).generic_string(), It->path().string());
		}
		// A failed step also turns the iterator into the end iterator, so only Ec tells a broken
		// walk from a finished one.
		if (Ec)
		{
			std::fprintf(stderr, "PakTool: cannot walk %s: %s\n", Folder.c_str(), Ec.message().c_str());
			return 1;
		}
		// Directory order is unspecified; sorting makes the order of entries independent of the
		// file system.
		std::sort(Files.begin(), Files.end());
		FPakWriter Writer(std::move(Options));
		for (const auto& [Relative, Disk] : Files)
		{
			if (!Writer.AddFileFromDisk(Relative, Disk))
			{
				std::fprintf(stderr, "PakTool: cannot pack %s (name not allowed in a package)\n", Relative.c_str());
				return 1;
			}
		}
		std::string Error;
		if (!Writer.Write(PakPath, &Error))
		{
			std::fprintf(stderr, "PakTool: %s\n", Error.c_str());
			return 1;
		}
		std::printf("Added %zu files to %s\n", Files.size(), PakPath.c_str());
		return 0;
	}

	// A whole number from 1 to Max, digits only.
	bool ParseCount(const std::string& Text, uint64_t Max, uint64_t& Out)
	{
		// 19 digits always fit in 64 bits (the largest is 9999999999999999999, below
		// 18446744073709551615), so stoull cannot throw here. Signs and spaces are refused by the
		// digit check.
		if (Text.empty() || Text.size() > 19 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
		Out = std::stoull(Text);
		return Out >= 1 && Out <= Max;
	}

	// Returns null after printing the reason, so callers only have to pass on exit code 1. Both
	// callbacks capture by value and therefore stay usable for as long as the reader keeps them.
	std::unique_ptr<FPakReader> OpenPackage(const std::string& PakPath, const std::optional<FPakAesKey>& Key, const FPakGuid& Guid)
	{
		auto Reader = std::make_unique<FPakReader>([PakPath] { return MakeOsFilePakArchive(PakPath); },
			[Key, Guid](const FPakGuid& Wanted) -> std::optional<FPakAesKey>
			{
				// The key is offered only for the guid given on the command line; a package that
				// names another one gets no key.
				if (Key && Wanted == Guid) return Key;
				return std::nullopt;
			});
		if (!Reader->IsValid())
		{
			std::fprintf(stderr, "PakTool: %s is not a valid package: %s\n", PakPath.c_str(), Reader->GetError().c_str());
			return nullptr;
		}
		return Reader;
	}

	// Carries on after a damaged entry, so that one run names them all; the counts decide the exit
	// code at the end.
	int Verify(const std::string& PakPath, const std::optional<FPakAesKey>& Key, const FPakGuid& Guid)
	{
		const std::unique_ptr<FPakReader> Package = OpenPackage(PakPath, Key, Guid);
		if (!Package) return 1;
		Package->EnableCheckAhead();
		size_t Damaged = 0, Checked = 0;
		// One buffer of 1 MiB serves all entries, which keeps memory use independent of their
		// size.
		std::vector<uint8_t> Buffer(1 << 20);
		for (const FPakReader::FFile& File : Package->Files())
		{
			const FPakEntry& Entry = Package->Entries()[size_t(File.EntryIndex)];
			if (Entry.IsDeleteRecord()) continue;
			++Checked;
			std::unique_ptr<FPakEntryReader> Reader = Package->OpenEntry(Entry);
			// An entry that cannot be opened counts as damaged, just like one whose read fails.
			bool bOk = Reader != nullptr;
			// Done grows by the full buffer size even after a short last piece, which ends the
			// loop. An entry of 2.5 MiB is read as 1, 1 and 0.5 MiB; an empty one is opened but
			// not read.
			for (int64_t Done = 0; bOk && Done < Entry.UncompressedSize; Done += int64_t(Buffer.size()))
			{
				bOk = Reader->Read(Done, Buffer.data(), std::min(int64_t(Buffer.size()), Entry.UncompressedSize - Done));
			}
			if (!bOk)
			{
				std::fprintf(stderr, "PakTool: \"%s\" is damaged\n", File.Path.c_str());
				++Damaged;
			}
		}
		std::printf("%zu files checked, %zu damaged\n", Checked, Damaged);
		return Damaged == 0 ? 0 : 1;
	}

	int List(const std::string& PakPath, const std::optional<FPakAesKey>& Key, const FPakGuid& Guid)
	{
		const std::unique_ptr<FPakReader> Package = OpenPackage(PakPath, Key, Guid);
		if (!Package) return 1;
		const FPakReader& Reader = *Package;
		std::printf("Mount point %s\n", Reader.GetMountPoint().c_str());
		int64_t Total = 0;
		for (const FPakReader::FFile& File : Reader.Files())
		{
			const FPakEntry& Entry = Reader.Entries()[size_t(File.EntryIndex)];
			if (Entry.IsDeleteRecord())
			{
				std::printf("\"%s\" deleted\n", File.Path.c_str());
				continue;
			}
			// The method index counts from 1, so 1 picks CompressionMethods[0]. IsCompressed has
			// to be asked first, since 0 would index before the start.
			const char* Method = Entry.IsCompressed() ? Reader.GetInfo().CompressionMethods[Entry.CompressionMethodIndex - 1].c_str() : "None";
			std::printf("\"%s\" offset: %lld, size: %lld bytes, stored: %lld bytes, compression: %s%s\n", File.Path.c_str(),
				(long long)Entry.Offset, (long long)Entry.UncompressedSize, (long long)Entry.Size, Method,
				Entry.IsEncrypted() ? ", encrypted" : "");
			Total += Entry.UncompressedSize;
		}
		std::printf("%zu files (%lld bytes)\n", Reader.Files().size(), (long long)Total);
		return 0;
	}
}

// Reads all options before acting, so their order does not matter, and a repeated option with a
// value overrides the earlier one.
int main(int Argc, char** Argv)
{
	if (Argc < 3) return Usage();
	const std::string PakPath = Argv[1];
	std::string CreateFrom;
	bool bList = false, bVerify = false;
	FPakWriterOptions Options;
	std::optional<FPakAesKey> Key;
	FPakGuid Guid;
	for (int I = 2; I < Argc; ++I)
	{
		const std::string Arg = Argv[I];
		auto Value = [&](const char* Prefix) { return Arg.substr(std::strlen(Prefix)); };
		// rfind with position 0 tests for a prefix without searching the rest of the text.
		if (Arg.rfind("-create=", 0) == 0) CreateFrom = Value("-create=");
		else if (Arg == "-list") bList = true;
		else if (Arg == "-verify") bVerify = true;
		else if (Arg == "-compress") Options.bCompress = true;
		else if (Arg.rfind("-mount=", 0) == 0) Options.MountPoint = Value("-mount=");
		else if (Arg.rfind("-blocksize=", 0) == 0)
		{
			uint64_t Bytes = 0;
			if (!ParseCount(Value("-blocksize="), uint64_t(PakFormat::MaxCompressionBlockSize), Bytes))
			{
				std::fprintf(stderr, "PakTool: -blocksize needs a whole number of bytes from 1 to %lld\n", (long long)PakFormat::MaxCompressionBlockSize);
				return 2;
			}
			Options.CompressionBlockSize = uint32_t(Bytes);
		}
		else if (Arg.rfind("-aes=", 0) == 0)
		{
			std::vector<uint8_t> Bytes;
			// The length is checked before the copy below, which has no bounds check of its own. A
			// 32-byte key takes 44 Base64 characters, the last one "=".
			if (!DecodeBase64(Value("-aes="), Bytes) || Bytes.size() != PakFormat::AesKeySize)
			{
				std::fprintf(stderr, "PakTool: -aes needs the Base64 form of a 32-byte key\n");
				return 2;
			}
			FPakAesKey K{};
			std::copy(Bytes.begin(), Bytes.end(), K.begin());
			Key = K;
		}
		else if (Arg.rfind("-guid=", 0) == 0)
		{
			if (!ParseGuid(Value("-guid="), Guid))
			{
				std::fprintf(stderr, "PakTool: -guid needs 32 hexadecimal digits\n");
				return 2;
			}
		}
		else return Usage();
	}
	// Exactly one mode must be chosen. An empty "-create=" leaves CreateFrom empty and so counts
	// as no mode.
	if (int(bList) + int(bVerify) + int(!CreateFrom.empty()) != 1) return Usage();
	if (bList) return List(PakPath, Key, Guid);
	if (bVerify) return Verify(PakPath, Key, Guid);
	// Done after the loop because -guid may follow -aes. Without a key the guid has no effect on a
	// new package.
	if (Key)
	{
		Options.Key = Key;
		Options.KeyGuid = Guid;
		Options.bEncryptIndex = true;
		Options.bEncryptData = true;
	}
	return Create(PakPath, CreateFrom, std::move(Options));
}
