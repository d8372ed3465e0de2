/*
 * Implements the text, button, check box, edit box, search box and combo button widgets. The
 * widgets measure themselves in ComputeDesiredSize, and OnPaint draws into the element list and
 * returns the highest layer used, so a parent can stack on top. Clickable widgets share one
 * protocol: a left press sets a flag and captures the mouse, and the release clears the flag,
 * gives the capture back and acts if the pointer is still over the widget. STextBlock keeps its
 * last layout in a cache used by both measuring and painting, while SEditableTextBox builds a new
 * layout for each hit test and paint.
 */
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Offset and Size are in the local units of Geometry. The rectangle is a child geometry filled
	// with the white brush, so Color comes out unchanged as the tint.
	void FillRect(FSlateWindowElementList& Out, int32 Layer, const FGeometry& Geometry, const FVector2D& Offset, const FVector2D& Size,
		const FLinearColor& Color)
	{
		FSlateDrawElement::MakeBox(Out, Layer, Geometry.MakeChild(Offset, Size), FAppStyle::GetBrush("WhiteBrush"), ESlateDrawEffect::None, Color);
	}

	// A touch event counts as a left press whatever button it reports, so the widgets below need
	// no separate touch handling.
	bool IsLeftPress(const FPointerEvent& E) { return E.GetEffectingButton() == EKeys::LeftMouseButton || E.IsTouchEvent(); }
}

// STextBlock

FSlateFontInfo STextBlock::DefaultFont() { return FCoreStyle::GetDefaultFont(); }

void STextBlock::Construct(const FArguments& InArgs)
{
	// Attributes are stored whole and read again on each measure or paint, so a bound text or
	// colour is followed without calling Construct again.
	BoundText = InArgs._Text;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	Font = InArgs._Font;
	AutoWrapText = InArgs._AutoWrapText;
	WrapTextAt = InArgs._WrapTextAt;
	Justification = InArgs._Justification;
	Margin = InArgs._Margin;
	LineHeightPercentage = InArgs._LineHeightPercentage;
	HighlightText = InArgs._HighlightText;
	HighlightColor = InArgs._HighlightColor;
}

// Resolves the attributes into plain values, which also serve as the cache key in GetLayout.
// JustifyWidth keeps its default here; OnPaint sets it for text that isn't left-justified, because
// the width to justify in is known there.
FTextLayoutParams STextBlock::MakeParams(float WrapWidth) const
{
	FTextLayoutParams Params;
	Params.Text = BoundText.Get().ToString();
	Params.Font = GetFont();
	Params.WrapWidth = WrapWidth;
	Params.Justification = Justification.Get(ETextJustify::Left);
	Params.Margin = Margin.Get(FMargin());
	Params.LineHeightPercentage = LineHeightPercentage.Get(1.0f);
	return Params;
}

// A cache of one entry: the stored layout is reused if scale and parameters both match, otherwise
// it is replaced. The members it writes are changed from const methods, so measuring can replace
// the layout that painting used last.
TSharedRef<const FSlateTextLayout> STextBlock::GetLayout(const FTextLayoutParams& Params, float Scale) const
{
	if (CachedLayout.IsValid() && CachedLayout->GetScale() == Scale && CachedLayout->GetParams() == Params)
	{
		return CachedLayout.ToSharedRef();
	}
	TSharedRef<const FSlateTextLayout> Layout = MakeShared<const FSlateTextLayout>(Params, Scale);
	CachedLayout = Layout;
	// Highlight rectangles belong to one layout. Emptying the key makes a non-empty highlight
	// string differ from it, so OnPaint computes the rectangles again for the new layout.
	CachedHighlightKey.Reset();
	return Layout;
}

