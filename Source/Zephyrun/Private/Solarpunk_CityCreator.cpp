/*
 * Lays out a whole city scene from a handful of bounds actors: tower places, bridges, vegetation
 * and ship waypoints, in that order. Tower places are reserved as capsule colliders, and the
 * actual towers are requested through SpawnTower only after the bridges are known, so small towers
 * can give way to them. The steps pass data through member lists such as BigTowerLocations,
 * PendingTowerSpawns and BridgePoints. They also share GenerationStream, so adding, removing or
 * moving a single draw changes everything drawn after it for the same seed.
 */
#include "Solarpunk_CityCreator.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/OverlapResult.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "CollisionQueryParams.h"
#include "CollisionShape.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

#include <cmath>
#include <limits>

KESTO_IMPLEMENT_CLASS(ASolarpunk_CityCreator, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using C = ASolarpunk_CityCreator;
	// Result marks what generation produces, which Blueprint may read but not write. Edit marks
	// the settings, which can be changed in the editor and from Blueprint.
	const EPropertyFlags Result = UP::VisibleAnywhere | UP::BlueprintReadOnly;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&C::InnerCityLocations, "InnerCityLocations", Result);
	B.Property(&C::OuterCityLocations, "OuterCityLocations", Result);
	B.Property(&C::bGenerationComplete, "bGenerationComplete", Result);
	B.Property(&C::OnGenerationComplete, "OnGenerationComplete", UP::BlueprintAssignable);
	B.Property(&C::TowerColliders, "TowerColliders", Result | UP::Instanced);
	B.Property(&C::BigTowerLocations, "BigTowerLocations", Result);
	B.Property(&C::InnerCityTowerLocations, "InnerCityTowerLocations", Result);
	B.Property(&C::ShipLocations, "ShipLocations", Result);
	B.Property(&C::WorldBoundsActors, "WorldBoundsActors", Edit);
	B.Property(&C::MinVerticalDepth, "MinVerticalDepth", Edit);
	B.Property(&C::MapDiameterPerCity, "MapDiameterPerCity", Edit);
	B.Property(&C::MinTowerCount, "MinTowerCount", Edit);
	B.Property(&C::MaxTowerCount, "MaxTowerCount", Edit);
	B.Property(&C::MinInnerSmallTowerCount, "MinInnerSmallTowerCount", Edit);
	B.Property(&C::MaxInnerSmallTowerCount, "MaxInnerSmallTowerCount", Edit);
	B.Property(&C::InnerCityWidthFalloffRadiusMultiplier, "InnerCityWidthFalloffRadiusMultiplier", Edit);
	B.Property(&C::InnerCityWidthFalloffStrength, "InnerCityWidthFalloffStrength", Edit);
	B.Property(&C::MinOuterCityCount, "MinOuterCityCount", Edit);
	B.Property(&C::MaxOuterCityCount, "MaxOuterCityCount", Edit);
	B.Property(&C::MinOuterCityDistance, "MinOuterCityDistance", Edit);
	B.Property(&C::MaxOuterCityDistance, "MaxOuterCityDistance", Edit);
	B.Property(&C::MinOuterCitySeparation, "MinOuterCitySeparation", Edit);
	B.Property(&C::MaxOuterCityCenterAttempts, "MaxOuterCityCenterAttempts", Edit);
	B.Property(&C::MinOuterTowerCount, "MinOuterTowerCount", Edit);
	B.Property(&C::MaxOuterTowerCount, "MaxOuterTowerCount", Edit);
	B.Property(&C::MinOuterSmallTowerCount, "MinOuterSmallTowerCount", Edit);
	B.Property(&C::MaxOuterSmallTowerCount, "MaxOuterSmallTowerCount", Edit);
	B.Property(&C::SunForbiddenAngle, "SunForbiddenAngle", Edit);
	B.Property(&C::OuterCityRingUniformity, "OuterCityRingUniformity", Edit);
	B.Property(&C::OuterCitySpreadMultiplier, "OuterCitySpreadMultiplier", Edit);
	B.Property(&C::OuterCityWidthFalloffRadiusMultiplier, "OuterCityWidthFalloffRadiusMultiplier", Edit);
	B.Property(&C::OuterCityWidthFalloffStrength, "OuterCityWidthFalloffStrength", Edit);
	B.Property(&C::OuterCityMiddleTowerProbability, "OuterCityMiddleTowerProbability", Edit);
	B.Property(&C::OuterCityMiddleTowerRadiusMinMax, "OuterCityMiddleTowerRadiusMinMax", Edit);
	B.Property(&C::TowerClasses, "TowerClasses", Edit);
	B.Property(&C::MaxSpawnAttempts, "MaxSpawnAttempts", Edit);
	B.Property(&C::StartOffset, "StartOffset", Edit);
	B.Property(&C::AdditionalDepth, "AdditionalDepth", Edit);
	B.Property(&C::RadiusGrowthPerAttempt, "RadiusGrowthPerAttempt", Edit);
	B.Property(&C::NoiseScale, "NoiseScale", Edit);
	B.Property(&C::NoiseStrength, "NoiseStrength", Edit);
	B.Property(&C::AnisotropyStrength, "AnisotropyStrength", Edit);
	B.Property(&C::TrackColliderRadius, "TrackColliderRadius", Edit);
	B.Property(&C::bShowTrackColliderDebug, "bShowTrackColliderDebug", Edit);
	B.Property(&C::InnerCityTowerColliderRadius, "InnerCityTowerColliderRadius", Edit);
	B.Property(&C::OuterCityTowerColliderRadius, "OuterCityTowerColliderRadius", Edit);
	B.Property(&C::TowerColliderHeightMultiplier, "TowerColliderHeightMultiplier", Edit);
	B.Property(&C::AdditionalTowerSpacing, "AdditionalTowerSpacing", Edit);
	B.Property(&C::bShowTowerColliderDebug, "bShowTowerColliderDebug", Edit);
	B.Property(&C::SmallTowerColliderRadiusMin, "SmallTowerColliderRadiusMin", Edit);
	B.Property(&C::SmallTowerColliderRadiusMax, "SmallTowerColliderRadiusMax", Edit);
	B.Property(&C::SmallTowerColliderHeightMultiplier, "SmallTowerColliderHeightMultiplier", Edit);
	B.Property(&C::SmallTowerAdditionalSpacing, "SmallTowerAdditionalSpacing", Edit);
	B.Property(&C::MinSmallTowerTreeSpreadRadius, "MinSmallTowerTreeSpreadRadius", Edit);
	B.Property(&C::MaxSmallTowerTreeSpreadRadius, "MaxSmallTowerTreeSpreadRadius", Edit);
	B.Property(&C::bSpawnVegetationForOuterCities, "bSpawnVegetationForOuterCities", Edit);
	B.Property(&C::OuterCityVegetationGridSpacing, "OuterCityVegetationGridSpacing", Edit);
	B.Property(&C::OuterCityBushScaleSmallMinMax, "OuterCityBushScaleSmallMinMax", Edit);
	B.Property(&C::OuterCityBushScaleBigMinMax, "OuterCityBushScaleBigMinMax", Edit);
	B.Property(&C::OuterCityGroundGridSpacing, "OuterCityGroundGridSpacing", Edit);
	B.Property(&C::OuterCityGroundScaleMinMax, "OuterCityGroundScaleMinMax", Edit);
	B.Property(&C::MinTreeSpreadRadius, "MinTreeSpreadRadius", Edit);
	B.Property(&C::MaxTreeSpreadRadius, "MaxTreeSpreadRadius", Edit);
	B.Property(&C::TreeGridSpacing, "TreeGridSpacing", Edit);
	B.Property(&C::TreeGridJitter, "TreeGridJitter", Edit);
	B.Property(&C::TreeNoiseScale, "TreeNoiseScale", Edit);
	B.Property(&C::TreeNoiseStrength, "TreeNoiseStrength", Edit);
	B.Property(&C::BushMeshes, "BushMeshes", Edit);
	B.Property(&C::InnerCityBushScaleSmallMinMax, "InnerCityBushScaleSmallMinMax", Edit);
	B.Property(&C::InnerCityBushScaleBigMinMax, "InnerCityBushScaleBigMinMax", Edit);
	B.Property(&C::VegetationClusterSize, "VegetationClusterSize", Edit);
	B.Property(&C::VegetationClusterNoiseThreshold, "VegetationClusterNoiseThreshold", Edit);
	B.Property(&C::GroundMeshes, "GroundMeshes", Edit);
	B.Property(&C::GroundGridSpacing, "GroundGridSpacing", Edit);
	B.Property(&C::GroundScaleMinMax, "GroundScaleMinMax", Edit);
	B.Property(&C::GroundZOffsetMinMax, "GroundZOffsetMinMax", Edit);
	B.Property(&C::GroundMeshDiameter, "GroundMeshDiameter", Edit);
	B.Property(&C::BridgeMeshes, "BridgeMeshes", Edit);
	B.Property(&C::BridgeMeshLength, "BridgeMeshLength", Edit);
	B.Property(&C::BridgeMeshScale, "BridgeMeshScale", Edit);
	B.Property(&C::BridgeConnectionProbability, "BridgeConnectionProbability", Edit);
	B.Property(&C::MaxBridgesPerTower, "MaxBridgesPerTower", Edit);
	B.Property(&C::BridgeLengthPreference, "BridgeLengthPreference", Edit);
	B.Property(&C::BridgeHeightOffset, "BridgeHeightOffset", Edit);
	B.Property(&C::bPreventBridgeCrossings, "bPreventBridgeCrossings", Edit);
	B.Property(&C::BridgeSmallTowerClearance, "BridgeSmallTowerClearance", Edit);
	B.Property(&C::BridgeTrackMinDistance, "BridgeTrackMinDistance", Edit);
	B.Property(&C::MinShipLocationCount, "MinShipLocationCount", Edit);
	B.Property(&C::MaxShipLocationCount, "MaxShipLocationCount", Edit);
	B.Property(&C::ShipLocationDistanceGrowthPerAttempt, "ShipLocationDistanceGrowthPerAttempt", Edit);
	B.Property(&C::ShipLocationMinDistanceToTower, "ShipLocationMinDistanceToTower", Edit);
	B.Property(&C::ShipLocationMinDistanceBetweenShips, "ShipLocationMinDistanceBetweenShips", Edit);
	B.Property(&C::ShipLocationNoiseStrength, "ShipLocationNoiseStrength", Edit);
	B.Property(&C::ShipLocationHeightOffset, "ShipLocationHeightOffset", Edit);
	B.Property(&C::bShowShipLocationDebug, "bShowShipLocationDebug", Edit);
	B.Property(&C::ShipClass, "ShipClass", Edit);
	B.Property(&C::SpawnedShipActor, "SpawnedShipActor", UP::VisibleAnywhere | UP::BlueprintReadOnly);
	B.Property(&C::DebugLineThickness, "DebugLineThickness", Edit);
	B.Property(&C::DebugColorSaturation, "DebugColorSaturation", Edit);
	B.Property(&C::DebugColorValue, "DebugColorValue", Edit);
	B.Property(&C::bUseRandomSeed, "bUseRandomSeed", Edit);
	B.Property(&C::RandomSeed, "RandomSeed", Edit);
	B.Property(&C::TowerColliderCleanupDelay, "TowerColliderCleanupDelay", Edit);
	B.Property(&C::TrackColliderDebugCapsules, "TrackColliderDebugCapsules", UP::Instanced);
	B.Property(&C::ShipLocationDebugSpheres, "ShipLocationDebugSpheres", UP::Instanced);
	// The parameter names stand in the order of SpawnTower's C++ arguments; a change to that
	// signature has to be repeated here.
	B.Event<&C::SpawnTower>("SpawnTower", FUNC_BlueprintEvent | FUNC_Protected,
		{"SpawnLocation", "TowerRadius", "bInnerCity", "bIsMiddleTower", "bIsSmallTower"});
}

