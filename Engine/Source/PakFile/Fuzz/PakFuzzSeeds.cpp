// Writes the pak reader fuzzer's seed inputs: small packages of every kind (stored,
// compressed, encrypted, both, path-hash index only), each behind the fuzzer's mode byte.
#include "PakWriter.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int Argc, char** Argv)
{
	if (Argc != 2)
	{
		std::fprintf(stderr, "usage: PakFuzzSeeds <corpus folder>\n");
		return 2;
	}
	FPakAesKey Key{};
	// Has to match the key that the fuzzer's lookup returns, or the encrypted seeds could not be
	// decrypted there.
	for (size_t I = 0; I < Key.size(); ++I) Key[I] = uint8_t(I);
	std::vector<uint8_t> Text;
	// Repetitive, so it compresses well; 5000 bytes span three 2048-byte blocks, the last holding
	// 904.
	for (int I = 0; I < 5000; ++I) Text.push_back(uint8_t("some text\n"[I % 10]));
	std::vector<uint8_t> Noise;
	uint32_t State = 1;
	// A generator with a fixed start: the bytes look random and compress badly, yet are the same
	// on every run. The first is 0x41.
	for (int I = 0; I < 3000; ++I) Noise.push_back(uint8_t((State = State * 1103515245u + 12345u) >> 24));

	int Written = 0;
	for (int Kind = 0; Kind < 5; ++Kind)
	{
		FPakWriterOptions Options;
		Options.MountPoint = "../../../MyPak/";
		// Kind 0 is stored, 1 compressed, 2 encrypted, 3 both, and 4 compressed without the
		// directory index.
		Options.bCompress = Kind == 1 || Kind == 3 || Kind == 4;
		Options.CompressionBlockSize = 2048;
		if (Kind == 2 || Kind == 3)
		{
			Options.Key = Key;
			Options.bEncryptIndex = Options.bEncryptData = true;
		}
		Options.bWriteDirectoryIndex = Kind != 4;
		Options.PathHashSeed = 7;
		FPakWriter Writer(Options);
		Writer.AddFile("AssetRegistry.bin", std::vector<uint8_t>(Text.begin(), Text.begin() + 40));
		Writer.AddFile("Content/A.bin", Noise);
		Writer.AddFile("Content/Sub/B.txt", Text);
		Writer.AddFile("Content/Sub/Empty.txt", {});
		Writer.AddDeleteRecord("Content/Gone.txt");
		std::vector<uint8_t> Pak;
		if (!Writer.WriteToMemory(Pak)) return 1;
		// The same package is written under both modes, giving ten seeds from five kinds.
		for (uint8_t Mode : {uint8_t(0), uint8_t(1)})
		{
			const std::string Path = std::string(Argv[1]) + "/seed-" + std::to_string(Kind) + "-" + std::to_string(Mode);
			FILE* File = std::fopen(Path.c_str(), "wb");
			// The corpus folder must already exist, since fopen does not create it.
			if (!File) return 1;
			std::fputc(Mode, File);
			std::fwrite(Pak.data(), 1, Pak.size(), File);
			std::fclose(File);
			++Written;
		}
	}
	std::printf("%d seeds\n", Written);
	return 0;
}
