/*
 * Sends ships along spline loops laid at a list of world positions. Construction calls
 * GenerateSplines, which clears the previous fleet, builds a loop and a mesh component per
 * position, and draws start, speed and direction at random. Ticking with bAutoMove on, or a call
 * from Blueprint, runs MoveShips, which advances the stored distances and places the meshes
 * through ShipTransform. SplineComponents, ShipMeshComponents, CurrentDistances, ShipSpeeds and
 * ShipDirections are parallel arrays: one index means the same ship in all five, so entries must
 * be added and cleared together.
 */
#include "Solarpunk_Ships.h"

#include <cmath>

#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Math/UnrealMathUtility.h"
#include "SolarpunkLoops.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_CLASS(ASolarpunk_Ships, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using S = ASolarpunk_Ships;
	const auto Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&S::ShipLocations, "ShipLocations", Edit);
	B.Property(&S::MinDistanceToTower, "MinDistanceToTower", Edit);
	B.Property(&S::ShipMeshes, "ShipMeshes", Edit);
	B.Property(&S::ShipScale, "ShipScale", Edit);
	B.Property(&S::DiameterMultiplierMin, "DiameterMultiplierMin", Edit);
	B.Property(&S::DiameterMultiplierMax, "DiameterMultiplierMax", Edit);
	B.Property(&S::SplineTiles, "SplineTiles", Edit);
	B.Property(&S::HorizontalNoise, "HorizontalNoise", Edit);
	B.Property(&S::bAutoMove, "bAutoMove", Edit);
	B.Property(&S::SpeedMin, "SpeedMin", Edit);
	B.Property(&S::SpeedMax, "SpeedMax", Edit);
	B.Property(&S::OffsetTransform, "OffsetTransform", Edit);
	// Protected, not visible to content.
	const EPropertyFlags Hidden = CPF_Protected;
	B.Property(&S::SplineComponents, "SplineComponents", UP::Instanced | Hidden);
	B.Property(&S::ShipMeshComponents, "ShipMeshComponents", UP::Instanced | Hidden);
	B.Property(&S::CurrentDistances, "CurrentDistances", Hidden);
	B.Property(&S::ShipSpeeds, "ShipSpeeds", Hidden);
	B.Property(&S::ShipDirections, "ShipDirections", Hidden);
	B.Function<&S::GenerateSplines>("GenerateSplines", FUNC_BlueprintCallable, {});
	B.Function<&S::GetSplineCount>("GetSplineCount", static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const), {});
	B.Function<&S::MoveShips>("MoveShips", FUNC_BlueprintCallable, {"DeltaTime"});
}

namespace
{
	using SolarpunkLoops::RuntimeFraction;

	using SolarpunkLoops::IsLive;
}

ASolarpunk_Ships::ASolarpunk_Ships()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
}

int32 ASolarpunk_Ships::GetSplineCount() const
{
	return SplineComponents.Num();
}

void ASolarpunk_Ships::OnConstruction(const FTransform& Transform)
{
	Super::OnConstruction(Transform);
	if (ShipLocations.Num() > 0)
	{
		GenerateSplines();
	}
}

void ASolarpunk_Ships::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// With bAutoMove off nothing moves from here, but content can still call MoveShips with a time
	// step of its own.
	if (bAutoMove)
	{
		MoveShips(DeltaSeconds);
	}
}

// ShipScale gets the same floor of 0.001 here, in ShipTransform and in GenerateSplines, so loop,
// ship and speed stay in proportion when the setting is zero or negative. No height function is
// passed, in contrast to the zeppelin loops.
USplineComponent* ASolarpunk_Ships::BuildShipSpline(int32 Index, float Diameter, const FVector& LocalCentre)
{
	return SolarpunkLoops::BuildLoop(this, FString::Printf(TEXT("ShipSpline_%d"), Index), SplineTiles, Diameter, LocalCentre,
		FMath::Max(ShipScale, 0.001f), HorizontalNoise, nullptr);
}

// Loop must index a live spline, which is not checked here: MoveShips tests it first, and
// GenerateSplines has just added it.
FTransform ASolarpunk_Ships::ShipTransform(int32 Loop, float Distance, bool bFlipped) const
{
	const USplineComponent* Spline = SplineComponents[Loop];
	FTransform T = Spline->GetTransformAtDistanceAlongSpline(Distance, ESplineCoordinateSpace::World, true);
	if (bFlipped)
	{
		// Turned in its own frame: faces backwards, stays where it is.
		T = ZR_Yaw180Transform * T;
	}
	// The scale is overwritten, not multiplied, so the spline's own scale is dropped. The offset
	// below is scaled and turned with this frame: 50 units along Z at a ShipScale of 2 shift the
	// ship by 100.
	const double S = FMath::Max(ShipScale, 0.001f);
	T.SetScale3D(FVector(S, S, S));
	// The offset first, in the ship's frame.
	return OffsetTransform * T;
}