namespace
{
	// Serves as the start value of the minimum search in ComputeWorldBounds and as the mark of the
	// forced bridge in PlaceBridges. Ordinary bridge scores lie between 0 and 1, so they cannot be
	// mistaken for it.
	constexpr float FloatMax = 3.4028235e38f;
	constexpr float TwoPi = 6.2831855f;

	bool IsLive(const AActor* Actor)
	{
		return Actor != nullptr && !Actor->IsPendingKillPending();
	}

	bool IsLiveComponent(const UActorComponent* Component)
	{
		return Component != nullptr && IsValid(Component) && !Component->IsBeingDestroyed();
	}

	// A tower whose place or size is not finite is never placed: no NaN
	// reaches a grid or a collider.
	bool IsFiniteCandidate(const FVector& Location, float Radius)
	{
		return FMath::IsFinite(Location.X) && FMath::IsFinite(Location.Y) && FMath::IsFinite(Location.Z) && FMath::IsFinite(Radius);
	}

	// Compares flat distances, so height plays no part. Radii 300 and 200 with 100 extra give a
	// reach of 600: a tower 599 away overlaps, one exactly 600 away does not. A destroyed collider
	// reserves nothing.
	bool ColliderOverlaps(const UCapsuleComponent* Collider, const FVector& Location, float Radius, float Extra)
	{
		if (!IsLiveComponent(Collider))
		{
			return false;
		}
		const float Reach = Collider->GetScaledCapsuleRadius() + Radius + Extra;
		return SolarpunkCity::HorizontalDistanceSquared(Collider->GetComponentLocation(), Location) < Reach * Reach;
	}

	// The level's batcher: the first optimiser of the world.
	ACPP_Additional_HISMOptimizer* FindOptimizer(UWorld* World)
	{
		if (World == nullptr)
		{
			return nullptr;
		}
		TActorIterator<ACPP_Additional_HISMOptimizer> It(World);
		return It ? *It : nullptr;
	}

	// An actor without a root counts as standing at the world origin, both for the height band and
	// as an anchor for an inner city.
	FVector RootLocation(const AActor* Actor)
	{
		const USceneComponent* Root = Actor->GetRootComponent();
		return Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
	}
}

ASolarpunk_CityCreator::ASolarpunk_CityCreator()
{
	PrimaryActorTick.bCanEverTick = false;
	// Tower colliders and debug spheres are attached to the root, so one is made when the actor
	// has none yet.
	if (GetRootComponent() == nullptr)
	{
		SetRootComponent(CreateDefaultSubobject<USceneComponent>(TEXT("DefaultSceneRoot")));
	}
}

// RaiseTowerEvents calls this once for each request that survives the bridge clearance. Content
// that handles the event may destroy this actor, so a caller must check that it still lives before
// touching it again.
void ASolarpunk_CityCreator::SpawnTower(FVector SpawnLocation, float TowerRadius, bool bInnerCity, bool bIsMiddleTower, bool bIsSmallTower)
{
	RaiseEvent(this, NAME_Solarpunk_CityCreator_SpawnTower, SpawnLocation, TowerRadius, bInnerCity, bIsMiddleTower, bIsSmallTower);
}

