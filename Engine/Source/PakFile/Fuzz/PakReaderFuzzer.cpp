// libFuzzer target for the pak reader. The first input byte chooses how the rest is taken:
// bit 0 set re-computes the index hashes first, so that mutations reach the index parsers
// instead of stopping at the hash check. Encrypted inputs use the key 0, 1, ..., 31.
#include "PakReader.h"
#include "PakReseal.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1) return 0;
	auto Bytes = std::make_shared<std::vector<uint8_t>>(Data + 1, Data + Size);
	if (Data[0] & 1) PakReseal::Reseal(*Bytes);
	std::shared_ptr<const std::vector<uint8_t>> Pak = Bytes;

	FPakReader Reader([Pak] { return MakeMemoryPakArchive(Pak); },
		[](const FPakGuid&) -> std::optional<FPakAesKey>
		{
			FPakAesKey Key{};
			for (size_t I = 0; I < Key.size(); ++I) Key[I] = uint8_t(I);
			return Key;
		});
	if (!Reader.IsValid()) return 0;

	std::vector<uint8_t> Buffer;
	for (const FPakReader::FFile& File : Reader.Files())
	{
		Reader.Find(File.Path);
		const FPakEntry& Entry = Reader.Entries()[size_t(File.EntryIndex)];
		auto EntryReader = Reader.OpenEntry(Entry);
		if (!EntryReader) continue;
		Buffer.resize(size_t(EntryReader->Size()));
		EntryReader->Read(0, Buffer.data(), EntryReader->Size());
		if (EntryReader->Size() > 3) EntryReader->Read(EntryReader->Size() / 2, Buffer.data(), EntryReader->Size() / 3);
	}
	Reader.DirectoryExists("Content");
	Reader.ListDirectory("");
	return 0;
}
