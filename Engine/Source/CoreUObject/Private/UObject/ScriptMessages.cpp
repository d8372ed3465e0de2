/*
 * Sends script messages to the LogScript category; a null message is logged as empty text.
 */
#include "UObject/Stack.h"

#include "Logging/LogMacros.h"

void FFrame::KismetExecutionMessage(const TCHAR* Message, ELogVerbosity::Type Verbosity, FName WarningId)
{
	(void)WarningId;
	static const FName LogScript(TEXT("LogScript"));
	KestoLog::Write(LogScript, Verbosity, FString(Message ? Message : TEXT("")));
}
