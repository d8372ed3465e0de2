/*
 * Gives the pak code one way to read bytes at an offset, whether they lie in memory or in a
 * regular file. The factory functions return null when there is nothing to read from; otherwise
 * the archive keeps its source open or, if it was given an owner, alive. A read either delivers
 * the full range or returns false, and neither kind keeps a read position.
 */
#include "PakArchive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	class FMemoryArchive final : public IPakArchive
	{
	public:
		FMemoryArchive(std::shared_ptr<const std::vector<uint8_t>> InOwner, const uint8_t* InData, size_t InSize)
			: Owner(std::move(InOwner)), Data(InData), Length(InSize) {}

		int64_t Size() override { return int64_t(Length); }

		bool ReadAt(int64_t Offset, void* Dest, int64_t Len) override
		{
			// The length is compared with what is left after Offset, since adding the two could
			// overflow. With 100 bytes, offset 90 allows a length of 10 but not 11; an empty read
			// at 100 succeeds.
			if (Offset < 0 || Len < 0 || uint64_t(Offset) > Length || uint64_t(Len) > Length - uint64_t(Offset)) return false;
			if (Len > 0) std::memcpy(Dest, Data + Offset, size_t(Len));
			return true;
		}

	private:
		// Null when the archive was made from a bare pointer; the caller must then keep the bytes
		// alive as long as the archive.
		std::shared_ptr<const std::vector<uint8_t>> Owner;
		const uint8_t* Data;
		size_t Length;
	};

	class FOsFileArchive final : public IPakArchive
	{
	public:
		FOsFileArchive(int InFd, int64_t InSize) : Fd(InFd), Length(InSize) {}
		~FOsFileArchive() override { ::close(Fd); }

		int64_t Size() override { return Length; }

		bool ReadAt(int64_t Offset, void* Dest, int64_t Len) override
		{
			if (Offset < 0 || Len < 0 || Offset > Length || Len > Length - Offset) return false;
			uint8_t* Out = static_cast<uint8_t*>(Dest);
			while (Len > 0)
			{
				const ssize_t Got = ::pread(Fd, Out, size_t(Len), Offset);
				if (Got < 0 && errno == EINTR) continue;
				// Zero means the file now ends before the size taken when it was opened. Shorter
				// reads than asked for are normal and continue the loop.
				if (Got <= 0) return false;
				Out += Got;
				Offset += Got;
				Len -= Got;
			}
			return true;
		}

	private:
		int Fd;
		int64_t Length;
	};
}

std::unique_ptr<IPakArchive> MakeMemoryPakArchive(std::shared_ptr<const std::vector<uint8_t>> Bytes)
{
	if (!Bytes) return nullptr;
	// Pointer and size are taken before Bytes is moved from.
	const uint8_t* Data = Bytes->data();
	const size_t Size = Bytes->size();
	return std::make_unique<FMemoryArchive>(std::move(Bytes), Data, Size);
}

std::unique_ptr<IPakArchive> MakeMemoryPakArchive(const uint8_t* Data, size_t Size)
{
	return std::make_unique<FMemoryArchive>(nullptr, Data, Size);
}

std::unique_ptr<IPakArchive> MakeOsFilePakArchive(const std::string& Path)
{
	// O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the check for a regular
	// file then turns it away.
	const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (Fd < 0) return nullptr;
	struct stat St {};
	if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))
	{
		// Closing may overwrite errno, so the reason is chosen now and stored afterwards. A failed
		// fstat leaves St zeroed and gives EINVAL.
		const int Why = S_ISDIR(St.st_mode) ? EISDIR : EINVAL;
		::close(Fd);
		errno = Why; // the caller's message says why
		return nullptr;
	}
	return std::make_unique<FOsFileArchive>(Fd, int64_t(St.st_size));
}
