#pragma once

// A compact rich-text box: markup with runs in the styles of "CompactRichTextSlateStyle",
// links (runs "a" with the box's id) that raise HyperLinkClickDelegate with their
// attributes, and inline images (runs "img").

#include "CoreMinimal.h"
#include "Components/Widget.h"
#include "Fonts/SlateTextLayout.h"
#include "Internationalization/Text.h"
#include "Styling/SlateTypes.h"
#include "UObject/ScriptDelegates.h"
#include "Widgets/Text/SRichTextBlock.h"

class UHyperLinkParam;

enum class ECompactRichTextBoxStyleType : uint8
{
	Normal = 0,
	WithHyperLink = 1,
	WithImage = 2,
	WithHyperLinkAndImage = 3,
};
KESTO_DECLARE_ENUM(ECompactRichTextBoxStyleType)

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnHyperLinkClickDelegate, UHyperLinkParam*, TagSet);

// The attributes of the link clicked last (keys ignore case, markup order).
class UHyperLinkParam : public UObject
{
	KESTO_DECLARE_CLASS(UHyperLinkParam, UObject)

public:
	bool Exist(FString tag) const;
	FString Get(FString tag) const;
	FString ToString() const;

	TMap<FString, FString> Metadata;
};

class UCompactRichTextBox : public UWidget
{
	KESTO_DECLARE_CLASS(UCompactRichTextBox, UWidget)

public:
	UCompactRichTextBox();

	FText GetText() const;
	void SetText(FText InText);

	void ReleaseSlateResources(bool bReleaseChildren) override;
	void SynchronizeProperties() override;

	FOnHyperLinkClickDelegate HyperLinkClickDelegate;
	FText Text;
	FSlateFontInfo Font;
	ECompactRichTextBoxStyleType StyleType = ECompactRichTextBoxStyleType::WithHyperLinkAndImage;
	FLinearColor TextColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
	ETextJustify Justification = ETextJustify::Left;
	bool AutoWrapText = false;
	FScrollBarStyle ScrollBarStyle;
	FMargin HScrollBarPadding;
	FMargin VScrollBarPadding;
	float WrapTextAt = 0.0f;
	FMargin Margin;
	float LineHeightPercentage = 1.0f;
	FString HyperLinkTag = TEXT("HyperLinkTag");
	// Reflected only so that the object is held; content reads it as the event's TagSet.
	UHyperLinkParam* CurrentHyperLinkParam = nullptr;

	UHyperLinkParam* GetCurrentHyperLinkParam() const { return CurrentHyperLinkParam; }
	TSharedPtr<SRichTextBlock> GetRichTextBlock() const { return MyRichTextBlock; }
	const FTextBlockStyle& GetDefaultTextStyle() const { return DefaultTextStyle; }

protected:
	TSharedRef<SWidget> RebuildWidget() override;

private:
	void HandleHyperlinkClick(const FSlateHyperlinkRun::FMetadata& MetaData);

	FTextBlockStyle DefaultTextStyle;
	TSharedPtr<SRichTextBlock> MyRichTextBlock;
	FSlateHyperlinkRun::FOnClick HyperlinkClickHandler;
};