FVector2D STextBlock::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// Zero means no explicit wrap width. With both limits active the narrower one wins: WrapTextAt
	// 300 and a last width of 200 wrap at 200, and WrapTextAt 0 with the same width also gives
	// 200.
	float Wrap = WrapTextAt.Get(0.0f);
	// The width comes from the previous OnPaint, as the allotted width isn't known while
	// measuring. Before the first paint it isn't positive and the text is measured without auto
	// wrap; after a resize the measured height follows one paint later.
	if (AutoWrapText.Get(false) && LastAllottedWidth > 0.0f)
	{
		Wrap = Wrap > 0.0f ? FMath::Min(Wrap, LastAllottedWidth) : LastAllottedWidth;
	}
	// Taking the scale of the cached layout lets measuring hit the entry that painting stored.
	// Using LayoutScaleMultiplier whenever the two scales differ would make each pass throw away
	// the other's layout.
	const float Scale = CachedLayout.IsValid() ? CachedLayout->GetScale() : LayoutScaleMultiplier;
	return GetLayout(MakeParams(Wrap), Scale)->GetSize();
}

int32 STextBlock::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Must be stored before the wrap width is computed below, and it is also what the next
	// ComputeDesiredSize wraps against.
	LastAllottedWidth = float(AllottedGeometry.GetLocalSize().X);
	float Wrap = WrapTextAt.Get(0.0f);
	if (AutoWrapText.Get(false))
	{
		Wrap = Wrap > 0.0f ? FMath::Min(Wrap, LastAllottedWidth) : LastAllottedWidth;
	}
	FTextLayoutParams Params = MakeParams(Wrap);
	// Left-justified text leaves JustifyWidth alone, so its parameters don't change with the
	// allotted width and can match those used for measuring.
	if (Params.Justification != ETextJustify::Left) Params.JustifyWidth = LastAllottedWidth;
	TSharedRef<const FSlateTextLayout> Layout = GetLayout(Params, AllottedGeometry.Scale);
	const FString Highlight = HighlightText.Get(FText::GetEmpty()).ToString();
	// The search runs again when the highlight string changes or no rectangles are held; otherwise
	// the rectangles from an earlier paint are reused.
	if (Highlight != CachedHighlightKey || CachedHighlights.Num() == 0)
	{
		CachedHighlights.Reset();
		CachedHighlightKey = Highlight;
		if (!Highlight.IsEmpty())
		{
			const FString& Text = Params.Text;
			int32 From = 0;
			// The bound is the last index where a match still fits, and it is negative when the
			// highlight is longer than the text, so the loop is then skipped. Matches don't
			// overlap: "ana" in "banana" is found at 1, From becomes 4, which exceeds 6 - 3 = 3,
			// and the search ends with one match.
			while (From <= Text.Len() - Highlight.Len())
			{
				const int32 Found = Text.Find(Highlight, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
				if (Found == INDEX_NONE) break;
				CachedHighlights.Append(Layout->GetRangeRects(Found, Found + Highlight.Len()));
				From = Found + Highlight.Len();
			}
		}
	}
	const FSlateColor Color = ColorAndOpacity.Get();
	// A colour that isn't specified means the text inherits the foreground colour handed down by
	// the parent. The tint multiplies either choice.
	const FLinearColor Tint = (Color.IsColorSpecified() ? Color.GetSpecifiedColor() : InWidgetStyle.ForegroundColor) * InWidgetStyle.ColorAndOpacityTint;
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry, Layout,
		ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect, Tint, CachedHighlights, HighlightColor);
	return LayerId;
}

// SButton

void SButton::Construct(const FArguments& InArgs)
{
	OnClicked = InArgs._OnClicked;
	ButtonColor = InArgs._ButtonColorAndOpacity;
	TSharedRef<SWidget> Content = InArgs._Content;
	// Explicit content takes precedence over Text. A label is made only when the content is the
	// shared null widget, and it receives the attribute itself, so bound text stays live.
	if (Content == SNullWidget::NullWidget && InArgs._Text.IsSet())
	{
		Content = SNew(STextBlock).Text(InArgs._Text);
	}
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._ContentPadding.Get(FMargin(8.0f, 2.0f)))[Content];
}