// Nothing has been generated yet when this returns. Code that needs the layout should wait for
// OnGenerationComplete or look at bGenerationComplete.
void ASolarpunk_CityCreator::BeginPlay()
{
	Super::BeginPlay();
	// Bound weakly: a creator destroyed before the tick generates nothing.
	GetWorldTimerManager().SetTimerForNextTick(this, &ASolarpunk_CityCreator::GenerateCity);
}

// The order of the steps matters: bridges need the tower places, tower events need the bridge
// points, and ships need the colliders. Without usable bounds all of them are skipped, yet
// completion is still announced, so listeners must cope with a run that placed nothing.
void ASolarpunk_CityCreator::GenerateCity()
{
	// With bUseRandomSeed set, the fixed RandomSeed is used and the layout can be repeated;
	// otherwise the seed itself comes from the process-wide generator. The stream is seeded just
	// once per run, before the first draw.
	GenerationStream.Initialize(bUseRandomSeed ? RandomSeed : FMath::Rand());
	if (ComputeWorldBounds())
	{
		PlaceCities();
		PlaceBridges();
		PlaceVegetation();
		if (!RaiseTowerEvents())
		{
			return; // content destroyed the creator: nothing more is done on it
		}
		PlaceShipLocations();
	}
	FinishGeneration();
}

// Collects tower pairs whose bridge would keep off the track, ranks them by a mix of length and
// chance, accepts them greedily in that order and then fills the accepted ones with mesh pieces.
// PlaceCityTowers puts just the middle towers of outer cities into BigTowerLocations, so these
// bridges link outer cities and leave the inner ones out.
void ASolarpunk_CityCreator::PlaceBridges()
{
	BridgePoints.Reset();
	const int32 TowerCount = BigTowerLocations.Num();
	// Leaving here, or later for lack of candidates, takes no draws. Whether bridges are possible
	// therefore shifts the random sequence that the later steps see.
	ACPP_Additional_HISMOptimizer* Optimizer = BridgeMeshes.IsEmpty() || TowerCount < 2 ? nullptr : FindOptimizer(GetWorld());
	if (Optimizer == nullptr)
	{
		return;
	}
	// At least one unit, so that a zero or negative mesh length or scale cannot lead to a division
	// by zero or a negative piece count.
	const float PieceLength = FMath::Max(BridgeMeshLength * BridgeMeshScale, 1.0f);
	// Pieces of a bridge of this length, and where piece K lies from its first
	// tower: the row is centred between the towers.
	auto PieceCount = [PieceLength](float Length) { return std::floor(static_cast<double>(Length / PieceLength)); };
	// With pieces of 400 and a length of 1000, two pieces fit and 200 is left over. Half of that
	// goes to each end, which puts the pieces at 300 and 700.
	auto PieceDistance = [PieceLength](float Length, int32 Pieces, int32 K) {
		return (static_cast<float>(K) + 0.5f) * PieceLength + (Length - static_cast<float>(Pieces) * PieceLength) * 0.5f;
	};
	auto Direction = [this](int32 I, int32 J) { return (BigTowerLocations[J] - BigTowerLocations[I]).GetSafeNormal(1e-8); };

	TArray<FBox> TrackBoxes;
	// Each track box is grown by the wanted clearance plus the track's own radius, so that the
	// later test can treat a bridge piece as a mere point.
	const float TrackMargin = FMath::Max(BridgeTrackMinDistance, 0.0f) + TrackColliderRadius;
	for (const AActor* Actor : GetWorld()->GetActors())
	{
		if (IsLive(Actor) && Actor->ActorHasTag(NAME_Trackmesh))
		{
			const FBox Box = Actor->GetComponentsBoundingBox(true, false);
			// An actor without any usable component bounds gives an invalid box, which must not
			// enter the list.
			if (Box.IsValid)
			{
				TrackBoxes.Add(Box.ExpandBy(TrackMargin));
			}
		}
	}

	struct FBridge
	{
		int32 I;
		int32 J;
		float Length;
		int32 Pieces;
		float Score;
	};
	TArray<FBridge> Candidates;
	// J starts above I, so each pair of towers is looked at once and never paired with itself.
	for (int32 I = 0; I + 1 < TowerCount; ++I)
	{
		for (int32 J = I + 1; J < TowerCount; ++J)
		{
			const float Length = static_cast<float>(FVector::Dist(BigTowerLocations[I], BigTowerLocations[J]));
			const double Pieces = PieceCount(Length);
			// Tested while still a double, because casting a huge or NaN value to int32 is
			// undefined. The negated comparison is what makes NaN fail; writing it as Pieces >
			// MaxBridgePieces would let NaN through.
			if (!(Pieces <= MaxBridgePieces))
			{
				continue; // too long to build (or not finite)
			}
			FBridge Bridge{I, J, Length, static_cast<int32>(Pieces), 0.0f};
			bool bOverTrack = false;
			// A pair too close for even one piece has nothing to lay over the track, so it stays a
			// candidate without the test.
			if (!TrackBoxes.IsEmpty() && Bridge.Pieces >= 1)
			{
				const FVector Dir = Direction(I, J);
				for (int32 K = 0; K < Bridge.Pieces && !bOverTrack; ++K)
				{
					const FVector Point = BigTowerLocations[I] + Dir * PieceDistance(Length, Bridge.Pieces, K);
					for (const FBox& Box : TrackBoxes)
					{
						// Height is ignored: a bridge is dropped even when it would pass far above
						// or below the track. One piece inside a grown box is enough to drop the
						// whole bridge.
						if (Point.X >= Box.Min.X && Point.X <= Box.Max.X && Point.Y >= Box.Min.Y && Point.Y <= Box.Max.Y)
						{
							bOverTrack = true;
							break;
						}
					}
				}
			}
			if (!bOverTrack)
			{
				Candidates.Add(Bridge);
			}
		}
	}
	if (Candidates.IsEmpty())
	{
		return;
	}

	// The comparison is strict, so of several equally long candidates the first one found becomes
	// the forced bridge.
	int32 Longest = 0;
	for (int32 Index = 1; Index < Candidates.Num(); ++Index)
	{
		Longest = Candidates[Index].Length > Candidates[Longest].Length ? Index : Longest;
	}
	const float MaxLength = Candidates[Longest].Length;
	const float Preference = FMath::Clamp(BridgeLengthPreference, 0.0f, 1.0f);
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		const float Norm = MaxLength > 0.0001f ? Candidates[Index].Length / MaxLength : 0.0f;
		const float Chance = GenerationStream.GetFraction(); // drawn for the longest too
		// Preference blends from pure chance at 0 to pure length at 1. With Norm 0.5, Chance 0.9
		// and Preference 0.25 the score is (0.5 - 0.9) * 0.25 + 0.9 = 0.8. The longest candidate
		// gets a score above that range, so sorting puts it first.
		Candidates[Index].Score = Index == Longest ? FloatMax : (Norm - Chance) * Preference + Chance;
	}
	// Stable, so that equal scores keep the candidates' order.
	Candidates.StableSort([](const FBridge& A, const FBridge& B) { return A.Score > B.Score; });

	TArray<int32> Degrees;
	Degrees.SetNumZeroed(TowerCount);
	const float Probability = FMath::Clamp(BridgeConnectionProbability, 0.0f, 1.0f);
	auto Flat = [this](int32 Index) { return FVector2D(BigTowerLocations[Index].X, BigTowerLocations[Index].Y); };
	TArray<FBridge> Built;
	for (const FBridge& Candidate : Candidates)
	{
		// Tested before the chance is drawn, so a candidate at a full tower uses no draw. A limit
		// of 0 or less means no limit. The forced bridge comes first, when all counts are still 0,
		// and so passes.
		if (MaxBridgesPerTower > 0 && (Degrees[Candidate.I] >= MaxBridgesPerTower || Degrees[Candidate.J] >= MaxBridgesPerTower))
		{
			continue;
		}
		// The longest is always built, whatever it crosses.
		const bool bForced = Candidate.Score == FloatMax;
		if (!bForced)
		{
			const float Chance = GenerationStream.GetFraction();
			// A probability of 0 turns down every candidate but the longest, which never gets
			// here.
			if (Chance >= Probability)
			{
				continue;
			}
			if (bPreventBridgeCrossings)
			{
				bool bCrosses = false;
				for (const FBridge& Other : Built)
				{
					// Two bridges that end at the same tower meet there by design; without this
					// exception that shared end could count as a crossing.
					const bool bShared = Other.I == Candidate.I || Other.I == Candidate.J || Other.J == Candidate.I || Other.J == Candidate.J;
					if (!bShared && SolarpunkCity::SegmentsCross(Flat(Candidate.I), Flat(Candidate.J), Flat(Other.I), Flat(Other.J)))
					{
						bCrosses = true;
						break;
					}
				}
				if (bCrosses)
				{
					continue;
				}
			}
		}
		Built.Add(Candidate);
		// Both ends are counted at once, because the limit applies to each tower whichever end of
		// the bridge it is.
		++Degrees[Candidate.I];
		++Degrees[Candidate.J];
	}

	// The two lists run in parallel: Pieces[N] holds the transforms for MeshOrder[N]. Bridges that
	// drew the same mesh are thus handed over in one batch.
	TArray<UStaticMesh*> MeshOrder;
	TArray<TArray<FTransform>> Pieces;
	for (const FBridge& Bridge : Built)
	{
		if (Bridge.Pieces < 1)
		{
			continue; // built (its towers count it) but too short for a piece
		}
		const FVector Dir = Direction(Bridge.I, Bridge.J);
		const FRotator Rotation = Dir.Rotation();
		// One mesh is drawn for the whole bridge, before the null test, so an empty slot in
		// BridgeMeshes costs the same draw. Such a bridge gets no pieces and leaves no points for
		// small towers to avoid, but its towers still count it.
		const int32 MeshIndex = GenerationStream.RandHelper(BridgeMeshes.Num());
		UStaticMesh* Mesh = BridgeMeshes[MeshIndex];
		if (Mesh == nullptr)
		{
			continue;
		}
		int32 List = MeshOrder.Find(Mesh);
		if (List == INDEX_NONE)
		{
			List = MeshOrder.Add(Mesh);
			Pieces.AddDefaulted();
		}
		for (int32 K = 0; K < Bridge.Pieces; ++K)
		{
			FVector Location = BigTowerLocations[Bridge.I] + Dir * PieceDistance(Bridge.Length, Bridge.Pieces, K);
			Location.Z += BridgeHeightOffset;
			// Kept for RaiseTowerEvents, which measures small towers against these points. Only
			// the flat position is needed, so the height offset does not matter there.
			BridgePoints.Add(FVector2D(Location.X, Location.Y));
			Pieces[List].Add(FTransform(Rotation, Location, FVector(BridgeMeshScale)));
		}
	}
	for (int32 List = 0; List < MeshOrder.Num(); ++List)
	{
		Optimizer->AddMeshArrayToHISM(MeshOrder[List], Pieces[List]);
	}
}

