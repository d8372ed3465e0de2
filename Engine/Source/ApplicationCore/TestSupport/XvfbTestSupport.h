#pragma once

// Starts a private X server for one test (Xvfb, unix socket only, display number chosen
// by the server through -displayfd) and stops it when the object goes.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace KestoTest
{
	class FScopedXvfb
	{
	public:
		explicit FScopedXvfb(const char* Screen = "1280x1024x24")
		{
			int Pipe[2];
			if (pipe(Pipe) != 0) return;
			Pid = fork();
			if (Pid == 0)
			{
				close(Pipe[0]);
				const std::string Fd = std::to_string(Pipe[1]);
				execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", Screen, "-nolisten", "tcp", "-noreset",
					static_cast<char*>(nullptr));
				_exit(127);
			}
			close(Pipe[1]);
			char Buffer[32] = {};
			ssize_t Got = 0;
			size_t Total = 0;
			while (Total < sizeof(Buffer) - 1 && (Got = read(Pipe[0], Buffer + Total, sizeof(Buffer) - 1 - Total)) > 0)
			{
				Total += size_t(Got);
				if (Buffer[Total - 1] == '\n') break;
			}
			close(Pipe[0]);
			if (Total > 0) Display = std::string(":") + std::string(Buffer, Total - (Buffer[Total - 1] == '\n' ? 1 : 0));
		}
		~FScopedXvfb()
		{
			if (Pid > 0)
			{
				kill(Pid, SIGTERM);
				int Status = 0;
				waitpid(Pid, &Status, 0);
			}
		}
		bool IsRunning() const { return !Display.empty(); }
		const std::string& GetDisplay() const { return Display; }

	private:
		pid_t Pid = -1;
		std::string Display;
	};
}
