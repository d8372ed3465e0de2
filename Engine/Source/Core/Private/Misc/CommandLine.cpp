/*
 * Stores the process command line and tests a text for switches.
 */
#include "Misc/CommandLine.h"

#include "Containers/UnrealString.h"
#include "Misc/Parse.h"

namespace
{
	FString& CommandLineStorage()
	{
		static FString* Storage = new FString();
		return *Storage;
	}

	bool IsSpace(TCHAR Ch)
	{
		return Ch == TEXT(' ') || Ch == TEXT('\t') || Ch == TEXT('\r') || Ch == TEXT('\n');
	}
}

const TCHAR* FCommandLine::Get()
{
	// The pointer is good only until the next Set or Append, which may reallocate the text.
	return *CommandLineStorage();
}

void FCommandLine::Set(const TCHAR* NewCommandLine)
{
	CommandLineStorage() = FString(NewCommandLine);
}

void FCommandLine::Append(const TCHAR* AppendString)
{
	CommandLineStorage() += AppendString;
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	if (!Stream || !Param || !*Param)
	{
		return false;
	}
	const FString Wanted(Param);
	const FString Text(Stream);
	int32 Index = 0;
	while (Index < Text.Len())
	{
		while (Index < Text.Len() && IsSpace(Text[Index]))
		{
			++Index;
		}
		const int32 Start = Index;
		while (Index < Text.Len() && !IsSpace(Text[Index]))
		{
			++Index;
		}
		const FString Word = Text.Mid(Start, Index - Start);
		// The whole word after '-' or '/' must match, ignoring case: "-LOG" matches "log", but
		// "-log=1" and "-logs" do not. A lone '-' is too short to count.
		if (Word.Len() > 1 && (Word[0] == TEXT('-') || Word[0] == TEXT('/')) && Word.RightChop(1).Equals(Wanted, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}
