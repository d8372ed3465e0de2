/*
 * Finds processes by executable name and can kill them. FindMatches filters the ids from ProcFs
 * through IsLiveMatch, which drops zombies and compares names with NameMatches. FindProcessIds and
 * IsRunning use that result as it is, while TerminateAll checks each id again once it holds a
 * pidfd.
 */
#include "HAL/ProcessLookup.h"

#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "HAL/ProcFs.h"
#include "HAL/ProcessState.h"

namespace
{
	char FoldAscii(char Char)
	{
		return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char;
	}

	// Compared as UTF-8 bytes: folding only ASCII letters, that is the same as
	// comparing the code points with the same rule.
	bool EqualsIgnoreAsciiCase(std::string_view A, std::string_view B)
	{
		if (A.size() != B.size())
		{
			return false;
		}
		for (size_t I = 0; I < A.size(); ++I)
		{
			if (FoldAscii(A[I]) != FoldAscii(B[I]))
			{
				return false;
			}
		}
		return true;
	}

	bool NameMatches(std::string_view Name, std::string_view Query)
	{
		if (Name.empty())
		{
			return false;
		}
		if (EqualsIgnoreAsciiCase(Name, Query))
		{
			return true;
		}
		static constexpr std::string_view Suffix = ".exe";
		// Only the query may lose the suffix: "Tool.exe" (8 bytes) is cut to "Tool" and finds
		// "tool", but the query "tool" does not find "tool.exe". A bare ".exe" is not cut.
		return Query.size() > Suffix.size() && EqualsIgnoreAsciiCase(Query.substr(Query.size() - Suffix.size()), Suffix)
			&& EqualsIgnoreAsciiCase(Name, Query.substr(0, Query.size() - Suffix.size()));
	}

	bool IsLiveMatch(pid_t Pid, std::string_view Query)
	{
		const std::optional<ProcFs::FStat> Stat = ProcFs::ReadStat(Pid);
		return Stat && !ProcFs::IsZombieState(Stat->State) && NameMatches(ProcFs::ReadExecutableName(Pid), Query);
	}

	std::vector<pid_t> FindMatches(const FString& Query)
	{
		std::vector<pid_t> Matches;
		const std::string Wanted = Query.ToUTF8();
		if (Wanted.empty())
		{
			return Matches;
		}
		for (const pid_t Pid : ProcFs::ListProcessIds())
		{
			if (IsLiveMatch(Pid, Wanted))
			{
				Matches.push_back(Pid);
			}
		}
		return Matches;
	}
}

bool FProcessLookup::ExecutableNameMatches(const FString& ExecutableName, const FString& Query)
{
	return NameMatches(ExecutableName.ToUTF8(), Query.ToUTF8());
}

TArray<uint32> FProcessLookup::FindProcessIds(const FString& Query)
{
	TArray<uint32> Ids;
	for (const pid_t Pid : FindMatches(Query))
	{
		Ids.Add(static_cast<uint32>(Pid));
	}
	return Ids;
}

bool FProcessLookup::IsRunning(const FString& Query)
{
	return !FindMatches(Query).empty();
}

int32 FProcessLookup::TerminateAll(const FString& Query)
{
	const std::string Wanted = Query.ToUTF8();
	const pid_t Self = ::getpid();
	bool bSelfMatches = false;
	int32 Signalled = 0;
	for (const pid_t Pid : FindMatches(Query))
	{
		if (Pid == Self)
		{
			// SIGKILL to ourselves would end the loop early, so our own process waits until the
			// others have been signalled.
			bSelfMatches = true;
			continue;
		}
		const int Fd = PidFd::Open(Pid);
		if (Fd < 0)
		{
			continue;
		}
		// The id may have passed to another process between the listing and Open. Matching again
		// with the pidfd already open, and only then seeing that its process has not ended, ties
		// the name just read to the process behind Fd. The order of these tests matters.
		if (IsLiveMatch(Pid, Wanted) && !PidFd::HasEnded(Fd) && PidFd::SendSignal(Fd, SIGKILL))
		{
			++Signalled;
		}
		::close(Fd);
	}
	if (bSelfMatches)
	{
		const int Fd = PidFd::Open(Self);
		if (Fd >= 0 && PidFd::SendSignal(Fd, SIGKILL))
		{
			++Signalled;
		}
		if (Fd >= 0)
		{
			::close(Fd);
		}
	}
	return Signalled;
}
