/*
 * Passes text to and from the current backend's clipboard: a null string is copied as empty text,
 * a nonzero result is logged, and a failed read leaves Dest empty.
 */
#include "HAL/PlatformApplicationMisc.h"

#include "GenericPlatform/GenericApplication.h"
#include "Logging/LogMacros.h"

DEFINE_LOG_CATEGORY_STATIC(LogApplicationCore, Log, All);

void FPlatformApplicationMisc::ClipboardCopy(const TCHAR* Str)
{
	const int32 Error = FPlatformApplication::Get().SetClipboardText(FString(Str != nullptr ? Str : TEXT("")));
	if (Error != 0)
	{
		UE_LOG(LogApplicationCore, Error, TEXT("SetClipboardData failed with error code %i"), Error);
	}
}

void FPlatformApplicationMisc::ClipboardPaste(FString& Dest)
{
	FString Text;
	Dest = FPlatformApplication::Get().GetClipboardText(Text) ? Text : FString();
}
