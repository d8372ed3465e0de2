/*
 * Describes input as small value objects: key names, modifier state, and events for pointers,
 * keys, characters, focus and lost capture. Pointer, key and character events extend FInputEvent,
 * which holds the modifiers and user index; focus and capture-lost events stand apart and carry no
 * modifiers. Event data is set at construction and read through getters, except in the
 * capture-lost event, whose fields are public.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "UObject/NameTypes.h"

// Identity is the name alone, so any name other than None counts as valid, even one that EKeys
// does not list.
struct FKey
{
	FKey() = default;
	explicit FKey(FName InName) : KeyName(InName) {}
	explicit FKey(const TCHAR* InName) : KeyName(InName) {}
	FName GetFName() const { return KeyName; }
	bool IsValid() const { return KeyName != NAME_None; }
	bool operator==(const FKey& O) const { return KeyName == O.KeyName; }
	bool operator!=(const FKey& O) const { return !(KeyName == O.KeyName); }
	// Hashes the same field that operator== compares, so equal keys land in the same bucket of a
	// map or set.
	friend uint32 GetTypeHash(const FKey& Key) { return GetTypeHash(Key.KeyName); }

	FName KeyName;
};

// These are objects defined in a source file, not compile-time constants, so a static initialiser
// elsewhere must not rely on them being built yet.
struct EKeys
{
	static const FKey LeftMouseButton;
	static const FKey RightMouseButton;
	static const FKey MiddleMouseButton;
	static const FKey MouseWheelAxis;
	static const FKey BackSpace;
	static const FKey Delete;
	static const FKey Left;
	static const FKey Right;
	static const FKey Up;
	static const FKey Down;
	static const FKey Home;
	static const FKey End;
	static const FKey Enter;
	static const FKey Escape;
	static const FKey Tab;
	static const FKey Invalid;
};

struct FModifierKeysState
{
	bool bShift = false;
	bool bControl = false;
	bool bAlt = false;
	bool IsShiftDown() const { return bShift; }
	bool IsControlDown() const { return bControl; }
	bool IsAltDown() const { return bAlt; }
};

// Has no virtual functions, so a handler given only an FInputEvent cannot ask which kind it is,
// and copying a derived event into one drops the extra fields.
class FInputEvent
{
public:
	explicit FInputEvent(const FModifierKeysState& InModifiers = FModifierKeysState(), int32 InUserIndex = 0)
		: ModifierKeys(InModifiers), UserIndex(InUserIndex)
	{
	}
	const FModifierKeysState& GetModifierKeys() const { return ModifierKeys; }
	bool IsShiftDown() const { return ModifierKeys.bShift; }
	bool IsControlDown() const { return ModifierKeys.bControl; }
	bool IsAltDown() const { return ModifierKeys.bAlt; }
	int32 GetUserIndex() const { return UserIndex; }

protected:
	FModifierKeysState ModifierKeys;
	int32 UserIndex = 0;
};

// A mouse or touch event. Positions are window pixels (screen space of this layer).
// Touch events carry their finger in PointerIndex; the mouse is pointer index 0 with
// bIsTouch false.
class FPointerEvent : public FInputEvent
{
public:
	FPointerEvent() = default;
	// Takes no user index, so pointer events built here belong to user 0.
	FPointerEvent(uint32 InPointerIndex, const FVector2D& InScreenPosition, const FVector2D& InLastScreenPosition,
		const TArray<FKey>& InPressedButtons, FKey InEffectingButton, float InWheelDelta,
		const FModifierKeysState& InModifiers, bool bInIsTouch = false)
		: FInputEvent(InModifiers)
		, ScreenSpacePosition(InScreenPosition)
		, LastScreenSpacePosition(InLastScreenPosition)
		, PointerIndex(InPointerIndex)
		, PressedButtons(InPressedButtons)
		, EffectingButton(InEffectingButton)
		, WheelDelta(InWheelDelta)
		, bIsTouchEvent(bInIsTouch)
	{
	}

	const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
	const FVector2D& GetLastScreenSpacePosition() const { return LastScreenSpacePosition; }
	// Movement since the last position: from (100, 50) to (103, 48) gives (3, -2).
	FVector2D GetCursorDelta() const { return ScreenSpacePosition - LastScreenSpacePosition; }
	uint32 GetPointerIndex() const { return PointerIndex; }
	FKey GetEffectingButton() const { return EffectingButton; }
	// Looks only in PressedButtons; EffectingButton is stored separately and not consulted, so a
	// button can be one without the other.
	bool IsMouseButtonDown(const FKey& Button) const { return PressedButtons.Contains(Button); }
	float GetWheelDelta() const { return WheelDelta; }
	bool IsTouchEvent() const { return bIsTouchEvent; }

private:
	FVector2D ScreenSpacePosition = FVector2D::ZeroVector;
	FVector2D LastScreenSpacePosition = FVector2D::ZeroVector;
	uint32 PointerIndex = 0;
	TArray<FKey> PressedButtons;
	FKey EffectingButton;
	float WheelDelta = 0.0f;
	bool bIsTouchEvent = false;
};

class FKeyEvent : public FInputEvent
{
public:
	// InCharacter stays 0 when the caller has no character to give, so 0 from GetCharacter means
	// none was supplied.
	FKeyEvent(const FKey& InKey, const FModifierKeysState& InModifiers, int32 InUserIndex = 0, bool bInRepeat = false,
		TCHAR InCharacter = 0)
		: FInputEvent(InModifiers, InUserIndex), Key(InKey), Character(InCharacter), bIsRepeat(bInRepeat)
	{
	}
	const FKey& GetKey() const { return Key; }
	TCHAR GetCharacter() const { return Character; }
	bool IsRepeat() const { return bIsRepeat; }

private:
	FKey Key;
	TCHAR Character = 0;
	bool bIsRepeat = false;
};

class FCharacterEvent : public FInputEvent
{
public:
	FCharacterEvent(TCHAR InCharacter, const FModifierKeysState& InModifiers, int32 InUserIndex = 0)
		: FInputEvent(InModifiers, InUserIndex), Character(InCharacter)
	{
	}
	TCHAR GetCharacter() const { return Character; }

private:
	TCHAR Character = 0;
};

enum class EFocusCause : uint8
{
	Mouse,
	Navigation,
	SetDirectly,
	Cleared,
	WindowActivate,
};

class FFocusEvent
{
public:
	explicit FFocusEvent(EFocusCause InCause = EFocusCause::SetDirectly, int32 InUser = 0) : Cause(InCause), User(InUser) {}
	EFocusCause GetCause() const { return Cause; }
	int32 GetUser() const { return User; }

private:
	EFocusCause Cause;
	int32 User;
};

class FCaptureLostEvent
{
public:
	// Both indices are needed: one user can have several pointers, since touch gives a finger its
	// own index.
	FCaptureLostEvent(int32 InUserIndex, uint32 InPointerIndex) : UserIndex(InUserIndex), PointerIndex(InPointerIndex) {}
	int32 UserIndex;
	uint32 PointerIndex;
};