// Returns false when the creator did not survive one of its own events; the caller must then stop
// without touching any member.
bool ASolarpunk_CityCreator::RaiseTowerEvents()
{
	// Taken while the actor is known to be alive. Unlike the bare this pointer, it can still be
	// asked after an event has destroyed the actor.
	const TWeakObjectPtr<ASolarpunk_CityCreator> Self(this);
	const bool bClearance = BridgeSmallTowerClearance > 0.0001f && !BridgePoints.IsEmpty();
	const float ClearanceSquared = BridgeSmallTowerClearance * BridgeSmallTowerClearance;
	for (int32 Index = 0; Index < PendingTowerSpawns.Num(); ++Index)
	{
		// Copied rather than referenced, and the count is read again on each pass, so the request
		// in hand stays usable even if an event changes the list.
		const FSolarpunkTowerSpawnRequest Request = PendingTowerSpawns[Index];
		if (Request.bIsSmallTower && bClearance)
		{
			// A small tower in a bridge's way is not spawned; its collider stays.
			bool bInTheWay = false;
			for (const FVector2D& Point : BridgePoints)
			{
				if (SolarpunkCity::HorizontalDistanceSquared(Request.SpawnLocation.X, Request.SpawnLocation.Y, Point.X, Point.Y) < ClearanceSquared)
				{
					bInTheWay = true;
					break;
				}
			}
			if (bInTheWay)
			{
				continue;
			}
		}
		SpawnTower(Request.SpawnLocation, Request.TowerRadius, Request.bInnerCity, Request.bIsMiddleTower, Request.bIsSmallTower);
		// The weak pointer has to be asked first: the second test is a member call and needs an
		// object that still exists.
		if (!Self.IsValid() || IsPendingKillPending())
		{
			return false;
		}
	}
	return true;
}

// The horizontal extent comes from the actors' bounding boxes, but the height band comes from
// their root positions alone. Both are needed: when no live actor has a valid box the result is
// false and bWorldBoundsValid stays cleared.
bool ASolarpunk_CityCreator::ComputeWorldBounds()
{
	bWorldBoundsValid = false;
	if (WorldBoundsActors.IsEmpty())
	{
		return false;
	}
	float Lowest = FloatMax;
	float Highest = -FloatMax;
	FBox Box(ForceInit);
	for (const AActor* Actor : WorldBoundsActors)
	{
		if (!IsLive(Actor))
		{
			continue;
		}
		// Taken before the box test, so an actor without bounds still widens the height band.
		const float Z = static_cast<float>(RootLocation(Actor).Z);
		Lowest = FMath::Min(Lowest, Z);
		Highest = FMath::Max(Highest, Z);
		const FBox ActorBox = Actor->GetComponentsBoundingBox(true, false);
		if (!ActorBox.IsValid)
		{
			continue;
		}
		if (!Box.IsValid)
		{
			// The first valid box is taken whole, as an empty box has no sides to compare with.
			// Its Z range is not read afterwards.
			Box = ActorBox;
			continue;
		}
		// Only the horizontal extent grows; the height band comes from root Z.
		Box.Min.X = FMath::Min(Box.Min.X, ActorBox.Min.X);
		Box.Min.Y = FMath::Min(Box.Min.Y, ActorBox.Min.Y);
		Box.Max.X = FMath::Max(Box.Max.X, ActorBox.Max.X);
		Box.Max.Y = FMath::Max(Box.Max.Y, ActorBox.Max.Y);
	}
	if (!Box.IsValid || Lowest == FloatMax)
	{
		return false;
	}
	WorldTopZ = Highest;
	// The band reaches at least MinVerticalDepth below the highest root. Roots at 0 and 300 with a
	// depth of 1000 give a top of 300, a bottom of -700 and a middle of -200.
	WorldBottomZ = FMath::Min(Lowest, Highest - FMath::Max(MinVerticalDepth, 0.0f));
	bWorldBoundsValid = true;
	WorldCenter = FVector((Box.Min.X + Box.Max.X) * 0.5, (Box.Min.Y + Box.Max.Y) * 0.5, 0.0);
	WorldMidZ = (WorldBottomZ + WorldTopZ) * 0.5f;
	WorldSize = FMath::Max(static_cast<float>(Box.Max.X - Box.Min.X), static_cast<float>(Box.Max.Y - Box.Min.Y));
	return true;
}

