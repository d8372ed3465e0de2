/*
 * Builds a Slate rich-text block from the box's fields and passes link clicks on to Blueprint.
 * RebuildWidget puts the style, the decorators and the click handler together; after that SetText
 * and SynchronizeProperties push changes into the live block, which MyRichTextBlock holds until
 * ReleaseSlateResources. A click runs from the hyperlink decorator to HandleHyperlinkClick, which
 * copies the link's attributes into a reused UHyperLinkParam and broadcasts it. Fields read only
 * during the build, such as StyleType and HyperLinkTag, need a rebuild to take effect.
 */
#include "CompactRichTextBox.h"

#include "Engine/Font.h"
#include "GraphicTextPro.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Package.h"

#define GRAPHICTEXTPRO_PACKAGE "/Script/GraphicTextPro"

KESTO_IMPLEMENT_ENUM(ECompactRichTextBoxStyleType, GRAPHICTEXTPRO_PACKAGE)
{
	B.Value(ECompactRichTextBoxStyleType::Normal, "Normal");
	B.Value(ECompactRichTextBoxStyleType::WithHyperLink, "WithHyperLink");
	B.Value(ECompactRichTextBoxStyleType::WithImage, "WithImage");
	B.Value(ECompactRichTextBoxStyleType::WithHyperLinkAndImage, "WithHyperLinkAndImage");
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnHyperLinkClickDelegate, GRAPHICTEXTPRO_PACKAGE)

