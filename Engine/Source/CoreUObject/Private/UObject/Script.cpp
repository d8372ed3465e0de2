/*
 * Reports script exceptions: the kinds listed in the switch go to the warning log, and then every
 * kind, logged or not, is broadcast to the OnScriptException listeners.
 */
#include "UObject/Script.h"

#include "ObjectInternals.h"

FBlueprintCoreDelegates::FOnScriptDebuggingEvent FBlueprintCoreDelegates::OnScriptException;

void FBlueprintCoreDelegates::ThrowScriptException(const UObject* ActiveObject, FFrame& StackFrame, const FBlueprintExceptionInfo& Info)
{
	switch (Info.GetType())
	{
	case EBlueprintExceptionType::AccessViolation:
	case EBlueprintExceptionType::InfiniteLoop:
	case EBlueprintExceptionType::NonFatalError:
	case EBlueprintExceptionType::FatalError:
		// A null ActiveObject is logged as None.
		KestoObjects::LogWarning(TEXT("Script exception in %s: %s"), ActiveObject ? *ActiveObject->GetFullName() : TEXT("None"),
			*Info.GetDescription().ToString());
		break;
	default:
		break;
	}
	OnScriptException.Broadcast(ActiveObject, StackFrame, Info);
}
