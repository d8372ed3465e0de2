/*
 * Runs a program around the engine loop: reads the command line, starts the engine, ticks it until
 * a count or an exit request stops it, then shuts it down and returns the exit code. GuardedMain
 * joins its built-in options with those from the settings and the registry, and parsing ends
 * before the engine loop is created. The signal handler only records the signal; the main loop
 * turns it into an exit request between ticks. An option has to be registered before GuardedMain
 * copies the registry, or it is reported as unknown.
 */
#include "Launch.h"

#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/FrameWait.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace
{
	// What the signal handler may touch: one lock-free word.
	volatile std::sig_atomic_t GExitSignal = 0;

	// The first nonzero code given to SetProgramExitCode during a run; 0 means none so far.
	std::atomic<int32> GLateExitCode{0};

	extern "C" void OnExitSignal(int Signal)
	{
		GExitSignal = Signal;
	}

	// SIGINT and SIGTERM ask for an orderly exit while GuardedMain runs; a second one ends
	// the process at once (the handler resets itself), as a user pressing Ctrl-C twice expects.
	class FScopedExitSignals
	{
	public:
		FScopedExitSignals()
		{
			GExitSignal = 0;
			struct sigaction Action = {};
			Action.sa_handler = OnExitSignal;
			sigemptyset(&Action.sa_mask);
			// SA_RESETHAND works per signal: after one SIGINT a second SIGINT ends the process,
			// while SIGTERM still has its handler. SA_RESTART lets many interrupted system calls
			// resume instead of failing with EINTR.
			Action.sa_flags = SA_RESETHAND | SA_RESTART;
			sigaction(SIGINT, &Action, &OldInt);
			sigaction(SIGTERM, &Action, &OldTerm);
		}
		~FScopedExitSignals()
		{
			sigaction(SIGINT, &OldInt, nullptr);
			sigaction(SIGTERM, &OldTerm, nullptr);
			GExitSignal = 0;
		}
		FScopedExitSignals(const FScopedExitSignals&) = delete;
		FScopedExitSignals& operator=(const FScopedExitSignals&) = delete;

	private:
		struct sigaction OldInt = {};
		struct sigaction OldTerm = {};
	};

	std::mutex& RegistryMutex()
	{
		// Created on first use and never destroyed, so options can be registered from static
		// initializers in other source files, whatever order those run in.
		static std::mutex* Mutex = new std::mutex();
		return *Mutex;
	}

	std::vector<FProgramOption>& Registry()
	{
		static std::vector<FProgramOption>* Options = new std::vector<FProgramOption>();
		return *Options;
	}

	bool IsEngineSwitch(const std::string& Name)
	{
		return Name.size() > 1 && Name[0] == '-' && Name[1] != '-';
	}

	bool NameMatches(const std::string& Name, const std::string& Arg)
	{
		// The option's own spelling picks the rule: "-Benchmark" matches "-benchmark", but
		// "--Ticks" does not match "--ticks".
		if (!IsEngineSwitch(Name))
		{
			return Name == Arg;
		}
		return Name.size() == Arg.size() && strncasecmp(Name.c_str(), Arg.c_str(), Name.size()) == 0;
	}

	void PrintUsage(std::FILE* Stream, const std::string& Program, const std::vector<FProgramOption>& Options)
	{
		std::fprintf(Stream, "usage: %s [options]\n", Program.c_str());
		size_t Width = 0;
		for (const FProgramOption& Option : Options)
		{
			// The extra 1 is the space between name and value: "--project DIR" takes 9 + 1 + 3 =
			// 13 columns.
			Width = std::max(Width, Option.Name.size() + (Option.ValueName.empty() ? 0 : Option.ValueName.size() + 1));
		}
		for (const FProgramOption& Option : Options)
		{
			const std::string Form = Option.ValueName.empty() ? Option.Name : Option.Name + " " + Option.ValueName;
			std::fprintf(Stream, "  %-*s  %s\n", static_cast<int>(Width), Form.c_str(), Option.Help.c_str());
		}
		std::fflush(Stream);
	}

	void PrintLine(const char* Label, const FString& Value)
	{
		std::printf("%s%s\n", Label, Value.ToUTF8().c_str());
	}

	void ReportStart()
	{
		PrintLine("Game name: ", FApp::GetGameName());
		PrintLine("Project name: ", FApp::GetProjectName());
		TArray<FString> Packages;
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			if (It->GetName().StartsWith(TEXT("/Script/")))
			{
				Packages.Add(It->GetName());
			}
		}
		// Sorted so that the report does not depend on the order in which objects are iterated.
		Packages.Sort();
		std::printf("Registered packages:\n");
		for (const FString& Package : Packages)
		{
			PrintLine("  ", Package);
		}
		std::fflush(stdout);
	}

	bool ParseTicks(const std::string& Text, int32& OutTicks)
	{
		// strtoll would accept leading spaces and signs, so the first character must be a digit:
		// "+5", " 5" and "-5" are refused.
		if (Text.empty() || Text[0] < '0' || Text[0] > '9')
		{
			return false;
		}
		// strtoll reports overflow through errno but does not clear it, so an older error would
		// otherwise look like a bad number.
		errno = 0;
		char* End = nullptr;
		const long long Value = std::strtoll(Text.c_str(), &End, 10);
		// The end check refuses "12x", and the upper limit keeps the cast to int32 exact.
		if (errno != 0 || *End != '\0' || Value > 1000000000LL)
		{
			return false;
		}
		OutTicks = static_cast<int32>(Value);
		return true;
	}

	std::string BaseName(const char* Path)
	{
		const std::string Text = Path != nullptr && *Path != '\0' ? Path : "program";
		const size_t Slash = Text.rfind('/');
		return Slash == std::string::npos ? Text : Text.substr(Slash + 1);
	}

	enum class EParse { Run, Help, Bad };

	// Applies every argument to the first option of that name; reports the first fault.
	EParse ParseArguments(int32 ArgC, const char* const* ArgV, const std::vector<FProgramOption>& Options, const std::string& Program)
	{
		for (int32 Index = 1; Index < ArgC; ++Index)
		{
			const std::string Arg = ArgV[Index] != nullptr ? ArgV[Index] : "";
			if (Arg == "--help" || Arg == "-h")
			{
				return EParse::Help;
			}
			const size_t Equals = Arg.find('=');
			// Without "=" the position is npos and the whole argument is the name; "--ticks=5"
			// splits into "--ticks" and "5".
			const std::string Name = Arg.substr(0, Equals);
			const FProgramOption* Found = nullptr;
			for (const FProgramOption& Option : Options)
			{
				if (NameMatches(Option.Name, Name))
				{
					Found = &Option;
					break;
				}
			}
			if (Found == nullptr || (Equals != std::string::npos && Found->ValueName.empty()))
			{
				std::fprintf(stderr, "%s: %s '%s'\n", Program.c_str(), Found == nullptr ? "unknown option" : "this option takes no value:", Arg.c_str());
				return EParse::Bad;
			}
			std::string Value;
			if (!Found->ValueName.empty())
			{
				if (Equals != std::string::npos)
				{
					Value = Arg.substr(Equals + 1);
				}
				else if (Index + 1 < ArgC && ArgV[Index + 1] != nullptr)
				{
					// Consumes the next argument as the value even if it begins with a dash; the
					// increment keeps the loop from reading it as an option.
					Value = ArgV[++Index];
				}
				else
				{
					std::fprintf(stderr, "%s: %s needs %s\n", Program.c_str(), Found->Name.c_str(), Found->ValueName.c_str());
					return EParse::Bad;
				}
			}
			// An empty string means success. An option without an Apply function is accepted and
			// does nothing here, though it still reaches the engine command line.
			const std::string Error = Found->Apply ? Found->Apply(Value) : std::string();
			if (!Error.empty())
			{
				std::fprintf(stderr, "%s: %s\n", Program.c_str(), Error.c_str());
				return EParse::Bad;
			}
		}
		return EParse::Run;
	}

	// The command line as the engine keeps it, for FParse::Param and FCommandLine::Get.
	void SetEngineCommandLine(int32 ArgC, const char* const* ArgV)
	{
		std::string Line;
		for (int32 Index = 1; Index < ArgC; ++Index)
		{
			if (Index > 1)
			{
				Line += ' ';
			}
			Line += ArgV[Index] != nullptr ? ArgV[Index] : "";
		}
		FCommandLine::Set(*FString::FromUTF8(Line));
	}

	// Waits for the wall clock between fixed steps; a step that came late moves the
	// schedule instead of running the missed steps back to back.
	class FTickPacer
	{
	public:
		explicit FTickPacer(double StepSeconds)
			: Step(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(StepSeconds)))
			, Next(Clock::now())
		{
		}

		void WaitForNextStep()
		{
			Next += Step;
			Clock::time_point Now = Clock::now();
			// Only a delay of more than one whole step resets the schedule. With 20 ms steps and a
			// step due at 100, arriving at 130 makes 130 the new base; arriving at 115 returns at
			// once and keeps 100, so the next step is still due at 120.
			if (Next + Step < Now)
			{
				Next = Now;
				return;
			}
			for (; GExitSignal == 0 && Now < Next; Now = Clock::now())
			{
				// Short waits so that a signal handled on another thread is seen soon; a
				// window's waiter wakes early for its events.
				const Clock::duration Left = std::min<Clock::duration>(Next - Now, std::chrono::milliseconds(10));
				FFrameWait::Wait(std::chrono::duration<double>(Left).count());
			}
		}

	private:
		using Clock = std::chrono::steady_clock;
		Clock::duration Step;
		Clock::time_point Next;
	};
}

