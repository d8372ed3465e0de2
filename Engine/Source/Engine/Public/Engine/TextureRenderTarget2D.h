#pragma once

// A texture drawn into (by the canvas) and read back. The CPU layer keeps 8 bits per
// channel for every format: RTF_RGBA8_SRGB holds sRGB-encoded bytes, every other format
// linear bytes (float formats lose their range and precision, one-channel formats keep
// all four).

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "UObject/Reflection.h"

enum ETextureRenderTargetFormat : uint8
{
	RTF_R8,
	RTF_RG8,
	RTF_RGBA8,
	RTF_RGBA8_SRGB,
	RTF_R16f,
	RTF_RG16f,
	RTF_RGBA16f,
	RTF_R32f,
	RTF_RG32f,
	RTF_RGBA32f,
	RTF_RGB10A2,
};
KESTO_DECLARE_ENUM(ETextureRenderTargetFormat)

// The render target's pixels (what the canvas draws into).
class FTextureRenderTargetResource : public FTextureResource
{
public:
	// A copy of the pixels (B, G, R, A, rows top first); false when there are none.
	bool ReadPixels(TArray<FColor>& OutData) const;
	FColor* GetPixelData() { return Pixels.GetData(); }
};

class UTextureRenderTarget2D : public UTexture
{
	KESTO_DECLARE_CLASS(UTextureRenderTarget2D, UTexture)

public:
	int32 SizeX = 1;
	int32 SizeY = 1;
	FLinearColor ClearColor = FLinearColor(0.0f, 1.0f, 0.0f, 1.0f);
	ETextureRenderTargetFormat RenderTargetFormat = RTF_RGBA16f;
	bool bAutoGenerateMips = false;
	bool bCanCreateUAV = false;
	// The format InitCustomFormat asked for (PF_Unknown: the render-target format's own).
	EPixelFormat OverrideFormat = PF_Unknown;
	bool bForceLinearGamma = false;

	// Sets the size (and RTF_RGBA16f) and makes the resource cleared to ClearColor.
	void InitAutoFormat(uint32 InSizeX, uint32 InSizeY);
	// Sets the size and the format, then makes the resource cleared to ClearColor. 8-bit
	// colour holds sRGB-encoded bytes unless bInForceLinearGamma.
	void InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma);
	// Makes the resource at the size, cleared to ClearColor when bClearRenderTarget (else the
	// pixels a same-sized resource had are kept). Sides outside 1..16384 leave no resource.
	void UpdateResourceImmediate(bool bClearRenderTarget = true);
	void UpdateResource() override { UpdateResourceImmediate(true); }

	bool IsSRGB() const { return RenderTargetFormat == RTF_RGBA8_SRGB; }
	EPixelFormat GetFormat() const { return PF_B8G8R8A8; }
	// Fills every pixel with the colour encoded for this target.
	void Clear(const FLinearColor& Color);
	FTextureRenderTargetResource* GameThread_GetRenderTargetResource() const
	{
		return static_cast<FTextureRenderTargetResource*>(Resource.Get());
	}
};