// A button without a handler still reports the click as handled, which keeps it from passing on to
// widgets behind.
FReply SButton::Click()
{
	return OnClicked ? OnClicked() : FReply::Handled();
}

FReply SButton::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || !IsLeftPress(MouseEvent)) return FReply::Unhandled();
	bIsPressed = true;
	// The capture directs the release to this button even if the pointer has left it by then;
	// without it bIsPressed could stay set.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// A release whose press didn't start here is refused, so dragging onto the button from
	// elsewhere doesn't click it.
	if (!bIsPressed) return FReply::Unhandled();
	// Cleared before Click runs, because the handler may do lengthy work or open a modal window,
	// and the button shouldn't be drawn as pressed meanwhile.
	bIsPressed = false;
	FReply Reply = FReply::Handled();
	// Releasing outside the button cancels the click, and so does disabling the button between
	// press and release.
	if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()) && IsEnabled())
	{
		Reply = Click();
	}
	// The release of the capture is added to whatever reply the handler returned, so handlers
	// needn't care about it.
	return Reply.ReleaseMouseCapture();
}

int32 SButton::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Pressed wins over hovered, which wins over the normal colour.
	FLinearColor Color = FAppStyle::GetColor(bIsPressed ? "ButtonPressed" : IsHovered() ? "ButtonHovered" : "Button");
	// The button colour multiplies the state colour instead of replacing it, so the states stay
	// distinguishable: a grey of 0.5 turns the normal 0.12 into 0.06 and the hovered 0.2 into 0.1.
	if (ButtonColor.IsSet() && ButtonColor.Get().IsColorSpecified()) Color = Color * ButtonColor.Get().GetSpecifiedColor();
	FSlateBrush Rounded;
	Rounded.DrawAs = ESlateBrushDrawType::RoundedBox;
	// The background is added before the content and on the same LayerId; the base class then
	// paints the child and supplies the returned layer.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, &Rounded,
		ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect, Color * InWidgetStyle.ColorAndOpacityTint);
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

// SCheckBox

void SCheckBox::Construct(const FArguments& InArgs)
{
	IsCheckedAttribute = InArgs._IsChecked;
	// The checked state has two possible sources. A bound attribute is owned by the caller and
	// State is just a placeholder; a plain value is copied into State, which the widget then
	// changes itself.
	State = IsCheckedAttribute.IsBound() ? ECheckBoxState::Unchecked : IsCheckedAttribute.Get(ECheckBoxState::Unchecked);
	// Dropping the plain value leaves IsBound as the single test for which source applies.
	if (!IsCheckedAttribute.IsBound()) IsCheckedAttribute = TAttribute<ECheckBoxState>();
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	ChildSlot.VAlign(VAlign_Center)[InArgs._Content];
}

// Switches between the two sources in the same way as Construct. OnCheckStateChanged isn't called,
// since it reports changes that go through SetCheckedStateFromUser.
void SCheckBox::SetIsChecked(TAttribute<ECheckBoxState> InState)
{
	if (InState.IsBound())
	{
		IsCheckedAttribute = InState;
		return;
	}
	IsCheckedAttribute = TAttribute<ECheckBoxState>();
	State = InState.Get(ECheckBoxState::Unchecked);
}

// With a bound attribute the widget doesn't store the new state; it just tells the handler, and
// the mark changes once the caller's own data does. Without a binding State is updated first, so a
// handler that queries the widget sees the new value.
void SCheckBox::SetCheckedStateFromUser(ECheckBoxState NewState)
{
	if (!IsCheckedAttribute.IsBound()) State = NewState;
	if (OnCheckStateChanged) OnCheckStateChanged(NewState);
}

// Undetermined counts as not checked here, so a click on it leads to Checked. Toggling never
// produces Undetermined.
void SCheckBox::ToggleCheckedState()
{
	SetCheckedStateFromUser(GetCheckedState() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked);
}

