/*
 * Lays out a random number of spline loops at stepped heights and works out where a zeppelin on
 * each loop should be. Construction runs GenerateZeppelins, which clears the old loops, builds new
 * ones and draws a start, speed and direction for them. The actor neither ticks nor makes zeppelin
 * meshes: a caller asks MoveZeppelins, which advances the stored distances and returns world
 * transforms. SetSplineHeight can shift the loops vertically afterwards. The arrays for loops,
 * distances, speeds, directions, lengths and base heights share one index and are filled together.
 */
#include "Solarpunk_Zeppelin.h"

#include <cmath>

#include "Components/PrimitiveComponent.h"
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "SolarpunkLoops.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_CLASS(ASolarpunk_Zeppelin, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using Z = ASolarpunk_Zeppelin;
	const auto Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&Z::GlobalScale, "GlobalScale", Edit);
	B.Property(&Z::DiameterMin, "DiameterMin", Edit);
	B.Property(&Z::DiameterMax, "DiameterMax", Edit);
	B.Property(&Z::HeightMin, "HeightMin", Edit);
	B.Property(&Z::HeightMax, "HeightMax", Edit);
	B.Property(&Z::SplineTiles, "SplineTiles", Edit);
	B.Property(&Z::HorizontalNoise, "HorizontalNoise", Edit);
	B.Property(&Z::ZeppelinCountMin, "ZeppelinCountMin", Edit);
	B.Property(&Z::ZeppelinCountMax, "ZeppelinCountMax", Edit);
	B.Property(&Z::VerticalSeparationMin, "VerticalSeparationMin", Edit);
	B.Property(&Z::VerticalSeparationMax, "VerticalSeparationMax", Edit);
	B.Property(&Z::DiameterPerSplineVariation, "DiameterPerSplineVariation", Edit);
	B.Property(&Z::HorizontalSplineOffsetMin, "HorizontalSplineOffsetMin", Edit);
	B.Property(&Z::HorizontalSplineOffsetMax, "HorizontalSplineOffsetMax", Edit);
	B.Property(&Z::HeightOffsetMin, "HeightOffsetMin", Edit);
	B.Property(&Z::HeightOffsetMax, "HeightOffsetMax", Edit);
	B.Property(&Z::bCastShadow, "bCastShadow", Edit);
	B.Property(&Z::SpeedMin, "SpeedMin", Edit);
	B.Property(&Z::SpeedMax, "SpeedMax", Edit);
	B.Property(&Z::OffsetTransform, "OffsetTransform", Edit);
	// Protected, not visible to content.
	const EPropertyFlags Hidden = CPF_Protected;
	B.Property(&Z::SplineComponents, "SplineComponents", UP::Instanced | Hidden);
	B.Property(&Z::CurrentDistances, "CurrentDistances", Hidden);
	B.Property(&Z::ZeppelinSpeeds, "ZeppelinSpeeds", Hidden);
	B.Property(&Z::ZeppelinDirections, "ZeppelinDirections", Hidden);
	B.Property(&Z::CachedSplineLengths, "CachedSplineLengths", Hidden);
	B.Property(&Z::BaseSplineRelZ, "BaseSplineRelZ", Hidden);
	B.Function<&Z::ApplyShadowSettings>("ApplyShadowSettings", FUNC_BlueprintCallable, {});
	B.Function<&Z::GetSplineCount>("GetSplineCount", static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const), {});
	B.Function<&Z::MoveZeppelins>("MoveZeppelins", FUNC_BlueprintCallable, {});
	B.Function<&Z::SetSplineHeight>("SetSplineHeight", FUNC_BlueprintCallable, {"HighestPoint"});
}

namespace
{
	using SolarpunkLoops::RuntimeFraction;

	using SolarpunkLoops::IsLive;

	// A count that settings cannot push beyond what a scene could hold.
	constexpr int32 MaxZeppelins = 1024;
}

ASolarpunk_Zeppelin::ASolarpunk_Zeppelin()
{
	PrimaryActorTick.bCanEverTick = false;
}

int32 ASolarpunk_Zeppelin::GetSplineCount() const
{
	return SplineComponents.Num();
}

