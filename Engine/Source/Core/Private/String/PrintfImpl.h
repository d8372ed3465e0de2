#pragma once

#include <cstdarg>

#include "Containers/UnrealString.h"
#include "Misc/FormatArgs.h"

namespace KestoPrintf
{
	// Formats with typed arguments; missing arguments format as empty.
	FString Format(const TCHAR* Fmt, const FFormatArg* Args, int32 NumArgs);
	// Formats C variadic arguments read as the conversions say.
	FString VPrintf(const TCHAR* Fmt, va_list Args);
}
