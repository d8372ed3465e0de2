/*
 * Supplies Blueprint helpers that scale, remap and smooth arrays of audio values and show them
 * through material parameters or a grid of instanced meshes. No state is kept between calls: a
 * smoothed array has to be handed back in on the next frame for the motion to continue. The grid
 * animation takes its positions from the location helper and replaces the height with its own.
 */
#include "CPP_FL_AudioViz.h"

#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Kismet/KismetMaterialLibrary.h"
#include "Materials/MaterialParameterCollection.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_CLASS(UCPP_FL_AudioViz, ZEPHYRUN_PACKAGE, CLASS_None)
{
	// The strings name the parameters in the order of the C++ signature, so reordering a signature
	// means reordering its list.
	B.Function<&UCPP_FL_AudioViz::MultiplyFloatArray>("MultiplyFloatArray", FUNC_BlueprintCallable, {"In", "Factor"});
	B.Function<&UCPP_FL_AudioViz::RemapFloatArrayClamped>("RemapFloatArrayClamped", FUNC_BlueprintCallable,
		{"In", "InRangeA", "InRangeB", "OutRangeA", "OutRangeB"});
	B.Function<&UCPP_FL_AudioViz::SetMultipleScalarParameterValues>("SetMultipleScalarParameterValues", FUNC_BlueprintCallable,
		{"WorldContextObject", "Collection", "ParameterPrefix", "ParameterValues"});
	B.Function<&UCPP_FL_AudioViz::SpectrumInterpTo>("SpectrumInterpTo", FUNC_BlueprintCallable,
		{"Spectrum", "Target", "DeltaTime", "InterpSpeed"});
	B.Function<&UCPP_FL_AudioViz::SpectrumInterpToZero>("SpectrumInterpToZero", FUNC_BlueprintCallable,
		{"Current", "Last", "DeltaTime", "InterpSpeed"});
}

KESTO_IMPLEMENT_CLASS(UCPP_FL_VariousFunctions, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UCPP_FL_VariousFunctions::GetMonolithLocation>("GetMonolithLocation",
		static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Private),
		{"Index", "AudioValue", "Width", "MaxAudioHeight"});
	B.Function<&UCPP_FL_VariousFunctions::InterpolateMonolithAnimation>("InterpolateMonolithAnimation",
		static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Private),
		{"Ids", "Hism", "MonolithScale", "AudioValues", "SpectrumValues", "InterpolationSpeed", "InterpolationSpeedSubtractPerRow",
			"Width", "MaxAudioHeight", "AudioMultiply", "AudioSubtract", "WorldDeltaSeconds"});
}

namespace
{
	// The 11 in GetMonolithLocation is this number minus one, so the two must change together.
	constexpr int32 MonolithsPerRow = 12;
}

TArray<float> UCPP_FL_AudioViz::MultiplyFloatArray(const TArray<float>& In, float Factor)
{
	TArray<float> Result;
	for (const float Value : In)
	{
		Result.Add(Factor * Value);
	}
	return Result;
}

// Maps by fraction of the input range, held to 0..1, so reversed ranges work too: 2.5 in a range
// from 10 to 0 gives 0.75, or 75 in an output range of 0 to 100.
TArray<float> UCPP_FL_AudioViz::RemapFloatArrayClamped(const TArray<float>& In, float InRangeA, float InRangeB, float OutRangeA,
	float OutRangeB)
{
	TArray<float> Result;
	const double Span = static_cast<double>(InRangeB) - InRangeA;
	for (const float X : In)
	{
		// A range of almost no width would divide by zero, so it acts as a step: values from
		// InRangeB upward give OutRangeB, lower ones OutRangeA.
		double P = FMath::Abs(Span) > 1e-8 ? (X - static_cast<double>(InRangeA)) / Span : (X >= InRangeB ? 1.0 : 0.0);
		P = FMath::Clamp(P, 0.0, 1.0);
		Result.Add(static_cast<float>(OutRangeA + P * (static_cast<double>(OutRangeB) - OutRangeA)));
	}
	return Result;
}

void UCPP_FL_AudioViz::SetMultipleScalarParameterValues(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
	const FString& ParameterPrefix, const TArray<float>& ParameterValues)
{
	for (int32 I = 0; I < ParameterValues.Num(); ++I)
	{
		// The index is appended without a separator, so the prefix Band sets Band0, Band1 and so
		// on.
		UKismetMaterialLibrary::SetScalarParameterValue(WorldContextObject, Collection,
			FName(*FString::Printf(TEXT("%s%d"), *ParameterPrefix, I)), ParameterValues[I]);
	}
}