KESTO_IMPLEMENT_CLASS(UHyperLinkParam, GRAPHICTEXTPRO_PACKAGE, CLASS_None)
{
	B.Function<&UHyperLinkParam::Exist>("Exist", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"tag"});
	B.Function<&UHyperLinkParam::Get>("Get", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"tag"});
	B.Function<&UHyperLinkParam::ToString>("ToString", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

KESTO_IMPLEMENT_CLASS(UCompactRichTextBox, GRAPHICTEXTPRO_PACKAGE, CLASS_None)
{
	const auto Edit = UP::EditAnywhere | UP::BlueprintReadOnly;
	const auto Defaults = UP::EditDefaultsOnly | UP::BlueprintReadOnly;
	B.Property(&UCompactRichTextBox::HyperLinkClickDelegate, "HyperLinkClickDelegate", UP::BlueprintAssignable);
	// Blueprint gets no direct access to this field and goes through GetText and SetText, which
	// work with the live block.
	B.Property(&UCompactRichTextBox::Text, "Text", UP::EditAnywhere);
	B.Property(&UCompactRichTextBox::Font, "Font", Edit);
	B.Property(&UCompactRichTextBox::StyleType, "StyleType", Edit);
	B.Property(&UCompactRichTextBox::TextColor, "TextColor", Edit);
	B.Property(&UCompactRichTextBox::Justification, "Justification", Edit);
	B.Property(&UCompactRichTextBox::AutoWrapText, "AutoWrapText", Edit);
	B.Property(&UCompactRichTextBox::ScrollBarStyle, "ScrollBarStyle", Defaults);
	B.Property(&UCompactRichTextBox::HScrollBarPadding, "HScrollBarPadding", Defaults);
	B.Property(&UCompactRichTextBox::VScrollBarPadding, "VScrollBarPadding", Defaults);
	B.Property(&UCompactRichTextBox::WrapTextAt, "WrapTextAt", Edit | UP::AdvancedDisplay);
	B.Property(&UCompactRichTextBox::Margin, "Margin", Edit | UP::AdvancedDisplay);
	B.Property(&UCompactRichTextBox::LineHeightPercentage, "LineHeightPercentage", Edit | UP::AdvancedDisplay);
	B.Property(&UCompactRichTextBox::HyperLinkTag, "HyperLinkTag", Edit | UP::AdvancedDisplay);
	B.Property(&UCompactRichTextBox::CurrentHyperLinkParam, "CurrentHyperLinkParam", UP::None);
	B.Function<&UCompactRichTextBox::GetText>("GetText", FUNC_BlueprintCallable, {});
	B.Function<&UCompactRichTextBox::SetText>("SetText", FUNC_BlueprintCallable, {"InText"});
}

bool UHyperLinkParam::Exist(FString tag) const { return Metadata.Contains(tag); }

// FindRef gives an empty string for a missing tag, so only Exist can tell an absent attribute from
// an empty one.
FString UHyperLinkParam::Get(FString tag) const { return Metadata.FindRef(tag); }

FString UHyperLinkParam::ToString() const
{
	FString Out;
	// Each pair ends in a space, the last one too: id=a and n=2 give "[id: a] [n: 2] ", and an
	// empty map gives an empty string.
	for (const auto& Pair : Metadata) Out += FString::Printf(TEXT("[%s: %s] "), *Pair.Key, *Pair.Value);
	return Out;
}

UCompactRichTextBox::UCompactRichTextBox()
{
	// One lookup per process; every box shares the answer.
	static ConstructorHelpers::FObjectFinder<UFont> RobotoFinder(TEXT("/Engine/EngineFonts/Roboto"));
	Font = FSlateFontInfo(RobotoFinder.Object, 24.0f, FName(TEXT("Bold")));
	DefaultTextStyle = FTextBlockStyle::GetDefault();
	CurrentHyperLinkParam = NewObject<UHyperLinkParam>(GetTransientPackage());
}

// Reads the block and not the Text field, so the result is empty before the first build and after
// a release, whatever Text holds.
FText UCompactRichTextBox::GetText() const { return MyRichTextBlock.IsValid() ? MyRichTextBlock->GetText() : FText::GetEmpty(); }

void UCompactRichTextBox::SetText(FText InText)
{
	// Kept in the field as well, so that text set while there is no block reaches the next one
	// built.
	Text = InText;
	if (MyRichTextBlock.IsValid()) MyRichTextBlock->SetText(Text);
}

TSharedRef<SWidget> UCompactRichTextBox::RebuildWidget()
{
	if (!HyperlinkClickHandler.IsBound())
	{
		// CreateUObject keeps only a weak reference to the box, so a block that outlives the box
		// drops the click.
		HyperlinkClickHandler = FSlateHyperlinkRun::FOnClick::CreateUObject(this, &UCompactRichTextBox::HandleHyperlinkClick);
	}
	// Font and TextColor enter the style only here. SynchronizeProperties reapplies this stored
	// style, so a new colour shows after a rebuild and not before.
	DefaultTextStyle.SetFont(Font).SetColorAndOpacity(FSlateColor(TextColor));
	SRichTextBlock::FArguments Args;
	Args.Text(Text)
		.Justification(Justification)
		.AutoWrapText(AutoWrapText)
		.WrapTextAt(WrapTextAt)
		.Margin(Margin)
		.LineHeightPercentage(LineHeightPercentage)
		.TextStyle(DefaultTextStyle)
		.DecoratorStyleSet(FGraphicTextProModule::GetStyleSet());
	if (StyleType == ECompactRichTextBoxStyleType::WithImage || StyleType == ECompactRichTextBoxStyleType::WithHyperLinkAndImage)
	{
		Args + SRichTextBlock::ImageDecorator(TEXT("img"), nullptr);
	}
	if (StyleType == ECompactRichTextBoxStyleType::WithHyperLink || StyleType == ECompactRichTextBoxStyleType::WithHyperLinkAndImage)
	{
		Args + SRichTextBlock::HyperlinkDecorator(HyperLinkTag, HyperlinkClickHandler);
	}
	MyRichTextBlock = MakeShared<SRichTextBlock>();
	MyRichTextBlock->SetTypeName(FName(TEXT("SRichTextBlock")));
	// Construct comes after MakeShared because a widget can hand out shared references to itself
	// only once a shared pointer owns it.
	MyRichTextBlock->Construct(Args);
	return MyRichTextBlock.ToSharedRef();
}

void UCompactRichTextBox::SynchronizeProperties()
{
	Super::SynchronizeProperties();
	if (!MyRichTextBlock.IsValid())
	{
		return;
	}
	MyRichTextBlock->SetText(Text);
	MyRichTextBlock->SetJustification(Justification);
	MyRichTextBlock->SetAutoWrapText(AutoWrapText);
	MyRichTextBlock->SetWrapTextAt(WrapTextAt);
	MyRichTextBlock->SetMargin(Margin);
	MyRichTextBlock->SetLineHeightPercentage(LineHeightPercentage);
	MyRichTextBlock->SetTextStyle(DefaultTextStyle);
}

void UCompactRichTextBox::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	MyRichTextBlock.Reset();
}

void UCompactRichTextBox::HandleHyperlinkClick(const FSlateHyperlinkRun::FMetadata& MetaData)
{
	// An unheard click returns before its attributes are stored, so CurrentHyperLinkParam keeps
	// what the last broadcast click left.
	if (!HyperLinkClickDelegate.IsBound())
	{
		return;
	}
	if (CurrentHyperLinkParam == nullptr)
	{
		CurrentHyperLinkParam = NewObject<UHyperLinkParam>(GetTransientPackage());
	}
	// The same object serves later clicks and is overwritten here; a listener that needs the
	// attributes afterwards has to copy them.
	CurrentHyperLinkParam->Metadata = MetaData;
	HyperLinkClickDelegate.Broadcast(CurrentHyperLinkParam);
}
