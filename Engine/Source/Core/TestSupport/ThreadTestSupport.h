#pragma once

// Threads of this process by the name the system shows (/proc/self/task/*/comm, 15 bytes).

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace KestoThreadTest
{
	inline int CountThreadsNamed(const std::string& Name)
	{
		int Count = 0;
		if (DIR* Dir = opendir("/proc/self/task"))
		{
			while (dirent* Entry = readdir(Dir))
			{
				if (Entry->d_name[0] == '.')
				{
					continue;
				}
				std::ifstream Comm(std::string("/proc/self/task/") + Entry->d_name + "/comm");
				std::string Line;
				if (std::getline(Comm, Line) && Line == Name.substr(0, 15))
				{
					++Count;
				}
			}
			closedir(Dir);
		}
		return Count;
	}

	// A thread that has returned from its function may still be listed for a moment while
	// the system tears it down: wait for the count, with a generous cap.
	inline bool WaitForThreadCount(const std::string& Name, int Expected, double TimeoutSeconds = 20.0)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		while (CountThreadsNamed(Name) != Expected)
		{
			if (std::chrono::steady_clock::now() > End)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}
}
