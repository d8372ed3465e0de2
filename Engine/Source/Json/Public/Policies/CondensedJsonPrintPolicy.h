#pragma once

// Condensed printing: no white space at all.

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

template <class CharType = TCHAR>
struct TCondensedJsonPrintPolicy
{
	static constexpr bool bPretty = false;
	static void WriteLineTerminator(FString&) {}
	static void WriteTabs(FString&, int32) {}
	static void WriteSpace(FString&) {}
};
