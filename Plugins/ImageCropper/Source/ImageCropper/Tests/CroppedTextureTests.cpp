#include "CropperTestSupport.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CropperTest;

namespace
{
	constexpr int32 Side = 256;

	// Each texel tells where it is: red = column, green = row (linear bytes, so filtering
	// keeps them as numbers).
	UTexture2D* MakeUVTexture()
	{
		return MakeTexture(Side, Side, false, [](int32 X, int32 Y) { return FColor(uint8(X), uint8(Y), 77, 255); });
	}

	struct FCroppedTextureTest : ::testing::Test
	{
		UWorld* World = nullptr;
		void SetUp() override
		{
			ProcessNewlyLoadedUObjects();
			World = UWorld::CreateWorld();
		}

		UImageCropperWidget* MakeCropper(UTexture2D* Texture)
		{
			UImageCropperWidget* Widget = NewObject<UImageCropperWidget>(World);
			Widget->SetSourceTexture(Texture, true);
			return Widget;
		}

		static const FColor* PixelsOf(UTexture2D* Texture)
		{
			return static_cast<const FColor*>(Texture->GetPlatformData()->Mips[0]->BulkData.LockReadOnly());
		}
	};
}

// The crop follows the size the widget was last painted at.
TEST_F(FCroppedTextureTest, APaintedWidgetCropsForItsOwnSize)
{
	UImageCropperWidget* Widget = MakeCropper(MakeUVTexture());
	TSharedRef<SWidget> Slate = Widget->TakeWidget();
	FSlateWindowElementList List;
	FHittestGrid Grid;
	FPaintArgs Args;
	Args.Grid = &Grid;
	const FGeometry Geometry(FVector2D(300, 200), 1.0f, FVector2D(10, 10));
	Slate->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), List, 0, FWidgetStyle(), true);
	ASSERT_EQ(Widget->GetViewSize(), FVector2D(300, 200));
	// D = 180 of a 300 x 200 view, the image 360 x 360 at zoom 2, its left edge at
	// 150 - 45 - 180 = -75 and its top at -80: the square (60 .. 240, 10 .. 190) starts at
	// u = 135 / 360 and v = 90 / 360.
	Widget->SetZoom(2.0f);
	Widget->PanBy(FVector2D(-45, 0), Widget->GetViewSize());
	UTexture2D* Cropped = Widget->CreateCroppedTexture(16, false);
	ASSERT_NE(Cropped, nullptr);
	const FColor* Pixels = PixelsOf(Cropped);
	const double HalfPixel = 0.5 / 16 * 0.5 * Side;
	EXPECT_NEAR(Pixels[0].R, 0.375 * Side + HalfPixel - 0.5, 1.0);
	EXPECT_NEAR(Pixels[0].G, 0.25 * Side + HalfPixel - 0.5, 1.0);
	EXPECT_NEAR(Pixels[15 * 16 + 15].R, 0.875 * Side - HalfPixel - 0.5, 1.0);
	Cropped->GetPlatformData()->Mips[0]->BulkData.Unlock();
}

// A view no larger than 1 x 1, or sizes far from 16 .. 8192, make nothing.
TEST_F(FCroppedTextureTest, NoTextureForAViewWithoutRoomOrSizesFarAboveTheCap)
{
	UImageCropperWidget* Widget = MakeCropper(MakeUVTexture());
	Widget->SetZoom(2.0f);
	for (const int32 Size : {-100, 0, 46341, 0x7fffffff})
	{
		EXPECT_EQ(Widget->CreateCroppedTexture(Size, false), nullptr) << Size;
	}
	EXPECT_EQ(Widget->GetZoom(), 2.0f);
	Widget->PreviewDesiredSize = FVector2D(1, 400);
	EXPECT_EQ(Widget->CreateCroppedTexture(16, false), nullptr);
}
