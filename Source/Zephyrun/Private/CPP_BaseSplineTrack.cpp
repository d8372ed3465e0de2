// The track: spline tiles and the manager that answers questions by distance.
#include <cmath>

#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "CPP_FL_General.h"
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

// Bundles what the spline knows about one point, so that GetSplinePointDataAtDistance can answer
// with a single tile lookup.
KESTO_IMPLEMENT_STRUCT(FSplinePointData, ZEPHYRUN_PACKAGE)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FSplinePointData::Location, "Location", Edit);
	B.Property(&FSplinePointData::UpVector, "UpVector", Edit);
	B.Property(&FSplinePointData::ForwardVector, "ForwardVector", Edit);
	B.Property(&FSplinePointData::RightVector, "RightVector", Edit);
	B.Property(&FSplinePointData::Tangent, "Tangent", Edit);
	B.Property(&FSplinePointData::Rotation, "Rotation", Edit);
	B.Property(&FSplinePointData::Transform, "Transform", Edit);
}

KESTO_IMPLEMENT_CLASS(ACPP_BaseSplineTile, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Shown = UP::VisibleAnywhere | UP::BlueprintReadWrite;
	B.Property(&ACPP_BaseSplineTile::PreviousBaseSplineTile, "PreviousBaseSplineTile", Shown);
	B.Property(&ACPP_BaseSplineTile::NextBaseSplineTile, "NextBaseSplineTile", Shown);
	// Distance along the whole track at which this tile begins; the manager subtracts it to get a
	// distance within the tile.
	B.Property(&ACPP_BaseSplineTile::StartDistance, "StartDistance", Shown);
	B.Property(&ACPP_BaseSplineTile::SplineComponent, "SplineComponent", Shown | UP::Instanced);
	// Spacing of the roll samples along the tile. RollValues holds the samples in radians, and the
	// last interval may be shorter than this spacing.
	B.Property(&ACPP_BaseSplineTile::RollResolution, "RollResolution", Shown);
	B.Property(&ACPP_BaseSplineTile::RollValues, "RollValues", Shown);
	B.Property(&ACPP_BaseSplineTile::Zones, "Zones", Shown);
	B.Property(&ACPP_BaseSplineTile::GeneratedSplineMeshComponents, "GeneratedSplineMeshComponents", Shown | UP::Instanced);
	B.Property(&ACPP_BaseSplineTile::LeftMostFloorMeshVertices, "LeftMostFloorMeshVertices", Shown);
	B.Property(&ACPP_BaseSplineTile::RightMostFloorMeshVertices, "RightMostFloorMeshVertices", Shown);
	B.Property(&ACPP_BaseSplineTile::FloorWidth, "FloorWidth", Shown);
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&ACPP_BaseSplineTile::AddZone>("AddZone", FUNC_BlueprintCallable, {"Zone"});
	B.Function<&ACPP_BaseSplineTile::GetSplineMeshRollAtDistanceDeg>("GetSplineMeshRollAtDistanceDeg", Pure, {"Distance"});
	B.Function<&ACPP_BaseSplineTile::GetSplineMeshRollAtDistanceRad>("GetSplineMeshRollAtDistanceRad", Pure, {"Distance"});
	B.Function<&ACPP_BaseSplineTile::GetSplineMeshRollAtTimeDeg>("GetSplineMeshRollAtTimeDeg", Pure, {"SplineTime"});
	B.Function<&ACPP_BaseSplineTile::GetSplineMeshRollAtTimeRad>("GetSplineMeshRollAtTimeRad", Pure, {"SplineTime"});
	B.Function<&ACPP_BaseSplineTile::GetZones>("GetZones", Pure, {});
}

