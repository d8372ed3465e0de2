#include "OpenAnotherApplication.h"

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

#include "HAL/PlatformProcess.h"
#include "HAL/WindowsCommandLine.h"

KESTO_IMPLEMENT_CLASS(UOpenAnotherApplication, "/Script/Updater", CLASS_None)
{
	const EFunctionFlags Flags = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Private);
	const std::initializer_list<FParamSpec> Params = {"filename", "arguments", "launchDetached", "launchHidden", "launchReallyHidden"};
	B.Function<&UOpenAnotherApplication::OpenProgram>("OpenProgram", Flags, Params);
	B.Function<&UOpenAnotherApplication::OpenProgramAsAdmin>("OpenProgramAsAdmin", Flags, Params);
}

namespace
{
	constexpr const char* PkexecPath = "/usr/bin/pkexec";

	void StartDetached(const FString& Program, const FString& Arguments, int32 ShowCommand)
	{
		FProcHandle Handle = FPlatformProcess::CreateProc(*Program, *Arguments, true, ShowCommand == 7, ShowCommand == 0,
			nullptr, 0, nullptr, nullptr);
		FPlatformProcess::CloseProc(Handle);
	}

	class FSystemElevatedLauncher final : public IElevatedLauncher
	{
	public:
		void Launch(const FElevatedStart& Start) override
		{
			if (::geteuid() == 0)
			{
				StartDetached(Start.File, Start.Parameters, Start.ShowCommand);
				return;
			}
			// pkexec asks the user and starts the program as root; it is used by its
			// absolute path only, never found through PATH.
			if (::access(PkexecPath, X_OK) == 0)
			{
				FString Arguments = FWindowsCommandLine::QuoteArgument(Start.File);
				if (!Start.Parameters.IsEmpty())
				{
					Arguments += TEXT(" ") + Start.Parameters;
				}
				StartDetached(FString(PkexecPath), Arguments, Start.ShowCommand);
			}
		}
	};

	std::atomic<IElevatedLauncher*>& LauncherSlot()
	{
		static std::atomic<IElevatedLauncher*> Slot{nullptr};
		return Slot;
	}

	// The program to elevate must be exactly the file content named: an absolute
	// path to an existing regular file. A quote cannot be part of a program name on a
	// command line, so such a path cannot be started faithfully either.
	bool IsElevatable(const FString& File)
	{
		if (!File.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) || File.Contains(TEXT("\"")))
		{
			return false;
		}
		struct stat Status;
		return ::stat(File.ToUTF8().c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
	}

	// The Windows show command for the flags (a really hidden start wins).
	int32 ShowCommandFor(bool bLaunchHidden, bool bLaunchReallyHidden)
	{
		return bLaunchReallyHidden ? 0 : bLaunchHidden ? 7 : 1;
	}
}

IElevatedLauncher& IElevatedLauncher::Get()
{
	static FSystemElevatedLauncher System;
	IElevatedLauncher* Replacement = LauncherSlot().load();
	return Replacement ? *Replacement : System;
}

void IElevatedLauncher::Set(IElevatedLauncher* Launcher)
{
	LauncherSlot().store(Launcher);
}

void UOpenAnotherApplication::OpenProgram(const FText& filename, const FText& arguments, bool launchDetached,
	bool launchHidden, bool launchReallyHidden)
{
	FProcHandle Handle = FPlatformProcess::CreateProc(*filename.ToString(), *arguments.ToString(), launchDetached,
		launchHidden, launchReallyHidden, nullptr, 0, nullptr, nullptr);
	FPlatformProcess::CloseProc(Handle);
}

void UOpenAnotherApplication::OpenProgramAsAdmin(const FText& filename, const FText& arguments, bool /*launchDetached*/,
	bool launchHidden, bool launchReallyHidden)
{
	FElevatedStart Start;
	Start.File = filename.ToString();
	if (!IsElevatable(Start.File))
	{
		return;
	}
	Start.Parameters = arguments.ToString();
	Start.ShowCommand = ShowCommandFor(launchHidden, launchReallyHidden);
	IElevatedLauncher::Get().Launch(Start);
}
