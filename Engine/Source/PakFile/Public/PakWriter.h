// Writes a pak container, version 11: entries (stored or zlib blocks, optionally AES-256-ECB
// encrypted), the primary index with encoded entries, the path-hash index, the full-directory
// index and the footer.
#pragma once

#include "PakEntry.h"

#include <optional>
#include <string>
#include <vector>

struct FPakWriterOptions
{
	std::string MountPoint = PakFormat::DefaultMountPoint;
	// zlib blocks of CompressionBlockSize; a file that does not get smaller is stored.
	bool bCompress = false;
	uint32_t CompressionBlockSize = PakFormat::DefaultCompressionBlockSize;
	// Encryption needs a key; the GUID names it in the footer.
	std::optional<FPakAesKey> Key;
	FPakGuid KeyGuid;
	bool bEncryptIndex = false;
	bool bEncryptData = false;
	bool bWritePathHashIndex = true;
	bool bWriteDirectoryIndex = true;
	// Seed of the path hashes; by default derived from the package's file name.
	std::optional<uint64_t> PathHashSeed;
};

class FPakWriter
{
public:
	explicit FPakWriter(FPakWriterOptions InOptions);

	// Paths are relative to the mount point, "/"-separated ("Content/Maps/A.umap"); false for a
	// path the reader would refuse or one already added.
	bool AddFile(const std::string& RelativePath, std::vector<uint8_t> Data);
	bool AddFileFromDisk(const std::string& RelativePath, const std::string& DiskPath);
	// A record that hides the path in packages mounted below this one.
	bool AddDeleteRecord(const std::string& RelativePath);

	// Writes to a temporary file beside PakPath and renames it over PakPath.
	bool Write(const std::string& PakPath, std::string* Error = nullptr);
	bool WriteToMemory(std::vector<uint8_t>& Out, std::string* Error = nullptr);

	// The seed Write uses by default: CRC-32 of the lower-case file name.
	static uint64_t DefaultPathHashSeed(const std::string& PakPath);

private:
	struct FInput
	{
		std::string Path;
		std::vector<uint8_t> Data;
		std::string DiskPath;
		bool bFromDisk = false;
		bool bDelete = false;
	};
	struct FSink;
	bool AddInput(FInput Input);
	bool WriteTo(FSink& Sink, uint64_t Seed, std::string* Error);

	FPakWriterOptions Options;
	std::vector<FInput> Inputs;
	std::vector<std::string> LowerPaths;
};
