/*
 * Follows pixels from a texture's mip through drawing to the bytes read back, and checks sampling,
 * sRGB conversion, blending and refused input on the way. MakeTexture fills a mip from a function,
 * and Crop draws part of a texture over a new render target and returns its pixels. Drawing sees a
 * texture only after UpdateResource has copied the mip, and a mip that is still locked is not
 * copied. A render target is drawn to between a begin and an end call and read after that.
 */
#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "Kismet/KismetRenderingLibrary.h"
#include "Rendering/SlateRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
	// A texture whose pixels come from Fill(x, y) (R, G, B, A bytes).
	template <typename FFill>
	UTexture2D* MakeTexture(int32 W, int32 H, bool bSRGB, FFill Fill)
	{
		UTexture2D* Texture = UTexture2D::CreateTransient(W, H, PF_B8G8R8A8);
		if (Texture == nullptr)
		{
			return nullptr;
		}
		// Set ahead of UpdateResource, so the flag is in place when the drawable copy is made.
		Texture->SRGB = bSRGB;
		uint8* Bytes = static_cast<uint8*>(Texture->GetPlatformData()->Mips[0]->BulkData.Lock(LOCK_READ_WRITE));
		for (int32 Y = 0; Y < H; ++Y)
		{
			for (int32 X = 0; X < W; ++X)
			{
				const FColor C = Fill(X, Y);
				// Rows follow each other without padding, four bytes per pixel: in a texture 5
				// wide, pixel (2, 1) starts at byte (1 * 5 + 2) * 4 = 28. The int64 keeps the
				// product from overflowing at large sizes.
				uint8* P = Bytes + (int64(Y) * W + X) * 4;
				// The format stores blue first, so the channels are written one by one rather than
				// in the order Fill names them.
				P[0] = C.B;
				P[1] = C.G;
				P[2] = C.R;
				P[3] = C.A;
			}
		}
		// The lock has to be released before the update, which skips a locked mip.
		Texture->GetPlatformData()->Mips[0]->BulkData.Unlock();
		Texture->UpdateResource();
		return Texture;
	}

	struct FTextureTest : ::testing::Test
	{
		UWorld* World = nullptr;
		void SetUp() override { World = UWorld::CreateWorld(); }

		// Draws the texture's region over an N x N target and reads it back.
		TArray<FColor> Crop(UTexture* Texture, int32 N, ETextureRenderTargetFormat Format, FVector2D UV, FVector2D UVSize,
			FLinearColor Clear = FLinearColor::Transparent, FLinearColor Tint = FLinearColor::White)
		{
			UTextureRenderTarget2D* Target = UKismetRenderingLibrary::CreateRenderTarget2D(World, N, N, Format, Clear);
			// These checks are EXPECT and not ASSERT because gtest's fatal checks can only stand
			// in functions that return void.
			EXPECT_NE(Target, nullptr);
			UCanvas* Canvas = nullptr;
			FVector2D Size;
			FDrawToRenderTargetContext Context;
			UKismetRenderingLibrary::BeginDrawCanvasToRenderTarget(World, Target, Canvas, Size, Context);
			EXPECT_NE(Canvas, nullptr);
			EXPECT_EQ(Size, FVector2D(N, N));
			// Covers the whole target. UV and UVSize are fractions of the texture, so (0.25, 0.25)
			// with (0.5, 0.5) draws its middle part.
			Canvas->K2_DrawTexture(Texture, FVector2D::ZeroVector, Size, UV, UVSize, Tint, BLEND_Translucent);
			UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(World, Context);
			TArray<FColor> Out;
			EXPECT_TRUE(UKismetRenderingLibrary::ReadRenderTarget(World, Target, Out, false));
			return Out;
		}
	};
}

