#pragma once

#include "CoreMinimal.h"

class FGenericWindow;

enum class EMouseButtons : uint8
{
	Left,
	Middle,
	Right,
	Invalid,
};

// Modifier keys held while an event happened.
struct FPlatformModifierKeys
{
	bool bShift = false;
	bool bControl = false;
	bool bAlt = false;
};

// Where the platform layer sends what the system reports. Positions are physical pixels
// relative to the window's top-left corner.
class FGenericApplicationMessageHandler
{
public:
	virtual ~FGenericApplicationMessageHandler() = default;

	virtual void OnMouseDown(const TSharedPtr<FGenericWindow>&, EMouseButtons, FVector2D, FPlatformModifierKeys) {}
	virtual void OnMouseUp(const TSharedPtr<FGenericWindow>&, EMouseButtons, FVector2D, FPlatformModifierKeys) {}
	virtual void OnMouseMove(const TSharedPtr<FGenericWindow>&, FVector2D, FPlatformModifierKeys) {}
	virtual void OnMouseWheel(const TSharedPtr<FGenericWindow>&, float, FVector2D, FPlatformModifierKeys) {}
	// KeyName is the key's engine name ("A", "BackSpace", "Enter"); Character the text
	// it types (0 for none).
	virtual void OnKeyDown(const TSharedPtr<FGenericWindow>&, const FString&, TCHAR, bool, FPlatformModifierKeys) {}
	virtual void OnKeyUp(const TSharedPtr<FGenericWindow>&, const FString&, FPlatformModifierKeys) {}
	virtual void OnSizeChanged(const TSharedPtr<FGenericWindow>&, int32, int32) {}
	virtual void OnMovedWindow(const TSharedPtr<FGenericWindow>&, int32, int32) {}
	// The user asked to close the window (the window stays until someone destroys it).
	virtual void OnWindowClose(const TSharedPtr<FGenericWindow>&) {}
	virtual void OnWindowActivationChanged(const TSharedPtr<FGenericWindow>&, bool) {}
};
