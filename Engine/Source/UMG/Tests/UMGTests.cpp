/*
 * Tests the widget objects together with the game window, and the text block on its own. The
 * window test follows one leaf widget from creation through layout, resize, debug text and
 * removal, using counters in small test classes to see how often the hooks ran. Geometry and
 * pixels come from the last painted frame, so a Tick has to precede each check that depends on a
 * change.
 */
#include "Blueprint/UserWidget.h"
#include "Components/CanvasPanel.h"
#include "Components/TextBlock.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "UObject/Reflection.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

// A leaf widget of a fixed size, counting rebuilds.
class UTestLeaf : public UWidget
{
	KESTO_DECLARE_CLASS(UTestLeaf, UWidget)
public:
	int32 Rebuilds = 0;

protected:
	TSharedRef<SWidget> RebuildWidget() override
	{
		// A count that stays at 1 after painting shows that the Slate widget was built once and
		// then reused.
		++Rebuilds;
		return SNew(SBox).WidthOverride(40.0f).HeightOverride(20.0f);
	}
};

class UTestUserWidget : public UUserWidget
{
	KESTO_DECLARE_CLASS(UTestUserWidget, UUserWidget)
public:
	int32 Constructed = 0;
	int32 Destructed = 0;
	void NativeConstruct() override { ++Constructed; }
	void NativeDestruct() override { ++Destructed; }
};

