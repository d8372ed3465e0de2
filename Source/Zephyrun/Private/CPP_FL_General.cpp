/*
 * Offers independent Blueprint helpers: a position along a strip of weighted zones, overlap tests
 * for two lists, hex text to linear colour, and superclass lookup. They keep no state, and the
 * zone overlap test leaves the comparison itself to the base zone class.
 */
#include "CPP_FL_General.h"

#include <cmath>

#include "UObject/Reflection.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_CLASS(UCPP_FL_General, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UCPP_FL_General::CalculateZonePosition>("CalculateZonePosition", FUNC_BlueprintCallable,
		{"CurrentZone", "ActiveZones", "ZoneFactor", "ActiveZoneMultiplier", "Zones"});
	B.Function<&UCPP_FL_General::HasOverlappingTags>("HasOverlappingTags", FUNC_BlueprintCallable, {"A", "B"});
	B.Function<&UCPP_FL_General::HasOverlappingZones>("HasOverlappingZones", FUNC_BlueprintCallable, {"A", "B"});
	B.Function<&UCPP_FL_General::HexToLinearColor>("HexToLinearColor", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"ColorString"});
	B.Function<&UCPP_FL_General::GetParentClass>("GetParentClass", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"input"});
	B.Function<&UCPP_FL_General::CheckInternetConnectionWindows>("CheckInternetConnectionWindows", FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

// Returns a position as a fraction of the strip's total width. ZoneFactor moves it within the
// zone's width, 0 adding nothing and 1 a whole width.
float UCPP_FL_General::CalculateZonePosition(float CurrentZone, const TArray<float>& ActiveZones, float ZoneFactor, float ActiveZoneMultiplier,
	int32 Zones)
{
	// Weight reads one ActiveZones entry per zone, so a shorter array cannot be used.
	if (Zones < 1 || ActiveZones.Num() < Zones)
	{
		return 0.0f;
	}
	const float N = static_cast<float>(Zones);
	// The engine's Min and Max: a NaN zone ends in the last zone, never in an
	// integer conversion of NaN.
	const float Z = FMath::Max(FMath::Min(CurrentZone, N), 1.0f);
	// An entry of 0 gives width 1, an entry of 1 gives the multiplier, and values between blend
	// the two.
	auto Weight = [&](int32 Zone) { return 1.0f + (ActiveZoneMultiplier - 1.0f) * ActiveZones[Zone - 1]; };
	float Sum = 0.0f;
	for (int32 i = 1; i <= Zones; ++i)
	{
		Sum += Weight(i);
	}
	// Sum divides every width below, so zero, negative, NaN and infinite totals stop here.
	if (!(Sum > 0.0f) || !std::isfinite(Sum))
	{
		return 0.0f;
	}
	const float Whole = std::trunc(Z);
	const int32 K = FMath::Clamp(static_cast<int32>(Whole), 1, Zones);
	const float F = Z - Whole;
	// In the last zone the next zone is the zone itself, which keeps the lookup inside the array.
	const int32 K2 = FMath::Clamp(K + 1, 1, Zones);
	float Before = 0.0f;
	for (int32 i = 1; i < K; ++i)
	{
		Before += Weight(i) / Sum;
	}
	const float H = Weight(K) / Sum;
	const float H2 = Weight(K2) / Sum;
	// Four inactive zones are 0.25 wide each. Zone 2.5 with ZoneFactor 0 gives 0.25 + 0.25 * 0.5 =
	// 0.375, and ZoneFactor 1 gives 0.625.
	return Before + H * F + ZoneFactor * (H + (H2 - H) * F);
}

// Stops at the first shared tag; an empty list overlaps with nothing.
bool UCPP_FL_General::HasOverlappingTags(const TArray<FName>& A, const TArray<FName>& B)
{
	for (const FName& Tag : A)
	{
		for (const FName& Other : B)
		{
			if (Tag == Other)
			{
				return true;
			}
		}
	}
	return false;
}

bool UCPP_FL_General::HasOverlappingZones(const TArray<TSubclassOf<UCPP_BaseZone>>& A, const TArray<TSubclassOf<UCPP_BaseZone>>& B)
{
	for (const TSubclassOf<UCPP_BaseZone>& Zone : A)
	{
		for (const TSubclassOf<UCPP_BaseZone>& Other : B)
		{
			if (UCPP_BaseZone::IsSameZone(Zone.Get(), Other.Get()))
			{
				return true;
			}
		}
	}
	return false;
}

FLinearColor UCPP_FL_General::HexToLinearColor(const FString& ColorString)
{
	const FLinearColor Black(0.0f, 0.0f, 0.0f, 1.0f);
	if (ColorString.Len() < 6)
	{
		return Black;
	}
	const FString Digits = ColorString.StartsWith(TEXT("#"), ESearchCase::CaseSensitive) ? ColorString.RightChop(1) : ColorString;
	// The length is checked again without the optional "#", since "#12345" passes the first test
	// with only five digits.
	if (Digits.Len() != 6 && Digits.Len() != 8)
	{
		return Black;
	}
	auto Nibble = [](TCHAR C) -> int32 {
		if (C >= '0' && C <= '9')
		{
			return C - '0';
		}
		if (C >= 'A' && C <= 'F')
		{
			return C - 'A' + 10;
		}
		if (C >= 'a' && C <= 'f')
		{
			return C - 'a' + 10;
		}
		// A character that is not a hex digit counts as 0 and does not reject the whole text.
		return 0;
	};
	auto Byte = [&](int32 Pair) { return Nibble(Digits[Pair * 2]) * 16 + Nibble(Digits[Pair * 2 + 1]); };
	constexpr float Inv255 = 0.003921569f;
	// Six digits mean an opaque colour; with eight, the last pair is the alpha.
	const int32 Alpha = Digits.Len() == 8 ? Byte(3) : 255;
	// The 2.2 power turns display values into linear light, so 80 hex becomes about 0.22. Alpha is
	// coverage, not light, and stays unconverted.
	return FLinearColor(std::pow(static_cast<float>(Byte(0)) * Inv255, 2.2f), std::pow(static_cast<float>(Byte(1)) * Inv255, 2.2f),
		std::pow(static_cast<float>(Byte(2)) * Inv255, 2.2f), static_cast<float>(Alpha) * Inv255);
}

UClass* UCPP_FL_General::GetParentClass(UClass* input)
{
	// A class without a superclass also yields null, so callers must expect it even for valid
	// input.
	return input != nullptr ? input->GetSuperClass() : nullptr;
}
