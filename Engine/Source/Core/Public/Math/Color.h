/*
 * Holds colours in two forms and defines the conversions between them. FLinearColor is the form
 * for arithmetic, with channels that may leave the 0 to 1 range; FColor is the compact one for
 * storage, packing and hashing. Going from FColor to FLinearColor by constructor decodes sRGB,
 * while FromSRGBColor and ReinterpretAsLinear only rescale, so the choice of path changes the
 * result. ToFColor goes back, with bSRGB choosing whether to encode.
 */
#pragma once

// FLinearColor: linear RGBA floats. FColor: 8-bit sRGB-encoded RGBA, laid out
// B, G, R, A in memory as the engine's is.

#include "Math/UnrealMathUtility.h"
#include "Templates/TypeHash.h"

// Forward declarations are enough here because these types appear only in function declarations
// until FColor is defined below.
struct FColor;
struct FVector;
class FString;

struct FLinearColor
{
	float R = 0.f;
	float G = 0.f;
	float B = 0.f;
	float A = 0.f;

	static const FLinearColor White;
	static const FLinearColor Gray;
	static const FLinearColor Black;
	static const FLinearColor Transparent;
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;

	// The sRGB decoding curve for each 8-bit value (0 -> 0, 128 -> 0.2158605, 255 -> 1).
	static const float sRGBToLinearTable[256];

	// The default has alpha 0 and so equals Transparent, whereas the constructor from red, green
	// and blue defaults to alpha 1.
	constexpr FLinearColor() = default;
	explicit constexpr FLinearColor(EForceInit) {}
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
	// Decodes sRGB red, green and blue; alpha is linear.
	FLinearColor(const FColor& Color);
	explicit FLinearColor(const FVector& Vector);

	// Linear interpretation of 8-bit values (each / 255), no sRGB decoding.
	static FLinearColor FromSRGBColor(const FColor& Color);