FReply SCheckBox::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || !IsLeftPress(MouseEvent)) return FReply::Unhandled();
	bIsPressed = true;
	// As with SButton, the capture makes sure that the release arrives here and resets bIsPressed.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SCheckBox::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bIsPressed) return FReply::Unhandled();
	bIsPressed = false;
	if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition())) ToggleCheckedState();
	return FReply::Handled().ReleaseMouseCapture();
}

FVector2D SCheckBox::ComputeDesiredSize(float) const
{
	const FVector2D Label = ChildSlot.GetDesiredSizeWithPadding();
	// The gap is counted only if the label has width, so a box without a label measures exactly
	// BoxSize across. The height is that of the taller of box and label.
	return FVector2D(BoxSize + (Label.X > 0 ? LabelGap + Label.X : 0.0), FMath::Max(double(BoxSize), Label.Y));
}

void SCheckBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float Offset = BoxSize + LabelGap;
	// The label gets what is left to the right of the box and gap. The clamp keeps the width from
	// going negative when the widget is narrower than those two.
	const FGeometry LabelArea = AllottedGeometry.MakeChild(FVector2D(Offset, 0), FVector2D(FMath::Max(0.0, Size.X - Offset), Size.Y));
	FArrangedChildren Inner;
	ChildSlot.ArrangeSingleChild(LabelArea, Inner);
	for (const FArrangedWidget& W : Inner) ArrangedChildren.AddWidget(W.Widget->GetVisibility(), W);
}

int32 SCheckBox::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Centres the box vertically, matching the centred label set up in Construct.
	const float Top = float(AllottedGeometry.GetLocalSize().Y - BoxSize) * 0.5f;
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D(0, Top), FVector2D(BoxSize, BoxSize), FAppStyle::GetColor("Outline"));
	// Inset by one unit on each side, so the first rectangle remains visible as a border one unit
	// wide.
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D(1, Top + 1), FVector2D(BoxSize - 2, BoxSize - 2), FAppStyle::GetColor("Input"));
	const ECheckBoxState Current = GetCheckedState();
	if (Current == ECheckBoxState::Checked)
	{
		// The points are fixed offsets from the box's top left corner and don't follow BoxSize, so
		// a change of that size needs new points here. The dash for Undetermined below adapts in
		// width but not in height or position.
		const TArray<FVector2D> Tick{FVector2D(3.5, Top + 8.5), FVector2D(6.5, Top + 12), FVector2D(12.5, Top + 4)};
		FSlateDrawElement::MakeLines(OutDrawElements, LayerId + 1, AllottedGeometry, Tick, ESlateDrawEffect::None, FLinearColor::White, true, 2.0f);
	}
	else if (Current == ECheckBoxState::Undetermined)
	{
		FillRect(OutDrawElements, LayerId + 1, AllottedGeometry, FVector2D(4, Top + 7), FVector2D(BoxSize - 8, 2), FLinearColor::White);
	}
	// The mark lies on LayerId + 1 while the label may reach higher, so the larger of the two is
	// returned.
	return FMath::Max(LayerId + 1,
		SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
}

// SEditableTextBox

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	// The text is read once and from then on owned by the widget; a bound attribute isn't followed
	// later. HintText, in contrast, is kept as an attribute and read on each paint.
	Text = InArgs._Text.Get(FText::GetEmpty()).ToString();
	HintText = InArgs._HintText;
	Font = InArgs._Font;
	OnTextChanged = InArgs._OnTextChanged;
	// Caret is an insertion index from 0 to Text.Len(), both included. Editing, SetText and the
	// key handling keep it in that range.
	Caret = Text.Len();
}

// Doesn't call OnTextChanged, so a handler may call this without triggering itself again. The
// caret keeps its index and is pulled back only if the new text is shorter: at 8 it moves to 5 for
// "hello".
void SEditableTextBox::SetText(const FText& InText)
{
	Text = InText.ToString();
	Caret = FMath::Clamp(Caret, 0, Text.Len());
}

