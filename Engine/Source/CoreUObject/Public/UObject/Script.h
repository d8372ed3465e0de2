#pragma once

// Script exceptions: how a function called by content reports a fault that
// content should see (an index outside a container, for one) without
// stopping the program. Nothing is thrown: the exception is an event that
// the engine loop, the log or a test listens to.

#include "Internationalization/Text.h"
#include "Misc/CoreDelegates.h"
#include "UObject/Detail/All.h"

namespace EBlueprintExceptionType
{
	enum Type
	{
		Breakpoint,
		Tracepoint,
		WireTracepoint,
		AccessViolation,
		InfiniteLoop,
		NonFatalError,
		FatalError,
		AbortExecution,
	};
}

class FBlueprintExceptionInfo
{
public:
	explicit FBlueprintExceptionInfo(EBlueprintExceptionType::Type InEventType, const FText& InDescription = FText::GetEmpty())
		: EventType(InEventType), Description(InDescription)
	{
	}

	EBlueprintExceptionType::Type GetType() const { return EventType; }
	const FText& GetDescription() const { return Description; }

private:
	EBlueprintExceptionType::Type EventType;
	FText Description;
};

struct FBlueprintCoreDelegates
{
	using FOnScriptDebuggingEvent = TCoreMulticastDelegate<const UObject*, const FFrame&, const FBlueprintExceptionInfo&>;

	// Listeners of script exceptions (called on the thread that raised them).
	static FOnScriptDebuggingEvent OnScriptException;

	// Reports the exception to the listeners and, for the error kinds, to the log.
	static void ThrowScriptException(const UObject* ActiveObject, FFrame& StackFrame, const FBlueprintExceptionInfo& Info);
};
