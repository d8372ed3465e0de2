/*
 * Checks rich text from markup to pixels. The parser is tested alone first, by turning its tokens
 * into short strings that a table can hold. The fixture then builds a style set and text blocks
 * from it; run tests read the block straight after construction, while tests of clicks, layout and
 * drawing first put it in a window with Show. Rectangles come from the block in local units and
 * are converted to window pixels before they are clicked or sampled.
 */
#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Text/RichTextMarkupParser.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateStyle.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/SRichTextBlock.h"

#include <gtest/gtest.h>

namespace
{
	// "T'text'" for plain text, "R<name>{k=v,...}'content'/'original'" for a run.
	FString Describe(const TArray<FMarkupToken>& Tokens)
	{
		FString Out;
		for (const FMarkupToken& Token : Tokens)
		{
			if (!Token.bIsRun)
			{
				Out += FString::Printf(TEXT("T'%s' "), *Token.Text);
				continue;
			}
			FString Meta;
			// The comma depends on Meta already having text, so the first pair gets none.
			for (const auto& Pair : Token.Run.MetaData) Meta += FString::Printf(TEXT("%s%s=%s"), Meta.IsEmpty() ? TEXT("") : TEXT(","), *Pair.Key, *Pair.Value);
			// The trailing slash marks a run written without content, which tells a self-closed
			// run from one whose content is empty.
			Out += FString::Printf(TEXT("R<%s>{%s}'%s'%s "), *Token.Run.Name, *Meta, *Token.Run.Content, Token.Run.bHasContent ? TEXT("") : TEXT("/"));
		}
		return Out.TrimEnd();
	}
}

TEST(RichTextMarkup, TokenizesRunsAttributesEntitiesAndLeavesMalformedMarkupAsText)
{
	// Entities are decoded in one pass: an escaped ampersand followed by amp; stays as that entity
	// text and is not decoded again, and an unknown entity is left as written. Malformed runs,
	// such as an unclosed one, one with a line break in it or one with an unquoted value, come
	// back whole inside a text token.
	struct FCase
	{
		const TCHAR* Markup;
		const TCHAR* Expected;
	} Cases[] = {
		{TEXT("plain"), TEXT("T'plain'")},
		{TEXT("a <Red>b</> c"), TEXT("T'a ' R<Red>{}'b' T' c'")},
		{TEXT("<img src=\"x.y\"/>"), TEXT("R<img>{src=x.y}''/")},
		{TEXT("<a id=\"L\" href=\"h\">go</>"), TEXT("R<a>{id=L,href=h}'go'")},
		// A key written again keeps its place and takes the later value.
		{TEXT("<a id=\"1\" href=\"h\" ID=\"2\">x</>"), TEXT("R<a>{id=2,href=h}'x'")},
		{TEXT("&lt;b&gt; &amp;amp; &quot; &nbsp;"), TEXT("T'<b> &amp; \" &nbsp;'")},
		{TEXT("<b v=\"&quot;q&quot;\">&lt;</>"), TEXT("R<b>{v=\"q\"}'<'")},
		// Runs do not nest: the first </> ends the content.
		{TEXT("<b>x<i>y</>z</>"), TEXT("R<b>{}'x<i>y' T'z</>'")},
		{TEXT("<b>unclosed"), TEXT("T'<b>unclosed'")},
		{TEXT("stray </> end"), TEXT("T'stray </> end'")},
		{TEXT("<b>line\nbreak</>"), TEXT("T'<b>line\nbreak</>'")},
		{TEXT("<b x=y>no quotes</>"), TEXT("T'<b x=y>no quotes</>'")},
		{TEXT("<>x</> < b>y</>"), TEXT("T'<>x</> < b>y</>'")},
		{TEXT("<my-run.1 k.2=\"v\" >c</>"), TEXT("R<my-run.1>{k.2=v}'c'")},
		{TEXT("<b>a</><b/>"), TEXT("R<b>{}'a' R<b>{}''/")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Describe(FDefaultRichTextMarkupParser::Parse(Case.Markup)), FString(Case.Expected)) << TCHAR_TO_UTF8(Case.Markup);
	}
	const TArray<FMarkupToken> Tokens = FDefaultRichTextMarkupParser::Parse(TEXT("x<Q k=\"&lt;\">&amp;</>"));
	ASSERT_EQ(Tokens.Num(), 2);
	// OriginalText holds the run with its entities decoded, not the source characters.
	EXPECT_EQ(Tokens[1].Run.OriginalText, FString(TEXT("<Q k=\"<\">&</>")));
	// The run starts at 1 because the plain x takes index 0.
	EXPECT_EQ(Tokens[1].Run.SourceBegin, 1);
	// Keys ignore case.
	EXPECT_NE(Tokens[1].Run.MetaData.Find(TEXT("K")), nullptr);
	// Escaping and then parsing must give back the same characters as a single text token, with no
	// run found in them.
	const FString Escaped = FDefaultRichTextMarkupParser::EscapeText(TEXT("<a id=\"x\">&</>"));
	EXPECT_EQ(Describe(FDefaultRichTextMarkupParser::Parse(Escaped)), FString(TEXT("T'<a id=\"x\">&</>'")));
}

