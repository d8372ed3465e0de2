/*
 * Shows marked-up text with styled runs, clickable links and inline images. Resolve parses the
 * bound text into PlainText, Runs and RunStyles; MakeParams packs these for a text layout, and
 * GetLayout caches that layout with the rectangles of links and images. Painting and mouse
 * handling both work from those cached rectangles, which share their index with Runs. Runs
 * therefore must not change without the layout being dropped, and a layout must exist before links
 * can be hit. Decorators decide which tags become links or images, and a tag nobody claims is
 * shown as written.
 */
#include "Widgets/Text/SRichTextBlock.h"

#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Styling/AppStyle.h"

namespace
{
	// A touch counts as the left button, so links respond to taps as well.
	bool IsLeftButton(const FPointerEvent& E) { return E.GetEffectingButton() == EKeys::LeftMouseButton || E.IsTouchEvent(); }

	// The placeholder an inline image takes in the plain text.
	constexpr TCHAR ObjectReplacementCharacter = 0xFFFC;
}

bool FHyperlinkDecorator::Supports(const FTextRunParseResults& Run) const
{
	if (!Run.Name.Equals(TEXT("a"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FString* RunId = Run.MetaData.Find(TEXT("id"));
	// A link without an id goes only to a decorator whose own Id is empty, and one with an id
	// needs a matching decorator.
	return RunId != nullptr ? RunId->Equals(Id, ESearchCase::IgnoreCase) : Id.IsEmpty();
}

// Fills the run's look and handler and returns the text to show. Start and End stay unset, because
// only Resolve knows where the text lands.
FString FHyperlinkDecorator::Create(const FTextRunParseResults& Run, const FRichTextRunContext& Context, FRichTextRun& Out) const
{
	Out.Kind = FRichTextRun::EKind::Link;
	const FString* StyleName = Run.MetaData.Find(TEXT("style"));
	const FName LinkStyleName(StyleName != nullptr ? **StyleName : TEXT("Hyperlink"));
	const FHyperlinkStyle* Found = Context.StyleSet != nullptr ? Context.StyleSet->FindWidgetStyle<FHyperlinkStyle>(LinkStyleName) : nullptr;
	if (Found != nullptr)
	{
		Out.LinkStyle = *Found;
	}
	else
	{
		// The core style's link, in the block's own font.
		Out.LinkStyle = FCoreStyle::GetDefaultHyperlinkStyle();
		if (Context.DefaultTextStyle != nullptr) Out.LinkStyle.TextStyle.Font = Context.DefaultTextStyle->Font;
	}
	// A textstyle attribute below may replace the text's look, but LinkStyle is left alone, so the
	// underline still comes from the link style.
	Out.TextStyle = Out.LinkStyle.TextStyle;
	if (const FString* TextStyleName = Run.MetaData.Find(TEXT("textstyle")))
	{
		if (Context.StyleSet != nullptr)
		{
			if (const FTextBlockStyle* TextStyle = Context.StyleSet->FindWidgetStyle<FTextBlockStyle>(FName(**TextStyleName)))
			{
				Out.TextStyle = *TextStyle;
				Out.StyleName = FName(**TextStyleName);
			}
		}
	}
	Out.MetaData = Run.MetaData;
	Out.OnClick = OnClick;
	return Run.Content;
}

bool FImageDecorator::Supports(const FTextRunParseResults& Run) const { return Run.Name.Equals(RunName, ESearchCase::IgnoreCase); }

FString FImageDecorator::Create(const FTextRunParseResults& Run, const FRichTextRunContext& Context, FRichTextRun& Out) const
{
	Out.Kind = FRichTextRun::EKind::Image;
	const FInlineTextImageStyle* Found = nullptr;
	if (const FString* Source = Run.MetaData.Find(TEXT("src")))
	{
		const FName Name(**Source);
		// The override replaces the block's style set and is not searched in addition to it: a
		// name missing there is not looked up in the other.
		const ISlateStyle* Style = OverrideStyle != nullptr ? OverrideStyle : Context.StyleSet;
		Found = Style != nullptr ? Style->FindWidgetStyle<FInlineTextImageStyle>(Name) : nullptr;
	}
	// A missing src or an unknown name still yields an image run, with the default image style.
	Out.ImageStyle = Found != nullptr ? *Found : FInlineTextImageStyle::GetDefault();
	if (Context.DefaultTextStyle != nullptr) Out.TextStyle = *Context.DefaultTextStyle;
	// One character, so the image has its own position in the plain text and Run.Start identifies
	// it to the layout.
	return FString(1, &ObjectReplacementCharacter);
}

// Nothing is parsed here; the work waits until Resolve is first called.
void SRichTextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	TextStyle = InArgs._TextStyle;
	AutoWrapText = InArgs._AutoWrapText;
	WrapTextAt = InArgs._WrapTextAt;
	Justification = InArgs._Justification;
	Margin = InArgs._Margin;
	LineHeightPercentage = InArgs._LineHeightPercentage;
	StyleSet = InArgs._DecoratorStyleSet;
	Decorators = InArgs._Decorators;
}

void SRichTextBlock::SetTextStyle(const FTextBlockStyle& InStyle)
{
	TextStyle = InStyle;
	// The text may be the same, but default runs hold a copy of TextStyle, so they have to be
	// built again.
	bResolved = false;
}

void SRichTextBlock::SetDecoratorStyleSet(const ISlateStyle* InStyleSet)
{
	StyleSet = InStyleSet;
	bResolved = false;
}

const FString& SRichTextBlock::GetPlainText() const
{
	Resolve();
	return PlainText;
}

const TArray<FRichTextRun>& SRichTextBlock::GetRuns() const
{
	Resolve();
	return Runs;
}

void SRichTextBlock::Resolve() const
{
	// The text is a binding, so it is read on each call and compared with the last source. The
	// comparison respects case, or a change from "a" to "A" would go unseen.
	const FString Source = BoundText.Get().ToString();
	if (bResolved && Source.Equals(ResolvedSource, ESearchCase::CaseSensitive))
	{
		return;
	}
	bResolved = true;
	ResolvedSource = Source;
	PlainText.Reset();
	Runs.Reset();
	RunStyles.Reset();
	const FRichTextRunContext Context{StyleSet, &TextStyle};
	// Appends unstyled text, joining it to a preceding default run. With no decorator or style for
	// foo, "x <foo>y</> z" arrives in three pieces and ends as a single run.
	auto AddDefault = [this](const FString& Text) {
		if (Text.IsEmpty()) return;
		if (Runs.Num() > 0 && Runs.Last().Kind == FRichTextRun::EKind::Text && Runs.Last().StyleName.IsNone())
		{
			PlainText += Text;
			Runs.Last().End = PlainText.Len();
			return;
		}
		FRichTextRun& Run = Runs.AddDefaulted_GetRef();
		Run.TextStyle = TextStyle;
		Run.Start = PlainText.Len();
		PlainText += Text;
		Run.End = PlainText.Len();
	};
	for (const FMarkupToken& Token : FDefaultRichTextMarkupParser::Parse(Source))
	{
		if (!Token.bIsRun)
		{
			AddDefault(Token.Text);
			continue;
		}
		// The first decorator that accepts the run wins, so their order matters, and decorators
		// come before named text styles.
		const TSharedRef<ITextDecorator>* Decorator =
			Decorators.FindByPredicate([&Token](const TSharedRef<ITextDecorator>& D) { return D->Supports(Token.Run); });
		if (Decorator != nullptr)
		{
			FRichTextRun Run;
			const FString Shown = (*Decorator)->Create(Token.Run, Context, Run);
			Run.Start = PlainText.Len();
			PlainText += Shown;
			Run.End = PlainText.Len();
			Runs.Add(MoveTemp(Run));
			continue;
		}
		const FName Name(*Token.Run.Name);
		const FTextBlockStyle* Named = StyleSet != nullptr ? StyleSet->FindWidgetStyle<FTextBlockStyle>(Name) : nullptr;
		if (Named == nullptr)
		{
			// OriginalText includes the tags, so an unclaimed run appears as typed, apart from
			// decoded entities.
			AddDefault(Token.Run.OriginalText);
			continue;
		}
		FRichTextRun& Run = Runs.AddDefaulted_GetRef();
		Run.TextStyle = *Named;
		Run.StyleName = Name;
		Run.Start = PlainText.Len();
		PlainText += Token.Run.Content;
		Run.End = PlainText.Len();
	}
	for (const FRichTextRun& Run : Runs)
	{
		// Default text needs no entry, as it uses the base font passed by MakeParams. Because of
		// these skips, an index into RunStyles is not an index into Runs.
		if (Run.End <= Run.Start || (Run.Kind == FRichTextRun::EKind::Text && Run.StyleName.IsNone()))
		{
			continue;
		}
		FTextRunStyle& Style = RunStyles.AddDefaulted_GetRef();
		Style.Start = Run.Start;
		Style.End = Run.End;
		if (Run.Kind == FRichTextRun::EKind::Image)
		{
			Style.ShapeSize = Run.ImageStyle.Image.ImageSize;
			Style.ShapeBaseline = float(Run.ImageStyle.Baseline);
			continue;
		}
		Style.Font = Run.TextStyle.Font;
		if (Run.TextStyle.ColorAndOpacity.IsColorSpecified()) Style.Color = Run.TextStyle.ColorAndOpacity.GetSpecifiedColor();
	}
	// The cached rectangles belong to the old runs. Comparing parameters alone would not catch a
	// change that affects only a link's handler data, so the layout is dropped outright.
	CachedLayout.Reset();
}

float SRichTextBlock::GetWrapWidth(float AllottedWidth) const
{
	float Wrap = WrapTextAt.Get(0.0f);
	if (AutoWrapText.Get(false) && AllottedWidth > 0.0f)
	{
		// The smaller limit wins: WrapTextAt 300 with 200 allotted wraps at 200. Before the first
		// paint the allotted width may be 0, and then WrapTextAt alone counts.
		Wrap = Wrap > 0.0f ? FMath::Min(Wrap, AllottedWidth) : AllottedWidth;
	}
	return Wrap;
}

FTextLayoutParams SRichTextBlock::MakeParams(float WrapWidth) const
{
	// Must come first, since PlainText and RunStyles are its results. It may also clear
	// CachedLayout, so callers have to check that again afterwards.
	Resolve();
	FTextLayoutParams Params;
	Params.Text = PlainText;
	Params.Font = TextStyle.Font;
	Params.WrapWidth = WrapWidth;
	Params.Justification = Justification.Get(ETextJustify::Left);
	Params.Margin = Margin.Get(FMargin());
	Params.LineHeightPercentage = LineHeightPercentage.Get(1.0f);
	Params.Runs = RunStyles;
	return Params;
}

TSharedRef<const FSlateTextLayout> SRichTextBlock::GetLayout(const FTextLayoutParams& Params, float Scale) const
{
	// Only one layout is kept, so a measure and a paint that differ in scale or parameters would
	// rebuild it each time.
	if (CachedLayout.IsValid() && CachedLayout->GetScale() == Scale && CachedLayout->GetParams() == Params)
	{
		return CachedLayout.ToSharedRef();
	}
	TSharedRef<const FSlateTextLayout> Layout = MakeShared<const FSlateTextLayout>(Params, Scale);
	++LayoutCount;
	CachedLayout = Layout;
	CachedRunRects.Reset();
	for (const FRichTextRun& Run : Runs)
	{
		// Added for text runs too, where it stays empty, to keep the indices in step with Runs.
		TArray<FSlateRect>& Rects = CachedRunRects.AddDefaulted_GetRef();
		if (Run.Kind == FRichTextRun::EKind::Link)
		{
			Rects = Layout->GetRangeRects(Run.Start, Run.End);
		}
		else if (Run.Kind == FRichTextRun::EKind::Image)
		{
			Rects.Add(Layout->GetShapeRect(Run.Start, Run.ImageStyle.Image.ImageSize, float(Run.ImageStyle.Baseline)));
		}
	}
	return Layout;
}

TArray<FSlateRect> SRichTextBlock::GetRunRects(int32 RunIndex) const
{
	return CachedRunRects.IsValidIndex(RunIndex) ? CachedRunRects[RunIndex] : TArray<FSlateRect>();
}

FVector2D SRichTextBlock::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// Measuring reuses the scale of the last layout, so that it asks for the same cache entry as
	// painting.
	const float Scale = CachedLayout.IsValid() ? CachedLayout->GetScale() : LayoutScaleMultiplier;
	FTextLayoutParams Params = MakeParams(GetWrapWidth(LastAllottedWidth));
	// Checked a second time because MakeParams may have dropped the layout. Taking over its
	// JustifyWidth avoids a needless rebuild.
	if (CachedLayout.IsValid() && Params.Justification != ETextJustify::Left) Params.JustifyWidth = CachedLayout->GetParams().JustifyWidth;
	return GetLayout(Params, Scale)->GetSize();
}

int32 SRichTextBlock::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Remembered for ComputeDesiredSize, which gets no width of its own. With automatic wrapping,
	// a new width therefore reaches the desired size only at the next measure.
	LastAllottedWidth = float(AllottedGeometry.GetLocalSize().X);
	FTextLayoutParams Params = MakeParams(GetWrapWidth(LastAllottedWidth));
	// Left-aligned text does not depend on this width, so leaving it out lets the layout survive a
	// resize that does not change the wrapping.
	if (Params.Justification != ETextJustify::Left) Params.JustifyWidth = LastAllottedWidth;
	TSharedRef<const FSlateTextLayout> Layout = GetLayout(Params, AllottedGeometry.Scale);
	const ESlateDrawEffect Effect = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	const FSlateColor& Color = TextStyle.ColorAndOpacity;
	const FLinearColor Tint = (Color.IsColorSpecified() ? Color.GetSpecifiedColor() : InWidgetStyle.ForegroundColor) * InWidgetStyle.ColorAndOpacityTint;
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry, Layout, Effect, Tint);
	for (int32 Index = 0; Index < Runs.Num() && Index < CachedRunRects.Num(); ++Index)
	{
		const FRichTextRun& Run = Runs[Index];
		const FSlateBrush* Brush = nullptr;
		if (Run.Kind == FRichTextRun::EKind::Link)
		{
			const FButtonStyle& Underline = Run.LinkStyle.UnderlineStyle;
			// Pressed goes before hovered, since a held link is usually under the pointer too.
			Brush = Index == PressedRun ? &Underline.Pressed : Index == HoveredRun ? &Underline.Hovered : &Underline.Normal;
		}
		else if (Run.Kind == FRichTextRun::EKind::Image)
		{
			Brush = &Run.ImageStyle.Image;
		}
		if (Brush == nullptr)
		{
			continue;
		}
		for (const FSlateRect& Rect : CachedRunRects[Index])
		{
			FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.MakeChild(Rect.GetTopLeft(), Rect.GetSize()), Brush, Effect,
				InWidgetStyle.ColorAndOpacityTint);
		}
	}
	return LayerId + 1;
}