KESTO_IMPLEMENT_CLASS(UTestLeaf, "/Script/UMGTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UTestUserWidget, "/Script/UMGTests", CLASS_None) {}

// Gives each test its own engine and a portrait window size. The size is set before any window
// exists, because the window is made on first use. TearDown closes the window before the Slate
// application and lets go of the engine last.
struct FGameWindowFixture : ::testing::Test
{
	void SetUp() override
	{
		ProcessNewlyLoadedUObjects();
		GEngine = NewObject<UGameEngine>();
		GEngine->AddToRoot();
		FGameWindow::SetRequestedSize(FIntPoint(1080, 1920));
	}
	void TearDown() override
	{
		FGameWindow::Destroy();
		FSlateApplication::Shutdown();
		GEngine->RemoveFromRoot();
		GEngine = nullptr;
	}
};

TEST_F(FGameWindowFixture, ViewportWidgetsLiveInTheGameWindowAndResizesReachTheViewport)
{
	UTestUserWidget* Widget = CreateWidget<UTestUserWidget>(GetTransientPackage());
	ASSERT_NE(Widget, nullptr);
	// UWidget is not a user widget class, so creation is refused with null.
	EXPECT_EQ(CreateWidget(GetTransientPackage(), UWidget::StaticClass()), nullptr);
	UCanvasPanel* Canvas = NewObject<UCanvasPanel>(Widget);
	UTestLeaf* Leaf = NewObject<UTestLeaf>(Canvas);
	Widget->SetRootWidget(Canvas);
	UCanvasPanelSlot* Slot = Canvas->AddChildToCanvas(Leaf);
	// The anchor is the middle of the bottom edge, and the alignment puts the leaf's own bottom
	// centre on it. Auto size takes the leaf's 40 x 20 instead of the slot's default 100 x 30.
	Slot->SetAnchors(FAnchors(0.5, 1.0));
	Slot->SetAlignment(FVector2D(0.5, 1.0));
	Slot->SetAutoSize(true);

	Widget->AddToViewport();
	EXPECT_EQ(Widget->Constructed, 1);
	ASSERT_NE(GEngine->GameViewport, nullptr);
	FViewport* Viewport = GEngine->GameViewport->GetGameViewport();
	EXPECT_EQ(Viewport->GetSizeXY(), FIntPoint(1080, 1920));
	EXPECT_FLOAT_EQ(Viewport->GetDesiredAspectRatio(), 1080.0f / 1920.0f);

	FSlateApplication::Get().Tick();
	// Centred at the bottom: x 520..560, y 1900..1920.
	EXPECT_EQ(Leaf->GetCachedGeometry().GetLayoutBoundingRect(), FSlateRect(520, 1900, 560, 1920));
	EXPECT_EQ(Leaf->Rebuilds, 1);

	TArray<FIntPoint> Seen;
	const FDelegateHandle Handle = FViewport::ViewportResizedEvent.AddLambda([&Seen](FViewport* V, uint32) { Seen.Add(V->GetSizeXY()); });
	FGameWindow::Get().Resize(FIntPoint(1920, 1080));
	// The same size a second time must not broadcast again, so Seen ends with one entry. The
	// handler is removed afterwards because it refers to the local Seen.
	FGameWindow::Get().Resize(FIntPoint(1920, 1080));
	FViewport::ViewportResizedEvent.Remove(Handle);
	EXPECT_EQ(Seen, TArray<FIntPoint>{FIntPoint(1920, 1080)});
	FSlateApplication::Get().Tick();
	// The anchor moved to 960,1080, so the leaf spans 960 - 20 to 960 + 20 across and 1080 - 20 to
	// 1080 down.
	EXPECT_EQ(Leaf->GetCachedGeometry().GetLayoutBoundingRect(), FSlateRect(940, 1060, 980, 1080));

	// Debug messages are painted over the viewport.
	GEngine->AddOnScreenDebugMessage(-1, 5.0f, FColor::Yellow, TEXT("Hello"));
	FSlateApplication::Get().Tick();
	const FSlateImage& Image = FGameWindow::Get().GetWindow()->GetRenderedImage();
	EXPECT_EQ(Image.Width, 1920);
	// Most of the text area still has the red value of a pixel far from the text, so the message
	// has no filled box of another shade behind it.
	EXPECT_EQ(Image.MostCoveredColor(8, 8, 40, 24).R, Image.GetPixel(1000, 500).R);
	// Looks for one clearly yellow pixel. The thresholds leave room for glyph edges blended with
	// the background.
	bool bYellow = false;
	for (int32 Y = 8; Y < 26 && !bYellow; ++Y)
		for (int32 X = 8; X < 50 && !bYellow; ++X)
		{
			const FColor C = Image.GetPixel(X, Y);
			bYellow = C.R > 200 && C.G > 200 && C.B < 60;
		}
	EXPECT_TRUE(bYellow);

	Widget->RemoveFromParent();
	EXPECT_EQ(Widget->Destructed, 1);
	Widget->ReleaseSlateResources(true);
	// The leaf was reached through the root widget and the canvas, so its empty cached widget
	// shows that the release went down the whole tree.
	EXPECT_FALSE(Leaf->GetCachedWidget().IsValid());
}

// Covers both moments a property can be set: the first text and the font are stored before a Slate
// widget exists and must show up once it is built, while the second text must reach the block that
// is already live.
TEST(TextBlock, ItsSlateTextBlockFollowsTextAndFont)
{
	UTextBlock* Text = NewObject<UTextBlock>();
	Text->SetText(FText::FromString(TEXT("before")));
	const FSlateFontInfo Bold(FName(TEXT("Bold")), 14.0f);
	Text->SetFont(Bold);
	TSharedRef<SWidget> Widget = Text->TakeWidget();
	// Valid because UTextBlock builds an STextBlock as its outermost Slate widget.
	STextBlock& Block = static_cast<STextBlock&>(*Widget);
	EXPECT_EQ(Block.GetText().ToString(), FString(TEXT("before")));
	EXPECT_EQ(Block.GetFont(), Bold);
	Text->SetText(FText::FromString(TEXT("after")));
	EXPECT_EQ(Block.GetText().ToString(), FString(TEXT("after")));
	EXPECT_EQ(Text->GetFont(), Bold);
	Text->ReleaseSlateResources(true);
	Text->MarkAsGarbage();
}
