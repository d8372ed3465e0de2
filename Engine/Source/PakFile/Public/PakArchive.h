// Where the pak reader gets its bytes from: a file, a buffer, or a layer of the platform file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IPakArchive
{
public:
	virtual ~IPakArchive() = default;
	virtual int64_t Size() = 0;
	// Reads exactly Len bytes at Offset, or fails.
	virtual bool ReadAt(int64_t Offset, void* Dest, int64_t Len) = 0;
};

// Each reader of a package's entries gets its own archive, so readers never share a position.
using FPakArchiveFactory = std::function<std::unique_ptr<IPakArchive>()>;

// An archive over bytes kept alive by the shared pointer.
std::unique_ptr<IPakArchive> MakeMemoryPakArchive(std::shared_ptr<const std::vector<uint8_t>> Bytes);
// An archive over caller-owned bytes that outlive it.
std::unique_ptr<IPakArchive> MakeMemoryPakArchive(const uint8_t* Data, size_t Size);
// An archive over an operating-system file path; null when it cannot be opened as a regular file.
std::unique_ptr<IPakArchive> MakeOsFilePakArchive(const std::string& Path);
