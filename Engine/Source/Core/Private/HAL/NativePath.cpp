/*
 * Turns engine paths into the byte strings that system calls take, and back. Resolve converts
 * first and then puts the shared base directory in front of relative paths; that directory starts
 * as the process's working directory and can be swapped at run time. Temporary names combine a
 * per-process salt with a counter.
 */
#include "HAL/NativePath.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>

#include "Containers/StringConv.h"

namespace
{
	std::string CurrentDirectoryWithSlash()
	{
		std::string Dir;
		// With a null buffer getcwd allocates the result, hence the free. If it fails, Dir stays
		// empty and the function returns "/".
		if (char* Cwd = ::getcwd(nullptr, 0))
		{
			Dir = Cwd;
			::free(Cwd);
		}
		if (Dir.empty() || Dir.back() != '/')
		{
			Dir.push_back('/');
		}
		return Dir;
	}

	// Read on every relative path and set rarely: an immutable string published
	// through an atomic shared pointer, so readers never wait for a lock.
	std::shared_ptr<const std::string>& BaseDirSlot()
	{
		static std::shared_ptr<const std::string> Slot = std::make_shared<const std::string>(CurrentDirectoryWithSlash());
		return Slot;
	}
}

namespace NativePath
{
	std::string ToUtf8(const TCHAR* Path)
	{
		std::string Result = KestoUtf::Utf16ToPathBytes(std::u16string_view(Path ? Path : u"", KestoUtf::Length(Path)));
		for (char& Ch : Result)
		{
			if (Ch == '\\')
			{
				Ch = '/';
			}
		}
		return Result;
	}

	FString FromUtf8(const std::string& Path)
	{
		return FString(KestoUtf::PathBytesToUtf16(Path));
	}

	std::string Resolve(const TCHAR* Path)
	{
		std::string Result = ToUtf8(Path);
		if (Result.empty() || Result.front() == '/')
		{
			return Result;
		}
		return GetBaseDir() + Result;
	}

	std::string GetBaseDir()
	{
		return *std::atomic_load(&BaseDirSlot());
	}

	void SetBaseDir(const std::string& AbsoluteDirWithSlash)
	{
		// Resolve joins by plain concatenation and nothing here adds the slash, so the caller must
		// supply it.
		std::atomic_store(&BaseDirSlot(), std::make_shared<const std::string>(AbsoluteDirWithSlash));
	}

	FString TempSiblingOf(const FString& Path)
	{
		static const uint64 ProcessSalt = (static_cast<uint64>(std::random_device{}()) << 32) ^ static_cast<uint64>(::getpid());
		static std::atomic<uint64> Counter{0};
		// The multiplier is odd, so different counter values give different products modulo 2^64
		// and names do not repeat within a process until the counter wraps.
		const uint64 Unique = ProcessSalt ^ (Counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
		uint8 UniqueBytes[sizeof(Unique)];
		for (int32 Index = 0; Index < 8; ++Index)
		{
			UniqueBytes[Index] = static_cast<uint8>(Unique >> (8 * Index));
		}
		const int32 Separator = Path.FindLastCharByPredicate([](TCHAR Ch) { return Ch == TEXT('/') || Ch == TEXT('\\'); });
		const FString Directory = Path.Left(Separator + 1);
		const FString Name = Path.RightChop(Separator + 1);
		// "dir/a.txt" becomes "dir/.a.txt.", 16 hex digits and ".tmp".
		return Directory + TEXT(".") + Name + TEXT(".") + BytesToHexLower(UniqueBytes, 8) + TEXT(".tmp");
	}
}
