/*
 * Sends log lines to stderr and to registered FLogCapture objects, and holds the verbosity
 * threshold of a category. Write formats a line, then under the global mutex prints it and hands
 * the raw message to each capture, which stores it under its own mutex. The lock order is
 * therefore global first, capture second. Write does no filtering by level; SetVerbosity only
 * stores the threshold.
 */
#include "Logging/LogMacros.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "Misc/AssertionMacros.h"

DEFINE_LOG_CATEGORY(LogTemp)

namespace
{
	// Never destroyed, so logging works during static destruction too.
	struct FLogState
	{
		std::mutex Mutex;
		std::vector<FLogCapture*> Captures;
	};

	FLogState& State()
	{
		static FLogState* Instance = new FLogState();
		return *Instance;
	}

	FString FormatLine(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		FString Line = Category.ToString();
		Line += TEXT(": ");
		// Plain Log lines omit the level: "LogTemp: text", against "LogTemp: Warning: text".
		if ((Verbosity & ELogVerbosity::VerbosityMask) != ELogVerbosity::Log)
		{
			Line += ToString(Verbosity);
			Line += TEXT(": ");
		}
		Line += Message;
		return Line;
	}
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
		case ELogVerbosity::NoLogging: return TEXT("NoLogging");
		case ELogVerbosity::Fatal: return TEXT("Fatal");
		case ELogVerbosity::Error: return TEXT("Error");
		case ELogVerbosity::Warning: return TEXT("Warning");
		case ELogVerbosity::Display: return TEXT("Display");
		case ELogVerbosity::Log: return TEXT("Log");
		case ELogVerbosity::Verbose: return TEXT("Verbose");
		case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
		default: return TEXT("UnknownVerbosity");
	}
}

ELogVerbosity::Type ParseLogVerbosityFromString(const FString& VerbosityString)
{
	// Tries each level through ToString, so the accepted names stay in step with it; this needs
	// the enum values from Fatal to VeryVerbose to be consecutive. An unknown name ends as
	// NoLogging.
	for (uint8 Value = ELogVerbosity::Fatal; Value <= ELogVerbosity::VeryVerbose; ++Value)
	{
		const auto Verbosity = static_cast<ELogVerbosity::Type>(Value);
		if (VerbosityString == FString(ToString(Verbosity)))
		{
			return Verbosity;
		}
	}
	if (VerbosityString == FString(TEXT("All")))
	{
		return ELogVerbosity::All;
	}
	return ELogVerbosity::NoLogging;
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
	: Verbosity(static_cast<uint8>(InDefaultVerbosity & ELogVerbosity::VerbosityMask)),
	  DefaultVerbosity(InDefaultVerbosity),
	  CompileTimeVerbosityBase(InCompileTimeVerbosity),
	  CategoryName(InCategoryName)
{
	// The initializer stores the default unclamped; this call applies the compile-time limit,
	// which is set by then.
	SetVerbosity(InDefaultVerbosity);
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
	const uint8 Level = static_cast<uint8>(NewVerbosity & ELogVerbosity::VerbosityMask);
	const uint8 Limit = static_cast<uint8>(CompileTimeVerbosityBase & ELogVerbosity::VerbosityMask);
	// The lower number wins, so a category can't be raised above its compile-time limit at run
	// time.
	Verbosity.store(Level < Limit ? Level : Limit, std::memory_order_relaxed);
}

void KestoLog::Write(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	const std::string Line = FormatLine(Category, Verbosity, Message).ToUTF8();
	FLogState& Log = State();
	// Held through the whole loop, so lines don't mix and no capture can be destroyed while it is
	// receiving. The mutex isn't recursive: logging from inside Receive would deadlock.
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	std::fprintf(stderr, "%s\n", Line.c_str());
	for (FLogCapture* Capture : Log.Captures)
	{
		Capture->Receive(Category, Verbosity, Message);
	}
}

void KestoLog::WriteFatal(const FName& Category, const FString& Message, const char* File, int32 Line)
{
	Write(Category, ELogVerbosity::Fatal, Message);
	// Flushed before CheckFailed, so the message is out if that ends the process.
	std::fflush(stderr);
	KestoAssert::CheckFailed("Fatal error logged", File, Line);
}

struct FLogCapture::FState
{
	mutable std::mutex Mutex;
	std::vector<FCapturedLogLine> Lines;
};

FLogCapture::FLogCapture() : State(new FState())
{
	// The :: is needed because the member State hides the function. State is already allocated
	// here, as another thread may call Receive once the capture is registered and the mutex
	// released.
	FLogState& Log = ::State();
	std::lock_guard<std::mutex> Lock(Log.Mutex);
	Log.Captures.push_back(this);
}

FLogCapture::~FLogCapture()
{
	{
		// Taking the mutex waits for a running Write to finish; only after the removal may State
		// be deleted, since Receive uses it.
		FLogState& Log = ::State();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		std::erase(Log.Captures, this);
	}
	delete State;
}

void FLogCapture::Receive(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->Lines.push_back(FCapturedLogLine{Category.ToString(), Verbosity, Message});
}

TArray<FCapturedLogLine> FLogCapture::GetLines() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	TArray<FCapturedLogLine> Result;
	for (const FCapturedLogLine& Line : State->Lines)
	{
		Result.Add(Line);
	}
	return Result;
}

int32 FLogCapture::Num() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return static_cast<int32>(State->Lines.size());
}

int32 FLogCapture::Count(const TCHAR* MessageSubstring, ELogVerbosity::Type Verbosity) const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	int32 Result = 0;
	for (const FCapturedLogLine& Line : State->Lines)
	{
		// NoLogging serves as a wildcard for every level; otherwise the stored value must match
		// exactly.
		if (Verbosity != ELogVerbosity::NoLogging && Line.Verbosity != Verbosity)
		{
			continue;
		}
		if (Line.Message.Contains(MessageSubstring, ESearchCase::CaseSensitive))
		{
			++Result;
		}
	}
	return Result;
}

void FLogCapture::Clear()
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->Lines.clear();
}