void ASolarpunk_Ships::GenerateSplines()
{
	SolarpunkLoops::DestroyAll(SplineComponents);
	SolarpunkLoops::DestroyAll(ShipMeshComponents);
	CurrentDistances.Empty();
	ShipSpeeds.Empty();
	ShipDirections.Empty();

	const float A = FMath::Max(DiameterMultiplierMin, 0.01f);
	// Range cannot go negative: with a minimum of 2 and a maximum of 1, A is 2 and Range is 0.
	const float Range = FMath::Max(DiameterMultiplierMax, A) - A;
	const float TowerFactor = FMath::Max(MinDistanceToTower, 100.0f);
	const float S = FMath::Max(ShipScale, 0.001f);
	const USceneComponent* Root = GetRootComponent();
	const FTransform RootToWorld = Root ? Root->GetComponentTransform() : FTransform::Identity;
	const int32 Waypoints = FMath::Min(ShipLocations.Num(), SolarpunkLoops::MaxLoops);
	for (int32 I = 0; I < Waypoints; ++I)
	{
		const float DiameterFraction = RuntimeFraction();
		// With multipliers from 1 to 3, a distance of 1000 and a fraction of 0.5 this is (0.5 * 2
		// + 1) * 1000 = 2000.
		const float Diameter = (DiameterFraction * Range + A) * TowerFactor;
		// The locations are world positions, while the loop is built around a centre in the root's
		// space.
		const FVector LocalCentre = RootToWorld.InverseTransformPosition(ShipLocations[I]);
		USplineComponent* Loop = BuildShipSpline(I, Diameter, LocalCentre);
		if (!Loop)
		{
			continue;
		}
		const int32 K = SplineComponents.Add(Loop);
		const float StartFraction = RuntimeFraction();
		const float Start = StartFraction * Loop->GetSplineLength();
		CurrentDistances.Add(Start);
		const float SpeedFraction = RuntimeFraction();
		ShipSpeeds.Add((SpeedFraction * (SpeedMax - SpeedMin) + SpeedMin) * S);
		const float DirectionFraction = RuntimeFraction();
		ShipDirections.Add(std::trunc(DirectionFraction * 2.0f) >= 1.0f ? 1 : -1);

		UStaticMeshComponent* Ship = NewObject<UStaticMeshComponent>(this, FName(*FString::Printf(TEXT("ShipMesh_%d"), I)));
		if (!Ship)
		{
			// The empty slot keeps later meshes at the index of their own loops.
			ShipMeshComponents.Add(nullptr);
			continue;
		}
		if (USceneComponent* RootComponentNow = GetRootComponent())
		{
			Ship->AttachToComponent(RootComponentNow, FAttachmentTransformRules::KeepRelativeTransform);
		}
		Ship->RegisterComponent();
		Ship->SetCastShadow(false);
		Ship->bCastDynamicShadow = false;
		Ship->bCastStaticShadow = false;
		Ship->bCastVolumetricTranslucentShadow = false;
		Ship->bCastContactShadow = false;
		Ship->bAffectDistanceFieldLighting = false;
		if (ShipMeshes.Num() > 0)
		{
			const float MeshFraction = RuntimeFraction();
			const int32 Count = ShipMeshes.Num();
			// With 3 meshes a fraction of 0.5 gives 1.5, cut to index 1. A fraction of exactly 1
			// would give 3, past the end, hence the limit of Count - 1.
			const int32 Pick = FMath::Min(static_cast<int32>(std::trunc(MeshFraction * static_cast<float>(Count))), Count - 1);
			if (ShipMeshes[Pick])
			{
				Ship->SetStaticMesh(ShipMeshes[Pick]);
			}
		}
		Ship->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		// ShipTransform looks up SplineComponents[K], so the loop has to be in the array before
		// this call.
		Ship->SetWorldTransform(ShipTransform(K, Start, false));
		ShipMeshComponents.Add(Ship);
	}
}

void ASolarpunk_Ships::MoveShips(float DeltaTime)
{
	for (int32 K = 0; K < SplineComponents.Num(); ++K)
	{
		USplineComponent* Loop = SplineComponents[K];
		if (!IsLive(Loop) || !CurrentDistances.IsValidIndex(K) || !ShipSpeeds.IsValidIndex(K) || !ShipDirections.IsValidIndex(K))
		{
			continue;
		}
		float D = 0.0f;
		// A direction of -1 makes the step negative: speed 200 over 0.1 seconds is -20 units. When
		// StepAlong returns false, both distance and mesh stay as they were.
		if (!SolarpunkLoops::StepAlong(CurrentDistances[K], static_cast<float>(ShipDirections[K]) * ShipSpeeds[K] * DeltaTime,
				Loop->GetSplineLength(), D))
		{
			continue;
		}
		CurrentDistances[K] = D;
		// The mesh is tested apart from the loop, so a ship without one still advances its
		// distance.
		if (ShipMeshComponents.IsValidIndex(K) && IsLive(ShipMeshComponents[K]))
		{
			ShipMeshComponents[K]->SetWorldTransform(ShipTransform(K, D, ShipDirections[K] == -1));
		}
	}
}
