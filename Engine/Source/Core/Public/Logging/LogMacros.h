/*
 * Filters, formats and hands on log messages. UE_LOG decides in two stages: the compile-time level
 * in the category's type removes a call from the program, then the run-time level in the category
 * object skips it before the message is formatted. What passes goes to KestoLog::Write, or to
 * WriteFatal, which does not return. FMsg::Logf reaches the same two functions but takes only a
 * category name, so neither level filters it. FLogCapture objects get the lines through Receive
 * and answer queries about them.
 */
#pragma once

// UE_LOG and the log-category macros. Every line goes to standard error as
// "Category: Verbosity: Message" ("Category: Message" for the Log level), and to
// every FLogCapture alive at the time. A Fatal line stops the program.

#include <type_traits>
#include <vector>

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Logging/LogCategory.h"
#include "Logging/LogVerbosity.h"

namespace KestoLog
{
	// Gets the category's name and not its object, so checking the level is up to the caller.
	void Write(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message);
	[[noreturn]] void WriteFatal(const FName& Category, const FString& Message, const char* File, int32 Line);
}

// A Fatal line skips both level checks, so no category setting can silence it. For the rest, a
// category compiled at Warning (3) drops a Log line (5) because 5 <= 3 is false. The arguments of
// a dropped or suppressed line are not evaluated, so they must not have side effects the program
// relies on. The do/while (0) makes the macro one statement, usable in an if/else without braces.
#define UE_LOG(CategoryName, Verbosity, Format, ...)                                                                        \
	do                                                                                                                      \
	{                                                                                                                       \
		if constexpr (ELogVerbosity::Verbosity == ELogVerbosity::Fatal)                                                     \
		{                                                                                                                   \
			::KestoLog::WriteFatal(CategoryName.GetCategoryName(), FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__),    \
				__FILE__, __LINE__);                                                                                        \
		}                                                                                                                   \
		else if constexpr ((ELogVerbosity::Verbosity & ELogVerbosity::VerbosityMask)                                        \
			<= std::remove_reference_t<decltype(CategoryName)>::CompileTimeVerbosity)                                         \
		{                                                                                                                   \
			if (!CategoryName.IsSuppressed(ELogVerbosity::Verbosity))                                                       \
			{                                                                                                               \
				::KestoLog::Write(CategoryName.GetCategoryName(), ELogVerbosity::Verbosity,                                 \
					FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));                                                    \
			}                                                                                                               \
		}                                                                                                                   \
	} while (0)

// Condition is evaluated before any level check, so it runs even where the level removes the
// message.
#define UE_CLOG(Condition, CategoryName, Verbosity, Format, ...)                                                            \
	do                                                                                                                      \
	{                                                                                                                       \
		if (Condition)                                                                                                      \
		{                                                                                                                   \
			UE_LOG(CategoryName, Verbosity, Format __VA_OPT__(, ) __VA_ARGS__);                                            \
		}                                                                                                                   \
	} while (0)

#define UE_LOG_ACTIVE(CategoryName, Verbosity) (!CategoryName.IsSuppressed(ELogVerbosity::Verbosity))

// Gives each category its own type, because UE_LOG reads the compile-time level from the type
// through decltype. The variable is only declared here and needs one DEFINE_LOG_CATEGORY in a
// source file. The closing semicolon is part of the macro.
#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                                   \
	extern struct FLogCategory##CategoryName                                                                                \
		: public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity>                       \
	{                                                                                                                       \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {}                                                \
	} CategoryName;

// Needs the struct from DECLARE_LOG_CATEGORY_EXTERN to be visible. A second definition in the
// program would fail to link.
#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

// Type and object in one step. Being static, each source file that expands it gets its own object
// with its own run-time level.
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                                    \
	static struct FLogCategory##CategoryName                                                                                \
		: public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity>                       \
	{                                                                                                                       \
		FLogCategory##CategoryName() : FLogCategory(TEXT(#CategoryName)) {}                                                \
	} CategoryName;

// All levels are compiled in, but at the default level a Verbose line (6) is suppressed, as 6 <= 5
// is false, until SetVerbosity raises the level.
DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)

// Logging with a verbosity known only at run time (what UE_LOG does at compile time).
struct FMsg
{
	template <typename... Types>
	static void Logf(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, Types... Args)
	{
		// The mask strips the flag bits first: BreakOnLog | Fatal is 0x81, and 0x81 & 0xf gives 1,
		// which is Fatal. WriteFatal does not return, so the Write below is not reached in that
		// case.
		if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
		{
			::KestoLog::WriteFatal(Category, FString::Printf(Format, Args...), File, Line);
		}
		::KestoLog::Write(Category, Verbosity, FString::Printf(Format, Args...));
	}
};

struct FCapturedLogLine
{
	FString Category;
	ELogVerbosity::Type Verbosity = ELogVerbosity::NoLogging;
	FString Message;
};

// For tests: records every line logged from any thread while it is alive.
class FLogCapture
{
public:
	FLogCapture();
	~FLogCapture();
	// A copy would share the State pointer with the original.
	FLogCapture(const FLogCapture&) = delete;
	FLogCapture& operator=(const FLogCapture&) = delete;

	// Returned by value, so the caller can walk the result while other threads go on logging.
	TArray<FCapturedLogLine> GetLines() const;
	int32 Num() const;
	// Lines whose message contains the text (case-sensitive), optionally only of one verbosity.
	int32 Count(const TCHAR* MessageSubstring, ELogVerbosity::Type Verbosity = ELogVerbosity::NoLogging) const;
	// Leaves the verbosity at NoLogging, which Count takes as lines of any verbosity.
	bool Contains(const TCHAR* MessageSubstring) const { return Count(MessageSubstring) > 0; }
	void Clear();

	// Called by the log for each line; any thread.
	void Receive(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message);

private:
	struct FState;
	FState* State;
};
