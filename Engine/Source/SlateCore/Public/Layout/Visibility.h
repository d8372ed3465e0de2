#pragma once

#include "CoreMinimal.h"

// Visible: painted, takes room, hit; Collapsed: no room, not painted; Hidden: room, not
// painted; HitTestInvisible: painted, never hit (nor its children);
// SelfHitTestInvisible: painted, not hit itself, its children may be.
struct EVisibility
{
	enum class EValue : uint8
	{
		Visible,
		Collapsed,
		Hidden,
		HitTestInvisible,
		SelfHitTestInvisible,
	};
	static const EVisibility Visible;
	static const EVisibility Collapsed;
	static const EVisibility Hidden;
	static const EVisibility HitTestInvisible;
	static const EVisibility SelfHitTestInvisible;

	EVisibility() = default;
	constexpr explicit EVisibility(EValue InValue) : Value(InValue) {}
	bool IsVisible() const { return Value != EValue::Collapsed && Value != EValue::Hidden; }
	bool TakesSpace() const { return Value != EValue::Collapsed; }
	bool IsHitTestVisible() const { return Value == EValue::Visible; }
	bool AreChildrenHitTestVisible() const { return Value == EValue::Visible || Value == EValue::SelfHitTestInvisible; }
	bool operator==(const EVisibility& O) const { return Value == O.Value; }
	bool operator!=(const EVisibility& O) const { return Value != O.Value; }

	EValue Value = EValue::Visible;
};

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};

enum class EOrientation : uint8
{
	Orient_Horizontal,
	Orient_Vertical,
};

enum class EWidgetClipping : uint8
{
	Inherit,
	ClipToBounds,
};