namespace
{
	// Channels are only 0 or 1, which become 0 or 255 with or without gamma conversion, so
	// rendered pixels can be compared with plain byte colours.
	const FLinearColor Red(1.0f, 0.0f, 0.0f, 1.0f);
	const FLinearColor Green(0.0f, 1.0f, 0.0f, 1.0f);
	const FLinearColor Blue(0.0f, 0.0f, 1.0f, 1.0f);

	struct FRichTextFixture : ::testing::Test
	{
		// Blocks receive the address of this set, so it lives in the fixture, which outlasts the
		// blocks made in a test body.
		FSlateStyleSet Style{FName(TEXT("RichTextTestStyle"))};
		FTextBlockStyle DefaultStyle;

		void SetUp() override
		{
			FSlateApplication::Create();
			DefaultStyle.SetFont(FSlateFontInfo(FName(TEXT("Regular")), 18.0f)).SetColorAndOpacity(FSlateColor(FLinearColor::White));
			FTextBlockStyle RedStyle;
			RedStyle.SetFont(FSlateFontInfo(FName(TEXT("Bold")), 18.0f)).SetColorAndOpacity(FSlateColor(Red));
			Style.Set(FName(TEXT("Red")), RedStyle);
			// Registered first as a text style so that the image style set below has something to
			// replace.
			Style.Set(FName(TEXT("Both")), RedStyle);
			FInlineTextImageStyle Image;
			Image.SetImage(FSlateImageBrush(FName(TEXT("Square")), FVector2D(20, 20), FSlateColor(Blue)));
			Style.Set(FName(TEXT("Square")), Image);
			// The later style of a name replaces the text style: "Both" is only an image now.
			Style.Set(FName(TEXT("Both")), Image);
			FHyperlinkStyle HoverOnly;
			FButtonStyle Underline;
			// Only the bottom margin is non-zero, so the brush draws a line over the lowest fifth
			// of the link's box. The normal state has no brush, which makes green a sure sign of
			// hover and blue of a press.
			Underline.SetNormal(FSlateNoResource()).SetHovered(FSlateBorderBrush(NAME_None, FMargin(0, 0, 0, 0.2f), FSlateColor(Green)))
				.SetPressed(FSlateBorderBrush(NAME_None, FMargin(0, 0, 0, 0.2f), FSlateColor(Blue)));
			FTextBlockStyle LinkText;
			LinkText.SetFont(FSlateFontInfo(FName(TEXT("Regular")), 18.0f)).SetColorAndOpacity(FSlateColor(FLinearColor::White));
			HoverOnly.SetUnderlineStyle(Underline).SetTextStyle(LinkText);
			// Links that name no style of their own are expected to pick up this entry.
			Style.Set(FName(TEXT("Hyperlink")), HoverOnly);
		}
		void TearDown() override { FSlateApplication::Shutdown(); }

