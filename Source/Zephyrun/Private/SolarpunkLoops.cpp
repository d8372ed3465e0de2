/*
 * Shapes noisy closed spline rings on an actor and wraps travelled distances around a ring of
 * given length. Radial noise comes from the process-wide FMath::Rand, so other users of that
 * generator change the result. BuildLoop holds back spline updates until the points and their
 * types are set, then updates once.
 */
#include "SolarpunkLoops.h"

#include <cmath>

#include "Components/SplineComponent.h"
#include "GameFramework/Actor.h"
#include "Math/UnrealMathUtility.h"

float SolarpunkLoops::RuntimeFraction()
{
	const int32 R = FMath::Rand();
	// The low 15 bits give 0 to 32767; 16384 becomes about 0.5.
	return static_cast<float>(R & 32767) * 3.05185094e-05f;
}

USplineComponent* SolarpunkLoops::BuildLoop(AActor* Owner, const FString& Name, int32 Tiles, float Diameter,
	const FVector& LocalCentre, float Scale, float HorizontalNoise, const TFunction<float()>& PointHeight)
{
	USplineComponent* Loop = NewObject<USplineComponent>(Owner, FName(*Name));
	if (!Loop)
	{
		return nullptr;
	}
	if (USceneComponent* Root = Owner->GetRootComponent())
	{
		Loop->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
	}
	Loop->RegisterComponent();
	Loop->SetMobility(EComponentMobility::Movable);
	Loop->ClearSplinePoints(false);

	const int32 Count = FMath::Clamp(Tiles, 3, MaxTiles);
	const float BaseRadius = Diameter * 0.5f;
	const float MinRadius = Scale * 50.0f;
	for (int32 K = 0; K < Count; ++K)
	{
		// Drawn before PointHeight runs, which may use the same generator; swapping them could
		// change the shapes.
		const int32 R = FMath::Rand();
		// 6.10370189e-05 is 2 / 32767: the noise spans -HorizontalNoise .. +HorizontalNoise.
		const float Radius =
			FMath::Max((static_cast<float>(R & 32767) * HorizontalNoise * 6.10370189e-05f - HorizontalNoise) * Scale + BaseRadius, MinRadius);
		const float Z = PointHeight ? PointHeight() : 0.0f;
		const float Angle = static_cast<float>(K) * (1.0f / static_cast<float>(Count)) * 6.2831855f;
		Loop->AddSplinePoint(FVector(std::cos(Angle) * Radius, std::sin(Angle) * Radius, Z), ESplineCoordinateSpace::Local, false);
	}
	Loop->SetClosedLoop(true, false);
	for (int32 K = 0; K < Count; ++K)
	{
		Loop->SetSplinePointType(K, ESplinePointType::Curve, false);
	}
	Loop->UpdateSpline();
	Loop->SetRelativeLocation(LocalCentre);
	return Loop;
}

bool SolarpunkLoops::StepAlong(float Current, float Step, float Length, float& OutDistance)
{
	if (!(Length > 0.0f))
	{
		return false;
	}
	float D = FMath::Fmod(Current + Step, Length);
	// Fmod keeps the sign: 10 - 30 on a length of 100 gives -20, which becomes 80. NaN enters here
	// too and stays NaN.
	if (!(D >= 0.0f))
	{
		D += Length;
	}
	// A NaN speed or time keeps the old distance.
	if (!std::isfinite(D))
	{
		return false;
	}
	OutDistance = D;
	return true;
}
