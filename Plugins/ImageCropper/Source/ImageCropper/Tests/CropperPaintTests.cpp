#include "CropperTestSupport.h"
#include "Framework/Application/SlateApplication.h"
#include "ImageCropperWidget/SImageCropper.h"
#include "Rendering/SlateRenderer.h"
#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBoxPanel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CropperTest;

namespace
{
	const FColor ImageColour(200, 150, 100, 255);
	const FLinearColor Clear(0.0f, 0.0f, 1.0f, 1.0f);
	const FLinearColor Green(0.0f, 1.0f, 0.0f, 1.0f);

	struct FPainted
	{
		FSlateWindowElementList List;
		FSlateImage Image;
		int32 Returned = 0;
	};

	// The widget 400 x 300 at (30, 20) in a 460 x 340 image cleared to blue.
	const FGeometry Geometry(FVector2D(400, 300), 1.0f, FVector2D(30, 20));

	FPainted Paint(UImageCropperWidget* Widget, int32 Layer = 5)
	{
		FPainted Out;
		FHittestGrid Grid;
		FPaintArgs Args;
		Args.Grid = &Grid;
		Out.Returned = Widget->TakeWidget()->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), Out.List, Layer, FWidgetStyle(), true);
		FSlateCairoRenderer::Render(Out.List, 460, 340, Clear, Out.Image);
		return Out;
	}

	FColor At(const FPainted& P, double X, double Y)
	{
		const FVector2D W = Geometry.LocalToAbsolute(FVector2D(X, Y));
		return P.Image.GetPixel(int32(W.X), int32(W.Y));
	}

	struct FCropperPaintTest : ::testing::Test
	{
		void SetUp() override { ProcessNewlyLoadedUObjects(); }

		UImageCropperWidget* MakeCropper()
		{
			UImageCropperWidget* Widget = NewObject<UImageCropperWidget>();
			Widget->SetSourceTexture(MakePlainTexture(1000, 500, ImageColour), true);
			Widget->BackgroundColor = Green;
			return Widget;
		}
	};
}

// The 1000 x 500 image is 540 x 270 at (-70, 15), wider than the widget: clipped to it. The
// overlay's boxes stay off the strips above and below the image unless asked to cover them.
TEST_F(FCropperPaintTest, ClippingTheOverlayBoxesAndPaintsWithoutATexture)
{
	UImageCropperWidget* Widget = MakeCropper();
	const FColor GreenBytes(0, 255, 0, 255);
	const FColor ClearBytes(0, 0, 255, 255);
	for (const bool bOnlyOnImage : {true, false})
	{
		Widget->bOverlayOnlyOnImage = bOnlyOnImage;
		const FPainted P = Paint(Widget);
		EXPECT_EQ(P.Returned, 8);
		// The image reaches left of the widget, but nothing shows outside its bounds.
		EXPECT_EQ(P.Image.GetPixel(15, 150), ClearBytes);
		EXPECT_EQ(P.Image.GetPixel(445, 150), ClearBytes);
		// The outline is drawn on the circle.
		const FColor Ring = At(P, 200, 150 - 135);
		EXPECT_GT(Ring.B, 150) << "the outline's blue";
		EXPECT_GT(Ring.B, Ring.R + 60);

		// The overlay: 2 bands, 2 boxes per slice at most, all inside the image when asked.
		int32 Boxes = 0;
		for (const FSlateDrawElement& E : P.List.Elements)
		{
			if (E.Layer != 7) continue;
			++Boxes;
			EXPECT_EQ(E.Tint, Widget->OverlayColor);
			if (bOnlyOnImage)
			{
				EXPECT_GE(E.Position.Y, 20 + 15 - 1e-9);
				EXPECT_LE(E.Position.Y + E.Size.Y, 20 + 285 + 1e-9);
			}
		}
		EXPECT_LE(Boxes, 2 + 2 * 96);
		EXPECT_EQ(Boxes, bOnlyOnImage ? 2 * 96 : 2 + 2 * 96) << "the bands lie off the image";
	}

	// Without a texture only the background; without the white brush nothing at all.
	Widget->SetSourceTexture(nullptr, true);
	FPainted Bare = Paint(Widget);
	EXPECT_EQ(Bare.Returned, 5);
	EXPECT_EQ(Bare.List.Elements.Num(), 1);
	EXPECT_EQ(At(Bare, 200, 150), GreenBytes);
	const FSlateBrush White = *FAppStyle::GetBrush(FName(TEXT("WhiteBrush")));
	FAppStyle::RemoveBrush(FName(TEXT("WhiteBrush")));
	EXPECT_EQ(Paint(Widget).List.Elements.Num(), 0);
	FAppStyle::SetBrush(FName(TEXT("WhiteBrush")), White);
}

