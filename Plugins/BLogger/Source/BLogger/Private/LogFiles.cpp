/*
 * Turns log text into bytes, checks and builds file names, and puts files on disk without
 * overwriting earlier logs that have content. Ordinary saves use the platform file layer through
 * MoveAsideExisting. The crash log goes through Write, which keeps to plain system calls and stack
 * buffers because it may run inside a signal handler. Both paths get their backup names from
 * FormatBackupName, which is built on the small bounded writers Put and PutNumber.
 */
#include "LogFiles.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// Appends Text to Out at Pos; false when it does not fit (with its NUL).
	bool Put(char* Out, size_t OutSize, size_t& Pos, const char* Text, size_t Length)
	{
		// The extra 1 reserves room for the NUL. With OutSize 8 and Pos 3, four characters fit and
		// five are refused; a refusal leaves Out and Pos as they were. Pos stops on the NUL, so
		// the next Put overwrites it and the pieces join up.
		if (Pos + Length + 1 > OutSize)
		{
			return false;
		}
		std::memcpy(Out + Pos, Text, Length);
		Pos += Length;
		Out[Pos] = '\0';
		return true;
	}

	// Stands in for printf, which is not async-signal-safe. Value must not be negative. Digits
	// come out lowest first, are padded with zeros and then reversed: 7 with two digits gives
	// "07". The do loop makes zero yield one digit.
	bool PutNumber(char* Out, size_t OutSize, size_t& Pos, int64 Value, int32 Digits)
	{
		char Buffer[24];
		int32 Count = 0;
		do
		{
			Buffer[Count++] = static_cast<char>('0' + Value % 10);
			Value /= 10;
		} while (Value > 0 && Count < 20);
		while (Count < Digits)
		{
			Buffer[Count++] = '0';
		}
		char Text[24];
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Text[Index] = Buffer[Count - 1 - Index];
		}
		return Put(Out, OutSize, Pos, Text, static_cast<size_t>(Count));
	}

	// Days since 1970-01-01 to a proleptic Gregorian date.
	void CivilFromDays(int64 Days, int64& Year, int32& Month, int32& Day)
	{
		// Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year.
		// For 1970-01-01 (Days 0) this gives 719468: era 4, day of era 135080, year of era 369,
		// day of year 306.
		Days += 719468;
		// Division truncates toward zero, so negative days are shifted first to round down; an era
		// is 400 years, or 146097 days.
		const int64 Era = (Days >= 0 ? Days : Days - 146096) / 146097;
		const int64 DayOfEra = Days - Era * 146097;
		const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
		const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
		// Months count from March as 0. Day of year 306 gives index 10, which is January, day 1.
		// January and February belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
		const int64 MonthIndex = (5 * DayOfYear + 2) / 153;
		Day = static_cast<int32>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
		Month = static_cast<int32>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
		Year = YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0);
	}

	// A single write may take only part of the bytes, so it loops from where the last one stopped.
	// An interrupted call is repeated; an error or a zero count ends it. Empty input succeeds
	// without a call.
	bool WriteAll(int Fd, const std::string& Bytes)
	{
		size_t Done = 0;
		while (Done < Bytes.size())
		{
			const ssize_t Written = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
			if (Written < 0 && errno == EINTR)
			{
				continue;
			}
			if (Written <= 0)
			{
				return false;
			}
			Done += static_cast<size_t>(Written);
		}
		return true;
	}
}

void BLoggerFiles::AppendLogBytes(std::string& Out, const FString& Text)
{
	const int32 Length = Text.Len();
	const TCHAR* Units = *Text;
	for (int32 Index = 0; Index < Length; ++Index)
	{
		Out.push_back(Units[Index] > 127 ? '?' : static_cast<char>(Units[Index]));
	}
}

