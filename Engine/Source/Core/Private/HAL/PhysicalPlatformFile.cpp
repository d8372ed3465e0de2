// The bottom layer of the platform file chain: the Linux file system over POSIX calls.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "HAL/NativePath.h"
#include "HAL/PlatformFile.h"

namespace
{
	constexpr int64 UnixEpochTicks = 621355968000000000LL;
	constexpr int64 TicksPerSecond = 10000000LL;
	// Larger reads and writes are split; the kernel caps a single call near 2 GiB anyway.
	constexpr int64 MaxIoPerCall = 1LL << 30;

	FDateTime ToDateTime(int64 Seconds, int64 Nanoseconds)
	{
		return FDateTime(UnixEpochTicks + Seconds * TicksPerSecond + Nanoseconds / 100);
	}

	struct timespec ToTimespec(const FDateTime& DateTime)
	{
		const int64 Ticks = DateTime.GetTicks() - UnixEpochTicks;
		int64 Seconds = Ticks / TicksPerSecond;
		int64 Rest = Ticks % TicksPerSecond;
		if (Rest < 0)
		{
			Rest += TicksPerSecond;
			--Seconds;
		}
		struct timespec Result;
		Result.tv_sec = static_cast<time_t>(Seconds);
		Result.tv_nsec = static_cast<long>(Rest * 100);
		return Result;
	}

	// Read-only is the owner's write bit: the process runs as root in tests and CI,
	// and root may write whatever access(2) says, so the layer decides by the mode.
	bool IsReadOnlyMode(mode_t Mode)
	{
		return (Mode & S_IWUSR) == 0;
	}

	bool StatPath(const std::string& Path, struct stat& Out)
	{
		return !Path.empty() && ::stat(Path.c_str(), &Out) == 0;
	}

	FFileStatData StatDataFrom(const std::string& Path)
	{
		struct statx Stx;
		if (Path.empty() || ::statx(AT_FDCWD, Path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &Stx) != 0)
		{
			return FFileStatData();
		}
		const bool bIsDirectory = S_ISDIR(Stx.stx_mode);
		// The birth time where the file system records it, else the change time.
		const struct statx_timestamp& Created = (Stx.stx_mask & STATX_BTIME) ? Stx.stx_btime : Stx.stx_ctime;
		return FFileStatData(
			ToDateTime(Created.tv_sec, Created.tv_nsec),
			ToDateTime(Stx.stx_atime.tv_sec, Stx.stx_atime.tv_nsec),
			ToDateTime(Stx.stx_mtime.tv_sec, Stx.stx_mtime.tv_nsec),
			bIsDirectory ? -1 : static_cast<int64>(Stx.stx_size),
			bIsDirectory,
			IsReadOnlyMode(Stx.stx_mode));
	}

	// Moves all bytes with as many calls as it takes; fails on an error or on the end
	// of the file before the last byte.
	template <typename ByteType, typename CallType>
	bool TransferAll(ByteType* Data, int64 Bytes, CallType Call)
	{
		if (Bytes < 0)
		{
			return false;
		}
		while (Bytes > 0)
		{
			const ssize_t Done = Call(Data, static_cast<size_t>(std::min(Bytes, MaxIoPerCall)));
			if (Done < 0 && errno == EINTR)
			{
				continue;
			}
			if (Done <= 0)
			{
				return false;
			}
			Data += Done;
			Bytes -= Done;
		}
		return true;
	}

	class FPhysicalFileHandle final : public IFileHandle
	{
	public:
		explicit FPhysicalFileHandle(int InFd) : Fd(InFd) {}
		~FPhysicalFileHandle() override { ::close(Fd); }

		int64 Tell() override
		{
			return static_cast<int64>(::lseek(Fd, 0, SEEK_CUR));
		}

		bool Seek(int64 NewPosition) override
		{
			return NewPosition >= 0 && ::lseek(Fd, static_cast<off_t>(NewPosition), SEEK_SET) == NewPosition;
		}

		bool SeekFromEnd(int64 NewPositionRelativeToEnd) override
		{
			return NewPositionRelativeToEnd <= 0 && ::lseek(Fd, static_cast<off_t>(NewPositionRelativeToEnd), SEEK_END) >= 0;
		}

		bool Read(uint8* Destination, int64 BytesToRead) override
		{
			return TransferAll(Destination, BytesToRead, [this](uint8* Data, size_t Bytes) { return ::read(Fd, Data, Bytes); });
		}

		bool Write(const uint8* Source, int64 BytesToWrite) override
		{
			return TransferAll(Source, BytesToWrite, [this](const uint8* Data, size_t Bytes) { return ::write(Fd, Data, Bytes); });
		}

		bool Flush(const bool bFullFlush) override
		{
			// Writes are unbuffered here; only a full flush has anything to do.
			return !bFullFlush || ::fsync(Fd) == 0;
		}

