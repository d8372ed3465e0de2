/*
 * Lets a test run engine frames by hand and gives it something to talk to. Frame and the Pump
 * functions run posted tasks and tickables on the calling thread, so the test decides when that
 * work happens. The other end is either FRawServer, which calls Serve on its own thread with a raw
 * descriptor for ReadAll, SendAll and Reset, or FPeerProcess, a spawned program whose readiness is
 * polled by WaitForListener or WaitForPortFile. Data shared between Serve and the test crosses
 * threads and needs a lock or an atomic.
 */
#pragma once

// Peers and a frame pump for the socket tests. Every peer listens on loopback only and every
// wait is bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Async/Async.h"
#include "Tickable.h"

extern char** environ;

namespace SocketTest
{
	inline constexpr float FrameSeconds = 1.0f / 60.0f;

	// One engine frame: posted tasks, then tickables.
	inline void Frame(float DeltaSeconds = FrameSeconds)
	{
		// Tasks go first, so whatever they change is seen by the tickables in the same frame.
		FGameThreadQueue::Drain();
		FTickableGameObject::TickObjects(nullptr, DeltaSeconds);
	}

	// Frames (1 ms apart) until Done or the time limit. Each frame's DeltaTime is the real
	// time since the previous one, so time-outs run on the clock as in a paced loop.
	inline bool PumpUntil(const std::function<bool()>& Done, double Seconds = 10.0)
	{
		const auto Start = std::chrono::steady_clock::now();
		const auto End = Start + std::chrono::duration<double>(Seconds);
		auto Last = Start;
		// Done is asked before the clock, so a condition that already holds runs no frame, and one
		// met by the last frame still counts.
		while (!Done())
		{
			const auto Now = std::chrono::steady_clock::now();
			if (Now > End)
			{
				return false;
			}
			Frame(std::chrono::duration<float>(Now - Last).count());
			Last = Now;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	inline void PumpFor(double Seconds)
	{
		// The condition never holds, so the time limit ends the loop and the false result means
		// nothing here.
		PumpUntil([] { return false; }, Seconds);
	}

	// Port 0 in the bind makes the kernel pick a port, which getsockname reads back. The socket is
	// closed before returning, so the port is unused but not reserved.
	inline int FreePort(int Type = SOCK_STREAM)
	{
		const int Fd = ::socket(AF_INET, Type, 0);
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
		socklen_t Length = sizeof(Addr);
		::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Length);
		::close(Fd);
		return ntohs(Addr.sin_port);
	}

	inline int CountOpenDescriptors()
	{
		// The count includes ".", ".." and the descriptor opendir itself holds. That surplus is
		// the same each time, so compare two counts and do not read one alone.
		int Count = 0;
		if (DIR* Dir = ::opendir("/proc/self/fd"))
		{
			while (::readdir(Dir) != nullptr)
			{
				++Count;
			}
			::closedir(Dir);
		}
		return Count;
	}

	inline int CountThreads()
	{
		int Count = 0;
		if (DIR* Dir = ::opendir("/proc/self/task"))
		{
			while (::readdir(Dir) != nullptr)
			{
				++Count;
			}
			::closedir(Dir);
		}
		return Count;
	}

	// A program the test started (openssl, socat, python3), ended by its own id.
	class FPeerProcess
	{
	public:
		explicit FPeerProcess(const std::vector<std::string>& Argv, bool bQuiet = true)
		{
			// The pointers borrow the strings of Argv, which outlive the spawn call, and the null
			// entry ends the list. Argv needs at least the program name.
			std::vector<char*> Args;
			for (const std::string& Arg : Argv)
			{
				Args.push_back(const_cast<char*>(Arg.c_str()));
			}
			Args.push_back(nullptr);
			posix_spawn_file_actions_t Actions;
			posix_spawn_file_actions_init(&Actions);
			posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
			if (bQuiet)
			{
				posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
				posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
			}
			// Its own process group: the children a forking server makes go with it.
			posix_spawnattr_t Attributes;
			posix_spawnattr_init(&Attributes);
			posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
			posix_spawnattr_setpgroup(&Attributes, 0);
			// posix_spawnp searches the path and returns an error number. On failure Pid is set to
			// -1, which makes Stop do nothing.
			if (posix_spawnp(&Pid, Args[0], &Actions, &Attributes, Args.data(), environ) != 0)
			{
				Pid = -1;
			}
			posix_spawnattr_destroy(&Attributes);
			posix_spawn_file_actions_destroy(&Actions);
		}
		~FPeerProcess() { Stop(); }
		FPeerProcess(const FPeerProcess&) = delete;
		FPeerProcess& operator=(const FPeerProcess&) = delete;

		void Stop()
		{
			// The negative id signals the whole group, whose id equals Pid because of the
			// setpgroup above. waitpid then reaps the program itself, and resetting Pid lets Stop
			// be called again, as the destructor does.
			if (Pid > 0)
			{
				::kill(-Pid, SIGKILL);
				int Status = 0;
				::waitpid(Pid, &Status, 0);
				Pid = -1;
			}
		}
		// Tells whether the program was started and not yet stopped; one that exits by itself
		// still counts as running.
		bool IsRunning() const { return Pid > 0; }
		pid_t GetPid() const { return Pid; }

	private:
		pid_t Pid = -1;
	};

	// True once something accepts TCP connections on 127.0.0.1:Port (or the time passed).
	inline bool WaitForListener(int Port, double Seconds = 10.0)
	{
		// Each try opens a real connection and closes it at once, so the peer must cope with an
		// extra client that sends nothing.
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < End)
		{
			const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in Addr{};
			Addr.sin_family = AF_INET;
			Addr.sin_port = htons(static_cast<uint16_t>(Port));
			Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			const bool bOk = ::connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr)) == 0;
			::close(Fd);
			if (bOk)
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	// A listener of the test on 127.0.0.1 (or ::1); each accepted connection is handed to
	// Serve on the listener's thread, one at a time.
	class FRawServer
	{
	public:
		using FServe = std::function<void(int Connection)>;