bool BLoggerFiles::StaysInside(const FString& RelativeName)
{
	int32 Depth = 0;
	int32 Start = 0;
	const int32 Length = RelativeName.Len();
	// Runs one step past the end, so that the last part is handled like those before a separator.
	for (int32 Index = 0; Index <= Length; ++Index)
	{
		if (Index < Length && RelativeName[Index] != '/' && RelativeName[Index] != '\\')
		{
			continue;
		}
		const FString Part = RelativeName.Mid(Start, Index - Start);
		Start = Index + 1;
		if (Part == TEXT(".."))
		{
			// Fails as soon as the depth drops below zero, even if later parts would come back:
			// "a/../b" goes 1, 0, 1 and passes, "a/../../b" reaches -1 and does not.
			if (--Depth < 0)
			{
				return false;
			}
		}
		else if (!Part.IsEmpty() && Part != TEXT("."))
		{
			++Depth;
		}
	}
	return true;
}

bool BLoggerFiles::FormatBackupName(const char* FileName, int64 UtcSeconds, int32 Counter, char* Out, size_t OutSize)
{
	// The dot is looked for only after the last '/', so "/a.b/log" has no extension. The stem
	// still starts at FileName and keeps the directory: "/logs/Run.log" at second 0 gives
	// "/logs/Run-backup-1970.01.01-00.00.00.log", and with Counter 2 "-2" goes before ".log".
	const char* Base = std::strrchr(FileName, '/');
	Base = Base != nullptr ? Base + 1 : FileName;
	const char* Dot = std::strrchr(Base, '.');
	const size_t StemLength = Dot != nullptr ? static_cast<size_t>(Dot - FileName) : std::strlen(FileName);

	// Rounds down for times before 1970: second -1 gives day -1 and second 86399, that is 23:59:59
	// on the day before.
	const int64 Days = (UtcSeconds >= 0 ? UtcSeconds : UtcSeconds - 86399) / 86400;
	const int64 SecondOfDay = UtcSeconds - Days * 86400;
	int64 Year = 0;
	int32 Month = 0;
	int32 Day = 0;
	CivilFromDays(Days, Year, Month, Day);
	if (Year < 0)
	{
		Year = 0;
	}

	size_t Pos = 0;
	// The chain stops at the first piece that does not fit. Out may then hold part of a name, so
	// callers must not use it after false.
	bool bFits = Put(Out, OutSize, Pos, FileName, StemLength) && Put(Out, OutSize, Pos, "-backup-", 8)
		&& PutNumber(Out, OutSize, Pos, Year, 4) && Put(Out, OutSize, Pos, ".", 1) && PutNumber(Out, OutSize, Pos, Month, 2)
		&& Put(Out, OutSize, Pos, ".", 1) && PutNumber(Out, OutSize, Pos, Day, 2) && Put(Out, OutSize, Pos, "-", 1)
		&& PutNumber(Out, OutSize, Pos, SecondOfDay / 3600, 2) && Put(Out, OutSize, Pos, ".", 1)
		&& PutNumber(Out, OutSize, Pos, SecondOfDay / 60 % 60, 2) && Put(Out, OutSize, Pos, ".", 1)
		&& PutNumber(Out, OutSize, Pos, SecondOfDay % 60, 2);
	if (bFits && Counter > 0)
	{
		bFits = Put(Out, OutSize, Pos, "-", 1) && PutNumber(Out, OutSize, Pos, Counter, 1);
	}
	if (bFits && Dot != nullptr)
	{
		bFits = Put(Out, OutSize, Pos, Dot, std::strlen(Dot));
	}
	return bFits;
}

bool BLoggerFiles::MoveAsideExisting(const FString& Path)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	// An empty file holds nothing to keep (a run that logged nothing): it is replaced.
	if (!PlatformFile.FileExists(*Path) || PlatformFile.FileSize(*Path) == 0)
	{
		return true;
	}
	// The backup is named after the file's last change, not the time of the move.
	const FDateTime Modified = PlatformFile.GetTimeStamp(*Path);
	const int64 UtcSeconds = (Modified.GetTicks() - FDateTime(1970, 1, 1).GetTicks()) / ETimespan::TicksPerSecond;
	const std::string Utf8 = Path.ToUTF8();
	char Backup[FBLoggerCrashLog::MaxPath];
	for (int32 Counter = 0; Counter < 1000; ++Counter)
	{
		if (!FormatBackupName(Utf8.c_str(), UtcSeconds, Counter, Backup, sizeof(Backup)))
		{
			return false;
		}
		// MoveFile never replaces, so a backup name that is taken is simply passed over.
		const FString BackupPath = FString::FromUTF8(Backup);
		if (PlatformFile.FileExists(*BackupPath) || PlatformFile.DirectoryExists(*BackupPath))
		{
			continue;
		}
		if (PlatformFile.MoveFile(*BackupPath, *Path))
		{
			return true;
		}
		// The move failed but the file is gone, so the name is free, which is all the caller
		// needs.
		if (!PlatformFile.FileExists(*Path))
		{
			return true;
		}
	}
	return false;
}

