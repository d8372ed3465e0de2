// What the cropper shows and exports, checked against points and sampling positions
// computed here: probes of the painted view, and exports of a texture whose pixels say
// where they are (R = x, G = y).

#include "CropperTestSupport.h"
#include "Engine/World.h"
#include "ImageCropperWidget/SImageCropper.h"
#include "Rendering/SlateRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	UTexture2D* Plain(int32 W, int32 H, FColor Color = FColor::White) { return CropperTest::MakeTexture(W, H, true, [Color](int32, int32) { return Color; }); }
	UTexture2D* UVTexture(bool bSRGB = false)
	{
		return CropperTest::MakeTexture(256, 256, bSRGB, [](int32 X, int32 Y) { return FColor(uint8(X), uint8(Y), 0, 255); });
	}

	struct FCropperOutputTest : ::testing::Test
	{
		UWorld* World = nullptr;
		UImageCropperWidget* Cropper = nullptr;
		void SetUp() override
		{
			ProcessNewlyLoadedUObjects();
			World = UWorld::CreateWorld();
			Cropper = NewObject<UImageCropperWidget>(World);
		}
	};
}

TEST_F(FCropperOutputTest, PaintedProbesInsideOutsideAndBeyondTheImage)
{
	// A 1000 x 500 white image in a 400 x 300 view: 540 x 270 displayed, 15 units of background
	// above and below, the circle of radius 135 around (200, 150).
	Cropper->SourceTexture = Plain(1000, 500);
	Cropper->BackgroundColor = FLinearColor(0, 0, 1, 1);
	Cropper->BorderThickness = 0.0f;
	const TSharedRef<SImageCropper> Slate = StaticCastSharedRef<SImageCropper>(Cropper->TakeWidget());
	for (const bool bOnlyOnImage : {true, false})
	{
		Cropper->bOverlayOnlyOnImage = bOnlyOnImage;
		FSlateWindowElementList List;
		FHittestGrid Grid;
		FPaintArgs Args;
		Args.Grid = &Grid;
		const FGeometry Geometry(FVector2D(400, 300), 1.0f, FVector2D(0, 0));
		EXPECT_EQ(Slate->Paint(Args, Geometry, Geometry.GetLayoutBoundingRect(), List, 5, FWidgetStyle(), true), 8);
		FSlateImage Image;
		FSlateCairoRenderer::Render(List, 400, 300, FLinearColor::Black, Image);
		EXPECT_EQ(Image.GetPixel(200, 150), FColor(255, 255, 255, 255)) << "inside the circle";
		EXPECT_EQ(Image.GetPixel(300, 150), FColor(255, 255, 255, 255));
		// Outside the circle the overlay (black at 0.58) dims the image.
		const FColor Dimmed = Image.GetPixel(20, 150);
		EXPECT_NEAR(Dimmed.R, 255 * 0.42, 2.0);
		EXPECT_EQ(Dimmed.R, Dimmed.B);
		EXPECT_EQ(Image.GetPixel(380, 30), Dimmed) << "a corner of the image";
		// Beyond the image: the background, dimmed only when the overlay covers everything.
		const FColor Beyond = Image.GetPixel(200, 5);
		EXPECT_EQ(Beyond.R, 0);
		EXPECT_NEAR(Beyond.B, bOnlyOnImage ? 255 : 255 * 0.42, 2.0) << bOnlyOnImage;
	}
}

