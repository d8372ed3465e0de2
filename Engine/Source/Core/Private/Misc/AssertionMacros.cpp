#include "Misc/AssertionMacros.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Containers/StringConv.h"
#include "String/PrintfImpl.h"

namespace KestoAssert
{
	void CheckFailed(const char* Expr, const char* File, int Line)
	{
		std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %d]\n", Expr, File, Line);
		std::fflush(stderr);
		std::abort();
	}

	void CheckFailedf(const char* Expr, const char* File, int Line, const TCHAR* Format, ...)
	{
		va_list Args;
		va_start(Args, Format);
		const FString Message = KestoPrintf::VPrintf(Format, Args);
		va_end(Args);
		std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %d]\n%s\n", Expr, File, Line, Message.ToUTF8().c_str());
		std::fflush(stderr);
		std::abort();
	}

	bool EnsureFailed(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported)
	{
		if (!bReported.exchange(true))
		{
			std::fprintf(stderr, "Ensure condition failed: %s [File:%s] [Line: %d]\n", Expr, File, Line);
			std::fflush(stderr);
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
			std::fprintf(stderr, "Ensure condition failed: %s [File:%s] [Line: %d]\n%s\n", Expr, File, Line, Message.ToUTF8().c_str());
			std::fflush(stderr);
		}
		return false;
	}
}
