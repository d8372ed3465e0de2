#pragma once

// Test helpers for code that uses files: a temporary directory, shell commands for
// independent reference values (md5sum, openssl, iconv...), and a platform file layer
// that injects faults or holds a read until the test lets it go.
// Header-only; linked into test programs through the KestoFileTestSupport target.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "HAL/Event.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"

namespace KestoTest
{
	// A fresh directory under /tmp, removed with everything in it at the end.
	class FScopedTempDir
	{
	public:
		FScopedTempDir()
		{
			char Template[] = "/tmp/kesto-test-XXXXXX";
			const char* Made = ::mkdtemp(Template);
			Dir = Made ? std::string(Made) + "/" : std::string();
		}
		~FScopedTempDir()
		{
			std::error_code Error;
			std::filesystem::remove_all(Dir, Error);
		}
		FScopedTempDir(const FScopedTempDir&) = delete;
		FScopedTempDir& operator=(const FScopedTempDir&) = delete;

		// With a trailing '/'.
		const std::string& Native() const { return Dir; }
		std::string Native(const std::string& Name) const { return Dir + Name; }
		FString Path() const { return FString::FromUTF8(Dir); }
		FString Path(const std::string& Name) const { return FString::FromUTF8(Dir + Name); }

	private:
		std::string Dir;
	};

	// Single quotes for the shell; paths made by the tests hold no single quote.
	inline std::string Quote(const std::string& Text)
	{
		return "'" + Text + "'";
	}

	struct FCommandResult
	{
		int ExitCode = -1;
		std::string Output;
	};

	// Runs a command line with /bin/sh and collects its standard output.
	inline FCommandResult RunCommand(const std::string& Command)
	{
		FCommandResult Result;
		FILE* Pipe = ::popen(Command.c_str(), "r");
		if (!Pipe)
		{
			return Result;
		}
		char Buffer[4096];
		size_t Got = 0;
		while ((Got = ::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
		{
			Result.Output.append(Buffer, Got);
		}
		const int Status = ::pclose(Pipe);
		Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		return Result;
	}

	// The first whitespace-separated word of a command's output, upper-cased when asked
	// (md5sum and sha1sum print lowercase hexadecimal, the engine's forms are uppercase).
	inline std::string FirstWord(const std::string& Command, bool bUpper = false)
	{
		std::string Output = RunCommand(Command).Output;
		const size_t End = Output.find_first_of(" \t\r\n");
		std::string Word = Output.substr(0, End);
		if (bUpper)
		{
			for (char& Ch : Word)
			{
				Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
			}
		}
		return Word;
	}

	inline void WriteFile(const std::string& Path, const std::string& Bytes)
	{
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
	}

	inline std::string ReadFile(const std::string& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	// Bytes that are the same on every run for a seed (a simple LCG; no std::rand).
	inline std::string PatternBytes(size_t Size, uint32 Seed)
	{
		std::string Bytes(Size, '\0');
		uint32 State = Seed * 2654435761u + 1u;
		for (char& Byte : Bytes)
		{
			State = State * 1664525u + 1013904223u;
			Byte = static_cast<char>(State >> 24);
		}
		return Bytes;
	}

	// A layer over the current top that can make reads come up short, make writes
	// fail, or hold every read until the test releases it. Pushed on construction,
	// taken out of the chain on destruction.
	class FFaultInjectingPlatformFile final : public FForwardingPlatformFile
	{
	public:
		FFaultInjectingPlatformFile()
		{
			Initialize(&FPlatformFileManager::Get().GetPlatformFile(), TEXT(""));
			FPlatformFileManager::Get().SetPlatformFile(*this);
		}
		~FFaultInjectingPlatformFile() override
		{
			ReleaseReads();
			FPlatformFileManager::Get().RemovePlatformFile(this);
		}

		const TCHAR* GetName() const override { return TEXT("FaultInjecting"); }

		// Reads of bytes at or past this file position fail (a read that crosses it gets the
		// bytes before it), through every handle: a file unreadable from there on.
		std::atomic<int64> FailReadsAfterBytes{-1};
		// Writes past this many bytes (per handle) fail.
		std::atomic<int64> FailWritesAfterBytes{-1};
		// Every read waits for ReleaseReads(); ReadReached is triggered when one waits.
		std::atomic<bool> bHoldReads{false};
		FEvent ReadReached{true};
		FEvent ReadsReleased{true};
		std::atomic<int32> ReadsStarted{0};
		std::atomic<int32> ReadsFinished{0};

		void ReleaseReads() { ReadsReleased.Trigger(); }

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override
		{
			IFileHandle* Inner = Lower().OpenRead(Filename, bAllowWrite);
			return Inner ? new FHandle(*this, Inner) : nullptr;
		}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override
		{
			IFileHandle* Inner = Lower().OpenWrite(Filename, bAppend, bAllowRead);
			return Inner ? new FHandle(*this, Inner) : nullptr;
		}

	private:
		class FHandle final : public IFileHandle
		{
		public:
			FHandle(FFaultInjectingPlatformFile& InOwner, IFileHandle* InInner) : Owner(InOwner), Inner(InInner) {}

			int64 Tell() override { return Inner->Tell(); }
			bool Seek(int64 NewPosition) override { return Inner->Seek(NewPosition); }
			bool SeekFromEnd(int64 NewPositionRelativeToEnd) override { return Inner->SeekFromEnd(NewPositionRelativeToEnd); }
			bool Read(uint8* Destination, int64 BytesToRead) override
			{
				Owner.ReadsStarted.fetch_add(1);
				if (Owner.bHoldReads.load())
				{
					Owner.ReadReached.Trigger();
					Owner.ReadsReleased.Wait(60 * 1000);
				}
				bool bOk = true;
				const int64 Limit = Owner.FailReadsAfterBytes.load();
				const int64 Position = Inner->Tell();
				if (Limit >= 0 && Position + BytesToRead > Limit)
				{
					const int64 Allowed = Limit > Position ? Limit - Position : 0;
					Inner->Read(Destination, Allowed);
					bOk = false;
				}
				else
				{
					bOk = Inner->Read(Destination, BytesToRead);
				}
				Owner.ReadsFinished.fetch_add(1);
				return bOk;
			}
			bool Write(const uint8* Source, int64 BytesToWrite) override
			{
				const int64 Limit = Owner.FailWritesAfterBytes.load();
				if (Limit >= 0 && BytesWritten + BytesToWrite > Limit)
				{
					return false;
				}
				BytesWritten += BytesToWrite;
				return Inner->Write(Source, BytesToWrite);
			}
			bool Flush(const bool bFullFlush) override { return Inner->Flush(bFullFlush); }
			bool Truncate(int64 NewSize) override { return Inner->Truncate(NewSize); }
			int64 Size() override { return Inner->Size(); }

		private:
			FFaultInjectingPlatformFile& Owner;
			std::unique_ptr<IFileHandle> Inner;
			int64 BytesWritten = 0;
		};
	};
}
