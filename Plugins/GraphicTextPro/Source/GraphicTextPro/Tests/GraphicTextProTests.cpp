/*
 * Tests the rich-text box and its style set through a running Slate application. The fixture
 * registers the reflected classes, creates the application for each test and shows a box in a
 * window, with a tick to lay it out and paint it. The tests then read the block's runs, send
 * clicks at run positions or inspect rendered pixels. The style set and rooted objects belong to
 * the process and are not reset by the fixture, so styles loaded in one test remain for a later
 * one in the same run.
 */
#include "CompactRichTextBox.h"
#include "Engine/Font.h"
#include "Engine/Texture2D.h"
#include "Framework/Application/SlateApplication.h"
#include "GraphicTextPro.h"
#include "GraphicTextProTypes.h"
#include "Styling/SlateStyleRegistry.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

// Stands in for a Blueprint bound to the click event.
class UClickListener : public UObject
{
	KESTO_DECLARE_CLASS(UClickListener, UObject)
public:
	void HandleClick(UHyperLinkParam* TagSet)
	{
		Params.Add(TagSet);
		// The text is taken during the click because the box reuses its parameter object; reading
		// it through Params later would show only the latest attributes.
		Texts.Add(TagSet != nullptr ? TagSet->ToString() : FString());
	}
	TArray<UHyperLinkParam*> Params;
	TArray<FString> Texts;
};

KESTO_IMPLEMENT_CLASS(UClickListener, "/Script/GraphicTextProTests", CLASS_None)
{
	// AddDynamic binds by function name, so the reflected name has to equal that of the method.
	B.Function<&UClickListener::HandleClick>("HandleClick", FUNC_Native | FUNC_Public, {"TagSet"});
}

namespace
{
	UTexture2D* MakeTexture(const TCHAR* Name)
	{
		// No pixels are filled in: the tests compare the object itself, and the one image drawn
		// from such a texture is tinted black.
		return NewObject<UTexture2D>(GetTransientPackage(), FName(Name));
	}

	// A style asset at a path, as content would ship it.
	UGraphicTextProConfig* MakeConfig(const TCHAR* PackageName, const TCHAR* ObjectName)
	{
		UPackage* Package = CreatePackage(PackageName);
		// Placed in a package of that name, the object can be found in memory by its full path, so
		// LoadStyles needs no file on disk.
		UGraphicTextProConfig* Config = NewObject<UGraphicTextProConfig>(Package, FName(ObjectName), RF_Public | RF_Standalone);
		Config->AddToRoot();
		return Config;
	}

	struct FBoxFixture : ::testing::Test
	{
		void SetUp() override
		{
			// Registers the classes declared in this binary; it has to run before the tests call
			// NewObject on them.
			ProcessNewlyLoadedUObjects();
			FSlateApplication::Create();
		}
		void TearDown() override { FSlateApplication::Shutdown(); }

		TSharedRef<SWindow> Show(UCompactRichTextBox* Box)
		{
			// The white background lets the pixel checks tell red text and a black image from
			// empty space.
			TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(FVector2D(800, 200)).BackgroundColor(FLinearColor::White)[Box->TakeWidget()];
			FSlateApplication::Get().AddWindow(Window);
			// Run rectangles, cached geometry and the rendered image are read after this tick,
			// which does the layout and painting.
			FSlateApplication::Get().Tick();
			return Window;
		}
		static FVector2D RunCentre(const SRichTextBlock& Block, int32 Run)
		{
			// Takes the run's first rectangle, so the run must have been laid out, and a wrapped
			// run gives the centre of its first piece. A rectangle starting at x 10 and 40 wide
			// gives a local x of 30 before the conversion to absolute coordinates.
			const FSlateRect R = Block.GetRunRects(Run)[0];
			const FGeometry& G = Block.GetCachedGeometry();
			return G.LocalToAbsolute(R.GetTopLeft() + R.GetSize() * 0.5);
		}
	};
}