TEST_F(FTextureTest, TransientTexturesHoldTheirPixelsInMipZero)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(5, 3);
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetSizeX(), 5);
	EXPECT_EQ(Texture->GetSizeY(), 3);
	EXPECT_EQ(Texture->GetPixelFormat(), PF_B8G8R8A8);
	ASSERT_EQ(Texture->GetNumMips(), 1);
	FByteBulkData& Bulk = Texture->GetPlatformData()->Mips[0]->BulkData;
	EXPECT_EQ(Bulk.GetBulkDataSize(), 5 * 3 * 4);
	// A new texture has storage but nothing to draw until its first update.
	EXPECT_EQ(Texture->GetResource(), nullptr);

	uint8* Bytes = static_cast<uint8*>(Bulk.Lock(LOCK_READ_WRITE));
	ASSERT_NE(Bytes, nullptr);
	EXPECT_EQ(Bulk.Lock(LOCK_READ_WRITE), nullptr) << "one lock at a time";
	const uint8 Pixel[4] = {10, 20, 30, 40}; // B, G, R, A
	std::memcpy(Bytes + (1 * 5 + 2) * 4, Pixel, 4);
	Texture->UpdateResource();
	EXPECT_EQ(Texture->GetResource(), nullptr) << "a locked mip is not read";
	Bulk.Unlock();
	Texture->UpdateResource();
	ASSERT_NE(Texture->GetResource(), nullptr);
	// FColor takes red first, so the bytes 10, 20, 30, 40 in the mip read as (30, 20, 10, 40).
	EXPECT_EQ(Texture->GetResource()->Pixels[1 * 5 + 2], FColor(30, 20, 10, 40));

	// Drawing sees the resource, not the mip, until the next update.
	static_cast<uint8*>(Bulk.Lock(LOCK_READ_WRITE))[(1 * 5 + 2) * 4] = 99;
	Bulk.Unlock();
	EXPECT_EQ(Texture->GetResource()->Pixels[1 * 5 + 2].B, 10);
	Texture->UpdateResource();
	EXPECT_EQ(Texture->GetResource()->Pixels[1 * 5 + 2].B, 99);
	// Three updates were asked for after the first lock, but the one made while the mip was locked
	// does not count.
	EXPECT_EQ(Texture->GetResourceUpdateCount(), 2u);

	EXPECT_NE(UTexture2D::CreateTransient(5, 3), Texture) << "each call makes a new texture";
}

TEST_F(FTextureTest, TransientTexturesRefuseBadSizesAndFormats)
{
	const struct
	{
		int32 W, H;
		// One case each for an empty side, a negative side, one pixel over the limit of 16384, and
		// two formats that are not supported here.
		EPixelFormat Format;
	} Cases[] = {{0, 4, PF_B8G8R8A8}, {4, -1, PF_B8G8R8A8}, {16385, 1, PF_B8G8R8A8}, {4, 4, PF_A32B32G32R32F}, {4, 4, PF_Unknown}};
	for (const auto& C : Cases)
	{
		EXPECT_EQ(UTexture2D::CreateTransient(C.W, C.H, C.Format), nullptr) << C.W << "x" << C.H << " format " << int32(C.Format);
	}
	UTexture2D* Largest = UTexture2D::CreateTransient(16384, 1);
	ASSERT_NE(Largest, nullptr);
	EXPECT_EQ(Largest->GetPlatformData()->Mips[0]->BulkData.GetBulkDataSize(), int64(16384) * 4);
}

TEST_F(FTextureTest, CanvasSamplesPixelCentresBilinearly)
{
	// R = x, G = y of a 256 x 256 linear texture: each output pixel tells where it sampled.
	UTexture2D* UVTexture = MakeTexture(256, 256, false, [](int32 X, int32 Y) { return FColor(uint8(X), uint8(Y), 0, 255); });
	const struct
	{
		FVector2D UV, UVSize;
	} Cases[] = {{FVector2D(0, 0), FVector2D(1, 1)}, {FVector2D(0.25, 0.25), FVector2D(0.5, 0.5)}, {FVector2D(0.1, 0.6), FVector2D(0.3, 0.2)}};
	const int32 N = 16;
	for (const auto& C : Cases)
	{
		const TArray<FColor> Out = Crop(UVTexture, N, RTF_RGBA8, C.UV, C.UVSize);
		ASSERT_EQ(Out.Num(), N * N);
		for (int32 Y = 0; Y < N; ++Y)
		{
			for (int32 X = 0; X < N; ++X)
			{
				// The texel coordinate of the pixel centre, clamped to the texel centres.
				const double Tx = FMath::Clamp((C.UV.X + (X + 0.5) / N * C.UVSize.X) * 256.0 - 0.5, 0.0, 255.0);
				// For the full region, output pixel 0 samples at 0.5 / 16 * 256 - 0.5 = 7.5 and
				// pixel 15 at 247.5. For the region from 0.25 with size 0.5, pixel 0 samples at 64
				// + 4 - 0.5 = 67.5.
				const double Ty = FMath::Clamp((C.UV.Y + (Y + 0.5) / N * C.UVSize.Y) * 256.0 - 0.5, 0.0, 255.0);
				const FColor P = Out[Y * N + X];
				// The texture stores its own coordinates, so the byte read back is the place
				// sampled; one step is allowed for rounding.
				EXPECT_NEAR(P.R, Tx, 1.0) << X << "," << Y;
				EXPECT_NEAR(P.G, Ty, 1.0) << X << "," << Y;
				EXPECT_EQ(P.A, 255);
			}
		}
	}
}

