/*
 * Threading counts as supported unless the command line carries "nothreading".
 */
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

bool FPlatformProcess::SupportsMultithreading()
{
	return !FParse::Param(FCommandLine::Get(), TEXT("nothreading"));
}