// Inner cities are put on the bounds actors first; outer cities are then tried on a ring around
// the world's centre and must keep their distance from all cities placed before them. Needs the
// values from ComputeWorldBounds.
void ASolarpunk_CityCreator::PlaceCities()
{
	InnerCityLocations.Reset();
	OuterCityLocations.Reset();
	InnerCityRecords.Reset();
	OuterCityRecords.Reset();
	BigTowerLocations.Reset();
	InnerCityTowerLocations.Reset();
	PendingTowerSpawns.Reset();
	// TowerColliders itself is not emptied here. Colliders that are still alive go back into the
	// grid and keep their ground reserved against the new towers.
	ResetTowerGrid();

	TArray<const AActor*> Anchors;
	for (const AActor* Actor : WorldBoundsActors)
	{
		if (IsLive(Actor))
		{
			Anchors.Add(Actor);
		}
	}
	if (Anchors.IsEmpty())
	{
		return;
	}
	const int32 AnchorCount = Anchors.Num();

	// In double and clamped: a tiny diameter per city must not ask for millions.
	const double Cities = std::floor(static_cast<double>(WorldSize) / FMath::Max(static_cast<double>(MapDiameterPerCity), 1.0)) + 1.0;
	// A world 25000 wide with 10000 per city gives floor(2.5) + 1 = 3. The clamp comes before the
	// cast, so that the value always fits an int32.
	const int32 InnerCount = static_cast<int32>(FMath::Clamp(Cities, 1.0, static_cast<double>(MaxInnerCityCount)));

	// Drawn even when both ends are 0: the draw sequence does not depend on it.
	const int32 OuterCount = GenerationStream.RandRange(MinOuterCityCount, MaxOuterCityCount);

	TArray<FVector2D> Placed;
	const float InvInnerCount = 1.0f / static_cast<float>(InnerCount);
	for (int32 I = 0; I < InnerCount; ++I)
	{
		const float Scaled = (static_cast<float>(I) + 0.5f) * static_cast<float>(AnchorCount) * InvInnerCount;
		// Spreads the cities evenly over the anchors by taking the middle of each share. Three
		// cities on seven anchors use 1, 3 and 5; four cities on two anchors use 0, 0, 1 and 1.
		// The limits guard against rounding past either end.
		const int32 AnchorIndex = FMath::Max(FMath::Min(FMath::FloorToInt32(Scaled), AnchorCount - 1), 0);
		const FVector AnchorLocation = RootLocation(Anchors[AnchorIndex]);
		const int32 TowerCount = GenerationStream.RandRange(MinTowerCount, MaxTowerCount);
		const int32 SmallCount = GenerationStream.RandRange(MinInnerSmallTowerCount, MaxInnerSmallTowerCount);
		InnerCityLocations.Add(FVector(AnchorLocation.X, AnchorLocation.Y, WorldMidZ));
		Placed.Add(FVector2D(AnchorLocation.X, AnchorLocation.Y));
		// The centre is passed with Z 0, as PlaceCityTowers gives its towers their own base
		// height. The published city location uses the middle of the height band instead.
		InnerCityRecords.Add(PlaceCityTowers(FVector(AnchorLocation.X, AnchorLocation.Y, 0.0), TowerCount, SmallCount, 1.0f,
			FMath::Max(InnerCityWidthFalloffRadiusMultiplier, 0.0f), FMath::Clamp(InnerCityWidthFalloffStrength, 0.0f, 1.0f), true,
			false));
	}

	// The factor is pi / 360, turning degrees into half an angle in radians. A forbidden angle of
	// 90 gives Half = 45 degrees, an arc of 270 and a start at -45, which leaves a gap centred on
	// the negative Y direction. The cap of 359 keeps the arc from vanishing.
	const float Half = FMath::Clamp(SunForbiddenAngle, 0.0f, 359.0f) * 0.008726646f;
	const float Arc = 6.2831855f - 2.0f * Half;
	const float Start = Half - 1.5707964f;
	const float Uniformity = FMath::Clamp(OuterCityRingUniformity, 0.0f, 1.0f);
	const int32 Attempts = FMath::Max(MaxOuterCityCenterAttempts, 1);
	int32 PlacedOuter = 0;
	// A slot that uses up its attempts stays empty, so fewer than OuterCount cities may result.
	for (int32 Slot = 0; Slot < OuterCount; ++Slot)
	{
		for (int32 Attempt = 0; Attempt < Attempts; ++Attempt)
		{
			const float AngleFraction = GenerationStream.GetFraction();
			const float Distance = GenerationStream.FRandRange(MinOuterCityDistance, MaxOuterCityDistance);
			const float RandomAngle = Start + AngleFraction * Arc;
			const float EvenAngle = (static_cast<float>(Slot) + 0.5f) * Arc / static_cast<float>(OuterCount) + Start;
			// Uniformity 0 keeps the random angle and 1 puts the slot in the middle of its share
			// of the arc. At 1 a retry keeps the same angle, so only the distance can bring it
			// clear of its neighbours.
			const float Angle = Uniformity * (EvenAngle - RandomAngle) + RandomAngle;
			const FVector2D Candidate(WorldCenter.X + std::cos(Angle) * static_cast<double>(Distance),
				WorldCenter.Y + std::sin(Angle) * static_cast<double>(Distance));
			bool bTooClose = false;
			if (MinOuterCitySeparation > 0.0001f)
			{
				// Placed holds the inner cities too, so the separation applies to them as well. A
				// separation of practically zero switches the test off.
				for (const FVector2D& Other : Placed)
				{
					if (FVector2D::Distance(Candidate, Other) < static_cast<double>(MinOuterCitySeparation))
					{
						bTooClose = true;
						break;
					}
				}
			}
			if (bTooClose)
			{
				continue;
			}
			const int32 TowerCount = GenerationStream.RandRange(MinOuterTowerCount, MaxOuterTowerCount);
			const int32 SmallCount = GenerationStream.RandRange(MinOuterSmallTowerCount, MaxOuterSmallTowerCount);
			OuterCityLocations.Add(FVector(Candidate.X, Candidate.Y, WorldMidZ));
			Placed.Add(Candidate);
			// Raised before the call below, so the landmark goes to the first city that is really
			// placed, even if earlier slots stayed empty.
			++PlacedOuter;
			OuterCityRecords.Add(PlaceCityTowers(FVector(Candidate.X, Candidate.Y, 0.0), TowerCount, SmallCount,
				FMath::Max(OuterCitySpreadMultiplier, 0.1f), FMath::Max(OuterCityWidthFalloffRadiusMultiplier, 0.0f),
				FMath::Clamp(OuterCityWidthFalloffStrength, 0.0f, 1.0f), false, PlacedOuter == 1));
			break;
		}
	}
}

