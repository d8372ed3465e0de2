// What the benchmarks that measure us against a command-line tool share: a scratch folder,
// large files of incompressible bytes, a wall-clock timer and a shell step that must work.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace BenchmarkSupport
{
	// A folder of its own under Base (the temporary directory unless given), removed with
	// everything in it.
	struct FScratchDir
	{
		std::filesystem::path Path;

		explicit FScratchDir(const std::string& Tag, const std::filesystem::path& Base = std::filesystem::temp_directory_path())
			: Path(Base / (Tag + "-" + std::to_string(::getpid())))
		{
			std::filesystem::create_directories(Path);
		}
		~FScratchDir() { std::filesystem::remove_all(Path); }
		FScratchDir(const FScratchDir&) = delete;
		FScratchDir& operator=(const FScratchDir&) = delete;
	};

	// Incompressible bytes from a 64-bit LCG, so compression or sparse files cannot flatter a run.
	inline void FillPseudoRandom(void* Dest, size_t Bytes, uint64_t& State)
	{
		auto* Out = static_cast<unsigned char*>(Dest);
		size_t Index = 0;
		for (; Index + 8 <= Bytes; Index += 8)
		{
			State = State * 6364136223846793005ULL + 1442695040888963407ULL;
			std::memcpy(Out + Index, &State, 8);
		}
		for (; Index < Bytes; ++Index)
		{
			State = State * 6364136223846793005ULL + 1442695040888963407ULL;
			Out[Index] = static_cast<unsigned char>(State >> 56);
		}
	}

	inline std::vector<uint8_t> PseudoRandomBytes(size_t Bytes, uint64_t Seed)
	{
		std::vector<uint8_t> Data(Bytes);
		FillPseudoRandom(Data.data(), Bytes, Seed);
		return Data;
	}

	inline void WritePseudoRandomFile(const std::filesystem::path& Path, int64_t Bytes, uint64_t Seed)
	{
		std::ofstream Out(Path, std::ios::binary);
		std::vector<char> Block(1 << 20);
		for (int64_t Written = 0; Written < Bytes; Written += static_cast<int64_t>(Block.size()))
		{
			const size_t Now = static_cast<size_t>(std::min<int64_t>(Bytes - Written, static_cast<int64_t>(Block.size())));
			FillPseudoRandom(Block.data(), Now, Seed);
			Out.write(Block.data(), static_cast<std::streamsize>(Now));
		}
		if (!Out)
		{
			std::abort();
		}
	}

	inline double SecondsOf(const std::function<void()>& Work)
	{
		const auto Start = std::chrono::steady_clock::now();
		Work();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	// A benchmark whose reference command fails measures nothing: stop at once.
	inline void RunOrAbort(const std::string& Command)
	{
		if (std::system(Command.c_str()) != 0)
		{
			std::abort();
		}
	}

	// CPU time of the thread named Name in this process (user + system), from /proc.
	inline double NamedThreadCpuSeconds(const std::string& Name)
	{
		for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
		{
			std::ifstream Comm(Task.path() / "comm");
			std::string ThreadName;
			std::getline(Comm, ThreadName);
			if (ThreadName != Name)
			{
				continue;
			}
			std::ifstream Stat(Task.path() / "stat");
			std::string Line;
			std::getline(Stat, Line);
			// Fields after the parenthesised name: state is field 3, utime 14, stime 15.
			std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
			std::string Field;
			double Ticks = 0;
			for (int Index = 3; Index <= 15 && (Fields >> Field); ++Index)
			{
				if (Index >= 14)
				{
					Ticks += std::stod(Field);
				}
			}
			return Ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
		}
		return 0.0;
	}
}
