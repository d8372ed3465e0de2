#pragma once

#include <cstdarg>

#include "Containers/UnrealString.h"

namespace KestoPrintf
{
	FString VPrintf(const TCHAR* Fmt, va_list Args);
}