		// Builds a block with just the decorators a test asks for. The arguments are filled by
		// hand and passed to Construct because the decorators are added conditionally. Links must
		// carry the id Tag to be taken by the hyperlink decorator.
		TSharedRef<SRichTextBlock> MakeBlock(const FString& Markup, bool bLinks, bool bImages, FSlateHyperlinkRun::FOnClick OnClick = {})
		{
			SRichTextBlock::FArguments Args;
			Args.Text(FText::FromString(Markup)).TextStyle(DefaultStyle).DecoratorStyleSet(&Style);
			if (bImages) Args + SRichTextBlock::ImageDecorator();
			if (bLinks) Args + SRichTextBlock::HyperlinkDecorator(TEXT("Tag"), OnClick);
			TSharedRef<SRichTextBlock> Block = MakeShared<SRichTextBlock>();
			Block->Construct(Args);
			return Block;
		}

		TSharedRef<SWindow> Show(const TSharedRef<SWidget>& Content, FVector2D Size = FVector2D(600, 200))
		{
			TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(Size).BackgroundColor(FLinearColor::Black)[Content];
			FSlateApplication::Get().AddWindow(Window);
			// The tick lays out and paints the window; run rectangles, cached geometry and the
			// rendered image are read only after it.
			FSlateApplication::Get().Tick();
			return Window;
		}

		static FString DescribeRuns(const SRichTextBlock& Block)
		{
			FString Out;
			for (const FRichTextRun& Run : Block.GetRuns())
			{
				// Start and End index the plain text, with End exclusive, so the length is their
				// difference.
				const FString Text = Block.GetPlainText().Mid(Run.Start, Run.End - Run.Start);
				switch (Run.Kind)
				{
				case FRichTextRun::EKind::Text:
					// A text run with no style name prints as T; a styled one prints S with the
					// name as the markup spelled it.
					Out += Run.StyleName.IsNone() ? FString::Printf(TEXT("T'%s' "), *Text) : FString::Printf(TEXT("S(%s)'%s' "), *Run.StyleName.ToString(), *Text);
					break;
				case FRichTextRun::EKind::Link: Out += FString::Printf(TEXT("L'%s' "), *Text); break;
				case FRichTextRun::EKind::Image: Out += TEXT("I "); break;
				}
			}
			return Out.TrimEnd();
		}
	};

	// Pixels of the rectangle (window pixels) within a few levels of the colour.
	int32 CountNear(const FSlateImage& Image, const FSlateRect& R, FColor C, int32 Tolerance = 40)
	{
		int32 Count = 0;
		// The rectangle is cut to the image, so one reaching past an edge is counted only where
		// pixels exist. Right and bottom are exclusive.
		for (int32 Y = FMath::Max(0, int32(R.Top)); Y < FMath::Min(Image.Height, int32(R.Bottom)); ++Y)
			for (int32 X = FMath::Max(0, int32(R.Left)); X < FMath::Min(Image.Width, int32(R.Right)); ++X)
			{
				const FColor P = Image.GetPixel(X, Y);
				// The byte channels widen to int before the subtraction, so a darker pixel gives a
				// negative difference instead of wrapping. With the default tolerance of 40, a red
				// of 215 still matches 255 and 214 does not. Alpha is ignored.
				if (FMath::Abs(P.R - C.R) <= Tolerance && FMath::Abs(P.G - C.G) <= Tolerance && FMath::Abs(P.B - C.B) <= Tolerance) ++Count;
			}
		return Count;
	}

	FSlateRect ToWindow(const SWidget& Widget, const FSlateRect& Local)
	{
		const FGeometry& G = Widget.GetCachedGeometry();
		const FVector2D TopLeft = G.LocalToAbsolute(Local.GetTopLeft());
		// LocalToAbsolute moves a point, so the size has to be scaled separately: 20 units at
		// scale 2 become 40 pixels.
		return FSlateRect::FromPointAndExtent(TopLeft, Local.GetSize() * double(G.Scale));
	}
}