int32 SRichTextBlock::FindLinkAt(const FGeometry& MyGeometry, const FVector2D& ScreenPosition) const
{
	const FVector2D Local = MyGeometry.AbsoluteToLocal(ScreenPosition);
	for (int32 Index = 0; Index < Runs.Num() && Index < CachedRunRects.Num(); ++Index)
	{
		if (Runs[Index].Kind != FRichTextRun::EKind::Link) continue;
		for (const FSlateRect& Rect : CachedRunRects[Index])
		{
			// Right and bottom edges are excluded, so a point on the border of two touching
			// rectangles matches just one.
			if (Local.X >= Rect.Left && Local.X < Rect.Right && Local.Y >= Rect.Top && Local.Y < Rect.Bottom) return Index;
		}
	}
	return INDEX_NONE;
}

FReply SRichTextBlock::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	HoveredRun = FindLinkAt(MyGeometry, MouseEvent.GetScreenSpacePosition());
	return FReply::Unhandled();
}

void SRichTextBlock::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SLeafWidget::OnMouseLeave(MouseEvent);
	HoveredRun = INDEX_NONE;
}

FReply SRichTextBlock::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!IsEnabled() || !IsLeftButton(MouseEvent)) return FReply::Unhandled();
	const int32 Link = FindLinkAt(MyGeometry, MouseEvent.GetScreenSpacePosition());
	if (Link == INDEX_NONE) return FReply::Unhandled();
	PressedRun = Link;
	// With the mouse captured, the release arrives here even when the pointer has left the block,
	// and PressedRun gets cleared.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SRichTextBlock::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (PressedRun == INDEX_NONE) return FReply::Unhandled();
	const int32 Pressed = PressedRun;
	// Cleared before the handler runs, so the handler finds no press pending.
	PressedRun = INDEX_NONE;
	// A click needs press and release on the same link; sliding off before letting go cancels it.
	if (FindLinkAt(MyGeometry, MouseEvent.GetScreenSpacePosition()) == Pressed && Runs.IsValidIndex(Pressed))
	{
		// A copy: the handler may change the text (and so the runs).
		const FRichTextRun Run = Runs[Pressed];
		Run.OnClick.ExecuteIfBound(Run.MetaData);
	}
	return FReply::Handled().ReleaseMouseCapture();
}

const FHyperlinkStyle& FCoreStyle::GetDefaultHyperlinkStyle()
{
	static const FHyperlinkStyle Style = [] {
		const FLinearColor LinkBlue(0.05f, 0.3f, 1.0f, 1.0f);
		const FSlateBorderBrush Underline(NAME_None, FMargin(0.0f, 0.0f, 0.0f, 0.1f), FSlateColor(LinkBlue));
		FButtonStyle Button;
		// At rest the link has no underline; hovering and pressing share the same one.
		Button.SetNormal(FSlateNoResource()).SetHovered(Underline).SetPressed(Underline);
		FTextBlockStyle Text;
		Text.SetFont(GetDefaultFont()).SetColorAndOpacity(FSlateColor(LinkBlue));
		FHyperlinkStyle Link;
		Link.SetUnderlineStyle(Button).SetTextStyle(Text).SetPadding(FMargin(0.0f));
		return Link;
	}();
	return Style;
}
