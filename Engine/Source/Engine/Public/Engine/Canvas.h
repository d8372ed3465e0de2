#pragma once

// Drawing into a render target on the CPU (BeginDrawCanvasToRenderTarget hands one out).
// Pixels are drawn where their centre falls inside the (rotated) rectangle; the texture
// is sampled at the pixel centre, bilinear, clamped to its edges, sRGB decoded before
// filtering; blending is in linear colour and the result is encoded for the target.

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "UObject/Object.h"

class UTexture;
class UTextureRenderTarget2D;

enum EBlendMode : uint8
{
	BLEND_Opaque,
	BLEND_Masked,
	BLEND_Translucent,
	BLEND_Additive,
	BLEND_Modulate,
	BLEND_AlphaComposite,
	BLEND_AlphaHoldout,
};

class UCanvas : public UObject
{
	KESTO_DECLARE_CLASS(UCanvas, UObject)

public:
	// Target size in pixels.
	int32 SizeX = 0;
	int32 SizeY = 0;

	// The texture's region (CoordinatePosition, CoordinateSize in 0..1 texture coordinates)
	// stretched over ScreenSize at ScreenPosition, rotated by Rotation degrees about
	// PivotPoint (a fraction of the rectangle), tinted by RenderColor. Blend modes:
	// Opaque writes the colour with alpha 1; Masked writes it where alpha >= 1/3;
	// Translucent is "over" on straight alpha (colour and alpha); Additive adds the colour
	// times alpha; Modulate multiplies the colour; AlphaComposite adds premultiplied
	// colour; AlphaHoldout keeps the colour and scales alpha by 1 - source alpha.
	void K2_DrawTexture(UTexture* RenderTexture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
		FVector2D CoordinateSize = FVector2D::UnitVector, FLinearColor RenderColor = FLinearColor::White,
		EBlendMode BlendMode = BLEND_Translucent, float Rotation = 0.0f, FVector2D PivotPoint = FVector2D(0.5, 0.5));

	// Set by BeginDrawCanvasToRenderTarget; none after the drawing ends (draws then do nothing).
	UTextureRenderTarget2D* Target = nullptr;
};