void ASolarpunk_Zeppelin::OnConstruction(const FTransform& Transform)
{
	Super::OnConstruction(Transform);
	GenerateZeppelins();
}

void ASolarpunk_Zeppelin::GenerateZeppelins()
{
	SolarpunkLoops::DestroyAll(SplineComponents);
	CurrentDistances.Empty();
	ZeppelinSpeeds.Empty();
	ZeppelinDirections.Empty();
	CachedSplineLengths.Empty();
	BaseSplineRelZ.Empty();

	const int32 Lo = FMath::Clamp(ZeppelinCountMin, 1, MaxZeppelins);
	// The upper limit is at least Lo, so a reversed range yields Lo. With 2 and 5, a fraction of
	// 0.5 gives trunc(0.5 * 4) = 2 and a count of 4; a fraction of 1 would add 4 and is held to 3,
	// a count of 5.
	const int32 Hi = FMath::Clamp(ZeppelinCountMax, Lo, MaxZeppelins);
	const float CountFraction = RuntimeFraction();
	const int32 Count = Lo + FMath::Min(static_cast<int32>(std::trunc(CountFraction * static_cast<float>(Hi - Lo + 1))), Hi - Lo);
	const float DiameterFraction = RuntimeFraction();
	// One base diameter is drawn for the whole stack, and the loops then vary around it.
	const float BaseDiameter = DiameterFraction * (DiameterMax - DiameterMin) + DiameterMin;
	const float S = Scale();
	const float MinDiameter = S * 100.0f;
	float HeightSum = 0.0f;
	for (int32 I = 0; I < Count; ++I)
	{
		// Separate statements fix the order of the draws, which C++ would leave open within one
		// expression. The mask used below keeps the low 15 bits, a value from 0 to 32767.
		const int32 RA = FMath::Rand();
		const int32 RB = FMath::Rand();
		const int32 RC = FMath::Rand();
		// 32767 * 6.10370189e-05 is 2, so the first term runs from minus to plus
		// DiameterPerSplineVariation. A base of 4000 with a variation of 500 gives 3500 to 4500
		// before scaling; MinDiameter catches results that are too small or negative.
		const float Diameter = FMath::Max(
			((static_cast<float>(RA & 32767) * DiameterPerSplineVariation * 6.10370189e-05f - DiameterPerSplineVariation) + BaseDiameter) * S,
			MinDiameter);
		const float OffsetFraction = static_cast<float>(RB & 32767) * 3.05185094e-05f;
		const float Offset = (OffsetFraction * (HorizontalSplineOffsetMax - HorizontalSplineOffsetMin) + HorizontalSplineOffsetMin) * S;
		// 32767 times this factor is about 6.2832, a full turn in radians, so the centre lands at
		// a random bearing on a circle of radius Offset.
		const float Angle = static_cast<float>(RC & 32767) * 0.000191753454f;
		const FVector Centre(std::cos(Angle) * Offset, std::sin(Angle) * Offset, HeightSum);
		// A function rather than a value: each call draws a fresh height, so two calls for the
		// same loop can differ.
		const TFunction<float()> PointHeight = [this, S]() {
			const float HeightFraction = RuntimeFraction();
			return (HeightFraction * (HeightMax - HeightMin) + HeightMin) * S;
		};
		USplineComponent* Loop = SolarpunkLoops::BuildLoop(this, FString::Printf(TEXT("ZeppelinSpline_%d"), I), SplineTiles, Diameter,
			Centre, S, HorizontalNoise, PointHeight);
		// A loop that could not be made adds to none of the arrays, which keeps their indices in
		// step.
		if (Loop)
		{
			SplineComponents.Add(Loop);
			const float Length = Loop->GetSplineLength();
			// MoveZeppelins relies on this stored length. SetSplineHeight only shifts a loop,
			// which leaves its length alone, but code that reshapes or rescales one must store the
			// length again.
			CachedSplineLengths.Add(Length);
			BaseSplineRelZ.Add(HeightSum);
			const float StartFraction = RuntimeFraction();
			CurrentDistances.Add(StartFraction * Length);
			const float SpeedFraction = RuntimeFraction();
			ZeppelinSpeeds.Add((SpeedFraction * (SpeedMax - SpeedMin) + SpeedMin) * S);
			const float DirectionFraction = RuntimeFraction();
			ZeppelinDirections.Add(std::trunc(DirectionFraction * 2.0f) >= 1.0f ? 1 : -1);
		}
		// The next loop steps up also when this one could not be made.
		const float StepFraction = RuntimeFraction();
		// With a separation of 200 to 400, a fraction of 0.5 and a scale of 2, the next loop
		// starts 600 units higher.
		HeightSum += (StepFraction * (VerticalSeparationMax - VerticalSeparationMin) + VerticalSeparationMin) * S;
	}
	ApplyShadowSettings();
}