TEST_F(FCropperOutputTest, ExportSamplesTheCropSquare)
{
	// The default 512 x 512 view, a 256 x 256 texture: D = 460.8, the whole texture at zoom 1.
	Cropper->SetSourceTexture(UVTexture(), true);
	const int32 N = 16;
	auto Check = [&](double Left, double Top, double Size, const char* Where) {
		UTexture2D* Out = Cropper->CreateCroppedTexture(N, false);
		ASSERT_NE(Out, nullptr) << Where;
		ASSERT_EQ(Out->GetSizeX(), N);
		const FColor* Pixels = static_cast<const FColor*>(Out->GetPlatformData()->Mips[0]->BulkData.LockReadOnly());
		for (int32 Y = 0; Y < N; ++Y)
		{
			for (int32 X = 0; X < N; ++X)
			{
				const double Tx = FMath::Clamp((Left + (X + 0.5) / N * Size) * 256.0 - 0.5, 0.0, 255.0);
				const double Ty = FMath::Clamp((Top + (Y + 0.5) / N * Size) * 256.0 - 0.5, 0.0, 255.0);
				EXPECT_NEAR(Pixels[Y * N + X].R, Tx, 1.0) << Where << " " << X << "," << Y;
				EXPECT_NEAR(Pixels[Y * N + X].G, Ty, 1.0) << Where << " " << X << "," << Y;
			}
		}
		Out->GetPlatformData()->Mips[0]->BulkData.Unlock();
	};
	Check(0.0, 0.0, 1.0, "zoom 1");
	Cropper->SetZoom(2.0f);
	Check(0.25, 0.25, 0.5, "zoom 2");
	// Moving the image right by 100 units shows what was 100 / 921.6 of it further left.
	Cropper->PanOffset = FVector2D(100, -50);
	Check(0.25 - 100.0 / 921.6, 0.25 + 50.0 / 921.6, 0.5, "zoom 2, panned");
	EXPECT_EQ(Cropper->GetZoom(), 2.0f) << "the export changes nothing";
}

TEST_F(FCropperOutputTest, ExportAlphaSettingsAndRefusals)
{
	Cropper->SetSourceTexture(Plain(64, 64, FColor(10, 200, 30, 255)), true);
	UTexture2D* Out = Cropper->CreateCroppedTexture(16, true);
	ASSERT_NE(Out, nullptr);
	const FColor* P = static_cast<const FColor*>(Out->GetPlatformData()->Mips[0]->BulkData.LockReadOnly());
	for (const int32 Corner : {0, 15, 16 * 15, 16 * 16 - 1})
	{
		EXPECT_EQ(P[Corner].A, 0);
	}
	// Column 0, rows 7 and 8: coverage 8.5 - sqrt(56.5).
	const int32 Edge = FMath::FloorToInt32((8.5f - std::sqrt(56.5f)) * 255.0f + 0.5f);
	EXPECT_EQ(P[7 * 16].A, Edge);
	EXPECT_EQ(P[8 * 16].A, Edge);
	EXPECT_EQ(P[8 * 16 + 8].A, 255);
	EXPECT_EQ(P[0].G, 200) << "colour is not premultiplied";
	Out->GetPlatformData()->Mips[0]->BulkData.Unlock();
	EXPECT_TRUE(Out->NeverStream);
	EXPECT_EQ(Out->Filter, TF_Bilinear);
	EXPECT_EQ(Out->MipLoadOptions, ETextureMipLoadOptions::OnlyFirstMip);
	EXPECT_EQ(Out->AddressX, TA_Clamp);
	EXPECT_EQ(Out->AddressY, TA_Clamp);
	EXPECT_EQ(Out->LODGroup, TEXTUREGROUP_UI);
	EXPECT_EQ(Out->GetPixelFormat(), PF_B8G8R8A8);
	EXPECT_NE(Out->GetResource(), nullptr);
	EXPECT_TRUE(Out->SRGB);
	EXPECT_NE(Cropper->CreateCroppedTexture(16, true), Out) << "each call makes a new texture";

	Cropper->SetSourceTexture(UVTexture(false), false);
	UTexture2D* Linear = Cropper->CreateCroppedTexture(16, false);
	ASSERT_NE(Linear, nullptr);
	EXPECT_FALSE(Linear->SRGB);

	EXPECT_EQ(Cropper->CreateCroppedTexture(15, false), nullptr);
	EXPECT_EQ(Cropper->CreateCroppedTexture(UImageCropperWidget::MaxOutputSize + 1, false), nullptr);
	EXPECT_EQ(Cropper->CreateCroppedTexture(65536, false), nullptr) << "65536^2 * 4 bytes overflow 32 bits";
	Cropper->SourceTexture = NewObject<UTexture2D>();
	EXPECT_EQ(Cropper->CreateCroppedTexture(16, false), nullptr) << "a texture without a size";
	Cropper->SourceTexture = nullptr;
	EXPECT_EQ(Cropper->CreateCroppedTexture(16, false), nullptr);
	UImageCropperWidget* NoWorld = NewObject<UImageCropperWidget>();
	NoWorld->SourceTexture = Plain(32, 32);
	EXPECT_EQ(NoWorld->CreateCroppedTexture(16, false), nullptr);
}
