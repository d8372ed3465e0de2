/*
 * Handles failed checks and ensures. A failed check prints to stderr and ends the process, while a
 * failed ensure writes an error to the log and lets the caller go on. The variants with arguments
 * format their message first and pass it to the same reporting helpers.
 */
#include "Misc/AssertionMacros.h"

#include <cstdio>
#include <cstdlib>

#include "Containers/StringConv.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "String/PrintfImpl.h"
#include "UObject/NameTypes.h"

namespace
{
	void Report(const char* Kind, const char* Expr, const char* File, int Line, const FString* Message)
	{
		std::fprintf(stderr, "%s: %s [File:%s] [Line: %d]\n", Kind, Expr, File, Line);
		if (Message)
		{
			std::fprintf(stderr, "%s\n", Message->ToUTF8().c_str());
		}
		// Flushed here because the callers go on to abort, which need not write out buffered
		// output.
		std::fflush(stderr);
	}
}

namespace
{
	// An ensure is an error line of the log (so log captures in tests see it), as in the engine.
	void ReportEnsure(const char* Expr, const char* File, int Line, const FString* Message)
	{
		FString Text = FString::Printf(TEXT("Ensure condition failed: %hs [File:%hs] [Line: %d]"), Expr, File, Line);
		if (Message)
		{
			Text += TEXT("\n");
			Text += *Message;
		}
		KestoLog::Write(FName(TEXT("LogOutputDevice")), ELogVerbosity::Error, Text);
	}
}

namespace KestoAssert
{
	void CheckFailed(const char* Expr, const char* File, int Line)
	{
		Report("Assertion failed", Expr, File, Line, nullptr);
		FPlatformMisc::HandleSystemError();
		std::abort();
	}

	void CheckFailedArgs(const char* Expr, const char* File, int Line, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs)
	{
		const FString Message = KestoPrintf::Format(Format, Args, NumArgs);
		Report("Assertion failed", Expr, File, Line, &Message);
		FPlatformMisc::HandleSystemError();
		std::abort();
	}

	bool EnsureFailed(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported)
	{
		// The exchange returns the old value, so of several threads failing on the same flag just
		// one reports. Later failures skip the formatting and logging as well.
		if (!bReported.exchange(true))
		{
			ReportEnsure(Expr, File, Line, nullptr);
		}
		// The result stands for the failed condition, so a caller can branch on it.
		return false;
	}

	bool EnsureFailedArgs(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs)
	{
		if (!bReported.exchange(true))
		{
			const FString Message = KestoPrintf::Format(Format, Args, NumArgs);
			ReportEnsure(Expr, File, Line, &Message);
		}
		return false;
	}
}