// Yields the processor between tries. A thread that already holds the lock must not call this, as
// it would wait for itself.
void FBLoggerLock::Lock()
{
	while (!TryLock())
	{
		::sched_yield();
	}
}

bool FBLoggerCrashLog::Write() const
{
	if (Directory[0] == '\0' || FileName[0] == '\0')
	{
		return false;
	}
	// The temporary file sits in the target's directory, because a rename cannot cross file
	// systems. The process id keeps processes apart: with id 42, "CrashLog.log" is first written
	// as ".CrashLog.log.42.tmp".
	char Target[MaxPath];
	char Temporary[MaxPath];
	size_t TargetLength = 0;
	size_t TemporaryLength = 0;
	const size_t DirectoryLength = std::strlen(Directory);
	const size_t NameLength = std::strlen(FileName);
	if (!Put(Target, sizeof(Target), TargetLength, Directory, DirectoryLength)
		|| !Put(Target, sizeof(Target), TargetLength, FileName, NameLength)
		|| !Put(Temporary, sizeof(Temporary), TemporaryLength, Directory, DirectoryLength)
		|| !Put(Temporary, sizeof(Temporary), TemporaryLength, ".", 1)
		|| !Put(Temporary, sizeof(Temporary), TemporaryLength, FileName, NameLength)
		|| !Put(Temporary, sizeof(Temporary), TemporaryLength, ".", 1)
		|| !PutNumber(Temporary, sizeof(Temporary), TemporaryLength, ::getpid(), 1)
		|| !Put(Temporary, sizeof(Temporary), TemporaryLength, ".tmp", 4))
	{
		return false;
	}

	// O_TRUNC empties a leftover of the same name; O_NOFOLLOW makes the open fail if that name is
	// a symbolic link.
	const int Fd = ::open(Temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
	if (Fd < 0)
	{
		return false;
	}
	const bool bWritten = WriteAll(Fd, Lines) && WriteAll(Fd, Context);
	// close is first in the condition so that it runs even after a failed write; its own failure
	// counts as well.
	if (::close(Fd) != 0 || !bWritten)
	{
		::unlink(Temporary);
		return false;
	}
	// The new file takes the name only where none is: an earlier one (of this run, an
	// earlier run or another process) is renamed to a free backup name first.
	for (int32 Attempt = 0; Attempt < 100; ++Attempt)
	{
		if (::renameat2(AT_FDCWD, Temporary, AT_FDCWD, Target, RENAME_NOREPLACE) == 0)
		{
			return true;
		}
		struct stat Info;
		// Only a regular file in the way is dealt with. lstat does not follow links, so a link or
		// directory under the target's name ends the attempt.
		if (errno != EEXIST || ::lstat(Target, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			break;
		}
		if (Info.st_size == 0)
		{
			if (::rename(Temporary, Target) == 0)
			{
				return true;
			}
			break;
		}
		for (int32 Counter = 0; Counter < 1000; ++Counter)
		{
			char Backup[MaxPath];
			if (!BLoggerFiles::FormatBackupName(Target, Info.st_mtim.tv_sec, Counter, Backup, sizeof(Backup)))
			{
				break;
			}
			// Only a taken backup name leads to the next counter. After success or another error
			// the outer loop tries the target again, since another process may have taken or freed
			// it meanwhile.
			if (::renameat2(AT_FDCWD, Target, AT_FDCWD, Backup, RENAME_NOREPLACE) == 0 || errno != EEXIST)
			{
				break;
			}
		}
	}
	::unlink(Temporary);
	return false;
}
