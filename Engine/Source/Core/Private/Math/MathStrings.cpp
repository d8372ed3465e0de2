// Text forms of the maths types, as the engine prints them.

#include "Containers/UnrealString.h"
#include "Math/UnrealMath.h"

template <>
FString TVector2<double>::ToString() const
{
	return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), X, Y);
}

template <>
FString TVector2<float>::ToString() const
{
	// Variadic arguments turn float into double in any case, so the casts only spell out what %f
	// receives.
	return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), static_cast<double>(X), static_cast<double>(Y));
}

FString FVector::ToString() const
{
	return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), X, Y, Z);
}

FString FRotator::ToString() const
{
	return FString::Printf(TEXT("P=%f Y=%f R=%f"), Pitch, Yaw, Roll);
}

FString FQuat::ToString() const
{
	return FString::Printf(TEXT("X=%.9f Y=%.9f Z=%.9f W=%.9f"), X, Y, Z, W);
}

FString FTransform::ToString() const
{
	// Rotation is printed in degrees as pitch, yaw, roll, so the quaternion has to go through
	// Rotator() first.
	const FRotator R(Rotator());
	return FString::Printf(TEXT("%f,%f,%f|%f,%f,%f|%f,%f,%f"), Translation.X, Translation.Y, Translation.Z, R.Pitch, R.Yaw, R.Roll,
		Scale3D.X, Scale3D.Y, Scale3D.Z);
}

FString FBox::ToString() const
{
	return FString::Printf(TEXT("IsValid=%s, Min=(%s), Max=(%s)"), IsValid ? TEXT("true") : TEXT("false"), *Min.ToString(), *Max.ToString());
}

FString FLinearColor::ToString() const
{
	return FString::Printf(TEXT("(R=%f,G=%f,B=%f,A=%f)"), static_cast<double>(R), static_cast<double>(G), static_cast<double>(B),
		static_cast<double>(A));
}

FString FColor::ToString() const
{
	return FString::Printf(TEXT("(R=%i,G=%i,B=%i,A=%i)"), int32(R), int32(G), int32(B), int32(A));
}

FString FColor::ToHex() const
{
	// Padding to two digits keeps each channel in a fixed place: (255, 0, 128, 255) prints
	// FF0080FF, eight digits in the RGBA order that FromHex reads back.
	return FString::Printf(TEXT("%02X%02X%02X%02X"), int32(R), int32(G), int32(B), int32(A));
}

namespace
{
	uint8 HexDigit(TCHAR C)
	{
		if (C >= TEXT('0') && C <= TEXT('9'))
		{
			return static_cast<uint8>(C - TEXT('0'));
		}
		if (C >= TEXT('a') && C <= TEXT('f'))
		{
			return static_cast<uint8>(C - TEXT('a') + 10);
		}
		if (C >= TEXT('A') && C <= TEXT('F'))
		{
			return static_cast<uint8>(C - TEXT('A') + 10);
		}
		// Characters outside the three ranges count as 0, so FromHex has no way to report a bad
		// digit.
		return 0;
	}
}

FColor FColor::FromHex(const FString& HexString)
{
	const int32 StartIndex = (HexString.Len() > 0 && HexString[0] == TEXT('#')) ? 1 : 0;
	const int32 Digits = HexString.Len() - StartIndex;
	// Reads two characters with no length test of its own; the digit counts checked below keep At
	// + 1 inside the string. "7F" gives (7 << 4) + 15 = 127.
	auto Byte = [&](int32 At) { return static_cast<uint8>((HexDigit(HexString[StartIndex + At]) << 4) + HexDigit(HexString[StartIndex + At + 1])); };
	if (Digits == 3)
	{
		const uint8 R = HexDigit(HexString[StartIndex]);
		const uint8 G = HexDigit(HexString[StartIndex + 1]);
		const uint8 B = HexDigit(HexString[StartIndex + 2]);
		// The short form doubles each digit: F80 becomes (255, 136, 0), the same as FF8800.
		return FColor(static_cast<uint8>((R << 4) + R), static_cast<uint8>((G << 4) + G), static_cast<uint8>((B << 4) + B), 255);
	}
	if (Digits == 6)
	{
		return FColor(Byte(0), Byte(2), Byte(4), 255);
	}
	if (Digits == 8)
	{
		return FColor(Byte(0), Byte(2), Byte(4), Byte(6));
	}
	// Other lengths, the empty string included, give transparent black.
	return FColor(0, 0, 0, 0);
}

FString FRandomStream::ToString() const
{
	// Seed is shown unsigned, so -1 prints as 4294967295, while InitialSeed keeps its sign.
	return FString::Printf(TEXT("FRandomStream(InitialSeed=%i, Seed=%u)"), InitialSeed, static_cast<uint32>(Seed));
}
