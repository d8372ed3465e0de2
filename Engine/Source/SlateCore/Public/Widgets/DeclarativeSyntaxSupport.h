/*
 * Turns a chained expression into a constructed widget and supplies the base classes such widgets
 * build on. The macros write an FArguments struct into a widget class, with one field and one
 * chainable setter per argument. SNew and SAssignNew pair a TSlateDecl, which owns the new widget,
 * with a filled FArguments; operator<<= copies the common arguments to the widget, calls
 * Construct, then stores the widget if a variable was given. Compound, leaf and panel helpers then
 * expose children through FChildren.
 */
#pragma once

// SNew(SWidgetType).Argument(Value)[Content] builds a widget: the arguments are
// collected in the type's FArguments, then the widget is made shared and constructed.
// SAssignNew(Variable, SWidgetType) also stores it.

#include "CoreMinimal.h"

#include <tuple>
#include <type_traits>
#include "Styling/SlateColor.h"
#include "Templates/Function.h"
#include "Widgets/SWidget.h"

template <typename WidgetType>
struct TSlateBaseNamedArgs
{
	TAttribute<EVisibility> _Visibility = EVisibility::Visible;
	TAttribute<bool> _IsEnabled = true;
	EWidgetClipping _Clipping = EWidgetClipping::Inherit;
	FName _Tag;

	// decltype(auto) keeps the reference that Me returns; plain auto would copy FArguments at each
	// link of the chain.
	decltype(auto) Visibility(const TAttribute<EVisibility>& In)
	{
		_Visibility = In;
		return Me();
	}
	decltype(auto) IsEnabled(const TAttribute<bool>& In)
	{
		_IsEnabled = In;
		return Me();
	}
	decltype(auto) Clipping(EWidgetClipping In)
	{
		_Clipping = In;
		return Me();
	}
	decltype(auto) Tag(FName In)
	{
		_Tag = In;
		return Me();
	}

private:
	// The cast holds only when this object is the base part of WidgetType::FArguments. That struct
	// is still incomplete while its base is instantiated, so the return type is deduced and
	// FArguments is not needed until a setter is used.
	auto& Me() { return static_cast<typename WidgetType::FArguments&>(*this); }
};

// Stops right after the constructor's head, so the widget class must supply the body, and may put
// an initialiser list before it, ahead of the argument macros.
#define SLATE_BEGIN_ARGS(WidgetType)                                  \
public:                                                               \
	struct FArguments : public TSlateBaseNamedArgs<WidgetType>         \
	{                                                                 \
		using WidgetArgsType = FArguments;                            \
		FArguments()

#define SLATE_END_ARGS() \
	}                    \
	;

// The braces value-initialise the field, so an omitted number, bool or pointer argument starts as
// zero, false or null.
#define SLATE_ARGUMENT(ArgType, ArgName)        \
	ArgType _##ArgName{};                       \
	WidgetArgsType& ArgName(ArgType InArg)      \
	{                                           \
		_##ArgName = InArg;                     \
		return *this;                           \
	}

// An omitted attribute stays unset, so Construct can tell it from a given one with IsSet or supply
// a fallback with Get(DefaultValue).
#define SLATE_ATTRIBUTE(AttrType, AttrName)                      \
	TAttribute<AttrType> _##AttrName;                            \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttr) \
	{                                                            \
		_##AttrName = InAttr;                                    \
		return *this;                                            \
	}

#define SLATE_EVENT(DelegateType, EventName)                \
	DelegateType _##EventName;                              \
	WidgetArgsType& EventName(const DelegateType& InEvent) \
	{                                                       \
		_##EventName = InEvent;                             \
		return *this;                                       \
	}

// A TSharedRef cannot be empty, so the null widget stands for missing content and Construct can
// use the slot without a null check.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName)              \
	TSharedRef<SWidget> _##SlotName = SNullWidget::NullWidget;     \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{                                                              \
		_##SlotName = InChild;                                     \
		return *this;                                              \
	}

// The child goes in the parentheses, as .SlotName(Child), which leaves the square brackets to the
// default slot.
#define SLATE_NAMED_SLOT(DeclarationType, SlotName)                 \
	TSharedRef<SWidget> _##SlotName = SNullWidget::NullWidget;      \
	DeclarationType& SlotName(const TSharedRef<SWidget>& InChild)   \
	{                                                               \
		_##SlotName = InChild;                                      \
		return *this;                                               \
	}

template <typename WidgetType, typename... RequiredArgTypes>
struct TSlateDecl
{
	TSlateDecl(const char* InType, TFunction<void(const TSharedRef<WidgetType>&)> InAssign, RequiredArgTypes... InRequired)
		: Widget(MakeShared<WidgetType>()), Assign(MoveTemp(InAssign)), Required(InRequired...)
	{
		Widget->SetTypeName(FName(InType));
	}
	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& Args) const
	{
		// The common arguments go in before Construct, so Construct can read them, and whatever it
		// sets itself replaces the caller's choice.
		Widget->Visibility = Args._Visibility;
		Widget->EnabledState = Args._IsEnabled;
		Widget->SetClipping(Args._Clipping);
		Widget->SetTag(Args._Tag);
		// Unpacks the stored values after Args: SNew(SType, A, B) ends in Construct(Args, A, B).
		// They arrive as const references, so Construct cannot take them by non-const reference.
		std::apply([this, &Args](const auto&... Values) { Widget->Construct(Args, Values...); }, Required);
		if (Assign)
		{
			// Runs after Construct, so the SAssignNew variable does not yet hold this widget while
			// Construct is running.
			Assign(Widget);
		}
		return Widget;
	}
	TSharedRef<WidgetType> Widget;
	TFunction<void(const TSharedRef<WidgetType>&)> Assign;
	std::tuple<RequiredArgTypes...> Required;
};