FSlateFontInfo SEditableTextBox::GetFont() const { return Font.IsSet() ? Font.Get() : FCoreStyle::GetDefaultFont(); }

// Sets no wrap width. Hit testing and painting both lay text out through this method, so a clicked
// character index and the drawn caret agree.
TSharedRef<FSlateTextLayout> SEditableTextBox::MakeLayout(const FString& Value, float Scale) const
{
	FTextLayoutParams Params;
	Params.Text = Value;
	Params.Font = GetFont();
	return MakeShared<FSlateTextLayout>(Params, Scale);
}

void SEditableTextBox::Changed()
{
	if (OnTextChanged) OnTextChanged(FText::FromString(Text));
}

FReply SEditableTextBox::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	// Subtracting the text offset and padding converts to the origin of TextArea in OnPaint. The
	// two must change together, or clicks would land on the wrong character.
	Caret = MakeLayout(Text, MyGeometry.Scale)->HitTest(Local - FVector2D(GetTextOffset(), Padding));
	// Keyboard focus is requested so that the key events which follow reach this box.
	return FReply::Handled().SetUserFocus(AsShared());
}

FReply SEditableTextBox::OnKeyChar(const FGeometry&, const FCharacterEvent& InCharacterEvent)
{
	const TCHAR C = InCharacterEvent.GetCharacter();
	// Control characters such as backspace (8), enter (13) and delete (127) can arrive as
	// characters too. Refusing them keeps them out of the text and leaves the editing keys to
	// OnKeyDown; characters typed with Control held are refused as well.
	if (C < 32 || C == 127 || InCharacterEvent.IsControlDown())
	{
		return FReply::Unhandled();
	}
	Text.InsertAt(Caret, C);
	// The caret moves past the new character before Changed runs, so the handler finds text and
	// caret consistent.
	++Caret;
	Changed();
	return FReply::Handled();
}

FReply SEditableTextBox::OnKeyDown(const FGeometry&, const FKeyEvent& InKeyEvent)
{
	const FKey Key = InKeyEvent.GetKey();
	// Removes the character before the caret, then steps back: "abc" with the caret at 2 becomes
	// "ac" with the caret at 1. At 0 the key is still handled but nothing changes and no handler
	// is called.
	if (Key == EKeys::BackSpace)
	{
		if (Caret > 0)
		{
			Text.RemoveAt(Caret - 1, 1);
			--Caret;
			Changed();
		}
	}
	else if (Key == EKeys::Delete)
	{
		// The character after the caret goes, so the index stays valid without moving.
		if (Caret < Text.Len())
		{
			Text.RemoveAt(Caret, 1);
			Changed();
		}
	}
	else if (Key == EKeys::Left) Caret = FMath::Max(0, Caret - 1);
	else if (Key == EKeys::Right) Caret = FMath::Min(Text.Len(), Caret + 1);
	else if (Key == EKeys::Home) Caret = 0;
	else if (Key == EKeys::End) Caret = Text.Len();
	else return FReply::Unhandled();
	return FReply::Handled();
}

FVector2D SEditableTextBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const float Height = FSlateFontMeasure::GetMaxCharacterHeight(GetFont(), LayoutScaleMultiplier);
	// The width doesn't depend on the text, so typing doesn't disturb the surrounding layout. A
	// wider box has to come from the parent's arrangement.
	return FVector2D(GetTextOffset() + 80.0f, Height + 2.0f * Padding);
}

