#pragma once

// A Windows command line is one string; the started program splits it into argv
// itself, by the rules of the Windows C runtime. Our callers build such lines, so
// the process layer splits them by the same rules before it starts a program.
//
// The program name (argv[0]) is taken literally: up to the first space or tab, or
// between quotes when it starts with one; backslashes mean nothing there.
// For every later argument:
//   - spaces and tabs outside quotes separate arguments;
//   - a quote toggles quoting; "" inside a quoted part is one literal quote and the
//     part stays quoted;
//   - 2n backslashes and a quote: n backslashes, and the quote acts as above;
//   - 2n+1 backslashes and a quote: n backslashes and a literal quote;
//   - backslashes not followed by a quote are literal.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FWindowsCommandLine
{
	static TArray<FString> Split(const FString& CommandLine);

	// Quotes one argument (not the program name) so that Split gives it back unchanged.
	static FString QuoteArgument(const FString& Argument);
};
