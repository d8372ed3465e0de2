// A small program for process tests; it links nothing of ours, so copies of it run
// from anywhere (kill-by-name tests start copies under unique random names).
//   exit N    ends at once with exit code N
//   pause     waits until it is killed
//   wait FD   reads FD until end of file, then ends with exit code 0
//   tree FD   starts a copy of itself with "pause", writes "<own pid> <its pid>\n"
//             to FD, closes FD and waits until it is killed

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace
{
	[[noreturn]] void PauseForever()
	{
		for (;;)
		{
			pause();
		}
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC < 2)
	{
		return 2;
	}
	const std::string Mode = ArgV[1];
	if (Mode == "exit" && ArgC == 3)
	{
		return std::atoi(ArgV[2]);
	}
	if (Mode == "pause")
	{
		PauseForever();
	}
	if (Mode == "wait" && ArgC == 3)
	{
		const int Fd = std::atoi(ArgV[2]);
		char Buffer[256];
		while (read(Fd, Buffer, sizeof(Buffer)) > 0)
		{
		}
		return 0;
	}
	if (Mode == "tree" && ArgC == 3)
	{
		const int Fd = std::atoi(ArgV[2]);
		char Self[] = "/proc/self/exe";
		char PauseArg[] = "pause";
		char* Argv[] = {ArgV[0], PauseArg, nullptr};
		pid_t Child = 0;
		if (posix_spawn(&Child, Self, nullptr, nullptr, Argv, environ) != 0)
		{
			return 3;
		}
		const std::string Line = std::to_string(getpid()) + " " + std::to_string(Child) + "\n";
		if (write(Fd, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size()))
		{
			return 4;
		}
		close(Fd);
		PauseForever();
	}
	return 2;
}