TEST_F(FTextureTest, SRGBIsDecodedBeforeFilteringAndEncodedForTheTarget)
{
	// Black and white texels: their mean is linear 0.5, which is byte 188 encoded.
	UTexture2D* Pair = MakeTexture(2, 1, true, [](int32 X, int32) { return X == 0 ? FColor::Black : FColor::White; });
	UTexture2D* Grey = MakeTexture(1, 1, true, [](int32, int32) { return FColor(128, 128, 128, 255); });
	UTexture2D* LinearGrey = MakeTexture(1, 1, false, [](int32, int32) { return FColor(128, 128, 128, 255); });
	const struct
	{
		UTexture2D* Texture;
		ETextureRenderTargetFormat Format;
		int32 Expected;
	} Cases[] = {{Pair, RTF_RGBA8_SRGB, 188}, {Pair, RTF_RGBA8, 128}, {Grey, RTF_RGBA8, 55}, {Grey, RTF_RGBA8_SRGB, 128},
		{LinearGrey, RTF_RGBA8_SRGB, 188}, {LinearGrey, RTF_RGBA8, 128}};
	for (const auto& C : Cases)
	{
		// The one pixel's centre samples u = 0.5: halfway between the pair's texels.
		const TArray<FColor> Out = Crop(C.Texture, 1, C.Format, FVector2D(0.25, 0), FVector2D(0.5, 1));
		ASSERT_EQ(Out.Num(), 1);
		EXPECT_NEAR(Out[0].R, C.Expected, 1) << int32(C.Format);
	}
}

TEST_F(FTextureTest, TranslucentDrawingIsOverOnStraightAlpha)
{
	UTexture2D* White = MakeTexture(1, 1, false, [](int32, int32) { return FColor::White; });
	const FLinearColor HalfAlpha(1, 1, 1, 0.5f);
	// Over opaque black: half grey, opaque.
	FColor P = Crop(White, 2, RTF_RGBA8, FVector2D::ZeroVector, FVector2D::UnitVector, FLinearColor::Black, HalfAlpha)[0];
	// Colour is 0.5 * 1 + 0.5 * 0, about byte 128; coverage is 0.5 + 0.5 * 1 = 1, so the target
	// stays opaque.
	EXPECT_NEAR(P.R, 128, 1);
	EXPECT_EQ(P.A, 255);
	// Over nothing: the colour as it is, half covered.
	P = Crop(White, 2, RTF_RGBA8, FVector2D::ZeroVector, FVector2D::UnitVector, FLinearColor::Transparent, HalfAlpha)[0];
	// The blended colour is divided by the resulting alpha of 0.5, which brings it back to full
	// white. A target holding premultiplied colour would read 128 here.
	EXPECT_EQ(P.R, 255);
	EXPECT_NEAR(P.A, 128, 1);
}

