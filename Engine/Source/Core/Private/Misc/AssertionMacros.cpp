#include "Misc/AssertionMacros.h"

#include <cstdio>
#include <cstdlib>

#include "Containers/StringConv.h"
#include "String/PrintfImpl.h"

namespace
{
	void Report(const char* Kind, const char* Expr, const char* File, int Line, const FString* Message)
	{
		std::fprintf(stderr, "%s: %s [File:%s] [Line: %d]\n", Kind, Expr, File, Line);
		if (Message)
		{
			std::fprintf(stderr, "%s\n", Message->ToUTF8().c_str());
		}
		std::fflush(stderr);
	}
}

namespace KestoAssert
{
	void CheckFailed(const char* Expr, const char* File, int Line)
	{
		Report("Assertion failed", Expr, File, Line, nullptr);
		std::abort();
	}

	void CheckFailedArgs(const char* Expr, const char* File, int Line, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs)
	{
		const FString Message = KestoPrintf::Format(Format, Args, NumArgs);
		Report("Assertion failed", Expr, File, Line, &Message);
		std::abort();
	}

	bool EnsureFailed(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported)
	{
		if (!bReported.exchange(true))
		{
			Report("Ensure condition failed", Expr, File, Line, nullptr);
		}
		return false;
	}

	bool EnsureFailedArgs(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs)
	{
		if (!bReported.exchange(true))
		{
			const FString Message = KestoPrintf::Format(Format, Args, NumArgs);
			Report("Ensure condition failed", Expr, File, Line, &Message);
		}
		return false;
	}
}
