/*
 * Answers questions about running processes by reading text files and links under /proc, so each
 * result is a snapshot that may be stale by the time the caller uses it. ListChildren builds on
 * ListProcessIds and ReadStat, and ReadExecutableName on ReadExecutablePath with the command line
 * as fallback. Failures come back as an empty string, list or optional, without an error code.
 */
#include "HAL/ProcFs.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
	// Reads a small /proc file whole. Empty when it cannot be opened.
	std::string ReadSmallFile(const std::string& Path)
	{
		std::string Result;
		const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		if (Fd < 0)
		{
			return Result;
		}
		char Buffer[4096];
		for (;;)
		{
			// A read may return less than asked, so only 0 (end of file) or an error ends the
			// loop; after an error the caller gets what was read so far.
			const ssize_t Got = ::read(Fd, Buffer, sizeof(Buffer));
			if (Got <= 0)
			{
				break;
			}
			Result.append(Buffer, static_cast<size_t>(Got));
		}
		::close(Fd);
		return Result;
	}

	std::string ProcPath(pid_t Pid, const char* Leaf)
	{
		return "/proc/" + std::to_string(Pid) + "/" + Leaf;
	}
}

namespace ProcFs
{
	std::optional<FStat> ReadStat(pid_t Pid)
	{
		if (Pid <= 0)
		{
			return std::nullopt;
		}
		const std::string Text = ReadSmallFile(ProcPath(Pid, "stat"));
		// "pid (comm) S ppid ...": the name may hold spaces and parentheses, so the
		// fields start after the last ')'.
		const size_t Close = Text.rfind(')');
		// In "7 (sh) S 1" the last ')' is at index 5, so the state letter is at 7 and the parent
		// id starts at 9. The size test ensures that index 7 exists; Cursor[1] is then at worst
		// the terminating NUL.
		if (Close == std::string::npos || Close + 2 >= Text.size())
		{
			return std::nullopt;
		}
		FStat Stat;
		const char* Cursor = Text.c_str() + Close + 2;
		Stat.State = *Cursor;
		if (Cursor[1] != ' ')
		{
			return std::nullopt;
		}
		char* End = nullptr;
		const long Parent = std::strtol(Cursor + 2, &End, 10);
		if (End == Cursor + 2)
		{
			return std::nullopt;
		}
		Stat.ParentPid = static_cast<pid_t>(Parent);
		return Stat;
	}

	std::string ReadExecutablePath(pid_t Pid)
	{
		if (Pid <= 0)
		{
			return {};
		}
		const std::string Link = ProcPath(Pid, "exe");
		std::string Target(256, '\0');
		for (;;)
		{
			const ssize_t Got = ::readlink(Link.c_str(), Target.data(), Target.size());
			if (Got < 0)
			{
				return {};
			}
			// readlink cuts a long target silently, so a completely filled buffer counts as cut:
			// 256 bytes of 256 means another try with 512.
			if (static_cast<size_t>(Got) < Target.size())
			{
				Target.resize(static_cast<size_t>(Got));
				break;
			}
			Target.resize(Target.size() * 2);
		}
		static constexpr std::string_view Deleted = " (deleted)";
		if (Target.size() > Deleted.size() && Target.compare(Target.size() - Deleted.size(), Deleted.size(), Deleted) == 0)
		{
			Target.resize(Target.size() - Deleted.size());
		}
		return Target;
	}

	std::string ReadExecutableName(pid_t Pid)
	{
		const std::string Path = ReadExecutablePath(Pid);
		if (!Path.empty())
		{
			return BaseName(Path);
		}
		const std::string CommandLine = ReadSmallFile(ProcPath(Pid, "cmdline"));
		// argv[0] ends at the first NUL; a kernel thread has no command line at all.
		return BaseName(std::string(CommandLine.c_str()));
	}

	std::vector<pid_t> ListProcessIds()
	{
		std::vector<pid_t> Pids;
		DIR* Dir = ::opendir("/proc");
		if (!Dir)
		{
			return Pids;
		}
		while (const dirent* Entry = ::readdir(Dir))
		{
			const char* Name = Entry->d_name;
			if (*Name < '1' || *Name > '9')
			{
				continue;
			}
			char* End = nullptr;
			const long Pid = std::strtol(Name, &End, 10);
			// A name such as "12ab" leaves End at 'a' and is dropped.
			if (*End == '\0' && Pid > 0)
			{
				Pids.push_back(static_cast<pid_t>(Pid));
			}
		}
		::closedir(Dir);
		return Pids;
	}

	std::vector<pid_t> ListChildren(pid_t Parent)
	{
		std::vector<pid_t> Children;
		if (Parent <= 0)
		{
			return Children;
		}
		for (const pid_t Pid : ListProcessIds())
		{
			// A process can end after it was listed; ReadStat then usually gives nothing and it is
			// skipped.
			const std::optional<FStat> Stat = ReadStat(Pid);
			if (Stat && Stat->ParentPid == Parent)
			{
				Children.push_back(Pid);
			}
		}
		return Children;
	}

	std::string BaseName(const std::string& Path)
	{
		const size_t Slash = Path.rfind('/');
		return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
	}
}