TEST_F(FRichTextFixture, RunsResolveByDecoratorThenTypedTextStyleThenAsWritten)
{
	// The id is matched without regard to case, so tag is a link and Other is not. A run nobody
	// resolves returns to its written form and joins the text beside it, which is why the space
	// before Unknown shares its T entry. An image needs no known style to become an image run, and
	// content written inside it is dropped.
	struct FCase
	{
		const TCHAR* Markup;
		bool bLinks;
		bool bImages;
		const TCHAR* Expected;
	} Cases[] = {
		{TEXT("x <a id=\"tag\" href=\"h\">go</> y"), true, true, TEXT("T'x ' L'go' T' y'")},
		{TEXT("<a id=\"Other\">go</>"), true, true, TEXT("T'<a id=\"Other\">go</>'")},
		{TEXT("<a>no id</>"), true, true, TEXT("T'<a>no id</>'")},
		{TEXT("<a id=\"Tag\">go</>"), false, true, TEXT("T'<a id=\"Tag\">go</>'")},
		{TEXT("<img src=\"Square\"/>"), true, false, TEXT("T'<img src=\"Square\"/>'")},
		{TEXT("a<img src=\"Square\">dropped</>b"), false, true, TEXT("T'a' I T'b'")},
		{TEXT("<IMG src=\"Missing\"/>"), false, true, TEXT("I")},
		{TEXT("<red>bold</> <Unknown>u</>"), false, false, TEXT("S(red)'bold' T' <Unknown>u</>'")},
		// A name whose style is an image style is no text style.
		{TEXT("<Both>b</>"), true, true, TEXT("T'<Both>b</>'")},
		{TEXT("&lt;<Red>&amp;</>&gt;"), false, false, TEXT("T'<' S(Red)'&' T'>'")},
		{TEXT("<x q=\"&quot;\">c</>"), false, false, TEXT("T'<x q=\"\"\">c</>'")},
		{TEXT("<a id=\"Tag\" textstyle=\"Red\">r</>"), true, false, TEXT("L'r'")},
	};
	for (const FCase& Case : Cases)
	{
		TSharedRef<SRichTextBlock> Block = MakeBlock(Case.Markup, Case.bLinks, Case.bImages);
		EXPECT_EQ(DescribeRuns(*Block), FString(Case.Expected)) << TCHAR_TO_UTF8(Case.Markup);
	}
	TSharedRef<SRichTextBlock> Styled = MakeBlock(TEXT("<a id=\"Tag\" textstyle=\"Red\">r</> <a id=\"Tag\" style=\"None\">n</>"), true, false);
	// The space between the links is a run of its own, so the second link has index 2.
	ASSERT_EQ(Styled->GetRuns().Num(), 3);
	// The textstyle attribute changes the text colour only; the underline still comes from the
	// set's Hyperlink style.
	EXPECT_EQ(Styled->GetRuns()[0].TextStyle.ColorAndOpacity.GetSpecifiedColor(), Red);
	EXPECT_EQ(Styled->GetRuns()[0].LinkStyle.UnderlineStyle.Hovered.GetTint(), Green);
	// No hyperlink style of that name: the core style's link, in the block's font.
	EXPECT_EQ(Styled->GetRuns()[2].LinkStyle.UnderlineStyle.Hovered, FCoreStyle::GetDefaultHyperlinkStyle().UnderlineStyle.Hovered);
	EXPECT_EQ(Styled->GetRuns()[2].TextStyle.Font, DefaultStyle.Font);
}