KESTO_IMPLEMENT_CLASS(UCPP_BaseSplineManager, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	// The tiles must be in order of rising StartDistance, because the lookup searches them by
	// halving. TotalSplineLength has to agree with them: any distance from it onward is answered
	// by the last tile.
	B.Property(&UCPP_BaseSplineManager::SplineTiles, "SplineTiles", Edit);
	B.Property(&UCPP_BaseSplineManager::TotalSplineLength, "TotalSplineLength", Edit);
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&UCPP_BaseSplineManager::DistanceToSplineTileDistance>("DistanceToSplineTileDistance", FUNC_BlueprintCallable,
		{"Distance", "SplineTile"});
	B.Function<&UCPP_BaseSplineManager::GetBaseSplineTileAtDistance>("GetBaseSplineTileAtDistance", FUNC_BlueprintCallable, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetDirectionAtDistance>("GetDirectionAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetDistanceToClosestZone>("GetDistanceToClosestZone", Pure, {"Distance", "Zones"});
	B.Event<&UCPP_BaseSplineManager::GetIntensityAtDistance>("GetIntensityAtDistance", FUNC_BlueprintEvent | FUNC_BlueprintCallable,
		{"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetLocationAtDistance>("GetLocationAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetMeshRollAtDistanceDeg>("GetMeshRollAtDistanceDeg", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetMeshRollAtDistanceRad>("GetMeshRollAtDistanceRad", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetRightVectorAtDistance>("GetRightVectorAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetRolledMeshRightVectorAtDistance>("GetRolledMeshRightVectorAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetRotationAtDistance>("GetRotationAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetScaledTransformAtDistance>("GetScaledTransformAtDistance", Pure, {"Distance", "Scale"});
	B.Function<&UCPP_BaseSplineManager::GetSplinePointDataAtDistance>("GetSplinePointDataAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetTagsAtDistance>("GetTagsAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetTangentAtDistance>("GetTangentAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetTransformAtDistance>("GetTransformAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetUpVectorAtDistance>("GetUpVectorAtDistance", Pure, {"Distance"});
	B.Function<&UCPP_BaseSplineManager::GetZonesAtDistance>("GetZonesAtDistance", FUNC_BlueprintCallable, {"Distance"});
}

namespace
{
	constexpr float RadToDeg = 57.295776f;
	// Stands for "no such zone can be reached". It is far larger than ordinary track distances, so
	// taking the minimum with a real distance lets the real one win.
	constexpr float NoZone = 1.0e9f;
}

// ---- tiles ----
ACPP_BaseSplineTile::ACPP_BaseSplineTile()
{
	PrimaryActorTick.bCanEverTick = true;
	SplineComponent = CreateDefaultSubobject<USplineComponent>(TEXT("Spline"));
	RootComponent = SplineComponent;
}

// Accepts null. The spline is part of the test, so code that received a tile through the manager's
// lookup can use SplineComponent without checking it again.
bool ACPP_BaseSplineTile::IsUsable(const ACPP_BaseSplineTile* Tile)
{
	return IsValid(Tile) && !Tile->IsActorBeingDestroyed() && IsValid(Tile->SplineComponent);
}

float ACPP_BaseSplineTile::GetTileLength() const
{
	return IsValid(SplineComponent) ? SplineComponent->GetSplineLength() : 0.0f;
}

void ACPP_BaseSplineTile::AddZone(TSubclassOf<UCPP_BaseZone> Zone)
{
	// A zone that IsSameZone matches with one already listed is dropped, so adding it again has no
	// effect.
	for (const TSubclassOf<UCPP_BaseZone>& Existing : Zones)
	{
		if (UCPP_BaseZone::IsSameZone(Existing.Get(), Zone.Get()))
		{
			return;
		}
	}
	Zones.Add(Zone);
}

// Interpolates linearly between the two samples around SplineTime, where 0 is the tile's start and
// 1 its end. Times outside that range are clamped, a non-number counts as 0, and without samples
// the roll is 0. The ends are answered directly, so they match the first and last sample exactly.
float ACPP_BaseSplineTile::GetSplineMeshRollAtTimeRad(float SplineTime) const
{
	const int32 N = RollValues.Num();
	if (N == 0)
	{
		return 0.0f;
	}
	float T = FMath::IsNaN(SplineTime) ? 0.0f : FMath::Max(FMath::Min(SplineTime, 1.0f), 0.0f);
	if (T == 0.0f)
	{
		return RollValues[0];
	}
	if (T == 1.0f)
	{
		return RollValues[N - 1];
	}
	const float L = GetTileLength();
	const float R = RollResolution;
	// The position measured in samples: for a length of 1000, T 0.35 and a spacing of 200 it is
	// 1.75, which means three quarters of the way from sample 1 to sample 2.
	float P = L * T / R;
	// A spacing of 0 or a non-number gives no position in the samples.
	if (!std::isfinite(P))
	{
		P = FMath::IsNaN(P) ? 0.0f : static_cast<float>(N - 1);
	}
	// K is the interval that holds P, capped at the last one. With a single sample the cap is
	// negative and K becomes 0; both indices below are then 0 as well, so F has no effect.
	const int32 K = static_cast<int32>(FMath::Max(FMath::Min(static_cast<float>(N - 2), P), 0.0f));
	float F = 0.0f;
	// The last interval ends at the tile's end and not at a full spacing, so its fraction is taken
	// from its true length. With samples at 0, 200, 400, 600, 800 and 900, a T of 0.95 lies at
	// 855, and F is 1 - 900 * 0.05 / (900 - 800) = 0.55. Dividing by the spacing would give 0.275
	// and leave a jump at the joint with the next tile.
	if (K == N - 2)
	{
		const float S = FMath::Max(static_cast<float>(N - 2) * R, 0.0f);
		// A last interval without length (a two-sample tile of length 0) would
		// divide 0 by 0: it is spread over the spline time instead.
		F = (L - S) > 0.0f ? 1.0f - L * (1.0f - T) / (L - S) : T;
	}
	else
	{
		F = P - static_cast<float>(K);
	}
	// Both indices are held inside the array, so a tile with fewer samples than its length calls
	// for keeps its last roll from there on.
	const int32 I0 = static_cast<int32>(FMath::Max(FMath::Min(static_cast<float>(N - 1), P), 0.0f));
	const int32 I1 = static_cast<int32>(FMath::Max(FMath::Min(P + 1.0f, static_cast<float>(N - 1)), 0.0f));
	return RollValues[I0] + (RollValues[I1] - RollValues[I0]) * F;
}

float ACPP_BaseSplineTile::GetSplineMeshRollAtTimeDeg(float SplineTime) const
{
	return GetSplineMeshRollAtTimeRad(SplineTime) * RadToDeg;
}

float ACPP_BaseSplineTile::GetSplineMeshRollAtDistanceRad(float Distance) const
{
	const float L = GetTileLength();
	// A tile without length, or a distance that is not a number, is read at its start instead of
	// dividing by zero.
	const float T = (L > 0.0f && !FMath::IsNaN(Distance)) ? FMath::Clamp(Distance / L, 0.0f, 1.0f) : 0.0f;
	return GetSplineMeshRollAtTimeRad(T);
}

float ACPP_BaseSplineTile::GetSplineMeshRollAtDistanceDeg(float Distance) const
{
	return GetSplineMeshRollAtDistanceRad(Distance) * RadToDeg;
}

// ---- manager ----
UCPP_BaseSplineManager::UCPP_BaseSplineManager()
{
	PrimaryComponentTick.bCanEverTick = true;
}

// Distances up to the first tile's start, and non-numbers, go to the first tile; those from
// TotalSplineLength on go to the last. The rest are found by halving the list. The result is null
// for an empty list, for a distance in a gap between tiles, and when the tile chosen or met on the
// way is unusable, so callers have to check it.
ACPP_BaseSplineTile* UCPP_BaseSplineManager::GetBaseSplineTileAtDistance(float Distance) const
{
	const int32 N = SplineTiles.Num();
	if (N < 1)
	{
		return nullptr;
	}
	auto Usable = [](ACPP_BaseSplineTile* Tile) { return ACPP_BaseSplineTile::IsUsable(Tile) ? Tile : nullptr; };
	ACPP_BaseSplineTile* First = SplineTiles[0];
	if (FMath::IsNaN(Distance) || (IsValid(First) && Distance <= First->StartDistance))
	{
		return Usable(First);
	}
	if (Distance >= TotalSplineLength)
	{
		return Usable(SplineTiles[N - 1]);
	}
	int32 Low = 0;
	int32 High = N - 1;
	while (Low <= High)
	{
		const int32 Middle = Low + (High - Low) / 2;
		ACPP_BaseSplineTile* Tile = SplineTiles[Middle];
		// A tile that cannot be measured cannot steer the search.
		if (!ACPP_BaseSplineTile::IsUsable(Tile))
		{
			return nullptr;
		}
		// Both ends count as inside, so a shared boundary goes to whichever tile is tested first.
		// With two tiles of 1000, distance 1000 gives the first one; with three such tiles it
		// gives the second.
		if (Distance >= Tile->StartDistance && Distance <= Tile->StartDistance + Tile->GetTileLength())
		{
			return Tile;
		}
		if (Tile->StartDistance <= Distance)
		{
			Low = Middle + 1;
		}
		else
		{
			High = Middle - 1;
		}
	}
	return nullptr;
}

// For a tile that starts at 2000 and is 500 long, 2300 gives 300, 1900 gives 0 and 2900 gives 500.
// Distances off either end of the track are thereby held at its end points.
float UCPP_BaseSplineManager::DistanceToSplineTileDistance(float Distance, ACPP_BaseSplineTile* SplineTile) const
{
	if (!ACPP_BaseSplineTile::IsUsable(SplineTile) || FMath::IsNaN(Distance))
	{
		return 0.0f;
	}
	return FMath::Max(FMath::Min(Distance - SplineTile->StartDistance, SplineTile->GetTileLength()), 0.0f);
}

// Without a tile OutInside is 0, so it is set in every case.
ACPP_BaseSplineTile* UCPP_BaseSplineManager::FindTile(float Distance, float& OutInside) const
{
	ACPP_BaseSplineTile* Tile = GetBaseSplineTileAtDistance(Distance);
	OutInside = DistanceToSplineTileDistance(Distance, Tile);
	return Tile;
}

// Ask runs only when a tile was found, so the lambdas below use the spline without checks.
// Otherwise Fallback is returned, and from the value alone a caller cannot tell it from a real
// answer that happens to be equal.
template <typename T, typename FAsk>
T UCPP_BaseSplineManager::AskSpline(float Distance, const T& Fallback, FAsk&& Ask) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	return Tile ? Ask(Tile->SplineComponent, Inside) : Fallback;
}

FVector UCPP_BaseSplineManager::GetLocationAtDistance(float Distance) const
{
	return AskSpline(Distance, FVector::ZeroVector, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetLocationAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FVector UCPP_BaseSplineManager::GetDirectionAtDistance(float Distance) const
{
	return AskSpline(Distance, FVector::ZeroVector, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetDirectionAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FVector UCPP_BaseSplineManager::GetRightVectorAtDistance(float Distance) const
{
	return AskSpline(Distance, FVector::ZeroVector, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetRightVectorAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FVector UCPP_BaseSplineManager::GetUpVectorAtDistance(float Distance) const
{
	return AskSpline(Distance, FVector::ZeroVector, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetUpVectorAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FVector UCPP_BaseSplineManager::GetTangentAtDistance(float Distance) const
{
	return AskSpline(Distance, FVector::ZeroVector, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetTangentAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FRotator UCPP_BaseSplineManager::GetRotationAtDistance(float Distance) const
{
	return AskSpline(Distance, FRotator::ZeroRotator, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetRotationAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	});
}

FTransform UCPP_BaseSplineManager::GetTransformAtDistance(float Distance) const
{
	return AskSpline(Distance, FTransform::Identity, [](const USplineComponent* Spline, float Inside) {
		return Spline->GetTransformAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World, false);
	});
}

FTransform UCPP_BaseSplineManager::GetScaledTransformAtDistance(float Distance, float Scale) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	if (Tile == nullptr)
	{
		return FTransform::Identity;
	}
	// The final false leaves the spline's own scale out of the transform; the uniform Scale set on
	// the next line takes its place.
	FTransform Result = Tile->SplineComponent->GetTransformAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World, false);
	Result.SetScale3D(FVector(Scale, Scale, Scale));
	return Result;
}

FSplinePointData UCPP_BaseSplineManager::GetSplinePointDataAtDistance(float Distance) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	FSplinePointData Data;
	// Without a tile the caller gets a default-constructed struct.
	if (Tile == nullptr)
	{
		return Data;
	}
	const USplineComponent* Spline = Tile->SplineComponent;
	const ESplineCoordinateSpace::Type World = ESplineCoordinateSpace::World;
	Data.Location = Spline->GetLocationAtDistanceAlongSpline(Inside, World);
	Data.UpVector = Spline->GetUpVectorAtDistanceAlongSpline(Inside, World);
	Data.ForwardVector = Spline->GetDirectionAtDistanceAlongSpline(Inside, World);
	Data.RightVector = Spline->GetRightVectorAtDistanceAlongSpline(Inside, World);
	Data.Tangent = Spline->GetTangentAtDistanceAlongSpline(Inside, World);
	Data.Rotation = Spline->GetRotationAtDistanceAlongSpline(Inside, World);
	Data.Transform = Spline->GetTransformAtDistanceAlongSpline(Inside, World, false);
	return Data;
}

TArray<FName> UCPP_BaseSplineManager::GetTagsAtDistance(float Distance) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	return Tile ? Tile->Tags : TArray<FName>();
}

TArray<TSubclassOf<UCPP_BaseZone>> UCPP_BaseSplineManager::GetZonesAtDistance(float Distance) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	return Tile ? Tile->Zones : TArray<TSubclassOf<UCPP_BaseZone>>();
}

float UCPP_BaseSplineManager::GetMeshRollAtDistanceRad(float Distance) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	if (Tile == nullptr)
	{
		return 0.0f;
	}
	const float L = Tile->GetTileLength();
	// The samples are read by time, so the distance is first divided by the tile's length; a tile
	// without length gives its first sample.
	return Tile->GetSplineMeshRollAtTimeRad(L > 0.0f ? Inside / L : 0.0f);
}

float UCPP_BaseSplineManager::GetMeshRollAtDistanceDeg(float Distance) const
{
	return GetMeshRollAtDistanceRad(Distance) * RadToDeg;
}

// The direction in which the floor's columns are laid out. It is the spline's right vector tilted
// by the mesh roll, so ACPP_BaseSplineFloor gets banked rows by multiplying it with an offset.
FVector UCPP_BaseSplineManager::GetRolledMeshRightVectorAtDistance(float Distance) const
{
	float Inside = 0.0f;
	const ACPP_BaseSplineTile* Tile = FindTile(Distance, Inside);
	if (Tile == nullptr)
	{
		return FVector::ZeroVector;
	}
	const float Roll = GetMeshRollAtDistanceRad(Distance);
	FVector Right = Tile->SplineComponent->GetRightVectorAtDistanceAlongSpline(Inside, ESplineCoordinateSpace::World);
	// The spline's own slope to the right is replaced by the mesh roll. When the horizontal part
	// has length 1, a drop of tan(Roll) makes the slope angle equal to the roll: a roll of 45
	// degrees turns (0, 1, 0) into (0, 1, -1). A positive roll lowers the right side.
	Right.Z = -std::tan(Roll);
	// Back to length 1, so that offsets are measured along the banked surface; the example above
	// becomes about (0, 0.707, -0.707).
	Right.Normalize(1.0e-8);
	return Right;
}

// The result is negative inside the wanted zones and positive outside, and its size is the
// distance to the nearest edge. With tiles of 1000 and the zone on the second, distance 400 gives
// 600 and distance 1300 gives -300. NoZone comes back when there is no tile at Distance or no
// wanted zone along the links.
float UCPP_BaseSplineManager::GetDistanceToClosestZone(float Distance, const TArray<TSubclassOf<UCPP_BaseZone>>& Zones) const
{
	const ACPP_BaseSplineTile* Here = GetBaseSplineTileAtDistance(Distance);
	if (Here == nullptr)
	{
		return NoZone;
	}
	if (FMath::IsNaN(Distance))
	{
		// The lookup answers a non-number with the first tile, so the measuring starts there as
		// well and the result stays a number.
		Distance = Here->StartDistance;
	}
	const TArray<TSubclassOf<UCPP_BaseZone>> Wanted = Zones;
	auto InZones = [&](const ACPP_BaseSplineTile* Tile) { return UCPP_FL_General::HasOverlappingZones(Tile->Zones, Wanted); };

	// Walks from Here along the links while the tiles are (or are not) in the
	// zones. A link ends the chain when it leads to a tile that cannot be used or
	// not further along the track (a closed circuit's link from its last tile to
	// its first, a chain that links back onto itself): every step moves the start
	// distance on, so the walk always ends. OutFrom is the tile walked from into
	// the stop tile.
	auto Walk = [&](bool bForward, bool bWhileIn, const ACPP_BaseSplineTile*& OutFrom) {
		const ACPP_BaseSplineTile* Stop = Here;
		OutFrom = nullptr;
		while (InZones(Stop) == bWhileIn)
		{
			const ACPP_BaseSplineTile* Link = bForward ? Stop->NextBaseSplineTile : Stop->PreviousBaseSplineTile;
			const bool bOnward = Link != nullptr &&
				(bForward ? Link->StartDistance > Stop->StartDistance : Link->StartDistance < Stop->StartDistance);
			if (!ACPP_BaseSplineTile::IsUsable(Link) || !bOnward)
			{
				break;
			}
			OutFrom = Stop;
			Stop = Link;
		}
		return Stop;
	};

	const ACPP_BaseSplineTile* From = nullptr;
	if (InZones(Here))
	{
		const ACPP_BaseSplineTile* BackStop = Walk(false, true, From);
		// If the walk left the zones, they begin at the tile it came from. If the chain ended
		// while still inside, they begin at the last tile reached.
		const float Entry = (!InZones(BackStop) && From != nullptr) ? From->StartDistance : BackStop->StartDistance;
		const float Back = Distance - Entry;
		const ACPP_BaseSplineTile* ForwardStop = Walk(true, true, From);
		// Going forward, the zones end where the first tile outside them starts, or at the far end
		// of the last tile reached.
		const float Exit = !InZones(ForwardStop) ? ForwardStop->StartDistance : ForwardStop->StartDistance + ForwardStop->GetTileLength();
		const float Forward = Exit - Distance;
		return -FMath::Min(Forward, Back);
	}
	const ACPP_BaseSplineTile* BackStop = Walk(false, false, From);
	// The zone behind ends where the tile after it starts, and that is the tile the walk came
	// from.
	const float Back = (InZones(BackStop) && From != nullptr) ? Distance - From->StartDistance : NoZone;
	const ACPP_BaseSplineTile* ForwardStop = Walk(true, false, From);
	const float Forward = InZones(ForwardStop) ? ForwardStop->StartDistance - Distance : NoZone;
	// If neither walk found a zone, both values are NoZone and so is the result.
	return FMath::Min(Forward, Back);
}

int32 UCPP_BaseSplineManager::GetIntensityAtDistance(float Distance)
{
	return RaiseEventWithResult<int32>(this, NAME_CPP_BaseSplineManager_GetIntensityAtDistance, Distance);
}
