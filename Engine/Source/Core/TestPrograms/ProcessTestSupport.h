#pragma once

// What process tests need besides the code under test: temporary folders, copies of
// the helper program under unique names, and ways to watch processes that do not go
// through the process layer (the test's own pidfds, waitpid, /proc).

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProcessTest
{
	inline const char* ArgvDumpExe = KESTO_ARGV_DUMP_EXE;
	inline const char* HelperExe = KESTO_PROC_HELPER_EXE;

	// A fresh folder under the system's temporary folder, removed with everything in it.
	class FTempDir
	{
	public:
		FTempDir()
		{
			std::string Template = (std::filesystem::temp_directory_path() / "kesto-proc-XXXXXX").string();
			if (::mkdtemp(Template.data()))
			{
				Path = Template;
			}
		}
		~FTempDir()
		{
			std::error_code Ignored;
			std::filesystem::remove_all(Path, Ignored);
		}
		FTempDir(const FTempDir&) = delete;
		FTempDir& operator=(const FTempDir&) = delete;

		std::string operator/(const std::string& Leaf) const { return Path + "/" + Leaf; }
		std::string Path;
	};

	// A name nothing else on the machine carries: kill-by-name tests must never reach
	// processes other than their own, and as root a kill by name reaches every user's.
	inline std::string UniqueName(const std::string& Prefix = "kt")
	{
		std::random_device Device;
		std::mt19937_64 Random((static_cast<uint64_t>(Device()) << 32) ^ Device() ^ static_cast<uint64_t>(::getpid()));
		char Hex[17];
		std::snprintf(Hex, sizeof(Hex), "%016llx", static_cast<unsigned long long>(Random()));
		return Prefix + Hex;
	}

	// A copy of a program under a new name, executable.
	inline std::string CopyProgram(const std::string& From, const std::string& To)
	{
		std::filesystem::copy_file(From, To, std::filesystem::copy_options::overwrite_existing);
		std::filesystem::permissions(To, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
			| std::filesystem::perms::group_exec | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
		return To;
	}

	// Starts a program directly (not through the process layer).
	inline pid_t SpawnDirect(std::vector<std::string> Argv)
	{
		std::vector<char*> Pointers;
		for (std::string& Argument : Argv)
		{
			Pointers.push_back(Argument.data());
		}
		Pointers.push_back(nullptr);
		pid_t Pid = 0;
		return ::posix_spawn(&Pid, Argv[0].c_str(), nullptr, nullptr, Pointers.data(), environ) == 0 ? Pid : -1;
	}

	inline int OpenPidFd(pid_t Pid)
	{
		return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
	}

	// True once the process has ended (zombie or gone), false on time-out.
	inline bool WaitForEnd(pid_t Pid, int TimeoutMs = 10000)
	{
		const int Fd = OpenPidFd(Pid);
		if (Fd < 0)
		{
			return errno == ESRCH;
		}
		pollfd Poll{Fd, POLLIN, 0};
		const bool bEnded = ::poll(&Poll, 1, TimeoutMs) > 0;
		::close(Fd);
		return bEnded;
	}

	// Reaps a child of the test and answers its wait status; -1 on time-out.
	inline int ReapDirect(pid_t Pid, int TimeoutMs = 10000)
	{
		if (!WaitForEnd(Pid, TimeoutMs))
		{
			return -1;
		}
		int Status = 0;
		return ::waitpid(Pid, &Status, 0) == Pid ? Status : -1;
	}

	inline bool IsKilledBySigkill(int Status)
	{
		return Status != -1 && WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL;
	}

	// The state letter of /proc/<pid>/stat, '\0' when the process is gone.
	inline char StateOf(pid_t Pid)
	{
		std::ifstream File("/proc/" + std::to_string(Pid) + "/stat");
		const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		const size_t Close = Text.rfind(')');
		return Close != std::string::npos && Close + 2 < Text.size() ? Text[Close + 2] : '\0';
	}

	// Copies of the helper program under one unique name, each started with "pause".
	// Whatever still runs at the end is ended and reaped, so a failed test leaves
	// nothing behind. Pidfds taken while the children are unreaped make sure that only
	// they are ever signalled, even after a test has reaped one and its id is reused.
	struct FNamedHelpers
	{
		FTempDir Dir;
		std::string Name = UniqueName();
		std::string Program = CopyProgram(HelperExe, Dir / Name);
		std::vector<pid_t> Pids;
		std::vector<int> Fds;

		explicit FNamedHelpers(int Count)
		{
			for (int I = 0; I < Count; ++I)
			{
				const pid_t Pid = SpawnDirect({Program, "pause"});
				Pids.push_back(Pid);
				Fds.push_back(Pid > 0 ? OpenPidFd(Pid) : -1);
			}
		}
		~FNamedHelpers()
		{
			for (const int Fd : Fds)
			{
				if (Fd >= 0)
				{
					::syscall(SYS_pidfd_send_signal, Fd, SIGKILL, nullptr, 0);
					siginfo_t Info{};
					::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(Fd), &Info, WEXITED);
					::close(Fd);
				}
			}
		}
		FNamedHelpers(const FNamedHelpers&) = delete;
		FNamedHelpers& operator=(const FNamedHelpers&) = delete;

		bool AllStarted() const
		{
			for (const int Fd : Fds)
			{
				if (Fd < 0)
				{
					return false;
				}
			}
			return !Fds.empty();
		}
	};

	// A pipe whose read end the child inherits (the write end stays ours), or the other
	// way round.
	struct FPipe
	{
		int Read = -1;
		int Write = -1;

		explicit FPipe(bool bChildReads)
		{
			int Fds[2] = {-1, -1};
			if (::pipe2(Fds, O_CLOEXEC) == 0)
			{
				Read = Fds[0];
				Write = Fds[1];
				const int Inherited = bChildReads ? Read : Write;
				::fcntl(Inherited, F_SETFD, 0);
			}
		}
		~FPipe()
		{
			CloseRead();
			CloseWrite();
		}
		void CloseRead() { if (Read >= 0) { ::close(Read); Read = -1; } }
		void CloseWrite() { if (Write >= 0) { ::close(Write); Write = -1; } }
	};

	// One line from a pipe, waiting at most TimeoutMs for each piece of it.
	inline std::optional<std::string> ReadLine(int Fd, int TimeoutMs = 10000)
	{
		std::string Line;
		for (;;)
		{
			pollfd Poll{Fd, POLLIN, 0};
			if (::poll(&Poll, 1, TimeoutMs) <= 0)
			{
				return std::nullopt;
			}
			char Char = 0;
			if (::read(Fd, &Char, 1) != 1)
			{
				return std::nullopt;
			}
			if (Char == '\n')
			{
				return Line;
			}
			Line.push_back(Char);
		}
	}

	// The NUL-separated argv that the ArgvDump program wrote.
	inline std::vector<std::string> ReadArgvDump(const std::string& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		std::vector<std::string> Argv;
		size_t Start = 0;
		for (size_t I = 0; I < Bytes.size(); ++I)
		{
			if (Bytes[I] == '\0')
			{
				Argv.push_back(Bytes.substr(Start, I - Start));
				Start = I + 1;
			}
		}
		return Argv;
	}
}