TEST_F(FRichTextFixture, ClicksAreHitTestedThroughTheLayoutAndHoverDoesNotLayOutAgain)
{
	TArray<FString> Clicked;
	// The lambda holds a reference to Clicked, which is declared before the block and so outlives
	// it.
	const FSlateHyperlinkRun::FOnClick OnClick = FSlateHyperlinkRun::FOnClick::CreateLambda(
		[&Clicked](const FSlateHyperlinkRun::FMetadata& Meta) { Clicked.Add(Meta.FindRef(TEXT("href"))); });
	TSharedRef<SRichTextBlock> Block = MakeBlock(TEXT("first <a id=\"Tag\" href=\"one\">link one</> then <a id=\"TAG\" href=\"two\">two</>"), true, true, OnClick);
	TSharedRef<SWindow> Window = Show(Block);
	FSlateApplication& App = FSlateApplication::Get();
	// The runs are the text first, link one, the text then, and link two, so the links have
	// indices 1 and 3.
	const TArray<FSlateRect> One = Block->GetRunRects(1);
	const TArray<FSlateRect> Two = Block->GetRunRects(3);
	// One rectangle each means neither link wrapped, so its centre is sure to lie on the link.
	ASSERT_EQ(One.Num(), 1);
	ASSERT_EQ(Two.Num(), 1);
	// Taken after the first tick, as the base for the layout checks below.
	const int32 Layouts = Block->GetLayoutCount();
	auto Centre = [&](const FSlateRect& R) { return ToWindow(*Block, R).GetTopLeft() + ToWindow(*Block, R).GetSize() * 0.5; };

	// The second link is clicked first, so the recorded order shows that position picks the link,
	// not its place in the text.
	App.ClickAt(Window, Centre(Two[0]));
	App.ClickAt(Window, Centre(One[0]));
	// Text that is no link: nothing.
	App.ClickAt(Window, ToWindow(*Block, Block->GetRunRects(0).Num() > 0 ? Block->GetRunRects(0)[0] : FSlateRect(2, 2, 4, 4)).GetTopLeft() + FVector2D(3, 3));
	EXPECT_EQ(Clicked, (TArray<FString>{TEXT("two"), TEXT("one")}));

	// A press on one link released over the other clicks nothing.
	TArray<FKey> Left{EKeys::LeftMouseButton};
	App.ProcessMouseButtonDownEvent(Window, FPointerEvent(0, Centre(One[0]), Centre(One[0]), Left, EKeys::LeftMouseButton, 0.0f, FModifierKeysState()));
	EXPECT_EQ(Block->GetPressedRun(), 1);
	// The release happens over the other link while run 1 is still the pressed one; the count has
	// to stay at 2.
	App.ProcessMouseButtonUpEvent(Window, FPointerEvent(0, Centre(Two[0]), Centre(One[0]), {}, EKeys::LeftMouseButton, 0.0f, FModifierKeysState()));
	EXPECT_EQ(Clicked.Num(), 2);

	// The pointer alternates between the links, run 1 on even frames and run 3 on odd ones, with a
	// tick after each move so a needless layout would show in the count.
	for (int32 Frame = 0; Frame < 4; ++Frame)
	{
		const FVector2D At = Centre(Frame % 2 == 0 ? One[0] : Two[0]);
		App.ProcessMouseMoveEvent(Window, FPointerEvent(0, At, At, {}, EKeys::Invalid, 0.0f, FModifierKeysState()));
		EXPECT_EQ(Block->GetHoveredRun(), Frame % 2 == 0 ? 1 : 3);
		App.Tick();
	}
	EXPECT_EQ(Block->GetLayoutCount(), Layouts);
	// The counter-check: new text has to raise the count, which proves that the equality above was
	// not due to a counter that stands still.
	Block->SetText(FText::FromString(TEXT("changed")));
	App.Tick();
	EXPECT_GT(Block->GetLayoutCount(), Layouts);
}