	// Indices 0 to 3 select R, G, B and A by name, so the result does not depend on the memory
	// layout.
	float& Component(int32 Index)
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? R : Index == 1 ? G : Index == 2 ? B : A;
	}
	float Component(int32 Index) const
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? R : Index == 1 ? G : Index == 2 ? B : A;
	}

	constexpr FLinearColor operator+(const FLinearColor& C) const { return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A); }
	constexpr FLinearColor operator-(const FLinearColor& C) const { return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A); }
	constexpr FLinearColor operator*(const FLinearColor& C) const { return FLinearColor(R * C.R, G * C.G, B * C.B, A * C.A); }
	constexpr FLinearColor operator/(const FLinearColor& C) const { return FLinearColor(R / C.R, G / C.G, B / C.B, A / C.A); }
	constexpr FLinearColor operator*(float S) const { return FLinearColor(R * S, G * S, B * S, A * S); }
	constexpr FLinearColor operator/(float S) const
	{
		// Divides once and multiplies four times, so the last bit may differ from dividing each
		// channel. S must not be zero.
		const float InvS = 1.f / S;
		return FLinearColor(R * InvS, G * InvS, B * InvS, A * InvS);
	}
	FLinearColor& operator+=(const FLinearColor& C) { R += C.R; G += C.G; B += C.B; A += C.A; return *this; }
	FLinearColor& operator-=(const FLinearColor& C) { R -= C.R; G -= C.G; B -= C.B; A -= C.A; return *this; }
	FLinearColor& operator*=(const FLinearColor& C) { R *= C.R; G *= C.G; B *= C.B; A *= C.A; return *this; }
	FLinearColor& operator*=(float S) { R *= S; G *= S; B *= S; A *= S; return *this; }
	FLinearColor& operator/=(float S)
	{
		const float InvS = 1.f / S;
		R *= InvS; G *= InvS; B *= InvS; A *= InvS;
		return *this;
	}
	// Exact comparison of all four channels; use Equals for computed values.
	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	bool Equals(const FLinearColor& C, float Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The comparison is strict, so a Tolerance of 0 rejects even identical colours.
		return FMath::Abs(R - C.R) < Tolerance && FMath::Abs(G - C.G) < Tolerance && FMath::Abs(B - C.B) < Tolerance
			&& FMath::Abs(A - C.A) < Tolerance;
	}

	// Alpha is clamped to the same range as the colour channels.
	FLinearColor GetClamped(float InMin = 0.0f, float InMax = 1.0f) const
	{
		return FLinearColor(FMath::Clamp(R, InMin, InMax), FMath::Clamp(G, InMin, InMax), FMath::Clamp(B, InMin, InMax),
			FMath::Clamp(A, InMin, InMax));
	}
	FLinearColor CopyWithNewOpacity(float NewOpacity) const
	{
		FLinearColor NewCopy = *this;
		NewCopy.A = NewOpacity;
		return NewCopy;
	}
	// Alpha counts too: for an opaque (0.2, 0.3, 0.4) the result is 1, not 0.4.
	float GetMax() const { return FMath::Max(FMath::Max(FMath::Max(R, G), B), A); }
	float GetMin() const { return FMath::Min(FMath::Min(FMath::Min(R, G), B), A); }
	// The weights add up to 1, so a grey keeps its value. Alpha is ignored.
	float GetLuminance() const { return R * 0.3f + G * 0.59f + B * 0.11f; }
	bool IsAlmostBlack() const
	{
		// The limit applies to the squares, so the channels themselves may be as large as the
		// square root of UE_DELTA, and small negative values pass as well. Alpha is not looked at.
		return FMath::Square(R) < UE_DELTA && FMath::Square(G) < UE_DELTA && FMath::Square(B) < UE_DELTA;
	}

	// Clamped to [0, 1], sRGB-encoded (IEC 61966-2-1) when bSRGB, then rounded to
	// the nearest 8-bit step. Alpha is always linear.
	FColor ToFColor(bool bSRGB) const;
	FColor ToFColorSRGB() const;

	// Here R, G, B hold hue (degrees), saturation and value.
	FLinearColor HSVToLinearRGB() const;
	FLinearColor LinearRGBToHSV() const;
	static FLinearColor MakeFromHSV8(uint8 H, uint8 S, uint8 V);
	// Treats alpha as a fourth dimension, so Black and Transparent are 1 apart.
	static float Dist(const FLinearColor& V1, const FLinearColor& V2)
	{
		return FMath::Sqrt(FMath::Square(V2.R - V1.R) + FMath::Square(V2.G - V1.G) + FMath::Square(V2.B - V1.B) + FMath::Square(V2.A - V1.A));
	}

	// "(R=%f,G=%f,B=%f,A=%f)"
	FString ToString() const;
};

constexpr FLinearColor operator*(float Scalar, const FLinearColor& Color) { return Color * Scalar; }

