#pragma once

// Which input moves keyboard focus between widgets. The application holds one for all
// its widgets (FSlateApplication::SetNavigationConfig): a key that no widget handled is
// looked up here, and a direction it answers moves focus to the next focusable widget
// of the focused widget's window (Next and Previous in paint order, wrapping; Left,
// Right, Up and Down to the nearest widget that way).

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Templates/SharedPointer.h"

enum class EUINavigation : uint8
{
	Left,
	Right,
	Up,
	Down,
	Next,
	Previous,
	Invalid,
};

class FNavigationConfig : public TSharedFromThis<FNavigationConfig>
{
public:
	FNavigationConfig();
	virtual ~FNavigationConfig() = default;

	// Tab (Shift+Tab backwards).
	bool bTabNavigation = true;
	// The keys of KeyEventRules (the arrow keys).
	bool bKeyNavigation = true;
	// A gamepad's stick; there is no gamepad input here, so the switch is only kept.
	bool bAnalogNavigation = true;

	TMap<FKey, EUINavigation> KeyEventRules;

	// The direction the key asks for under the switches, or Invalid.
	virtual EUINavigation GetNavigationDirectionFromKey(const FKeyEvent& InKeyEvent) const;
};
