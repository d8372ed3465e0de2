// Asks the updater to end every program named like this one. Tests start it under a
// unique random name; it must end itself and never get to return.

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "UpdaterGenericFunctions.h"

int main()
{
	const FString Path = FPlatformProcess::GetApplicationName(FPlatformProcess::GetCurrentProcessId());
	UUpdaterGenericFunctions::KillProcessByName(FPaths::GetCleanFilename(Path));
	return 3;
}
