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

	virtual void OnMouseDown(const TSharedPtr<FGenericWindow>& Window, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers) {}
	virtual void OnMouseUp(const TSharedPtr<FGenericWindow>& Window, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers) {}
	virtual void OnMouseMove(const TSharedPtr<FGenericWindow>& Window, FVector2D Position, FPlatformModifierKeys Modifiers) {}
	virtual void OnMouseWheel(const TSharedPtr<FGenericWindow>& Window, float Delta, FVector2D Position, FPlatformModifierKeys Modifiers) {}
	// KeyName is the key's engine name ("A", "BackSpace", "Enter"); Character the text
	// it types (0 for none).
	virtual void OnKeyDown(const TSharedPtr<FGenericWindow>& Window, const FString& KeyName, TCHAR Character, bool bRepeat, FPlatformModifierKeys Modifiers) {}
	virtual void OnKeyUp(const TSharedPtr<FGenericWindow>& Window, const FString& KeyName, FPlatformModifierKeys Modifiers) {}
	virtual void OnSizeChanged(const TSharedPtr<FGenericWindow>& Window, int32 Width, int32 Height) {}
	virtual void OnMovedWindow(const TSharedPtr<FGenericWindow>& Window, int32 X, int32 Y) {}
	// The user asked to close the window (the window stays until someone destroys it).
	virtual void OnWindowClose(const TSharedPtr<FGenericWindow>& Window) {}
	virtual void OnWindowActivationChanged(const TSharedPtr<FGenericWindow>& Window, bool bActive) {}
};