// Places the landmark if there is one, then the big towers, then the small ones, all on one
// outward search around the city. The returned record points into TowerColliders with half-open
// index ranges. Starting at 10 colliders, 5 big and 8 small towers give the ranges 10 to 15 and 15
// to 23, with the ends excluded. Nothing may be inserted into or removed from that list while the
// record is in use.
FSolarpunkCityRecord ASolarpunk_CityCreator::PlaceCityTowers(const FVector& Center, int32 TowerCount, int32 SmallTowerCount,
	float Spread, float FalloffRadiusFactor, float FalloffStrength, bool bInnerCity, bool bFirstOuterCity)
{
	FSolarpunkCityRecord Record;
	Record.Center = Center;
	// All four indices start at the current end, so an early return hands back two empty ranges.
	Record.BigTowerFirst = Record.BigTowerEnd = Record.SmallTowerFirst = Record.SmallTowerEnd = TowerColliders.Num();
	if (TowerCount < 1 && SmallTowerCount < 1)
	{
		return Record;
	}
	const float BaseRadius = bInnerCity ? InnerCityTowerColliderRadius : OuterCityTowerColliderRadius;
	const float Growth = Spread * RadiusGrowthPerAttempt;
	const float Spacing = Spread * AdditionalTowerSpacing;
	// The square root follows the area that the towers cover. Sixteen towers with spacing 400,
	// base radius 300 and factor 1 give 4 * (100 + 300) = 1600 as the distance at which the
	// falloff is complete.
	const float FalloffLength =
		std::sqrt(static_cast<float>(FMath::Max(TowerCount, 1))) * (Spacing * 0.25f + BaseRadius) * FalloffRadiusFactor;
	const bool bFalloff = FalloffStrength > 0.0001f && FalloffLength > 0.0001f;

	const float AnisoAngle = GenerationStream.GetFraction() * TwoPi;
	FVector Origin = Center;
	if (StartOffset > 0.0001f)
	{
		const float OffsetAngle = GenerationStream.GetFraction() * TwoPi;
		const float OffsetDistance = GenerationStream.FRandRange(0.0f, StartOffset);
		// The search starts from the shifted origin, while the falloff and the record keep using
		// Center.
		Origin = Center + FVector(std::cos(OffsetAngle), std::sin(OffsetAngle), 0.0f) * static_cast<double>(OffsetDistance);
	}
	const float BaseZ = WorldBottomZ - AdditionalDepth;
	const float HeightFactor = FMath::Max(TowerColliderHeightMultiplier, 0.1f);
	// Without tower classes the places are still reserved and listed, but no SpawnTower event is
	// queued for them.
	const bool bRequests = !TowerClasses.IsEmpty();
	int32 Placed = 0;

	if (!bInnerCity)
	{
		bool bBuild = false;
		if (bFirstOuterCity)
		{
			const float Unused = GenerationStream.GetFraction();
			(void)Unused; // the first outer city always has its landmark
			bBuild = true;
		}
		else if (OuterCityMiddleTowerProbability > 0.0001f)
		{
			const float Chance = GenerationStream.GetFraction();
			bBuild = Chance < OuterCityMiddleTowerProbability;
		}
		if (bBuild)
		{
			const float Radius = GenerationStream.FRandRange(
				static_cast<float>(OuterCityMiddleTowerRadiusMinMax.X), static_cast<float>(OuterCityMiddleTowerRadiusMinMax.Y));
			const FVector Location(Origin.X, Origin.Y, BaseZ);
			// The landmark stands where the city is: no overlap or track test.
			if (IsFiniteCandidate(Location, Radius))
			{
				// The landmark skips the tests but still gets a collider, so the towers tried
				// after it keep clear of it.
				AddTowerCollider(CreateTowerCollider(Location, Radius * HeightFactor, Radius));
				BigTowerLocations.Add(Location);
				if (bRequests)
				{
					PendingTowerSpawns.Add({Location, Radius, false, true, false});
				}
				// The landmark counts towards TowerCount: a city asked for five towers adds four
				// more in the loop below.
				Placed = 1;
			}
		}
	}

	// Towers are tried along random directions at a radius that grows with
	// every try, pushed in or out by noise over the direction.
	int32 Attempts = 0;
	// Sum and Attempts carry over from the big towers to the small ones. Small towers therefore
	// start searching where the big ones stopped and have just the remaining attempts.
	float Sum = 0.0f;
	// Noise is read on a circle, so it joins up without a jump after a full turn. An anisotropy of
	// 0.3 stretches distances by 1.3 along AnisoAngle and shrinks them to 0.7 on the opposite
	// side. The lower limit of 0 stops a negative distance from throwing the tower across the
	// origin. Each call also moves the search outwards, whether or not a tower results.
	auto Candidate = [&](float Theta, FVector& OutLocation) {
		const float Noise = FMath::PerlinNoise2D(FVector2D(NoiseScale * std::cos(Theta), NoiseScale * std::sin(Theta)));
		const float Distance = FMath::Max((std::cos(Theta - AnisoAngle) * AnisotropyStrength + 1.0f) * (Noise * NoiseStrength + Sum), 0.0f);
		Sum += Growth;
		OutLocation = FVector(Origin.X + static_cast<double>(std::cos(Theta)) * Distance,
			Origin.Y + static_cast<double>(std::sin(Theta)) * Distance, BaseZ);
	};
	// Places a tower that keeps clear of the others and of the track; the debug
	// capsule shows the track clearance around DebugRadius.
	auto TryTower = [&](const FVector& Location, float Height, float Radius, float Extra, float DebugRadius, bool bSmall) {
		// The order matters: the finite test must come first to keep NaN out of the grid, and the
		// world query runs last, for places that passed the rest.
		if (!IsFiniteCandidate(Location, Radius) || TowerOverlaps(Location, Radius, Extra) || IsNearTrack(Location, Height, Radius))
		{
			return false;
		}
		AddTowerCollider(CreateTowerCollider(Location, Height, Radius));
		if (bShowTrackColliderDebug)
		{
			// Debug capsules are kept in their own list and never enter TowerColliders or the
			// grid, so showing them does not change where towers may stand.
			if (UCapsuleComponent* Debug = CreateTowerCollider(Location, Height, DebugRadius + TrackColliderRadius))
			{
				TrackColliderDebugCapsules.Add(Debug);
			}
		}
		if (bRequests)
		{
			PendingTowerSpawns.Add({Location, Radius, bInnerCity, false, bSmall});
		}
		return true;
	};
	// Ends on whichever limit comes first, so a crowded city may get fewer towers than asked for.
	while (Placed < TowerCount && Attempts < MaxSpawnAttempts)
	{
		++Attempts;
		const float Theta = GenerationStream.GetFraction() * TwoPi;
		FVector Location;
		Candidate(Theta, Location);
		float Radius = BaseRadius;
		if (bFalloff)
		{
			const float FromCenter = std::sqrt(SolarpunkCity::HorizontalDistanceSquared(Location, Center));
			const float T = FMath::Max(FMath::Min(FromCenter / FalloffLength, 1.0f), 0.0f);
			// Halfway out (T = 0.5) with strength 0.6, a base radius of 300 shrinks to 0.7 * 300 =
			// 210. Beyond FalloffLength the radius no longer changes.
			Radius = (1.0f - T * FalloffStrength) * BaseRadius;
		}
		const float Height = Radius * HeightFactor;
		// Full strength brings the radius to 0 at the falloff distance. Such a try is dropped
		// before the spacing draw, but it still costs an attempt.
		if (Height <= 0.0001f)
		{
			continue;
		}
		// Each try draws its own gap between 0 and Spacing, which makes the distances between
		// towers uneven.
		const float Extra = GenerationStream.GetFraction() * Spacing;
		if (!TryTower(Location, Height, Radius, Extra, BaseRadius, false))
		{
			continue;
		}
		if (bInnerCity)
		{
			// Big towers only; small ones in the inner city are not listed here.
			InnerCityTowerLocations.Add(Location);
		}
		++Placed;
	}

	// Without small towers both small indices stand at the end of the big range.
	Record.BigTowerEnd = Record.SmallTowerFirst = Record.SmallTowerEnd = TowerColliders.Num();
	if (SmallTowerCount < 1)
	{
		return Record;
	}
	// Sorted, so swapped minimum and maximum settings give the same range.
	const float SmallLo = FMath::Min(SmallTowerColliderRadiusMin, SmallTowerColliderRadiusMax);
	const float SmallHi = FMath::Max(SmallTowerColliderRadiusMin, SmallTowerColliderRadiusMax);
	const float SmallHeightFactor = FMath::Max(SmallTowerColliderHeightMultiplier, 0.1f);
	const float SmallSpacing = Spread * SmallTowerAdditionalSpacing;
	int32 PlacedSmall = 0;
	while (Attempts < MaxSpawnAttempts)
	{
		++Attempts;
		const float Theta = GenerationStream.GetFraction() * TwoPi;
		const float RadiusFraction = GenerationStream.GetFraction();
		const float Radius = static_cast<float>(SmallLo + (static_cast<double>(SmallHi) - SmallLo) * RadiusFraction);
		FVector Location;
		Candidate(Theta, Location);
		const float Height = Radius * SmallHeightFactor;
		if (Height <= 0.0001f)
		{
			continue;
		}
		const float Extra = GenerationStream.GetFraction() * SmallSpacing;
		if (!TryTower(Location, Height, Radius, Extra, Radius, true))
		{
			continue;
		}
		// SmallTowerCount is at least 1 here, so counting up one by one cannot step past the
		// equality.
		if (++PlacedSmall == SmallTowerCount)
		{
			break;
		}
	}
	Record.SmallTowerEnd = TowerColliders.Num();
	return Record;
}