void UCPP_FL_AudioViz::SpectrumInterpTo(TArray<float>& Spectrum, const TArray<float>& Target, float DeltaTime, float InterpSpeed)
{
	// Arrays of different lengths cannot be paired by index, so the spectrum stays as it was.
	if (Spectrum.Num() == 0 || Spectrum.Num() != Target.Num())
	{
		return;
	}
	for (int32 I = 0; I < Spectrum.Num(); ++I)
	{
		Spectrum[I] = FMath::FInterpTo(Spectrum[I], Target[I], DeltaTime, InterpSpeed);
	}
}

TArray<float> UCPP_FL_AudioViz::SpectrumInterpToZero(const TArray<float>& Current, const TArray<float>& Last, float DeltaTime,
	float InterpSpeed)
{
	if (Current.Num() != Last.Num())
	{
		return Current;
	}
	TArray<float> Result;
	for (int32 I = 0; I < Current.Num(); ++I)
	{
		// Peaks rise at once and fall gradually: a new value above the decayed old one wins,
		// otherwise the decay shows.
		Result.Add(FMath::Max(Current[I], FMath::FInterpTo(Last[I], 0.0f, DeltaTime, InterpSpeed)));
	}
	return Result;
}

// Rows run towards negative X and columns are centred on Y = 0. Index 14 with Width 10 is row 1,
// column 2, so X = -20 and Y = 40 - 110 = -70.
FVector UCPP_FL_VariousFunctions::GetMonolithLocation(int32 Index, float AudioValue, float Width, float MaxAudioHeight)
{
	const int32 Row = Index / MonolithsPerRow;
	const int32 Column = Index % MonolithsPerRow;
	const float X = -2.0f * Width * static_cast<float>(Row);
	const float Y = 2.0f * Width * static_cast<float>(Column) - 11.0f * Width;
	return FVector(X, Y, AudioValue * MaxAudioHeight);
}

TArray<float> UCPP_FL_VariousFunctions::InterpolateMonolithAnimation(const TArray<int32>& Ids,
	UHierarchicalInstancedStaticMeshComponent* Hism, FVector MonolithScale, const TArray<float>& AudioValues,
	const TArray<float>& SpectrumValues, float InterpolationSpeed, float InterpolationSpeedSubtractPerRow, float Width,
	float MaxAudioHeight, float AudioMultiply, float AudioSubtract, float WorldDeltaSeconds)
{
	if (Hism == nullptr)
	{
		return AudioValues;
	}
	TArray<float> V = AudioValues;
	// Values beyond the shorter of the two arrays are returned as they came in.
	const int32 Count = FMath::Min(Ids.Num(), V.Num());
	for (int32 J = 0; J < Count; ++J)
	{
		const int32 Row = J / MonolithsPerRow;
		// The first row follows the spectrum and every later row follows the one before it, which
		// ascending order has already updated in this call. A first-row entry without a spectrum
		// value keeps its own.
		const float Target = J >= MonolithsPerRow ? V[J - MonolithsPerRow] : (J < SpectrumValues.Num() ? SpectrumValues[J] : V[J]);
		// Later rows react more slowly when the subtraction is positive. The speed should stay
		// above zero, since FInterpTo returns the target outright otherwise.
		const float Speed = InterpolationSpeed - static_cast<float>(Row) * InterpolationSpeedSubtractPerRow;
		V[J] = FMath::FInterpTo(V[J], Target, WorldDeltaSeconds, Speed);
		// Only the height is clamped; V keeps the raw value for the next call. A value of 0.5 with
		// subtract 0.1 and multiply 2 gives 0.8 of MaxAudioHeight.
		const float Height = FMath::Clamp((V[J] - AudioSubtract) * AudioMultiply, 0.0f, 1.0f) * MaxAudioHeight;
		FVector Location = GetMonolithLocation(J, 0.0f, Width, 0.0f);
		Location.Z = Height;
		// The final false makes the transform relative to the component, not the world.
		Hism->UpdateInstanceTransform(Ids[J], FTransform(FQuat::Identity, Location, MonolithScale), false);
	}
	return V;
}
