#pragma once

// Pretty printing: CR LF line breaks, one tab per nesting level, a space after ':'.

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

template <class CharType = TCHAR>
struct TPrettyJsonPrintPolicy
{
	static constexpr bool bPretty = true;
	static void WriteLineTerminator(FString& Out) { Out.Append(TEXT("\r\n")); }
	static void WriteTabs(FString& Out, int32 Count)
	{
		for (int32 I = 0; I < Count; ++I)
		{
			Out.AppendChar(TEXT('\t'));
		}
	}
	static void WriteSpace(FString& Out) { Out.AppendChar(TEXT(' ')); }
};
