/*
 * Holds text, colour and font in the object and copies them to a Slate text block while there is
 * one, so values set before the build arrive with the first SynchronizeProperties().
 */
#include "Components/TextBlock.h"

#include "UObject/Reflection.h"
#include "Widgets/Text/STextBlock.h"

KESTO_IMPLEMENT_CLASS(UTextBlock, "/Script/UMG", CLASS_None)
{
	B.Property(&UTextBlock::Text, "Text", UP::EditAnywhere | UP::BlueprintReadOnly);
	B.Property(&UTextBlock::ColorAndOpacity, "ColorAndOpacity", UP::EditAnywhere | UP::BlueprintReadOnly);
	B.Function<&UTextBlock::GetText>("GetText", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UTextBlock::SetText>("SetText", FUNC_BlueprintCallable, {"InText"});
}

void UTextBlock::SetText(FText InText)
{
	Text = InText;
	if (MyTextBlock.IsValid())
	{
		MyTextBlock->SetText(Text);
	}
}

void UTextBlock::SetFont(const FSlateFontInfo& InFont)
{
	Font = InFont;
	// Pushes all properties again, where SetText() sends the text alone.
	SynchronizeProperties();
}

TSharedRef<SWidget> UTextBlock::RebuildWidget()
{
	MyTextBlock = SNew(STextBlock);
	return MyTextBlock.ToSharedRef();
}

void UTextBlock::SynchronizeProperties()
{
	UWidget::SynchronizeProperties();
	if (MyTextBlock.IsValid())
	{
		MyTextBlock->SetText(Text);
		MyTextBlock->SetColorAndOpacity(ColorAndOpacity);
		MyTextBlock->SetFont(Font);
	}
}

void UTextBlock::ReleaseSlateResources(bool bReleaseChildren)
{
	UWidget::ReleaseSlateResources(bReleaseChildren);
	// A second reference beside the base class's; keeping it would keep the Slate widget alive.
	MyTextBlock.Reset();
}