int32 SEditableTextBox::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// The full rectangle shows through as a border one unit wide around the inset one, and its
	// colour signals focus.
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D::ZeroVector, Size, FAppStyle::GetColor(HasKeyboardFocus() ? "Outline" : "Button"));
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D(1, 1), Size - FVector2D(2, 2), FAppStyle::GetColor("Input"));
	// A hook for derived classes, called after the background and on the layer the text uses.
	PaintDecoration(AllottedGeometry, OutDrawElements, LayerId + 1, InWidgetStyle);
	const FGeometry TextArea = AllottedGeometry.MakeChild(FVector2D(GetTextOffset(), Padding),
		FVector2D(FMath::Max(0.0, Size.X - GetTextOffset() - Padding), FMath::Max(0.0, Size.Y - 2 * Padding)));
	// Text wider than the box is cut off at the widget's bounds. This must be paired with PopClip
	// below, or later widgets would be clipped too.
	OutDrawElements.PushClip(AllottedGeometry.GetLayoutBoundingRect());
	const bool bHint = Text.IsEmpty();
	const FString Shown = bHint ? HintText.Get(FText::GetEmpty()).ToString() : Text;
	TSharedRef<FSlateTextLayout> Layout = MakeLayout(Shown, AllottedGeometry.Scale);
	FSlateDrawElement::MakeText(OutDrawElements, LayerId + 1, TextArea, Layout, ESlateDrawEffect::None,
		bHint ? FLinearColor(0.3f, 0.3f, 0.3f, 1.0f) : InWidgetStyle.ForegroundColor);
	if (HasKeyboardFocus())
	{
		// While the hint is shown the caret still belongs to the empty text, so its rectangle
		// comes from an empty layout at index 0 and not from the hint's layout.
		const FSlateRect CaretRect = bHint ? MakeLayout(FString(), AllottedGeometry.Scale)->GetCaretRect(0) : Layout->GetCaretRect(Caret);
		FillRect(OutDrawElements, LayerId + 2, TextArea, CaretRect.GetTopLeft(), FVector2D(1.0, CaretRect.Bottom - CaretRect.Top), FLinearColor::White);
	}
	OutDrawElements.PopClip();
	return LayerId + 2;
}

// Passes on just the hint and the change handler; the other base arguments keep their defaults.
// The hint falls back to a localised "Search".
void SSearchBox::Construct(const FArguments& InArgs)
{
	SEditableTextBox::FArguments Args;
	Args.HintText(InArgs._HintText.IsSet() ? InArgs._HintText : TAttribute<FText>(NSLOCTEXT("SSearchBox", "SearchHint", "Search")));
	Args.OnTextChanged(InArgs._OnTextChanged);
	SEditableTextBox::Construct(Args);
}

// Called by SEditableTextBox::OnPaint. The icon reaches to x = 17, so the text offset of this
// class has to leave at least that much room.
void SSearchBox::PaintDecoration(const FGeometry& Geometry, FSlateWindowElementList& Out, int32 Layer, const FWidgetStyle&) const
{
	// A magnifier: a ring and a handle.
	const double Cy = Geometry.GetLocalSize().Y * 0.5 - 1.0;
	TArray<FVector2D> Ring;
	// Seventeen points for sixteen segments: the last one, at a full turn, repeats the first and
	// closes the ring.
	for (int32 I = 0; I <= 16; ++I)
	{
		const double A = I * 2.0 * PI / 16.0;
		Ring.Add(FVector2D(10.0 + 4.0 * FMath::Cos(A), Cy + 4.0 * FMath::Sin(A)));
	}
	const FLinearColor Grey(0.35f, 0.35f, 0.35f, 1.0f);
	FSlateDrawElement::MakeLines(Out, Layer, Geometry, Ring, ESlateDrawEffect::None, Grey, true, 1.5f);
	// The handle starts 3 units right of and below the centre, about 4.24 away, which is just
	// outside the ring's radius of 4.
	FSlateDrawElement::MakeLines(Out, Layer, Geometry, {FVector2D(13.0, Cy + 3.0), FVector2D(17.0, Cy + 7.0)}, ESlateDrawEffect::None, Grey, true, 1.5f);
}

// SComboButton

