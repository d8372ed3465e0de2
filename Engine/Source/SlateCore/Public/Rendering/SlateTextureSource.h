#pragma once

// Pixels on the CPU for whoever draws them: brush resources (textures, render targets)
// offer theirs to the renderer, the canvas samples them into render targets.

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Math/Color.h"

// A view of B, G, R, A pixels, rows top first, straight alpha.
struct FSlateTexturePixels
{
	int32 Width = 0;
	int32 Height = 0;
	const FColor* Pixels = nullptr;
	// Bytes are sRGB-encoded (decoded before filtering) or linear (each / 255).
	bool bSRGB = true;

	bool IsValid() const { return Width > 0 && Height > 0 && Pixels != nullptr; }
	// The texel decoded to linear colour.
	FLinearColor Texel(int32 X, int32 Y) const;
	// Bilinear at texture coordinates (U, V), 0..1 across the image, texel centres at
	// (i + 0.5) / size, coordinates outside clamped to the edge texels.
	FLinearColor SampleBilinear(double U, double V) const;
};

// A brush resource with CPU pixels.
class ISlateTextureSource
{
public:
	virtual ~ISlateTextureSource() = default;
	// Held shared by whoever reads texture pixels on the game thread (a render, a canvas
	// draw), exclusively by the render thread's commands that write them.
	static FRWLock& GetPixelsLock();
	// False when there is nothing to draw yet (no pixels uploaded).
	virtual bool GetSlateTexturePixels(FSlateTexturePixels& Out) const = 0;
};

// What a material's CPU shading receives for one pixel: the vertex data interpolated at
// the pixel centre.
struct FSlateShadingInput
{
	// The four texture coordinates of the vertices.
	float TexCoords[4] = {0, 0, 0, 0};
	// How much each texture coordinate changes per pixel to the right and downwards.
	float TexCoordsDdx[4] = {0, 0, 0, 0};
	float TexCoordsDdy[4] = {0, 0, 0, 0};
	// The vertex colour's bytes / 255, taken as they are (already encoded).
	FLinearColor Color;
	// Window pixel position of the sample.
	double X = 0.0;
	double Y = 0.0;
};

// A brush resource that shades custom-vertex triangles on the CPU.
class ISlateMaterialShader
{
public:
	virtual ~ISlateMaterialShader() = default;
	// The encoded colour and coverage (alpha) of the pixel; false draws the plain vertex colour.
	virtual bool ShadeSlatePixel(const FSlateShadingInput& In, FLinearColor& OutColor) const = 0;
};
