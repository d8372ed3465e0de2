// The export: the part of the source inside the crop circle, drawn by the canvas into a
// render target of its own and copied into a new texture.

#include "Engine/Texture2D.h"
#include "ImageCropperWidget.h"
#include "Kismet/KismetRenderingLibrary.h"

#include <cmath>
#include <cstring>

namespace
{
	// Alpha fades over one pixel at the circle's edge; colour stays (straight alpha).
	void ApplyCircularAlpha(TArray<FColor>& Pixels, int32 N)
	{
		// Pixel indices stand for pixel centres, so the middle of N pixels is (N - 1) / 2: for N =
		// 16 it is 7.5.
		const float Centre = float(N - 1) * 0.5f;
		const float Edge = float(N) * 0.5f + 0.5f;
		for (int32 Y = 0; Y < N; ++Y)
		{
			for (int32 X = 0; X < N; ++X)
			{
				const float DX = float(X) - Centre, DY = float(Y) - Centre;
				// For N = 16, Edge is 8.5: a pixel up to 7.5 from the centre keeps its alpha and
				// one at 8.5 or more loses it. At X = 7, Y = 0 the distance is about 7.517, giving
				// a coverage of 0.983, and an alpha of 255 becomes 251.
				const float Coverage = FMath::Clamp(Edge - std::sqrt(DX * DX + DY * DY), 0.0f, 1.0f);
				FColor& Pixel = Pixels[int64(Y) * N + X];
				Pixel.A = uint8(std::floor(Coverage * float(Pixel.A) + 0.5f));
			}
		}
	}
}

UTexture2D* UImageCropperWidget::CreateCroppedTexture(int32 OutputSize, bool bApplyCircularAlpha)
{
	// Above the cap the pixel count alone would be gigabytes (and overflow 32 bits).
	if (SourceTexture == nullptr || OutputSize < 16 || OutputSize > MaxOutputSize)
	{
		return nullptr;
	}
	const int32 N = OutputSize;
	const int64 PixelCount = int64(N) * N;
	const FCropLayout Layout = ComputeLayout(GetViewSize());
	// The comparisons are negated so that a NaN size is refused as well as one that is zero or
	// tiny; the sizes are divisors below.
	if (!Layout.bValid || !(Layout.ImageSize.X > 1e-4) || !(Layout.ImageSize.Y > 1e-4))
	{
		return nullptr;
	}

	// The square around the circle, in texture coordinates.
	const double D = Layout.CropDiameter;
	const double R = D * 0.5;
	// With an image 400 wide starting at x 100, a centre at 250 and a diameter of 200, this gives
	// (250 - 100 - 100) / 400 = 0.125, and Width below is 0.5.
	const double Left = FMath::Clamp((Layout.Center.X - R - Layout.ImageTopLeft.X) / Layout.ImageSize.X, 0.0, 1.0);
	const double Top = FMath::Clamp((Layout.Center.Y - R - Layout.ImageTopLeft.Y) / Layout.ImageSize.Y, 0.0, 1.0);
	double Width = FMath::Min(D / Layout.ImageSize.X, 1.0 - Left);
	double Height = FMath::Min(1.0 - Top, D / Layout.ImageSize.Y);
	// Turns a negative or NaN extent into 0.
	Width = Width > 0.0 ? Width : 0.0;
	Height = Height > 0.0 ? Height : 0.0;

	const bool bSRGB = SourceTexture->SRGB;
	UTextureRenderTarget2D* Target = UKismetRenderingLibrary::CreateRenderTarget2D(
		this, N, N, bSRGB ? RTF_RGBA8_SRGB : RTF_RGBA8, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f), false, false);
	if (Target == nullptr)
	{
		return nullptr;
	}
	UKismetRenderingLibrary::ClearRenderTarget2D(this, Target, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	UCanvas* Canvas = nullptr;
	FVector2D CanvasSize;
	FDrawToRenderTargetContext Context;
	UKismetRenderingLibrary::BeginDrawCanvasToRenderTarget(this, Target, Canvas, CanvasSize, Context);
	if (Canvas == nullptr)
	{
		// The begin call is paired with an end call even when it yields no canvas.
		UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(this, Context);
		return nullptr;
	}
	Canvas->K2_DrawTexture(SourceTexture, FVector2D::ZeroVector, FVector2D(N, N), FVector2D(Left, Top), FVector2D(Width, Height),
		FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), BLEND_Translucent, 0.0f, FVector2D(0.5, 0.5));
	UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(this, Context);

	TArray<FColor> Pixels;
	// ApplyCircularAlpha and the copy below index N * N pixels without checks of their own, so the
	// count has to match exactly.
	if (!UKismetRenderingLibrary::ReadRenderTarget(this, Target, Pixels, false) || int64(Pixels.Num()) != PixelCount)
	{
		return nullptr;
	}
	if (bApplyCircularAlpha)
	{
		ApplyCircularAlpha(Pixels, N);
	}

	UTexture2D* Result = UTexture2D::CreateTransient(N, N, PF_B8G8R8A8);
	FTexturePlatformData* Data = Result ? Result->GetPlatformData() : nullptr;
	if (Data == nullptr || Data->Mips.Num() == 0 || !Data->Mips[0])
	{
		return nullptr;
	}
	Result->NeverStream = true;
	Result->Filter = TF_Bilinear;
	Result->MipLoadOptions = ETextureMipLoadOptions::OnlyFirstMip;
	Result->SRGB = bSRGB;
	Result->AddressX = TA_Clamp;
	Result->AddressY = TA_Clamp;
	Result->LODGroup = TEXTUREGROUP_UI;
	FByteBulkData& Bulk = Data->Mips[0]->BulkData;
	void* Bytes = Bulk.Lock(LOCK_READ_WRITE);
	const int64 ByteCount = PixelCount * int64(sizeof(FColor));
	// The mip must have exactly the size of the copy: N = 512 needs 512 * 512 * 4 = 1048576 bytes.
	// A lock already taken is released before leaving.
	if (Bytes == nullptr || Bulk.GetBulkDataSize() != ByteCount)
	{
		if (Bytes != nullptr) Bulk.Unlock();
		return nullptr;
	}
	// FColor lies in memory as B, G, R, A, the layout of PF_B8G8R8A8, so the rows can be copied as
	// one block.
	std::memcpy(Bytes, Pixels.GetData(), size_t(ByteCount));
	Bulk.Unlock();
	// Comes after the unlock and the settings above, since the render resource is made from both.
	Result->UpdateResource();
	return Result;
}