void SComboButton::Construct(const FArguments& InArgs)
{
	MenuContent = InArgs._MenuContent;
	OnGetMenuContent = InArgs._OnGetMenuContent;
	// The wide right padding keeps the content clear of the arrow, which OnPaint draws from 14 to
	// 6 units before the right edge.
	ChildSlot.Padding(FMargin(8.0f, 2.0f, 20.0f, 2.0f)).VAlign(VAlign_Center)[InArgs._ButtonContent];
}

// OpenMenu alone doesn't prove that the menu is showing, since the pointer can outlive a popup
// that was closed elsewhere. The window's popup list is therefore searched for it.
bool SComboButton::IsOpen() const
{
	if (!OpenMenu.IsValid() || !FSlateApplication::IsInitialized()) return false;
	TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(const_cast<SComboButton*>(this)->AsShared());
	if (!Window.IsValid()) return false;
	for (const SWindow::FPopup& Popup : Window->GetPopups())
		if (Popup.Content == OpenMenu) return true;
	return false;
}

void SComboButton::SetIsOpen(bool bOpen)
{
	if (!FSlateApplication::IsInitialized()) return;
	FSlateApplication& App = FSlateApplication::Get();
	if (!bOpen)
	{
		// Dismissal goes by owner, so it doesn't depend on OpenMenu; the reference is dropped
		// afterwards.
		App.DismissMenusOwnedBy(this);
		OpenMenu.Reset();
		return;
	}
	// Opening twice is harmless: no second popup is pushed and the content isn't built again.
	if (IsOpen()) return;
	// The callback takes precedence over fixed content and runs at each opening, so the menu can
	// reflect current data.
	TSharedRef<SWidget> Content = OnGetMenuContent ? OnGetMenuContent() : MenuContent;
	const FGeometry& Geometry = GetCachedGeometry();
	OpenMenu = SNew(SBorder).BorderImage(FAppStyle::GetBrush("WhiteBrush")).BorderBackgroundColor(FAppStyle::GetColor("Menu")).Padding(FMargin(2.0f))[Content];
	// Below the button, in window units (the window's own scale divided out).
	TSharedPtr<SWindow> Window = App.FindWidgetWindow(AsShared());
	const double WindowScale = Window.IsValid() ? Window->GetDPIScaleFactor() : 1.0;
	// The bottom left corner of the button. With a window scale of 1.5, an absolute position of
	// (150, 300) becomes (100, 200); the menu's scale is divided in the same way, so the window
	// scale isn't applied twice.
	const FVector2D Anchor = Geometry.LocalToAbsolute(FVector2D(0.0, Geometry.GetLocalSize().Y)) / WindowScale;
	App.PushMenu(AsShared(), OpenMenu.ToSharedRef(), Anchor, float(Geometry.Scale / WindowScale));
}

FReply SComboButton::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || !IsLeftPress(MouseEvent)) return FReply::Unhandled();
	bPressed = true;
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SComboButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bPressed) return FReply::Unhandled();
	bPressed = false;
	// The menu toggles on release, and just if the pointer is still over the button.
	if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition())) SetIsOpen(!IsOpen());
	return FReply::Handled().ReleaseMouseCapture();
}

int32 SComboButton::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FSlateBrush Rounded;
	Rounded.DrawAs = ESlateBrushDrawType::RoundedBox;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, &Rounded, ESlateDrawEffect::None,
		FAppStyle::GetColor(IsHovered() ? "ButtonHovered" : "Button"));
	// The drop-down arrow at the right.
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// For a 100 by 24 button the arrow runs (86, 10), (90, 14), (94, 10), inside the 20 units of
	// padding on the right.
	const double X = Size.X - 14.0;
	const double Y = Size.Y * 0.5;
	FSlateDrawElement::MakeLines(OutDrawElements, LayerId + 1, AllottedGeometry, {FVector2D(X, Y - 2), FVector2D(X + 4, Y + 2), FVector2D(X + 8, Y - 2)},
		ESlateDrawEffect::None, FLinearColor(0.6f, 0.6f, 0.6f, 1.0f), true, 1.5f);
	return FMath::Max(LayerId + 1,
		SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
}