TEST_F(FCropperPaintTest, TheOutlineAndTheImageFollowTheProperties)
{
	UImageCropperWidget* Widget = MakeCropper();
	Widget->CircleSegments = 10;
	Widget->BorderThickness = 0.0f;
	FPainted P = Paint(Widget);
	for (const FSlateDrawElement& E : P.List.Elements)
	{
		EXPECT_NE(E.Type, ESlateDrawElementType::Lines) << "no outline at thickness 0";
	}
	Widget->BorderThickness = 3.0f;
	P = Paint(Widget);
	const FSlateDrawElement* Lines = nullptr;
	const FSlateDrawElement* Image = nullptr;
	for (const FSlateDrawElement& E : P.List.Elements)
	{
		if (E.Type == ESlateDrawElementType::Lines) Lines = &E;
		if (E.Layer == 6) Image = &E;
	}
	ASSERT_NE(Lines, nullptr);
	EXPECT_EQ(Lines->Layer, 8);
	ASSERT_EQ(Lines->Points.Num(), 25) << "24 segments at least, the last point repeating the first";
	EXPECT_NEAR(FVector2D::Distance(Lines->Points[0], Lines->Points[24]), 0.0, 1e-9);
	EXPECT_NEAR(Lines->Points[6].Y, 20 + 150 + 135, 1e-3);
	EXPECT_EQ(Lines->Thickness, 3.0f);
	ASSERT_NE(Image, nullptr);
	EXPECT_EQ(Image->Brush.GetResourceObject(), Widget->SourceTexture);
	EXPECT_EQ(Image->Brush.DrawAs, ESlateBrushDrawType::Image);
	EXPECT_NEAR(Image->Size.X, 540.0, 1e-3);
	EXPECT_NEAR(Image->Position.X, 30 - 70, 1e-3);
}

namespace
{
	struct FCropperAppTest : FCropperPaintTest
	{
		void SetUp() override
		{
			FCropperPaintTest::SetUp();
			FSlateApplication::Create();
		}
		void TearDown() override { FSlateApplication::Shutdown(); }
	};

	FPointerEvent Touch(uint32 Finger, const FVector2D& At) { return FPointerEvent(Finger, At, At, {}, FKey(), 0.0f, FModifierKeysState(), true); }
}

// In a window beside another widget: a finger lifted over the neighbour still ends on the
// cropper, so the next finger pans instead of pinching against a stale touch; a mouse drag
// that leaves the cropper keeps panning it (capture).
TEST_F(FCropperAppTest, TouchesAndDragsThatLeaveTheCropper)
{
	UImageCropperWidget* Widget = MakeCropper();
	TSharedRef<SWidget> Slate = Widget->TakeWidget();
	TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(FVector2D(600, 300))
		[SNew(SHorizontalBox) + SHorizontalBox::Slot().FillWidth(2.0f)[Slate] + SHorizontalBox::Slot().FillWidth(1.0f)[SNew(SBox)]];
	FSlateApplication& App = FSlateApplication::Get();
	App.AddWindow(Window);
	App.Tick();
	ASSERT_EQ(Widget->GetViewSize(), FVector2D(400, 300));
	SImageCropper& Cropper = *Widget->GetImageCropper();

	App.ProcessTouchStartedEvent(Window, Touch(1, FVector2D(200, 150)));
	App.ProcessTouchMovedEvent(Window, Touch(1, FVector2D(300, 150)));
	App.ProcessTouchMovedEvent(Window, Touch(1, FVector2D(500, 150)));
	App.ProcessTouchEndedEvent(Window, Touch(1, FVector2D(500, 150)));
	EXPECT_EQ(Cropper.GetActiveTouchCount(), 0);
	EXPECT_NEAR(Widget->PanOffset.X, 135.0, 1e-3);

	App.ProcessTouchStartedEvent(Window, Touch(2, FVector2D(200, 150)));
	App.ProcessTouchMovedEvent(Window, Touch(2, FVector2D(100, 150)));
	EXPECT_EQ(Widget->GetZoom(), 1.0f) << "one finger never zooms";
	EXPECT_NEAR(Widget->PanOffset.X, 35.0, 1e-3);
	App.ProcessTouchEndedEvent(Window, Touch(2, FVector2D(100, 150)));

	App.DragTo(Window, FVector2D(200, 150), FVector2D(560, 150), 4);
	EXPECT_NEAR(Widget->PanOffset.X, 135.0, 1e-3) << "the drag went on outside";
	EXPECT_FALSE(Cropper.IsDragging());
	EXPECT_FALSE(App.GetMouseCaptor(0).IsValid());
	App.ProcessMouseWheelEvent(Window, FPointerEvent(0, FVector2D(200, 150), FVector2D(200, 150), {}, FKey(), 1.0f, FModifierKeysState()));
	EXPECT_NEAR(Widget->GetZoom(), 1.15f, 1e-6);
}
