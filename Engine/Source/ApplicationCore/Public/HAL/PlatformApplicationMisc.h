#pragma once

// The system clipboard's text, through the process's platform backend.

#include "CoreMinimal.h"

struct FPlatformApplicationMisc
{
	// Replaces the clipboard's content with the text (an empty text too). When the system
	// refuses, logs "SetClipboardData failed with error code %i".
	static void ClipboardCopy(const TCHAR* Str);
	// The clipboard's text; empty when it holds none or cannot be read. The clipboard is
	// left as it is.
	static void ClipboardPaste(FString& Dest);
};