TEST_F(FTextureTest, RenderTargetsNeedAWorldAndASize)
{
	// An object made without an outer leads to no world, so it serves as a bad context.
	UObject* NoWorld = NewObject<UTextureRenderTarget2D>();
	EXPECT_EQ(UKismetRenderingLibrary::CreateRenderTarget2D(NoWorld, 4, 4), nullptr);
	EXPECT_EQ(UKismetRenderingLibrary::CreateRenderTarget2D(World, 0, 4), nullptr);
	EXPECT_EQ(UKismetRenderingLibrary::CreateRenderTarget2D(World, 4, 16385), nullptr);

	UTextureRenderTarget2D* Target = UKismetRenderingLibrary::CreateRenderTarget2D(World, 3, 2, RTF_RGBA8_SRGB, FLinearColor(0.5f, 0, 0, 1));
	ASSERT_NE(Target, nullptr);
	EXPECT_TRUE(Target->IsSRGB());
	EXPECT_TRUE(Target->SRGB);
	TArray<FColor> Out;
	ASSERT_TRUE(UKismetRenderingLibrary::ReadRenderTarget(World, Target, Out));
	ASSERT_EQ(Out.Num(), 6);
	// Index 5 is the last pixel of the 3 x 2 target, so the clear colour has reached all of it.
	// Linear 0.5 is stored as byte 188 on an sRGB target.
	EXPECT_EQ(Out[5], FColor(188, 0, 0, 255));
	UKismetRenderingLibrary::ClearRenderTarget2D(World, Target, FLinearColor::Transparent);
	ASSERT_TRUE(UKismetRenderingLibrary::ReadRenderTarget(World, Target, Out));
	EXPECT_EQ(Out[0], FColor(0, 0, 0, 0));

	// The pointer and the size start with junk, so the checks after the call show that a failed
	// begin resets both. The pointer is compared but not followed.
	UCanvas* Canvas = reinterpret_cast<UCanvas*>(1);
	FVector2D Size(9, 9);
	FDrawToRenderTargetContext Context;
	UKismetRenderingLibrary::BeginDrawCanvasToRenderTarget(NoWorld, Target, Canvas, Size, Context);
	EXPECT_EQ(Canvas, nullptr);
	EXPECT_EQ(Size, FVector2D::ZeroVector);
	// Ending with the context of a failed begin must be accepted, so callers need not tell the two
	// cases apart.
	UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(NoWorld, Context);

	// A canvas whose drawing ended draws nothing more.
	UKismetRenderingLibrary::BeginDrawCanvasToRenderTarget(World, Target, Canvas, Size, Context);
	ASSERT_NE(Canvas, nullptr);
	UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(World, Context);
	UTexture2D* White = MakeTexture(1, 1, false, [](int32, int32) { return FColor::White; });
	Canvas->K2_DrawTexture(White, FVector2D::ZeroVector, FVector2D(3, 2), FVector2D::ZeroVector);
	ASSERT_TRUE(UKismetRenderingLibrary::ReadRenderTarget(World, Target, Out));
	EXPECT_EQ(Out[0], FColor(0, 0, 0, 0));
	EXPECT_FALSE(UKismetRenderingLibrary::ReadRenderTarget(World, nullptr, Out));
}

TEST_F(FTextureTest, ImageBrushesPaintTexturesBilinearly)
{
	// A 2 x 1 black-white texture stretched over 100 x 10 pixels: black at the left
	// quarter, white at the right quarter, linear mid-grey (188 encoded) at the middle.
	UTexture2D* Pair = MakeTexture(2, 1, true, [](int32 X, int32) { return X == 0 ? FColor::Black : FColor::White; });
	FSlateWindowElementList List;
	FSlateBrush Brush;
	Brush.SetResourceObject(Pair);
	// The box is 100 x 10 units at offset (10, 5), so it covers x from 10 to 110 and y from 5 to
	// 15 of the 120 x 20 image.
	FSlateDrawElement::MakeBox(List, 0, FGeometry(FVector2D(100, 10), 1.0f, FVector2D(10, 5)), &Brush);
	FSlateImage Image;
	FSlateCairoRenderer::Render(List, 120, 20, FLinearColor(1, 0, 0, 1), Image);
	EXPECT_EQ(Image.GetPixel(5, 10), FColor(255, 0, 0, 255)) << "outside the box";
	// Ten pixels into the box is a tenth of its width, left of the first texel's centre at a
	// quarter, so the black is not mixed.
	EXPECT_EQ(Image.GetPixel(20, 10), FColor(0, 0, 0, 255));
	EXPECT_EQ(Image.GetPixel(100, 10), FColor(255, 255, 255, 255));
	const FColor Middle = Image.GetPixel(60, 10);
	// The centre of pixel 60 lies at (60.5 - 10) / 100 = 0.505, just past the middle, which
	// encodes to about 189; hence the tolerance of 2.
	EXPECT_NEAR(Middle.R, 188, 2);
	EXPECT_EQ(Middle.G, Middle.R);

	// A texture without a resource draws as a plain box of the tint.
	UTexture2D* Empty = UTexture2D::CreateTransient(2, 2);
	// No UpdateResource was called on this texture, so it has storage but no resource.
	Brush.SetResourceObject(Empty);
	// Without the reset the first box would still be in the list and be drawn again.
	List.Reset();
	FSlateDrawElement::MakeBox(List, 0, FGeometry(FVector2D(100, 10), 1.0f, FVector2D(10, 5)), &Brush, ESlateDrawEffect::None, FLinearColor(0, 0, 1, 1));
	FSlateCairoRenderer::Render(List, 120, 20, FLinearColor(1, 0, 0, 1), Image);
	EXPECT_EQ(Image.GetPixel(60, 10), FColor(0, 0, 255, 255));
}
