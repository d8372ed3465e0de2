#pragma once

// check() stops the program with the failed expression and its place; it is
// how a bad container index shows up in tests instead of corrupting memory.
// ensure() reports once per call site and lets the program go on.

#include <atomic>

#include "CoreTypes.h"
#include "Misc/FormatArgs.h"

namespace KestoAssert
{
	[[noreturn]] void CheckFailed(const char* Expr, const char* File, int Line);
	[[noreturn]] void CheckFailedArgs(const char* Expr, const char* File, int Line, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs);
	// Returns false so that ensure() yields the expression's value.
	bool EnsureFailed(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported);
	bool EnsureFailedArgs(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs);

	template <typename... Types>
	[[noreturn]] void CheckFailedf(const char* Expr, const char* File, int Line, const TCHAR* Format, Types... Values)
	{
		const FFormatArg Args[sizeof...(Types) + 1] = {FFormatArg::Make(Values)..., FFormatArg::Make(0)};
		CheckFailedArgs(Expr, File, Line, Format, Args, static_cast<int32>(sizeof...(Types)));
	}

	template <typename... Types>
	bool EnsureFailedf(const char* Expr, const char* File, int Line, std::atomic<bool>& bReported, const TCHAR* Format, Types... Values)
	{
		const FFormatArg Args[sizeof...(Types) + 1] = {FFormatArg::Make(Values)..., FFormatArg::Make(0)};
		return EnsureFailedArgs(Expr, File, Line, bReported, Format, Args, static_cast<int32>(sizeof...(Types)));
	}
}

#define check(expr) \
	do { if (UNLIKELY(!(expr))) { ::KestoAssert::CheckFailed(#expr, __FILE__, __LINE__); } } while (0)
#define checkf(expr, format, ...) \
	do { if (UNLIKELY(!(expr))) { ::KestoAssert::CheckFailedf(#expr, __FILE__, __LINE__, format __VA_OPT__(,) __VA_ARGS__); } } while (0)
#define verify(expr) check(expr)
#define verifyf(expr, format, ...) checkf(expr, format __VA_OPT__(,) __VA_ARGS__)
#define checkNoEntry() ::KestoAssert::CheckFailed("Enclosing block should never be called", __FILE__, __LINE__)
#define checkNoReentry() do { } while (0)
#define unimplemented() ::KestoAssert::CheckFailed("Unimplemented function called", __FILE__, __LINE__)
// Debug-only checks are compiled out, as in the engine's shipping builds.
#define checkSlow(expr) do { } while (0)
#define checkfSlow(expr, format, ...) do { } while (0)
#define verifySlow(expr) do { (void)(expr); } while (0)

#define KESTO_ENSURE_ONCE_FLAG() ([]() -> std::atomic<bool>& { static std::atomic<bool> bReported{false}; return bReported; }())
#define ensure(expr) \
	(LIKELY(!!(expr)) || ::KestoAssert::EnsureFailed(#expr, __FILE__, __LINE__, KESTO_ENSURE_ONCE_FLAG()))
#define ensureMsgf(expr, format, ...) \
	(LIKELY(!!(expr)) || ::KestoAssert::EnsureFailedf(#expr, __FILE__, __LINE__, KESTO_ENSURE_ONCE_FLAG(), format __VA_OPT__(,) __VA_ARGS__))
// Reports every time, not only the first.
#define KESTO_ENSURE_FRESH_FLAG() ([]() -> std::atomic<bool>& { thread_local std::atomic<bool> bReported; bReported = false; return bReported; }())
#define ensureAlways(expr) \
	(LIKELY(!!(expr)) || ::KestoAssert::EnsureFailed(#expr, __FILE__, __LINE__, KESTO_ENSURE_FRESH_FLAG()))
#define ensureAlwaysMsgf(expr, format, ...) \
	(LIKELY(!!(expr)) || ::KestoAssert::EnsureFailedf(#expr, __FILE__, __LINE__, KESTO_ENSURE_FRESH_FLAG(), format __VA_OPT__(,) __VA_ARGS__))