// Walks one box through its life: constructed, given text, built, changed while live, released and
// built again. Each stage shows which fields act at once and which wait for the next build.
TEST_F(FBoxFixture, DefaultsTextBeforeAndAfterTheBuildAndChangesOnlyAtARebuild)
{
	UCompactRichTextBox* Box = NewObject<UCompactRichTextBox>();
	ASSERT_NE(Box->Font.FontObject, nullptr);
	EXPECT_EQ(Box->Font.FontObject->GetPathName(), FString(TEXT("/Engine/EngineFonts/Roboto.Roboto")));
	EXPECT_EQ(Box->Font.TypefaceFontName, FName(TEXT("Bold")));
	EXPECT_EQ(Box->Font.Size, 24.0f);
	EXPECT_EQ(Box->Font.OutlineSettings.OutlineSize, 0);
	EXPECT_EQ(Box->StyleType, ECompactRichTextBoxStyleType::WithHyperLinkAndImage);
	EXPECT_EQ(Box->HyperLinkTag, FString(TEXT("HyperLinkTag")));
	ASSERT_NE(Box->GetCurrentHyperLinkParam(), nullptr);
	EXPECT_EQ(Box->GetCurrentHyperLinkParam()->GetOuter(), GetTransientPackage());
	// The typeface picks the family's bold file.
	const UFont* Roboto = static_cast<const UFont*>(Box->Font.FontObject);
	ASSERT_NE(Roboto->FindTypeface(FName(TEXT("Bold"))), nullptr);
	EXPECT_EQ(FSlateFontMeasure::GetFontFile(Box->Font), Roboto->FindTypeface(FName(TEXT("Bold")))->FontFilename);
	EXPECT_TRUE(Roboto->FindTypeface(FName(TEXT("Bold")))->FontFilename.EndsWith(TEXT("/Roboto-Bold.ttf")));

	Box->SetText(FText::FromString(TEXT("before")));
	// GetText asks the block, and there is none yet, although the Text field already holds
	// "before".
	EXPECT_TRUE(Box->GetText().IsEmpty());
	Box->StyleType = ECompactRichTextBoxStyleType::Normal;
	Box->TextColor = FLinearColor(1, 0, 0, 1);
	Box->TakeWidget();
	// The build picked up the text that was stored before any block existed.
	EXPECT_EQ(Box->GetText().ToString(), FString(TEXT("before")));
	Box->SetText(FText::FromString(TEXT("<a id=\"HyperLinkTag\">x</>")));
	EXPECT_EQ(Box->GetText().ToString(), FString(TEXT("<a id=\"HyperLinkTag\">x</>")));
	// Normal: the link shows as written; a new style type waits for the rebuild.
	Box->StyleType = ECompactRichTextBoxStyleType::WithHyperLink;
	Box->TextColor = FLinearColor(0, 1, 0, 1);
	Box->SynchronizeProperties();
	TSharedPtr<SRichTextBlock> Block = Box->GetRichTextBlock();
	ASSERT_EQ(Block->GetRuns().Num(), 1);
	EXPECT_EQ(Block->GetRuns()[0].Kind, FRichTextRun::EKind::Text);
	// Still red: synchronising reapplies the style made at the last build, so the green set above
	// has not been used.
	EXPECT_EQ(Block->GetTextStyle().ColorAndOpacity.GetSpecifiedColor(), FLinearColor(1, 0, 0, 1));
	Box->ReleaseSlateResources(true);
	EXPECT_FALSE(Box->GetRichTextBlock().IsValid());
	EXPECT_TRUE(Box->GetText().IsEmpty());
	// The second build reads the changed StyleType and TextColor, so the same markup now gives a
	// link run and a green style.
	Box->TakeWidget();
	EXPECT_EQ(Box->GetRichTextBlock()->GetRuns()[0].Kind, FRichTextRun::EKind::Link);
	EXPECT_EQ(Box->GetRichTextBlock()->GetTextStyle().ColorAndOpacity.GetSpecifiedColor(), FLinearColor(0, 1, 0, 1));
}

// Clicks one link three times: with no listener, twice with one bound, and after the box is marked
// as garbage. Only the middle stage may reach the listener.
TEST_F(FBoxFixture, AClickHandsTheLinksAttributesAndIsDroppedWithoutBindingOrBox)
{
	UCompactRichTextBox* Box = NewObject<UCompactRichTextBox>();
	Box->AutoWrapText = true;
	// The id is written in lower case while the box's tag is "HyperLinkTag", so the link is
	// recognised only if the match ignores case.
	Box->SetText(FText::FromString(TEXT("see <a id=\"hyperlinktag\" href=\"https://example.org/\">the page</> now")));
	TSharedRef<SWindow> Window = Show(Box);
	TSharedRef<SRichTextBlock> Block = Box->GetRichTextBlock().ToSharedRef();
	// The text before the link, the link itself and the text after it; index 1 is therefore the
	// link.
	ASSERT_EQ(Block->GetRuns().Num(), 3);
	const FVector2D Link = RunCentre(*Block, 1);
	FSlateApplication& App = FSlateApplication::Get();

	UHyperLinkParam* Param = Box->GetCurrentHyperLinkParam();
	App.ClickAt(Window, Link);
	// With nothing bound the handler returns before copying the attributes, so the parameter
	// object is still empty.
	EXPECT_EQ(Param->Metadata.Num(), 0);
	EXPECT_FALSE(Param->Exist(TEXT("href")));
	EXPECT_EQ(Param->Get(TEXT("href")), FString());
	EXPECT_EQ(Param->ToString(), FString());

	UClickListener* Listener = NewObject<UClickListener>();
	Box->HyperLinkClickDelegate.AddDynamic(Listener, &UClickListener::HandleClick);
	App.ClickAt(Window, Link);
	App.ClickAt(Window, Link);
	ASSERT_EQ(Listener->Params.Num(), 2);
	EXPECT_EQ(Listener->Params[0], Param);
	// Both clicks deliver the box's own parameter object, not a fresh one for each event.
	EXPECT_EQ(Listener->Params[1], Param);
	// FString map keys compare without regard to case, so every spelling finds the one attribute.
	for (const TCHAR* Key : {TEXT("href"), TEXT("HREF"), TEXT("Href")})
	{
		EXPECT_TRUE(Param->Exist(Key));
		EXPECT_EQ(Param->Get(Key), FString(TEXT("https://example.org/")));
	}
	EXPECT_EQ(Param->Get(TEXT("absent")), FString());
	// Attributes come out in markup order, each followed by a space, including the last.
	EXPECT_EQ(Listener->Texts[0], FString(TEXT("[id: hyperlinktag] [href: https://example.org/] ")));

	// The box goes; its block still takes the click and drops it.
	Box->MarkAsGarbage();
	// The handler's weak reference to the box is now stale, so the count stays at 2 even though
	// the window still shows the block.
	App.ClickAt(Window, Link);
	EXPECT_EQ(Listener->Params.Num(), 2);
}