// Covers the actor's primitive components in general, not just the loops. A change to bCastShadow
// is passed on to them when this runs, not when the property is set.
void ASolarpunk_Zeppelin::ApplyShadowSettings()
{
	for (UActorComponent* Component : GetComponents())
	{
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component); IsLive(Primitive))
		{
			Primitive->SetCastShadow(bCastShadow);
		}
	}
}

// Heights are measured from BaseSplineRelZ, which stays unchanged, so repeated calls do not add
// up; each one draws a new offset. HighestPoint is added after scaling: with a base of 600,
// offsets of 100 to 300, a fraction of 0.5, a scale of 2 and a HighestPoint of 1000, Z becomes 600
// + 400 + 1000 = 2000.
void ASolarpunk_Zeppelin::SetSplineHeight(float HighestPoint)
{
	const float S = Scale();
	for (int32 K = 0; K < SplineComponents.Num(); ++K)
	{
		USplineComponent* Loop = SplineComponents[K];
		if (!IsLive(Loop) || !BaseSplineRelZ.IsValidIndex(K))
		{
			continue;
		}
		const float Fraction = RuntimeFraction();
		const float Extra = (Fraction * (HeightOffsetMax - HeightOffsetMin) + HeightOffsetMin) * S + HighestPoint;
		const FVector Relative = Loop->GetRelativeLocation();
		Loop->SetRelativeLocation(FVector(Relative.X, Relative.Y, BaseSplineRelZ[K] + Extra));
	}
}

// The result has one entry per loop in the order of SplineComponents, with identity standing in
// for an unusable loop so that later entries keep their index. The step uses the world's frame
// time, so two calls in one frame advance the zeppelins twice.
TArray<FTransform> ASolarpunk_Zeppelin::MoveZeppelins()
{
	const UWorld* World = GetWorld();
	const float DeltaTime = World ? World->GetDeltaSeconds() : 0.0f;
	TArray<FTransform> Transforms;
	Transforms.Reserve(SplineComponents.Num());
	for (int32 K = 0; K < SplineComponents.Num(); ++K)
	{
		USplineComponent* Loop = SplineComponents[K];
		const bool bUsable = IsLive(Loop) && CachedSplineLengths.IsValidIndex(K) && CurrentDistances.IsValidIndex(K) &&
			ZeppelinSpeeds.IsValidIndex(K) && ZeppelinDirections.IsValidIndex(K) && CachedSplineLengths[K] > 0.0f;
		if (!bUsable)
		{
			Transforms.Add(FTransform::Identity);
			continue;
		}
		float D = CurrentDistances[K];
		// When StepAlong returns false the old distance is kept, and the transform for it is still
		// returned.
		if (SolarpunkLoops::StepAlong(CurrentDistances[K], static_cast<float>(ZeppelinDirections[K]) * ZeppelinSpeeds[K] * DeltaTime,
				CachedSplineLengths[K], D))
		{
			CurrentDistances[K] = D;
		}
		FTransform T = Loop->GetTransformAtDistanceAlongSpline(CurrentDistances[K], ESplineCoordinateSpace::World, true);
		// Turned before the offset is applied, so the offset turns too: 100 units forward lie
		// ahead of the zeppelin in either direction of travel.
		if (ZeppelinDirections[K] == -1)
		{
			T = ZR_Yaw180Transform * T;
		}
		Transforms.Add(OffsetTransform * T);
	}
	return Transforms;
}
