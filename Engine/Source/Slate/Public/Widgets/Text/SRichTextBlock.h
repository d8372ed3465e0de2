#pragma once

// Text with runs of markup (Framework/Text/RichTextMarkupParser.h): runs named after a
// text style of the decorator style set draw their content in that style; runs that a
// decorator takes become links or inline images; any other run shows as written. The
// runs become attribute runs and shapes of one plain-text layout (never Pango markup).
// Hovering or pressing a link only changes which underline brush is drawn; the layout is
// made again only when the text, a style or the width changes. A click is hit-tested
// against the link's rectangles in the layout.

#include "CoreMinimal.h"
#include "Fonts/SlateTextLayout.h"
#include "Framework/Text/RichTextMarkupParser.h"
#include "Internationalization/Text.h"
#include "Styling/ISlateStyle.h"
#include "Styling/SlateTypes.h"
#include "UObject/WeakObjectPtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class FSlateHyperlinkRun
{
public:
	using FMetadata = TMap<FString, FString>;

	// What a click on a link does, with the link's attributes. Bound to an object, it runs
	// only while the object lives.
	class FOnClick
	{
	public:
		static FOnClick CreateLambda(TFunction<void(const FMetadata&)> Function)
		{
			FOnClick Result;
			Result.Function = MoveTemp(Function);
			return Result;
		}
		template <typename UserClass>
		static FOnClick CreateUObject(UserClass* Object, void (UserClass::*Method)(const FMetadata&))
		{
			FOnClick Result;
			Result.Object = Object;
			Result.bHasObject = true;
			Result.Function = [Object, Method](const FMetadata& MetaData) { (Object->*Method)(MetaData); };
			return Result;
		}
		// Bound, and its object (if it has one) still there.
		bool IsBound() const { return Function && (!bHasObject || Object.IsValid()); }
		bool ExecuteIfBound(const FMetadata& MetaData) const
		{
			if (!IsBound()) return false;
			Function(MetaData);
			return true;
		}
		void Unbind() { *this = FOnClick(); }

	private:
		TFunction<void(const FMetadata&)> Function;
		TWeakObjectPtr<UObject> Object;
		bool bHasObject = false;
	};
};

// What the block makes of a run: its shown text and how it draws.
struct FRichTextRun
{
	enum class EKind : uint8
	{
		Text,
		Link,
		Image,
	};
	EKind Kind = EKind::Text;
	// Range in the block's plain text.
	int32 Start = 0;
	int32 End = 0;
	// The run's text style (the block's default for plain text and runs shown as written).
	FTextBlockStyle TextStyle;
	// The text style's name in the style set (none: the block's default).
	FName StyleName;
	FHyperlinkStyle LinkStyle;
	FSlateHyperlinkRun::FMetadata MetaData;
	FSlateHyperlinkRun::FOnClick OnClick;
	FInlineTextImageStyle ImageStyle;
};

struct FRichTextRunContext
{
	const ISlateStyle* StyleSet = nullptr;
	const FTextBlockStyle* DefaultTextStyle = nullptr;
};

class ITextDecorator
{
public:
	virtual ~ITextDecorator() = default;
	virtual bool Supports(const FTextRunParseResults& Run) const = 0;
	// Fills the run (kind, styles) and answers the text it shows.
	virtual FString Create(const FTextRunParseResults& Run, const FRichTextRunContext& Context, FRichTextRun& Out) const = 0;
};

// Runs named "a" whose id is the decorator's (letter case aside; a run without id only
// for an empty id): links in the hyperlink style "style" names ("Hyperlink" by default;
// the core style's when the set has none), the text style "textstyle" names replacing
// the link's. Every attribute becomes the link's metadata.
class FHyperlinkDecorator : public ITextDecorator
{
public:
	FHyperlinkDecorator(const FString& InId, const FSlateHyperlinkRun::FOnClick& InOnClick) : Id(InId), OnClick(InOnClick) {}
	bool Supports(const FTextRunParseResults& Run) const override;
	FString Create(const FTextRunParseResults& Run, const FRichTextRunContext& Context, FRichTextRun& Out) const override;

private:
	FString Id;
	FSlateHyperlinkRun::FOnClick OnClick;
};

// Runs named RunName (ignoring case): an inline image in the style "src" names (from the
// override style when given, else the set; the default inline image when neither has
// it). A content run's content is not shown: the image stands for the whole run.
class FImageDecorator : public ITextDecorator
{
public:
	FImageDecorator(const FString& InRunName, const ISlateStyle* InOverrideStyle) : RunName(InRunName), OverrideStyle(InOverrideStyle) {}
	bool Supports(const FTextRunParseResults& Run) const override;
	FString Create(const FTextRunParseResults& Run, const FRichTextRunContext& Context, FRichTextRun& Out) const override;

private:
	FString RunName;
	const ISlateStyle* OverrideStyle;
};

class SRichTextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SRichTextBlock)
		: _TextStyle(FTextBlockStyle::GetDefault()), _AutoWrapText(false), _WrapTextAt(0.0f), _Justification(ETextJustify::Left),
		  _LineHeightPercentage(1.0f)
	{
	}
	SLATE_ATTRIBUTE(FText, Text)
	SLATE_ARGUMENT(FTextBlockStyle, TextStyle)
	SLATE_ATTRIBUTE(bool, AutoWrapText)
	SLATE_ATTRIBUTE(float, WrapTextAt)
	SLATE_ATTRIBUTE(ETextJustify, Justification)
	SLATE_ATTRIBUTE(FMargin, Margin)
	SLATE_ATTRIBUTE(float, LineHeightPercentage)
	SLATE_ARGUMENT(const ISlateStyle*, DecoratorStyleSet)
	SLATE_ARGUMENT(TArray<TSharedRef<ITextDecorator>>, Decorators)
	FArguments& operator+(const TSharedRef<ITextDecorator>& Decorator)
	{
		_Decorators.Add(Decorator);
		return *this;
	}
	SLATE_END_ARGS()

	static TSharedRef<ITextDecorator> HyperlinkDecorator(const FString& Id, const FSlateHyperlinkRun::FOnClick& OnClick)
	{
		return MakeShared<FHyperlinkDecorator>(Id, OnClick);
	}
	static TSharedRef<ITextDecorator> ImageDecorator(const FString& RunName = TEXT("img"), const ISlateStyle* OverrideStyle = nullptr)
	{
		return MakeShared<FImageDecorator>(RunName, OverrideStyle);
	}

	void Construct(const FArguments& InArgs);

	const FText& GetText() const { return BoundText.Get(); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	void SetTextStyle(const FTextBlockStyle& InStyle);
	void SetJustification(const TAttribute<ETextJustify>& In) { Justification = In; }
	void SetAutoWrapText(const TAttribute<bool>& In) { AutoWrapText = In; }
	void SetWrapTextAt(const TAttribute<float>& In) { WrapTextAt = In; }
	void SetMargin(const TAttribute<FMargin>& In) { Margin = In; }
	void SetLineHeightPercentage(const TAttribute<float>& In) { LineHeightPercentage = In; }
	void SetDecoratorStyleSet(const ISlateStyle* InStyleSet);
	const FTextBlockStyle& GetTextStyle() const { return TextStyle; }
	ETextJustify GetJustification() const { return Justification.Get(ETextJustify::Left); }
	bool GetAutoWrapText() const { return AutoWrapText.Get(false); }
	float GetWrapTextAt() const { return WrapTextAt.Get(0.0f); }
	FMargin GetMargin() const { return Margin.Get(FMargin()); }
	float GetLineHeightPercentage() const { return LineHeightPercentage.Get(1.0f); }

	// The shown text and its runs for the current text (resolved on demand).
	const FString& GetPlainText() const;
	const TArray<FRichTextRun>& GetRuns() const;
	// The layout of the last paint (none before the first) and how often one was made.
	TSharedPtr<const FSlateTextLayout> GetCachedLayout() const { return CachedLayout; }
	int32 GetLayoutCount() const { return LayoutCount; }
	// Rectangles (local units) of each run of the last paint's layout.
	TArray<FSlateRect> GetRunRects(int32 RunIndex) const;
	int32 GetHoveredRun() const { return HoveredRun; }
	int32 GetPressedRun() const { return PressedRun; }

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost(const FCaptureLostEvent&) override { PressedRun = INDEX_NONE; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	void Resolve() const;
	float GetWrapWidth(float AllottedWidth) const;
	FTextLayoutParams MakeParams(float WrapWidth) const;
	TSharedRef<const FSlateTextLayout> GetLayout(const FTextLayoutParams& Params, float Scale) const;
	int32 FindLinkAt(const FGeometry& MyGeometry, const FVector2D& ScreenPosition) const;

	TAttribute<FText> BoundText;
	FTextBlockStyle TextStyle;
	TAttribute<bool> AutoWrapText;
	TAttribute<float> WrapTextAt;
	TAttribute<ETextJustify> Justification;
	TAttribute<FMargin> Margin;
	TAttribute<float> LineHeightPercentage;
	const ISlateStyle* StyleSet = nullptr;
	TArray<TSharedRef<ITextDecorator>> Decorators;

	mutable bool bResolved = false;
	mutable FString ResolvedSource;
	mutable FString PlainText;
	mutable TArray<FRichTextRun> Runs;
	mutable TArray<FTextRunStyle> RunStyles;
	mutable float LastAllottedWidth = 0.0f;
	mutable TSharedPtr<const FSlateTextLayout> CachedLayout;
	// Per run, its rectangles in the cached layout (links and images only).
	mutable TArray<TArray<FSlateRect>> CachedRunRects;
	mutable int32 LayoutCount = 0;
	int32 HoveredRun = INDEX_NONE;
	int32 PressedRun = INDEX_NONE;
};