// Searches outwards from the world's centre for waypoints clear of towers and of each other, then
// spawns the ship actor with them. It relies on the tower colliders, so it must run before they
// are cleaned up.
void ASolarpunk_CityCreator::PlaceShipLocations()
{
	ShipLocations.Reset();
	DestroyShipLocationDebugSpheres();

	const int32 Drawn = GenerationStream.RandRange(MinShipLocationCount, MaxShipLocationCount);
	if (Drawn < 1)
	{
		return;
	}
	const int32 Count = FMath::Min(Drawn, MaxShipWaypoints);
	const float TowerClear = FMath::Max(ShipLocationMinDistanceToTower, 0.0f);
	const float Separation = FMath::Max(ShipLocationMinDistanceBetweenShips, 0.0f);
	const float Noise = FMath::Clamp(ShipLocationNoiseStrength, 0.0f, 1.0f);
	const float Step = FMath::Max(ShipLocationDistanceGrowthPerAttempt, 1.0f);
	// The same base height that the towers stand on, raised by the ship offset.
	const float Z = WorldBottomZ - AdditionalDepth + ShipLocationHeightOffset;
	// Ten waypoints get 50000 tries, a hundred get 100000. The product is made in 64 bits so that
	// it cannot overflow.
	const int64 MaxTries = FMath::Max<int64>(static_cast<int64>(Count) * 1000, 50000);

	auto FlatDistanceSquared = [](const FVector& A, float X, float Y) { return SolarpunkCity::HorizontalDistanceSquared(A.X, A.Y, X, Y); };

	// A rejected try still moves out along the spiral.
	for (int64 Tries = 0; ShipLocations.Num() < Count && Tries < MaxTries;)
	{
		// Counted first, so the first try is one step away from the centre. With a step of 500 the
		// radii run 500, 1000, 1500 and so on.
		++Tries;
		const float AngleFraction = GenerationStream.GetFraction();
		const float Angle = AngleFraction * 6.2831855f;
		const float Radius = static_cast<float>(Tries) * Step;
		float X = static_cast<float>(WorldCenter.X + std::cos(static_cast<double>(Angle)) * static_cast<double>(Radius));
		float Y = static_cast<float>(WorldCenter.Y + std::sin(static_cast<double>(Angle)) * static_cast<double>(Radius));
		// Moves the point by up to Noise times one step in a random direction. Turning the noise
		// off also saves two draws per try, which changes the later angles.
		if (Noise > 0.0001f)
		{
			const float Angle2Fraction = GenerationStream.GetFraction();
			const float Angle2 = Angle2Fraction * 6.2831855f;
			const float ShiftFraction = GenerationStream.GetFraction();
			const float Shift = Noise * Step * ShiftFraction;
			X += std::cos(Angle2) * Shift;
			Y += std::sin(Angle2) * Shift;
		}
		bool bRejected = false;
		if (TowerClear > 0.0001f)
		{
			for (const UCapsuleComponent* Collider : TowerColliders)
			{
				if (Collider == nullptr || !IsValid(Collider) || Collider->IsBeingDestroyed())
				{
					continue;
				}
				// Measured from the tower's edge, not its axis: a tower of radius 300 and a
				// clearance of 1000 keep ships 1300 from its centre.
				const float Reach = Collider->GetScaledCapsuleRadius() + TowerClear;
				if (FlatDistanceSquared(Collider->GetComponentLocation(), X, Y) < Reach * Reach)
				{
					bRejected = true;
					break;
				}
			}
		}
		if (!bRejected && Separation > 0.0001f)
		{
			for (const FVector& Other : ShipLocations)
			{
				if (FlatDistanceSquared(Other, X, Y) < Separation * Separation)
				{
					bRejected = true;
					break;
				}
			}
		}
		if (!bRejected)
		{
			ShipLocations.Add(FVector(X, Y, Z));
		}
	}

	if (bShowShipLocationDebug)
	{
		CreateShipLocationDebugSpheres();
	}
	// Cleared before the checks, so that an early return cannot leave an older ship actor in
	// place.
	SpawnedShipActor = nullptr;
	UClass* Class = ShipClass.Get();
	UWorld* World = GetWorld();
	if (Class == nullptr || !Class->IsChildOf(ASolarpunk_Ships::StaticClass()) || ShipLocations.IsEmpty() || World == nullptr)
	{
		return;
	}
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	// Ships must appear even if something overlaps the origin, where they are spawned.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	ASolarpunk_Ships* Ships = World->SpawnActor<ASolarpunk_Ships>(Class, FVector::ZeroVector, FRotator::ZeroRotator, Parameters);
	if (Ships == nullptr)
	{
		return;
	}
	// The waypoints and the clearance have to be set before GenerateSplines, which takes no
	// arguments.
	Ships->ShipLocations = ShipLocations;
	Ships->MinDistanceToTower = ShipLocationMinDistanceToTower;
	Ships->GenerateSplines();
	SpawnedShipActor = Ships;
}

void ASolarpunk_CityCreator::DestroyShipLocationDebugSpheres()
{
	for (USphereComponent* Sphere : ShipLocationDebugSpheres)
	{
		if (Sphere != nullptr && IsValid(Sphere) && !Sphere->IsBeingDestroyed())
		{
			Sphere->DestroyComponent();
		}
	}
	ShipLocationDebugSpheres.Reset();
}

void ASolarpunk_CityCreator::CreateShipLocationDebugSpheres()
{
	// Clearing first keeps repeated calls from stacking spheres on top of each other.
	DestroyShipLocationDebugSpheres();
	const int32 Count = ShipLocations.Num();
	for (int32 I = 0; I < Count; ++I)
	{
		// Spreads the hues evenly over the circle: four waypoints get 0, 90, 180 and 270 degrees.
		// The last stays short of 360, which would repeat the first colour.
		const float Hue = static_cast<float>(I) * (1.0f / static_cast<float>(Count)) * 360.0f;
		const FColor Color = FLinearColor(Hue, 0.9f, 1.0f, 1.0f).HSVToLinearRGB().ToFColor(true);
		// The waypoint itself, its tower clearance and half the spacing between ships.
		const float Radii[3] = {500.0f, FMath::Max(ShipLocationMinDistanceToTower, 1.0f),
			FMath::Max(ShipLocationMinDistanceBetweenShips * 0.5f, 1.0f)};
		for (const float Radius : Radii)
		{
			USphereComponent* Sphere = NewObject<USphereComponent>(this);
			if (Sphere == nullptr)
			{
				continue;
			}
			if (USceneComponent* Root = GetRootComponent())
			{
				Sphere->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
			}
			Sphere->RegisterComponent();
			// Set in world space after attaching, so the creator's own position does not shift the
			// sphere.
			Sphere->SetWorldLocation(ShipLocations[I]);
			Sphere->SetSphereRadius(Radius, true);
			Sphere->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Sphere->SetCollisionResponseToAllChannels(ECR_Ignore);
			// Shape components are hidden in game by default, so they have to be shown explicitly.
			Sphere->SetHiddenInGame(false, true);
			Sphere->SetVisibility(true, true);
			Sphere->ShapeColor = Color;
			ShipLocationDebugSpheres.Add(Sphere);
		}
	}
}