void SetProgramExitCode(int32 Code)
{
	int32 Unset = 0;
	// Stores the code only while the value is still 0, so the first nonzero code wins: 3 followed
	// by 5 leaves 3.
	GLateExitCode.compare_exchange_strong(Unset, Code);
}

void FProgramOptions::Register(FProgramOption Option)
{
	std::lock_guard<std::mutex> Lock(RegistryMutex());
	Registry().push_back(std::move(Option));
}

std::vector<FProgramOption> FProgramOptions::GetRegistered()
{
	std::lock_guard<std::mutex> Lock(RegistryMutex());
	// Returns a copy made under the lock, so the caller can go through it while others register.
	return Registry();
}

int32 GuardedMain(int32 ArgC, const char* const* ArgV, const FMainSettings& Settings)
{
	FEngineLoopSettings LoopSettings = Settings.Loop;
	int32 Ticks = Settings.DefaultTicks;
	bool bBenchmarking = false;
	const std::string Program = BaseName(ArgC > 0 ? ArgV[0] : nullptr);
	// Drops a code left by an earlier run or set before this point.
	GLateExitCode = 0;

	// The lambdas write to locals of this function by reference, so these options must not outlive
	// the call. Repeated options are applied in turn: "--ticks 5 --ticks 7" runs 7 ticks.
	std::vector<FProgramOption> Options = {
		{"--help", "", "print this and exit", nullptr},
		{"--ticks", "N", "ticks to run, 0 until asked to stop (default " + std::to_string(Settings.DefaultTicks) + ")",
			[&Ticks](const std::string& Value) {
				return ParseTicks(Value, Ticks) ? std::string() : std::string("--ticks needs a whole number from 0 to 1000000000");
			}},
		{"--project", "DIR", "the project folder (the one holding Config/)",
			[&LoopSettings](const std::string& Value) {
				struct stat Info;
				if (Value.empty())
				{
					return std::string("--project needs a folder");
				}
				if (::stat(Value.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
				{
					return "--project: no folder '" + Value + "'";
				}
				LoopSettings.ProjectDir = FString::FromUTF8(Value);
				return std::string();
			}},
		{"-benchmark", "", "run the fixed steps one after another, without waiting for the clock",
			[&bBenchmarking](const std::string&) {
				bBenchmarking = true;
				return std::string();
			}},
		{"-nothreading", "", "run without worker threads where there is a choice", nullptr},
	};
	// Parsing takes the first option of a name, so built-in ones win over those in the settings,
	// and those win over registered ones.
	Options.insert(Options.end(), Settings.Options.begin(), Settings.Options.end());
	const std::vector<FProgramOption> Registered = FProgramOptions::GetRegistered();
	Options.insert(Options.end(), Registered.begin(), Registered.end());

	switch (ParseArguments(ArgC, ArgV, Options, Program))
	{
	case EParse::Help:
		PrintUsage(stdout, Program, Options);
		return 0;
	case EParse::Bad:
		PrintUsage(stderr, Program, Options);
		return 2;
	case EParse::Run:
		break;
	}
	SetEngineCommandLine(ArgC, ArgV);
	FApp::SetBenchmarking(bBenchmarking);

	// Declared before EngineLoop, so the old signal handlers come back only after the loop object
	// is destroyed.
	const FScopedExitSignals ExitSignals;
	FEngineLoop EngineLoop;
	int32 Result = EngineLoop.PreInit(LoopSettings);
	if (Result == 0)
	{
		Result = EngineLoop.Init();
	}
	if (Result == 0 && Settings.bReportStartAndExit)
	{
		ReportStart();
	}
	if (Result == 0 && Settings.OnInit)
	{
		Result = Settings.OnInit(EngineLoop);
	}
	if (Result == 0)
	{
		FTickPacer Pacer(EngineLoop.GetFixedDeltaSeconds());
		// The first tick runs without waiting. With Ticks at 0 the count never ends the loop, only
		// an exit request does.
		for (int32 Tick = 0; Ticks == 0 || Tick < Ticks; ++Tick)
		{
			if (Tick > 0 && !FApp::IsBenchmarking())
			{
				Pacer.WaitForNextStep();
			}
			// Checked after the wait, which a signal cuts short, so no further tick runs once a
			// signal has been seen here.
			if (GExitSignal != 0 && !IsEngineExitRequested())
			{
				RequestEngineExit(GExitSignal == SIGINT ? TEXT("SIGINT") : TEXT("SIGTERM"));
			}
			if (IsEngineExitRequested())
			{
				break;
			}
			EngineLoop.Tick();
		}
	}
	// Also reached when PreInit, Init or OnInit returned nonzero, so OnExit must cope with an
	// engine that did not start fully.
	if (Settings.OnExit)
	{
		Settings.OnExit(EngineLoop);
	}
	if (Settings.bReportStartAndExit)
	{
		std::printf("Ticks: %llu\n", static_cast<unsigned long long>(EngineLoop.GetTickCount()));
		std::fflush(stdout);
	}
	EngineLoop.Exit();
	// A startup failure takes precedence. The late code is read after Exit, so one set during
	// shutdown still counts.
	return Result != 0 ? Result : GLateExitCode.load();
}