// Loads an asset that holds the awkward cases together: a name in two maps, an image without an
// object, and underlines switched off or given for one state only. It checks the stored styles
// first and then what a box draws with them.
TEST_F(FBoxFixture, StylesFromTheAssetMissingConfigurationFallsBackAndTypesStaySeparate)
{
	// A path that loads nothing leaves the set as it is.
	EXPECT_FALSE(FGraphicTextProModule::LoadStyles(TEXT("/Game/None/Missing.Missing")));
	// LoadStyles makes the set before it tries the path, so the set is registered even after a
	// failed load.
	ASSERT_NE(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("CompactRichTextSlateStyle"))), nullptr);

	UGraphicTextProConfig* Config = MakeConfig(TEXT("/Game/UI/RichStyles"), TEXT("RichStyles"));
	FGraphicTextProFontStyle Title;
	Title.Color = FLinearColor(1, 0, 0, 1);
	Config->FontStyleSet.Add(FName(TEXT("Title")), Title);
	// The same name goes into the image map below, to show that the image style replaces the text
	// style.
	Config->FontStyleSet.Add(FName(TEXT("Icon")), Title);
	FGraphicTextProImgStyle Icon;
	Icon.Size = FVector2D(24, 24);
	Icon.ResourceObject = MakeTexture(TEXT("IconTexture"));
	Config->ImgStyleSet.Add(FName(TEXT("Icon")), Icon);
	FGraphicTextProImgStyle NoObject;
	Config->ImgStyleSet.Add(FName(TEXT("NoObject")), NoObject);
	FGraphicTextProHyperLinkStyle Off;
	// All three objects are given but WithUnderLine stays false, so none of them may reach a
	// brush.
	Off.UnderLineNormal = Off.UnderLineHover = Off.UnderLinePress = MakeTexture(TEXT("LineOff"));
	Config->HyperLinkStyleSet.Add(FName(TEXT("Off")), Off);
	FGraphicTextProHyperLinkStyle HoverOnly;
	HoverOnly.WithUnderLine = true;
	HoverOnly.Color = FLinearColor(0, 0, 1, 1);
	HoverOnly.UnderLineHover = MakeTexture(TEXT("LineHover"));
	Config->HyperLinkStyleSet.Add(FName(TEXT("Hyperlink")), HoverOnly);
	ASSERT_TRUE(FGraphicTextProModule::LoadStyles(TEXT("/Game/UI/RichStyles.RichStyles")));

	const ISlateStyle& Set = *FGraphicTextProModule::GetStyleSet();
	// Lower case on purpose: FName comparison ignores case, so this finds "Title".
	ASSERT_NE(Set.FindWidgetStyle<FTextBlockStyle>(FName(TEXT("title"))), nullptr);
	EXPECT_EQ(Set.FindWidgetStyle<FTextBlockStyle>(FName(TEXT("Title")))->ColorAndOpacity.GetSpecifiedColor(), FLinearColor(1, 0, 0, 1));
	// The name now holds an image style, and a lookup for another style type gives null instead of
	// a wrongly typed style.
	EXPECT_EQ(Set.FindWidgetStyle<FTextBlockStyle>(FName(TEXT("Icon"))), nullptr);
	ASSERT_NE(Set.FindWidgetStyle<FInlineTextImageStyle>(FName(TEXT("Icon"))), nullptr);
	const FSlateBrush& IconBrush = Set.FindWidgetStyle<FInlineTextImageStyle>(FName(TEXT("Icon")))->Image;
	EXPECT_EQ(IconBrush.ImageSize, FVector2D(24, 24));
	EXPECT_EQ(IconBrush.GetResourceObject(), Icon.ResourceObject);
	EXPECT_EQ(IconBrush.GetTint(), FLinearColor(0, 0, 0, 1));
	EXPECT_TRUE(Icon.ResourceObject->IsRooted());
	EXPECT_EQ(Set.FindWidgetStyle<FInlineTextImageStyle>(FName(TEXT("NoObject"))), nullptr);
	const FHyperlinkStyle* OffStyle = Set.FindWidgetStyle<FHyperlinkStyle>(FName(TEXT("Off")));
	ASSERT_NE(OffStyle, nullptr);
	for (const FSlateBrush* Brush : {&OffStyle->UnderlineStyle.Normal, &OffStyle->UnderlineStyle.Hovered, &OffStyle->UnderlineStyle.Pressed})
		EXPECT_EQ(Brush->DrawAs, ESlateBrushDrawType::NoDrawType);
	const FHyperlinkStyle* Hover = Set.FindWidgetStyle<FHyperlinkStyle>(FName(TEXT("Hyperlink")));
	ASSERT_NE(Hover, nullptr);
	// Only the hover object was set, so the other two states keep the brush that draws nothing.
	EXPECT_EQ(Hover->UnderlineStyle.Normal.DrawAs, ESlateBrushDrawType::NoDrawType);
	EXPECT_EQ(Hover->UnderlineStyle.Pressed.DrawAs, ESlateBrushDrawType::NoDrawType);
	EXPECT_EQ(Hover->UnderlineStyle.Hovered.DrawAs, ESlateBrushDrawType::Border);
	EXPECT_EQ(Hover->UnderlineStyle.Hovered.Margin, FMargin(0, 0, 0, 0.2f));
	EXPECT_EQ(Hover->UnderlineStyle.Hovered.GetTint(), FLinearColor(0, 0, 1, 1));

	// Drawn: the title in red, an image at the default tint in black, an unknown image
	// as the default inline image, "Icon" under Normal as written.
	UCompactRichTextBox* Box = NewObject<UCompactRichTextBox>();
	Box->SetText(FText::FromString(TEXT("<Title>TTTT</> <img src=\"Icon\"/> <img src=\"NoObject\"/> <Icon>i</>")));
	TSharedRef<SWindow> Window = Show(Box);
	TSharedRef<SRichTextBlock> Block = Box->GetRichTextBlock().ToSharedRef();
	// The runs are the title, a space, the "Icon" image, a space, the "NoObject" image and the
	// remaining text, so the images are at 2 and 4.
	ASSERT_EQ(Block->GetRuns().Num(), 6);
	EXPECT_EQ(Block->GetRuns()[0].StyleName, FName(TEXT("Title")));
	EXPECT_EQ(Block->GetRuns()[4].Kind, FRichTextRun::EKind::Image);
	EXPECT_EQ(Block->GetRuns()[4].ImageStyle.Image, FInlineTextImageStyle::GetDefault().Image);
	EXPECT_TRUE(Block->GetPlainText().EndsWith(TEXT(" <Icon>i</>")));
	const FSlateImage& Image = Window->GetRenderedImage();
	const FGeometry& G = Block->GetCachedGeometry();
	const FSlateRect IconRect = Block->GetRunRects(2)[0];
	const FVector2D TopLeft = G.LocalToAbsolute(IconRect.GetTopLeft());
	// The icon is 24 by 24; sampling from 2 to 22 leaves out a border of 2 pixels, where edge
	// blending could change the colour.
	EXPECT_EQ(Image.MostCoveredColor(int32(TopLeft.X) + 2, int32(TopLeft.Y) + 2, int32(TopLeft.X) + 22, int32(TopLeft.Y) + 22), FColor(0, 0, 0));
	const FSlateRect TitleRect = Block->GetCachedLayout()->GetRangeRects(0, 4)[0];
	int32 Reds = 0;
	for (int32 Y = int32(TitleRect.Top); Y < int32(TitleRect.Bottom); ++Y)
		for (int32 X = int32(TitleRect.Left); X < int32(TitleRect.Right); ++X)
		{
			// The rectangle is local to the block, so the block's absolute origin is added to
			// reach window pixels.
			const FColor P = Image.GetPixel(X + int32(G.AbsolutePosition.X), Y + int32(G.AbsolutePosition.Y));
			// Counts strongly red pixels only. A glyph edge half covered over white is about (255,
			// 128, 128) and is left out.
			if (P.R > 200 && P.G < 60 && P.B < 60) ++Reds;
		}
	EXPECT_GT(Reds, 50);
}
