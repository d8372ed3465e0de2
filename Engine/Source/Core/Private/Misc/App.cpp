/*
 * Keeps process-wide application state: names, frame times, mode flags and the exit request. The
 * setters and getters go through one lazily built state object, which has no locking. The exit
 * request is a separate atomic flag, so one thread may raise it while another polls it.
 */
#include "Misc/App.h"

#include "Logging/LogMacros.h"

#include <atomic>
#include <string>

namespace
{
	// Function-local so that module registrations running at static initialisation in
	// other libraries find them constructed.
	struct FAppState
	{
		std::u16string ProjectName;
		std::u16string GameName;
		double CurrentTime = 0.0;
		double LastTime = 0.0;
		double DeltaTime = 1.0 / 30.0;
		double FixedDeltaTime = 1.0 / 30.0;
		bool bUseFixedTimeStep = true;
		bool bBenchmarking = false;
	};

	FAppState& State()
	{
		// Allocated once and not deleted, so the state also stays usable while other static
		// objects are being destroyed.
		static FAppState* Instance = new FAppState();
		return *Instance;
	}

	std::atomic<bool> GExitRequested{false};
}

DEFINE_LOG_CATEGORY_STATIC(LogCore, Log, All)

uint64 GFrameCounter = 0;

const TCHAR* FApp::GetProjectName()
{
	// The pointer leads into the stored string and is good only until the next SetProjectName.
	return State().ProjectName.c_str();
}

void FApp::SetProjectName(const TCHAR* InProjectName)
{
	// Null is stored as an empty name, because assigning a null pointer to a std::u16string is
	// undefined.
	State().ProjectName = InProjectName != nullptr ? InProjectName : u"";
}

bool FApp::HasProjectName()
{
	return !State().ProjectName.empty();
}

const TCHAR* FApp::GetGameName()
{
	return State().GameName.c_str();
}

void FApp::SetGameName(const TCHAR* InGameName)
{
	State().GameName = InGameName != nullptr ? InGameName : u"";
}

FString FApp::GetName()
{
	return FString(GetGameName());
}

double FApp::GetCurrentTime()
{
	return State().CurrentTime;
}

void FApp::SetCurrentTime(double Seconds)
{
	// The old time must be saved before it is overwritten: after calls with 1.0 and 1.5, the last
	// time is 1.0 and the current 1.5. DeltaTime is not derived from them; it changes through
	// SetDeltaTime.
	State().LastTime = State().CurrentTime;
	State().CurrentTime = Seconds;
}

double FApp::GetLastTime()
{
	return State().LastTime;
}

double FApp::GetDeltaTime()
{
	return State().DeltaTime;
}

void FApp::SetDeltaTime(double Seconds)
{
	State().DeltaTime = Seconds;
}

double FApp::GetFixedDeltaTime()
{
	return State().FixedDeltaTime;
}

void FApp::SetFixedDeltaTime(double Seconds)
{
	State().FixedDeltaTime = Seconds;
}

bool FApp::UseFixedTimeStep()
{
	return State().bUseFixedTimeStep;
}

void FApp::SetUseFixedTimeStep(bool bVal)
{
	State().bUseFixedTimeStep = bVal;
}

bool FApp::IsBenchmarking()
{
	return State().bBenchmarking;
}

void FApp::SetBenchmarking(bool bVal)
{
	State().bBenchmarking = bVal;
}

bool FApp::CanEverRender()
{
	return false;
}

void RequestEngineExit(const TCHAR* ReasonString)
{
	UE_LOG(LogCore, Log, TEXT("Engine exit requested (reason: %s)"), ReasonString != nullptr ? ReasonString : TEXT(""));
	GExitRequested.store(true);
}

void ResetEngineExitRequested()
{
	GExitRequested.store(false);
}

bool IsEngineExitRequested()
{
	return GExitRequested.load();
}