template <typename WidgetType, typename AssignType, typename... RequiredArgTypes>
TSlateDecl<WidgetType, std::decay_t<RequiredArgTypes>...> MakeTDecl(const char* InType, AssignType* InAssign, RequiredArgTypes&&... InRequired)
{
	TFunction<void(const TSharedRef<WidgetType>&)> Target;
	// SNew passes a null std::nullptr_t pointer, which leaves Target empty and makes operator<<=
	// skip the assignment.
	if constexpr (!std::is_same_v<AssignType, std::nullptr_t>)
	{
		Target = [InAssign](const TSharedRef<WidgetType>& Made) { *InAssign = Made; };
	}
	// Decayed types make the tuple hold copies instead of references; an array such as a string
	// literal is kept as a pointer.
	return TSlateDecl<WidgetType, std::decay_t<RequiredArgTypes>...>(InType, Target, std::forward<RequiredArgTypes>(InRequired)...);
}

// The macro ends in an open FArguments(), and postfix calls and brackets bind tighter than <<=, so
// the whole chain fills the arguments first. The ## drops the comma when no required arguments
// follow the type.
#define SNew(WidgetType, ...) MakeTDecl<WidgetType>(#WidgetType, static_cast<std::nullptr_t*>(nullptr), ##__VA_ARGS__) <<= typename WidgetType::FArguments()
#define SAssignNew(Variable, WidgetType, ...) MakeTDecl<WidgetType>(#WidgetType, &(Variable), ##__VA_ARGS__) <<= typename WidgetType::FArguments()

// The one child of a compound widget, with its padding and alignment.
class FSimpleSlot : public FChildren
{
public:
	// Counts one child even when nothing was attached, since the slot then holds the null widget.
	int32 Num() const override { return 1; }
	TSharedRef<SWidget> GetChildAt(int32) const override { return Widget; }

	FSimpleSlot& operator[](const TSharedRef<SWidget>& InWidget)
	{
		Widget = InWidget;
		return *this;
	}
	FSimpleSlot& Padding(const FMargin& In)
	{
		SlotPadding = In;
		return *this;
	}
	FSimpleSlot& HAlign(EHorizontalAlignment In)
	{
		HAlignment = In;
		return *this;
	}
	FSimpleSlot& VAlign(EVerticalAlignment In)
	{
		VAlignment = In;
		return *this;
	}
	void AttachWidget(const TSharedRef<SWidget>& InWidget) { Widget = InWidget; }
	const TSharedRef<SWidget>& GetWidget() const { return Widget; }
	// Places the child in the allotted geometry.
	void ArrangeSingleChild(const FGeometry& AllottedGeometry, FArrangedChildren& Out, float ContentScale = 1.0f) const;
	FVector2D GetDesiredSizeWithPadding() const;

	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
	FMargin SlotPadding;
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
};

// A widget made of other widgets, under its ChildSlot.
class SCompoundWidget : public SWidget
{
public:
	FChildren* GetChildren() override { return &ChildSlot; }
	// The colour the content is tinted with, and the foreground it inherits.
	void SetColorAndOpacity(const TAttribute<FLinearColor>& In) { ColorAndOpacity = In; }
	void SetForegroundColor(const TAttribute<FSlateColor>& In) { ForegroundColor = In; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	FSimpleSlot ChildSlot;
	TAttribute<FLinearColor> ColorAndOpacity = FLinearColor::White;
	// The default has a foreground rule, for which GetSpecifiedColor still answers white, so
	// IsColorSpecified has to be checked before that colour is used.
	TAttribute<FSlateColor> ForegroundColor = FSlateColor::UseForeground();
};

class SLeafWidget : public SWidget
{
public:
	FChildren* GetChildren() override { return &FNoChildren::NoChildrenInstance; }
};

// Children in slots of type SlotType (each has a Widget member).
template <typename SlotType>
class TPanelChildren : public FChildren
{
public:
	int32 Num() const override { return Slots.Num(); }
	TSharedRef<SWidget> GetChildAt(int32 Index) const override { return Slots[Index].Widget; }
	// The reference points into the array, so do not keep it across Add, RemoveAt or Empty.
	SlotType& operator[](int32 Index) { return Slots[Index]; }
	const SlotType& operator[](int32 Index) const { return Slots[Index]; }
	// Stores a copy, so later changes to the caller's slot do not reach the panel.
	void Add(const SlotType& Slot) { Slots.Add(Slot); }
	// Later slots move down: after removing index 1 of three, the former index 2 is at 1.
	void RemoveAt(int32 Index) { Slots.RemoveAt(Index); }
	void Empty() { Slots.Empty(); }

	TArray<SlotType> Slots;
};
