/*
 * Turns stored 8-bit texels into linear colours, singly or as a bilinear blend of four, and hands
 * out one process-wide lock. SampleBilinear checks validity and clamps; Texel relies on its caller
 * for both.
 */
#include "Rendering/SlateTextureSource.h"

#include <cmath>

FRWLock& ISlateTextureSource::GetPixelsLock()
{
	// Never deleted, so it stays usable during static destruction at exit.
	static FRWLock* Lock = new FRWLock();
	return *Lock;
}

FLinearColor FSlateTexturePixels::Texel(int32 X, int32 Y) const
{
	const FColor C = Pixels[int64(Y) * Width + X];
	if (bSRGB)
	{
		return FLinearColor(C);
	}
	return FLinearColor(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, C.A / 255.0f);
}

FLinearColor FSlateTexturePixels::SampleBilinear(double U, double V) const
{
	if (!IsValid())
	{
		return FLinearColor::Transparent;
	}
	// A NaN coordinate samples the first texel rather than indexing with garbage.
	const double X = std::isfinite(U) ? FMath::Clamp(U * Width - 0.5, 0.0, double(Width - 1)) : 0.0;
	// Texel centres lie at half units: V 0.5 with Height 4 gives Y 1.5, an even mix of rows 1 and
	// 2.
	const double Y = std::isfinite(V) ? FMath::Clamp(V * Height - 0.5, 0.0, double(Height - 1)) : 0.0;
	const int32 X0 = int32(X);
	const int32 Y0 = int32(Y);
	const int32 X1 = FMath::Min(X0 + 1, Width - 1);
	const int32 Y1 = FMath::Min(Y0 + 1, Height - 1);
	const float Fx = float(X - X0);
	const float Fy = float(Y - Y0);
	const FLinearColor Top = Texel(X0, Y0) * (1.0f - Fx) + Texel(X1, Y0) * Fx;
	const FLinearColor Bottom = Texel(X0, Y1) * (1.0f - Fx) + Texel(X1, Y1) * Fx;
	return Top * (1.0f - Fy) + Bottom * Fy;
}