UCapsuleComponent* ASolarpunk_CityCreator::CreateTowerCollider(const FVector& Location, float Height, float Radius)
{
	UCapsuleComponent* Collider = NewObject<UCapsuleComponent>(this);
	if (Collider == nullptr)
	{
		return nullptr;
	}
	if (USceneComponent* Root = GetRootComponent())
	{
		// SetupAttachment is meant for components that are not registered yet, so it has to come
		// before RegisterComponent.
		Collider->SetupAttachment(Root);
	}
	Collider->RegisterComponent();
	Collider->SetWorldLocation(Location);
	// Height is used as the capsule's half height, measured both ways from Location. It cannot be
	// less than the radius, since it includes the round caps: height 100 with radius 300 becomes
	// 300.
	Collider->SetCapsuleSize(Radius, FMath::Max(Height, Radius), true);
	Collider->ComponentTags.Add(NAME_City);
	// Queries can find the capsule, but it takes no part in physics and blocks nothing.
	Collider->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	Collider->SetCollisionResponseToAllChannels(ECR_Overlap);
	return Collider;
}

void ASolarpunk_CityCreator::AddTowerCollider(UCapsuleComponent* Collider)
{
	// A collider that could not be made leaves the tower counted but unreserved.
	if (Collider == nullptr)
	{
		return;
	}
	// The grid takes the index that the collider is about to get, so this has to stay ahead of the
	// Add below.
	TowerGrid.Add(TowerColliders.Num(), Collider->GetComponentLocation(), Collider->GetScaledCapsuleRadius());
	TowerColliders.Add(Collider);
}

void ASolarpunk_CityCreator::ResetTowerGrid()
{
	// Cells about twice the largest tower keep a query to a few cells.
	const float Largest = FMath::Max(FMath::Max(FMath::Abs(InnerCityTowerColliderRadius), FMath::Abs(OuterCityTowerColliderRadius)),
		FMath::Max(FMath::Max(FMath::Abs(SmallTowerColliderRadiusMin), FMath::Abs(SmallTowerColliderRadiusMax)),
			static_cast<float>(FMath::Max(FMath::Abs(OuterCityMiddleTowerRadiusMinMax.X), FMath::Abs(OuterCityMiddleTowerRadiusMinMax.Y)))));
	// A largest radius of 800 gives cells of 1600, while 300 gives the minimum of 1000. The
	// minimum also keeps the cell size above zero when all the radii are 0.
	TowerGrid.Reset(FMath::Max(2.0 * static_cast<double>(Largest), 1000.0));
	for (int32 Index = 0; Index < TowerColliders.Num(); ++Index)
	{
		const UCapsuleComponent* Collider = TowerColliders[Index];
		if (IsLiveComponent(Collider))
		{
			// Entered under its place in TowerColliders, gaps from dead entries included, because
			// TowerOverlaps looks the collider up by that index.
			TowerGrid.Add(Index, Collider->GetComponentLocation(), Collider->GetScaledCapsuleRadius());
		}
	}
}

// Unlike the flat test for bridges, this is a query in space, so the tower's height counts. A
// missing world is treated as having no track.
bool ASolarpunk_CityCreator::IsNearTrack(const FVector& Location, float Height, float Radius) const
{
	const UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return false;
	}
	// Probed at the tower's base, which stands below the world's bottom.
	const float ProbeRadius = Radius + TrackColliderRadius;
	FCollisionObjectQueryParams Types;
	Types.AddObjectTypesToQuery(ECC_WorldStatic);
	Types.AddObjectTypesToQuery(ECC_WorldDynamic);
	// Passing this leaves out the creator's own colliders, which would otherwise fill the results.
	const FCollisionQueryParams Params(FName(TEXT("SolarpunkCityCreator_TrackCheck")), false, this);
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByObjectType(
		Overlaps, Location, FQuat::Identity, Types, FCollisionShape::MakeCapsule(ProbeRadius, FMath::Max(ProbeRadius, Height)), Params);
	for (const FOverlapResult& Overlap : Overlaps)
	{
		const AActor* Actor = Overlap.GetActor();
		if (Actor != nullptr && Actor->ActorHasTag(NAME_Trackmesh))
		{
			return true;
		}
	}
	return false;
}

// The grid merely narrows down which colliders are asked; ColliderOverlaps decides in both ways of
// searching, so the two must agree. When the grid cannot answer, the full scan does.
bool ASolarpunk_CityCreator::TowerOverlaps(const FVector& Location, float Radius, float Extra) const
{
	if (!bUseTowerGrid)
	{
		return TowerOverlapsByScan(Location, Radius, Extra);
	}
	bool bFound = false;
	const bool bAnswered = TowerGrid.VisitNear(Location, Radius + Extra, [&](int32 Index, const FVector&, float) {
		// The index test covers grid entries whose collider is no longer in the list.
		return TowerColliders.IsValidIndex(Index) && ColliderOverlaps(TowerColliders[Index], Location, Radius, Extra);
	}, bFound);
	return bAnswered ? bFound : TowerOverlapsByScan(Location, Radius, Extra);
}

bool ASolarpunk_CityCreator::TowerOverlapsByScan(const FVector& Location, float Radius, float Extra) const
{
	for (const UCapsuleComponent* Collider : TowerColliders)
	{
		if (ColliderOverlaps(Collider, Location, Radius, Extra))
		{
			return true;
		}
	}
	return false;
}

void ASolarpunk_CityCreator::FinishGeneration()
{
	// Set before the broadcast, so a listener that reads the flag already finds it true. The
	// colliders also still exist while listeners run.
	bGenerationComplete = true;
	const TWeakObjectPtr<ASolarpunk_CityCreator> Self(this);
	OnGenerationComplete.Broadcast();
	// A listener may have destroyed the creator: nothing more is done on it.
	if (!Self.IsValid() || IsPendingKillPending())
	{
		return;
	}
	// A negative delay keeps the colliders for good, 0 removes them right away and a positive one
	// removes them once after that many seconds.
	if (TowerColliderCleanupDelay < 0.0f || TowerColliders.IsEmpty())
	{
		return;
	}
	if (TowerColliderCleanupDelay == 0.0f)
	{
		DestroyTowerColliders();
		return;
	}
	GetWorldTimerManager().SetTimer(ColliderCleanupTimer, this, &ASolarpunk_CityCreator::DestroyTowerColliders, TowerColliderCleanupDelay, false);
}

void ASolarpunk_CityCreator::DestroyTowerColliders()
{
	for (UCapsuleComponent* Collider : TowerColliders)
	{
		if (IsLiveComponent(Collider))
		{
			Collider->DestroyComponent(false);
		}
	}
	// From here on, the index ranges in the city records no longer refer to any collider.
	TowerColliders.Reset();
}