TEST_F(FRichTextFixture, RenderedRunsUnderlinesImagesAndJustification)
{
	TSharedRef<SRichTextBlock> Block = MakeBlock(TEXT("plain <Red>RRRR</> <a id=\"Tag\">hover me</> <img src=\"Square\"/> end"), true, true);
	TSharedRef<SWindow> Window = Show(SNew(SBox).Padding(FMargin(10.0f))[Block]);
	FSlateApplication& App = FSlateApplication::Get();
	const TArray<FRichTextRun>& Runs = Block->GetRuns();
	// Four pieces of markup or text with three spaces make seven runs: red is 1, the link 3 and
	// the image 5.
	ASSERT_EQ(Runs.Num(), 7);
	const FSlateRect RedRect = ToWindow(*Block, Block->GetCachedLayout()->GetRangeRects(Runs[1].Start, Runs[1].End)[0]);
	const FSlateRect PlainRect = ToWindow(*Block, Block->GetCachedLayout()->GetRangeRects(Runs[0].Start, Runs[0].End)[0]);
	EXPECT_GT(CountNear(Window->GetRenderedImage(), RedRect, FColor(255, 0, 0)), 20);
	// White text also has full red, but its green and blue keep it from matching, so the count
	// must be zero.
	EXPECT_EQ(CountNear(Window->GetRenderedImage(), PlainRect, FColor(255, 0, 0)), 0);
	EXPECT_GT(CountNear(Window->GetRenderedImage(), PlainRect, FColor(255, 255, 255)), 20);

	// The image keeps its size, sitting on the baseline, and shows its tint.
	const FSlateRect ImageRect = ToWindow(*Block, Block->GetRunRects(5)[0]);
	EXPECT_NEAR(ImageRect.GetSize().X, 20.0, 0.01);
	EXPECT_NEAR(ImageRect.GetSize().Y, 20.0, 0.01);
	// The sampled area is one pixel smaller on each side, which keeps blended edge pixels out.
	EXPECT_EQ(Window->GetRenderedImage().MostCoveredColor(int32(ImageRect.Left) + 1, int32(ImageRect.Top) + 1, int32(ImageRect.Right) - 1,
				  int32(ImageRect.Bottom) - 1),
		FColor(0, 0, 255));

	// The link's underline shows only while hovered: the bottom fifth of its box.
	const FSlateRect Link = ToWindow(*Block, Block->GetRunRects(3)[0]);
	// Matches the 0.2 bottom margin of the underline brush, pulled in by a pixel. For a link box
	// from 0 to 20 the band runs from 17 to 19.
	const FSlateRect Band(Link.Left + 1, Link.Bottom - Link.GetSize().Y * 0.2 + 1, Link.Right - 1, Link.Bottom - 1);
	EXPECT_EQ(CountNear(Window->GetRenderedImage(), Band, FColor(0, 255, 0), 10), 0);
	const FVector2D Centre = Link.GetTopLeft() + Link.GetSize() * 0.5;
	App.ProcessMouseMoveEvent(Window, FPointerEvent(0, Centre, Centre, {}, EKeys::Invalid, 0.0f, FModifierKeysState()));
	// Hover changes the picture only when the window is painted again, hence the tick before each
	// look at the image.
	App.Tick();
	EXPECT_EQ(Window->GetRenderedImage().MostCoveredColor(int32(Band.Left), int32(Band.Top), int32(Band.Right), int32(Band.Bottom)), FColor(0, 255, 0));
	// This point lies in the 10 unit padding around the block, so no link is under it.
	const FVector2D Away(2, 2);
	App.ProcessMouseMoveEvent(Window, FPointerEvent(0, Away, Centre, {}, EKeys::Invalid, 0.0f, FModifierKeysState()));
	App.Tick();
	EXPECT_EQ(CountNear(Window->GetRenderedImage(), Band, FColor(0, 255, 0), 10), 0);
}

TEST_F(FRichTextFixture, RightJustifiedWrappedTextEndsAtTheRightMargin)
{
	TSharedRef<SRichTextBlock> Block = MakeBlock(TEXT("some words that wrap over several lines in a narrow box <Red>end</>"), false, false);
	Block->SetJustification(ETextJustify::Right);
	Block->SetAutoWrapText(true);
	// A window 300 wide less a right margin of 30 puts the text edge at 270, the figure used by
	// the checks below.
	Block->SetMargin(FMargin(0, 0, 30, 0));
	TSharedRef<SWindow> Window = Show(Block, FVector2D(300, 200));
	const TArray<FTextLineInfo> Lines = Block->GetCachedLayout()->GetLines();
	// At least three lines, so that the text really wrapped and the edge is tested on more than
	// one line.
	ASSERT_GT(Lines.Num(), 2);
	for (const FTextLineInfo& Line : Lines) EXPECT_NEAR(Line.Rect.Right, 270.0, 1.0);
	// The last glyph's red pixels reach the margin and nothing is drawn beyond it.
	const FSlateImage& Image = Window->GetRenderedImage();
	// Both the white and the red text have a high red channel and the background is black, so this
	// one channel finds the rightmost drawn pixel of either colour.
	int32 RightMost = 0;
	for (int32 Y = 0; Y < Image.Height; ++Y)
		for (int32 X = 0; X < Image.Width; ++X)
			if (Image.GetPixel(X, Y).R > 128) RightMost = FMath::Max(RightMost, X);
	// A glyph may stop a little short of its advance width, so up to five pixels of gap are
	// accepted on the left of the edge.
	EXPECT_GE(RightMost, 265);
	EXPECT_LE(RightMost, 270);
	// The last run is the single red word, so its first rectangle is the end of the last line.
	const FSlateRect End = Block->GetCachedLayout()->GetRangeRects(Block->GetRuns().Last().Start, Block->GetRuns().Last().End)[0];
	EXPECT_NEAR(End.Right, 270.0, 1.0);
}
