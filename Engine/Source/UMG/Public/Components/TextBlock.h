#pragma once

#include "Components/Widget.h"
#include "Fonts/SlateFontInfo.h"
#include "Internationalization/Text.h"
#include "Styling/SlateColor.h"

class STextBlock;

// Text in one font: the object face of STextBlock. The font is native only (no reflected
// font structure yet); content sets the text and colour.
class UTextBlock : public UWidget
{
	KESTO_DECLARE_CLASS(UTextBlock, UWidget)

public:
	FText Text;
	FSlateColor ColorAndOpacity = FSlateColor(FLinearColor::White);
	FSlateFontInfo Font;

	FText GetText() const { return Text; }
	void SetText(FText InText);
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetFont(const FSlateFontInfo& InFont);
	void SynchronizeProperties() override;
	void ReleaseSlateResources(bool bReleaseChildren) override;

protected:
	TSharedRef<SWidget> RebuildWidget() override;

private:
	TSharedPtr<STextBlock> MyTextBlock;
};
