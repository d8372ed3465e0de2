#include "Misc/AssertionMacros.h"

#include <cstdarg>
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

	void CheckFailedf(const char* Expr, const char* File, int Line, const TCHAR* Format, ...)
	{
		va_list Args;
		va_start(Args, Format);
		const FString Message = KestoPrintf::VPrintf(Format, Args);
		va_end(Args);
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

	bool EnsureFailedf(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported, const TCHAR* Format, ...)
	{
		if (!bReported.exchange(true))
		{
			va_list Args;
			va_start(Args, Format);
			const FString Message = KestoPrintf::VPrintf(Format, Args);
			va_end(Args);
			Report("Ensure condition failed", Expr, File, Line, &Message);
		}
		return false;
	}
}