		bool Truncate(int64 NewSize) override
		{
			return NewSize >= 0 && ::ftruncate(Fd, static_cast<off_t>(NewSize)) == 0;
		}

		int64 Size() override
		{
			struct stat St;
			return ::fstat(Fd, &St) == 0 ? static_cast<int64>(St.st_size) : -1;
		}

	private:
		int Fd;
	};

	// Opens without blocking (a FIFO would wait for a peer otherwise), keeps regular
	// files only, then makes the descriptor blocking again.
	int OpenRegular(const std::string& Path, int Flags, mode_t& OutMode)
	{
		if (Path.empty())
		{
			return -1;
		}
		const int Fd = ::open(Path.c_str(), Flags | O_NONBLOCK | O_CLOEXEC, 0666);
		if (Fd < 0)
		{
			return -1;
		}
		struct stat St;
		if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))
		{
			::close(Fd);
			return -1;
		}
		const int Status = ::fcntl(Fd, F_GETFL);
		if (Status < 0 || ::fcntl(Fd, F_SETFL, Status & ~O_NONBLOCK) != 0)
		{
			::close(Fd);
			return -1;
		}
		OutMode = St.st_mode;
		return Fd;
	}

	// Copies a regular file's bytes to a new file that must not exist yet (a move
	// across file systems).
	bool CopyToNewFile(const std::string& From, const std::string& To)
	{
		mode_t Mode = 0;
		const int In = OpenRegular(From, O_RDONLY, Mode);
		if (In < 0)
		{
			return false;
		}
		const int Out = ::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode & 07777);
		if (Out < 0)
		{
			::close(In);
			return false;
		}
		FPhysicalFileHandle Reader(In);
		FPhysicalFileHandle Writer(Out);
		std::vector<uint8> Buffer(1 << 20);
		bool bOk = true;
		for (;;)
		{
			const ssize_t Got = ::read(In, Buffer.data(), Buffer.size());
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got < 0)
			{
				bOk = false;
				break;
			}
			if (Got == 0)
			{
				break;
			}
			if (!Writer.Write(Buffer.data(), Got))
			{
				bOk = false;
				break;
			}
		}
		bOk = bOk && Writer.Flush(true);
		if (!bOk)
		{
			::unlink(To.c_str());
		}
		return bOk;
	}

	// Deletes what the directory descriptor holds, never following symbolic links.
	bool DeleteContents(int DirFd)
	{
		DIR* Dir = ::fdopendir(DirFd);
		if (!Dir)
		{
			::close(DirFd);
			return false;
		}
		std::vector<std::string> Names;
		while (struct dirent* Entry = ::readdir(Dir))
		{
			const std::string Name = Entry->d_name;
			if (Name != "." && Name != "..")
			{
				Names.push_back(Name);
			}
		}
		bool bAllDeleted = true;
		const int Fd = ::dirfd(Dir);
		for (const std::string& Name : Names)
		{
			struct stat St;
			if (::fstatat(Fd, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
			{
				bAllDeleted = false;
				continue;
			}
			if (S_ISDIR(St.st_mode))
			{
				const int SubFd = ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
				const bool bEmptied = SubFd >= 0 && DeleteContents(SubFd);
				bAllDeleted = bEmptied && ::unlinkat(Fd, Name.c_str(), AT_REMOVEDIR) == 0 && bAllDeleted;
			}
			else if (S_ISREG(St.st_mode) && IsReadOnlyMode(St.st_mode))
			{
				bAllDeleted = false;
			}
			else
			{
				bAllDeleted = ::unlinkat(Fd, Name.c_str(), 0) == 0 && bAllDeleted;
			}
		}
		::closedir(Dir);
		return bAllDeleted;
	}

	struct FDirEntry
	{
		std::string Name;
		unsigned char Type;
	};

	bool ListDirectory(const std::string& Path, std::vector<FDirEntry>& Out)
	{
		if (Path.empty())
		{
			return false;
		}
		DIR* Dir = ::opendir(Path.c_str());
		if (!Dir)
		{
			return false;
		}
		while (struct dirent* Entry = ::readdir(Dir))
		{
			const std::string Name = Entry->d_name;
			if (Name != "." && Name != "..")
			{
				Out.push_back({Name, Entry->d_type});
			}
		}
		::closedir(Dir);
		// readdir's order depends on the file system; callers get the same order everywhere.
		std::sort(Out.begin(), Out.end(), [](const FDirEntry& A, const FDirEntry& B) { return A.Name < B.Name; });
		return true;
	}

	FString ChildPath(const TCHAR* Directory, const std::string& Name)
	{
		FString Result(Directory);
		if (!Result.IsEmpty() && Result[Result.Len() - 1] != TEXT('/') && Result[Result.Len() - 1] != TEXT('\\'))
		{
			Result += TEXT('/');
		}
		Result += NativePath::FromUtf8(Name);
		return Result;
	}

	// Calls Visit(native path, entry, engine path) for each entry in name order until it
	// answers false. False when the directory cannot be read or a visit stopped the walk.
	template <typename VisitType>
	bool ForEachEntry(const TCHAR* Directory, VisitType Visit)
	{
		const std::string Path = NativePath::Resolve(Directory);
		std::vector<FDirEntry> Entries;
		if (!ListDirectory(Path, Entries))
		{
			return false;
		}
		const std::string Prefix = Path.back() == '/' ? Path : Path + "/";
		for (const FDirEntry& Entry : Entries)
		{
			if (!Visit(Prefix + Entry.Name, Entry, ChildPath(Directory, Entry.Name)))
			{
				return false;
			}
		}
		return true;
	}
}

class FPhysicalPlatformFile final : public IPlatformFile
{
public:
	bool Initialize(IPlatformFile* /*Inner*/, const TCHAR* /*CmdLine*/) override { return true; }
	IPlatformFile* GetLowerLevel() override { return nullptr; }
	void SetLowerLevel(IPlatformFile* /*NewLowerLevel*/) override {}
	const TCHAR* GetName() const override { return IPlatformFile::GetPhysicalTypeName(); }

	bool FileExists(const TCHAR* Filename) override
	{
		struct stat St;
		return StatPath(NativePath::Resolve(Filename), St) && S_ISREG(St.st_mode);
	}

	int64 FileSize(const TCHAR* Filename) override
	{
		struct stat St;
		return StatPath(NativePath::Resolve(Filename), St) && S_ISREG(St.st_mode) ? static_cast<int64>(St.st_size) : -1;
	}

	bool DeleteFile(const TCHAR* Filename) override
	{
		const std::string Path = NativePath::Resolve(Filename);
		struct stat St;
		if (Path.empty() || ::lstat(Path.c_str(), &St) != 0 || S_ISDIR(St.st_mode))
		{
			return false;
		}
		if (S_ISREG(St.st_mode) && IsReadOnlyMode(St.st_mode))
		{
			return false;
		}
		return ::unlink(Path.c_str()) == 0;
	}

	bool IsReadOnly(const TCHAR* Filename) override
	{
		struct stat St;
		return StatPath(NativePath::Resolve(Filename), St) && IsReadOnlyMode(St.st_mode);
	}

	bool MoveFile(const TCHAR* To, const TCHAR* From) override
	{
		const std::string Source = NativePath::Resolve(From);
		const std::string Destination = NativePath::Resolve(To);
		if (Source.empty() || Destination.empty())
		{
			return false;
		}
		if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Destination.c_str(), RENAME_NOREPLACE) == 0)
		{
			return true;
		}
		if (errno == EINVAL)
		{
			// The file system cannot refuse to replace in one step: a hard link can
			// (it fails when the name exists) for files; directories are checked first.
			struct stat St;
			if (::lstat(Source.c_str(), &St) != 0)
			{
				return false;
			}
			if (!S_ISDIR(St.st_mode))
			{
				if (::link(Source.c_str(), Destination.c_str()) != 0)
				{
					return false;
				}
				::unlink(Source.c_str());
				return true;
			}
			return ::access(Destination.c_str(), F_OK) != 0 && ::rename(Source.c_str(), Destination.c_str()) == 0;
		}
		if (errno == EXDEV)
		{
			struct stat St;
			if (::lstat(Source.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || !CopyToNewFile(Source, Destination))
			{
				return false;
			}
			if (::unlink(Source.c_str()) != 0)
			{
				::unlink(Destination.c_str());
				return false;
			}
			return true;
		}
		return false;
	}

	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override
	{
		const std::string Source = NativePath::Resolve(From);
		const std::string Destination = NativePath::Resolve(To);
		struct stat St;
		if (Source.empty() || Destination.empty() || (::stat(Destination.c_str(), &St) == 0 && S_ISDIR(St.st_mode)))
		{
			return false;
		}
		return ::rename(Source.c_str(), Destination.c_str()) == 0;
	}

	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override
	{
		const std::string Path = NativePath::Resolve(Filename);
		struct stat St;
		if (!StatPath(Path, St))
		{
			return false;
		}
		const mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
		const mode_t NewMode = bNewReadOnlyValue ? (St.st_mode & ~WriteBits) : (St.st_mode | S_IWUSR);
		return ::chmod(Path.c_str(), NewMode & 07777) == 0;
	}

	FDateTime GetTimeStamp(const TCHAR* Filename) override
	{
		struct stat St;
		if (!StatPath(NativePath::Resolve(Filename), St))
		{
			return FDateTime::MinValue();
		}
		return ToDateTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
	}

	void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override
	{
		const std::string Path = NativePath::Resolve(Filename);
		if (Path.empty())
		{
			return;
		}
		struct timespec Times[2];
		Times[0].tv_sec = 0;
		Times[0].tv_nsec = UTIME_OMIT;
		Times[1] = ToTimespec(DateTime);
		::utimensat(AT_FDCWD, Path.c_str(), Times, 0);
	}

	FDateTime GetAccessTimeStamp(const TCHAR* Filename) override
	{
		struct stat St;
		if (!StatPath(NativePath::Resolve(Filename), St))
		{
			return FDateTime::MinValue();
		}
		return ToDateTime(St.st_atim.tv_sec, St.st_atim.tv_nsec);
	}

	FString GetFilenameOnDisk(const TCHAR* Filename) override
	{
		// Linux names are case-sensitive: the name given is the name on disk.
		return FString(Filename);
	}

	ESymlinkResult IsSymlink(const TCHAR* Filename) override
	{
		const std::string Path = NativePath::Resolve(Filename);
		struct stat St;
		return !Path.empty() && ::lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode) ? ESymlinkResult::Symlink
																						 : ESymlinkResult::NonSymlink;
	}

	IFileHandle* OpenRead(const TCHAR* Filename, bool /*bAllowWrite*/) override
	{
		mode_t Mode = 0;
		const int Fd = OpenRegular(NativePath::Resolve(Filename), O_RDONLY, Mode);
		return Fd >= 0 ? new FPhysicalFileHandle(Fd) : nullptr;
	}

	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
	{
		mode_t Mode = 0;
		// Not O_TRUNC: nothing is emptied before it is known to be a writable regular file.
		const int Fd = OpenRegular(NativePath::Resolve(Filename), (bAllowRead ? O_RDWR : O_WRONLY) | O_CREAT, Mode);
		if (Fd < 0)
		{
			return nullptr;
		}
		if (IsReadOnlyMode(Mode) || !(bAppend ? ::lseek(Fd, 0, SEEK_END) >= 0 : ::ftruncate(Fd, 0) == 0))
		{
			::close(Fd);
			return nullptr;
		}
		return new FPhysicalFileHandle(Fd);
	}

	bool DirectoryExists(const TCHAR* Directory) override
	{
		struct stat St;
		return StatPath(NativePath::Resolve(Directory), St) && S_ISDIR(St.st_mode);
	}

	bool CreateDirectory(const TCHAR* Directory) override
	{
		const std::string Path = NativePath::Resolve(Directory);
		if (Path.empty())
		{
			return false;
		}
		if (::mkdir(Path.c_str(), 0777) == 0)
		{
			return true;
		}
		struct stat St;
		return errno == EEXIST && ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
	}

	bool DeleteDirectory(const TCHAR* Directory) override
	{
		const std::string Path = NativePath::Resolve(Directory);
		return !Path.empty() && ::rmdir(Path.c_str()) == 0;
	}

	bool DeleteDirectoryRecursively(const TCHAR* Directory) override
	{
		const std::string Path = NativePath::Resolve(Directory);
		if (Path.empty())
		{
			return false;
		}
		// A symbolic link named as the directory is refused rather than followed.
		const int Fd = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (Fd < 0)
		{
			return false;
		}
		DeleteContents(Fd);
		return ::rmdir(Path.c_str()) == 0;
	}

	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override
	{
		return StatDataFrom(NativePath::Resolve(FilenameOrDirectory));
	}

	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
	{
		return ForEachEntry(Directory, [&](const std::string& NativeChild, const FDirEntry& Entry, const FString& Child) {
			bool bIsDirectory = Entry.Type == DT_DIR;
			if (Entry.Type == DT_LNK || Entry.Type == DT_UNKNOWN)
			{
				struct stat St;
				bIsDirectory = StatPath(NativeChild, St) && S_ISDIR(St.st_mode);
			}
			return Visitor.Visit(*Child, bIsDirectory);
		});
	}

	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override
	{
		return ForEachEntry(Directory, [&](const std::string& NativeChild, const FDirEntry&, const FString& Child) {
			const FFileStatData StatData = StatDataFrom(NativeChild);
			// An entry that vanished (or a link to nothing) has no stat data to report.
			return !StatData.bIsValid || Visitor.Visit(*Child, StatData);
		});
	}

	FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override
	{
		return NativePath::FromUtf8(NativePath::Resolve(Filename));
	}

	FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override
	{
		return NativePath::FromUtf8(NativePath::Resolve(Filename));
	}
};

IPlatformFile& IPlatformFile::GetPlatformPhysical()
{
	// Never destroyed: worker threads may still use files while the process exits.
	static FPhysicalPlatformFile* Physical = new FPhysicalPlatformFile();
	return *Physical;
}