// Defined outside the struct because a class is incomplete inside its own body; inline lets many
// source files include the definitions. The constexpr constructors give them their values before
// any dynamic initialisation, so other static objects can use them.
inline const FLinearColor FLinearColor::White(1.f, 1.f, 1.f);
// Half of linear light, not the middle of the 8-bit scale: sRGB-encoded it comes out as 188 of
// 255.
inline const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f);
inline const FLinearColor FLinearColor::Black(0.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Transparent(0.f, 0.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Red(1.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Green(0.f, 1.f, 0.f);
inline const FLinearColor FLinearColor::Blue(0.f, 0.f, 1.f);
inline const FLinearColor FLinearColor::Yellow(1.f, 1.f, 0.f);

// The order of the fields is the memory format: read as a little-endian 32-bit integer, the four
// bytes give the same value as ToPackedARGB. Reordering them would change that layout.
struct FColor
{
	// Memory order of the engine on little-endian machines.
	uint8 B = 0;
	uint8 G = 0;
	uint8 R = 0;
	uint8 A = 0;

	static const FColor White;
	static const FColor Black;
	static const FColor Transparent;
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;
	static const FColor Cyan;
	static const FColor Magenta;
	static const FColor Orange;
	static const FColor Purple;
	static const FColor Turquoise;
	static const FColor Silver;
	static const FColor Emerald;

	// All channels are zero, alpha included, while the constructor from red, green and blue
	// defaults to opaque.
	constexpr FColor() = default;
	explicit constexpr FColor(EForceInit) {}
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
	// 0xAARRGGBB
	explicit constexpr FColor(uint32 InColor)
		: B(static_cast<uint8>(InColor & 0xFF)), G(static_cast<uint8>((InColor >> 8) & 0xFF)),
		  R(static_cast<uint8>((InColor >> 16) & 0xFF)), A(static_cast<uint8>((InColor >> 24) & 0xFF)) {}

	// The inverse of the uint32 constructor: Orange (243, 156, 18, 255) packs to 0xFFF39C12. Each
	// channel is widened to uint32 first, because a uint8 would be promoted to signed int and a
	// large alpha shifted by 24 would not fit.
	constexpr uint32 ToPackedARGB() const { return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B); }
	// The letters name the bytes from highest to lowest, so Orange gives 0xFF129CF3 here and
	// 0xF39C12FF from ToPackedRGBA.
	constexpr uint32 ToPackedABGR() const { return (uint32(A) << 24) | (uint32(B) << 16) | (uint32(G) << 8) | uint32(R); }
	constexpr uint32 ToPackedRGBA() const { return (uint32(R) << 24) | (uint32(G) << 16) | (uint32(B) << 8) | uint32(A); }
	constexpr uint32 ToPackedBGRA() const { return (uint32(B) << 24) | (uint32(G) << 16) | (uint32(R) << 8) | uint32(A); }
	constexpr uint32 DWColor() const { return ToPackedARGB(); }

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }
	void operator+=(const FColor& C)
	{
		// Adds in int32 and caps the sum, so 200 + 100 gives 255 instead of wrapping to 44. Alpha
		// is added the same way.
		R = static_cast<uint8>(FMath::Min(int32(R) + int32(C.R), 255));
		G = static_cast<uint8>(FMath::Min(int32(G) + int32(C.G), 255));
		B = static_cast<uint8>(FMath::Min(int32(B) + int32(C.B), 255));
		A = static_cast<uint8>(FMath::Min(int32(A) + int32(C.A), 255));
	}
	FColor WithAlpha(uint8 Alpha) const { return FColor(R, G, B, Alpha); }

	// Each channel / 255, without sRGB decoding.
	FLinearColor ReinterpretAsLinear() const
	{
		// A channel of 128 becomes about 0.502 here, against 0.2158605 through the decoding table.
		// The FLinearColor constructor from FColor is not explicit, so passing an FColor where an
		// FLinearColor is expected takes the decoding path.
		return FLinearColor(R / 255.f, G / 255.f, B / 255.f, A / 255.f);
	}

	// "RRGGBBAA"
	FString ToHex() const;
	// "(R=%i,G=%i,B=%i,A=%i)"
	FString ToString() const;
	// Accepts "RGB", "RRGGBB" and "RRGGBBAA" with an optional leading '#' (alpha
	// 255 unless given); other lengths give (0, 0, 0, 0), other characters read as 0.
	static FColor FromHex(const FString& HexString);
};

// These 8-bit values are not computed from the FLinearColor constants of the same name.
inline const FColor FColor::White(255, 255, 255);
inline const FColor FColor::Black(0, 0, 0);
inline const FColor FColor::Transparent(0, 0, 0, 0);
inline const FColor FColor::Red(255, 0, 0);
inline const FColor FColor::Green(0, 255, 0);
inline const FColor FColor::Blue(0, 0, 255);
inline const FColor FColor::Yellow(255, 255, 0);
inline const FColor FColor::Cyan(0, 255, 255);
inline const FColor FColor::Magenta(255, 0, 255);
inline const FColor FColor::Orange(243, 156, 18);
inline const FColor FColor::Purple(169, 7, 228);
inline const FColor FColor::Turquoise(26, 188, 156);
inline const FColor FColor::Silver(189, 195, 199);
inline const FColor FColor::Emerald(46, 204, 113);

inline uint32 GetTypeHash(const FColor& Color)
{
	// The packed value holds all 32 bits of the colour, so different colours have different
	// hashes.
	return Color.DWColor();
}

inline uint32 GetTypeHash(const FLinearColor& Color)
{
	// Covers the same four channels that operator== compares; a channel added to one has to be
	// considered in the other.
	return HashCombine(HashCombine(GetTypeHash(Color.R), GetTypeHash(Color.G)), HashCombine(GetTypeHash(Color.B), GetTypeHash(Color.A)));
}