		// With bAccept false no thread runs and connections stay in the backlog. Serve runs on
		// another thread, so everything it captures by reference must outlive the server.
		explicit FRawServer(FServe InServe, bool bIPv6 = false, int Backlog = 8, bool bAccept = true) : Serve(std::move(InServe))
		{
			Listener = ::socket(bIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			const int One = 1;
			::setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
			sockaddr_storage Addr{};
			socklen_t Length;
			if (bIPv6)
			{
				auto* Sin6 = reinterpret_cast<sockaddr_in6*>(&Addr);
				Sin6->sin6_family = AF_INET6;
				Sin6->sin6_addr = in6addr_loopback;
				Length = sizeof(sockaddr_in6);
			}
			else
			{
				auto* Sin = reinterpret_cast<sockaddr_in*>(&Addr);
				Sin->sin_family = AF_INET;
				Sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
				Length = sizeof(sockaddr_in);
			}
			::bind(Listener, reinterpret_cast<sockaddr*>(&Addr), Length);
			::listen(Listener, Backlog);
			::getsockname(Listener, reinterpret_cast<sockaddr*>(&Addr), &Length);
			Port = ntohs(bIPv6 ? reinterpret_cast<sockaddr_in6*>(&Addr)->sin6_port : reinterpret_cast<sockaddr_in*>(&Addr)->sin_port);
			if (bAccept)
			{
				// Started last, since Loop needs the listening descriptor in place.
				Thread = std::thread([this] { Loop(); });
			}
		}
		~FRawServer()
		{
			// The flag comes first, then the join, then the close, so Loop does not poll a closed
			// descriptor. The join also waits for a running Serve, which must therefore end by
			// itself.
			bStop = true;
			if (Thread.joinable())
			{
				Thread.join();
			}
			::close(Listener);
		}
		int GetPort() const { return Port; }
		int Accepted() const { return AcceptedCount.load(); }
		bool Stopping() const { return bStop.load(); }

	private:
		void Loop()
		{
			while (!bStop)
			{
				pollfd Poll{Listener, POLLIN, 0};
				// The short time-out is what lets the loop notice bStop when nobody connects.
				if (::poll(&Poll, 1, 20) <= 0)
				{
					continue;
				}
				const int Connection = ::accept(Listener, nullptr, nullptr);
				if (Connection < 0)
				{
					continue;
				}
				++AcceptedCount;
				// Serve takes over the descriptor and has to close it; the loop does not.
				Serve(Connection);
			}
		}

		FServe Serve;
		int Listener = -1;
		int Port = 0;
		std::atomic<bool> bStop{false};
		std::atomic<int> AcceptedCount{0};
		std::thread Thread;
	};

	// Reads until the peer's end (or the stop flag, or the time limit), bounded.
	inline std::string ReadAll(int Fd, const std::atomic<bool>* Stop = nullptr, double Seconds = 20.0, size_t Limit = SIZE_MAX)
	{
		std::string Out;
		char Buffer[65536];
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		// Limit is looked at between reads, not inside one, so a result can be longer: with Limit
		// 10, a single read may still return up to 65536 bytes.
		while (std::chrono::steady_clock::now() < End && (Stop == nullptr || !Stop->load()) && Out.size() < Limit)
		{
			pollfd Poll{Fd, POLLIN, 0};
			if (::poll(&Poll, 1, 10) <= 0)
			{
				continue;
			}
			const ssize_t Read = ::recv(Fd, Buffer, sizeof(Buffer), 0);
			if (Read <= 0)
			{
				break;
			}
			Out.append(Buffer, static_cast<size_t>(Read));
		}
		return Out;
	}

	// Waits (bounded) for the first bytes and reads what is there.
	inline std::string ReadSome(int Fd, double Seconds = 10.0)
	{
		pollfd Poll{Fd, POLLIN, 0};
		if (::poll(&Poll, 1, static_cast<int>(Seconds * 1000)) <= 0)
		{
			return std::string();
		}
		char Buffer[65536];
		const ssize_t Read = ::recv(Fd, Buffer, sizeof(Buffer), 0);
		// An empty result stands for a time-out, the peer's end or an error alike.
		return Read > 0 ? std::string(Buffer, static_cast<size_t>(Read)) : std::string();
	}

	inline void SendAll(int Fd, const std::string& Data)
	{
		size_t Sent = 0;
		while (Sent < Data.size())
		{
			// A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a broken
			// connection into an error return where SIGPIPE would end the test process.
			const ssize_t N = ::send(Fd, Data.data() + Sent, Data.size() - Sent, MSG_NOSIGNAL);
			if (N <= 0)
			{
				return;
			}
			Sent += static_cast<size_t>(N);
		}
	}

	inline void Reset(int Fd)
	{
		// Lingering with zero seconds makes close drop unsent data and send a RST, so the peer
		// sees an error and not an orderly end.
		const linger Abort{1, 0};
		::setsockopt(Fd, SOL_SOCKET, SO_LINGER, &Abort, sizeof(Abort));
		::close(Fd);
	}

	inline std::string ReadText(const std::string& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	// Waits for a file a peer writes its port into; 0 on time-out.
	inline int WaitForPortFile(const std::string& Path, double Seconds = 10.0)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < End)
		{
			const std::string Text = ReadText(Path);
			// The newline marks a finished write; without it a half-written "123" of "12345" would
			// pass as a port.
			if (!Text.empty() && Text.back() == '\n')
			{
				return std::stoi(Text);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return 0;
	}
}
