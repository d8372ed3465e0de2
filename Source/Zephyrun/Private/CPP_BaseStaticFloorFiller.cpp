/*
 * Scatters static mesh instances over the triangles of a spline floor, beside the track.
 * CreatePool has to run first: it makes an instanced component per FloorAssets entry, and both
 * lists share the index. FillFloor and FillFloorArea then go through FillRows to FillAsset, which
 * walks the triangles row by row, turns area, density, quality, curves and zones into a candidate
 * count, tests the candidates and hands the survivors to the component in one batch. Random draws
 * come from the shared RandomStream, so their order shapes the result. Content events run in
 * between and may change the actor, hence the repeated validity checks.
 */
#include "CPP_BaseStaticFloorFiller.h"

#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "CPP_FL_General.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/StaticMesh.h"
#include "FloorNoise.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

#include <cmath>
#include <limits>

KESTO_IMPLEMENT_ENUM(EDensityMode, ZEPHYRUN_PACKAGE)
{
	B.Value(EDensityMode::Uniform, "Uniform");
	B.Value(EDensityMode::Advanced, "Advanced");
}

KESTO_IMPLEMENT_ENUM(EDistanceMode, ZEPHYRUN_PACKAGE)
{
	B.Value(EDistanceMode::Origin, "Origin");
	B.Value(EDistanceMode::RadiusScaled, "RadiusScaled");
	B.Value(EDistanceMode::BoundingBox, "BoundingBox");
}

KESTO_IMPLEMENT_ENUM(EScaleMode, ZEPHYRUN_PACKAGE)
{
	B.Value(EScaleMode::Random, "Random");
	B.Value(EScaleMode::DistanceToTrack, "DistanceToTrack");
}

KESTO_IMPLEMENT_STRUCT(FStaticFloorFillerAsset, ZEPHYRUN_PACKAGE)
{
	using A = FStaticFloorFillerAsset;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&A::Density, "Density", Edit);
	B.Property(&A::Mesh, "Mesh", Edit);
	B.Property(&A::DensityMode, "DensityMode", Edit);
	B.Property(&A::DistanceDensityCurve, "DistanceDensityCurve", Edit);
	B.Property(&A::IntensityDensityCurve, "IntensityDensityCurve", Edit);
	B.Property(&A::DistanceMode, "DistanceMode", Edit);
	B.Property(&A::DistanceToTrack, "DistanceToTrack", Edit);
	B.Property(&A::AssetRadius, "AssetRadius", Edit);
	B.Property(&A::ScaleMode, "ScaleMode", Edit);
	B.Property(&A::Scale, "Scale", Edit);
	B.Property(&A::DistanceScaleCurve, "DistanceScaleCurve", Edit);
	B.Property(&A::ScaleModification, "ScaleModification", Edit);
	B.Property(&A::AlignToSurface, "AlignToSurface", Edit);
	B.Property(&A::RandomizeUpVector, "RandomizeUpVector", Edit);
	B.Property(&A::ScaledZDisplace, "ScaledZDisplace", Edit);
	B.Property(&A::CullDistance, "CullDistance", Edit);
	B.Property(&A::HasCollision, "HasCollision", Edit);
	B.Property(&A::CastShadow, "CastShadow", Edit);
	B.Property(&A::Zones, "Zones", Edit);
	B.Property(&A::ZoneBlend, "ZoneBlend", Edit);
	B.Property(&A::UseNoise, "UseNoise", Edit);
	B.Property(&A::NoiseScale, "NoiseScale", Edit);
	B.Property(&A::NoiseOffset, "NoiseOffset", Edit);
	B.Property(&A::NoiseAdd, "NoiseAdd", Edit);
}

KESTO_IMPLEMENT_CLASS(ACPP_BaseStaticFloorFiller, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using F = ACPP_BaseStaticFloorFiller;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	// Without EditAnywhere these references are open to Blueprint graphs but not to a details
	// panel. Content can therefore replace them at run time, and the fill tests them before use.
	const EPropertyFlags Content = UP::BlueprintReadWrite;
	B.Property(&F::SplineManager, "SplineManager", Content);
	B.Property(&F::SplineFloor, "SplineFloor", Content);
	B.Property(&F::HISMCs, "HISMCs", Content);
	B.Property(&F::GFX_DensityMultiplier, "GFX_DensityMultiplier", Edit);
	B.Property(&F::GFX_CullDistanceMultiplier, "GFX_CullDistanceMultiplier", Edit);
	B.Property(&F::TrackWidth, "TrackWidth", Edit);
	B.Property(&F::FloorAssets, "FloorAssets", Edit);
	B.Property(&F::DebugMode, "DebugMode", Edit);
	B.Property(&F::DebugTrianglesToFill, "DebugTrianglesToFill", Edit);
	B.Property(&F::EditorSolo, "EditorSolo", Edit);
	const EFunctionFlags Callable = FUNC_BlueprintCallable;
	B.Function<&F::CreatePool>("CreatePool", Callable, {});
	B.Function<&F::FillFloor>("FillFloor", Callable, {});
	B.Function<&F::FillFloorArea>("FillFloorArea", Callable, {"DistanceStart", "DistanceEnd"});
	B.Function<&F::CalculateTriangleArea>("CalculateTriangleArea", Callable, {"p1", "p2", "p3"});
	B.Function<&F::GetRandomPointInTriangle>("GetRandomPointInTriangle", Callable, {"p1", "p2", "p3"});
	B.Event<&F::OnNextAsset>("OnNextAsset", FUNC_BlueprintEvent, {"CurrentAssetIndex"});
	B.Event<&F::OnNextXSection>("OnNextXSection", FUNC_BlueprintEvent, {"CurrentAssetIndex", "CurrentDistance"});
	B.Event<&F::CustomSpawnCondition>("CustomSpawnCondition", FUNC_BlueprintEvent, {"CurrentAssetIndex", "CurrentDistance", "SpawnTransform"});
}

namespace
{
	// The integer part, held to the int32 range (NaN: 0).
	int32 WholeCullDistance(double Distance)
	{
		if (std::isnan(Distance))
		{
			return 0;
		}
		// The clamp has to come before the cast, because converting an out-of-range double to
		// int32 is undefined.
		return static_cast<int32>(FMath::Clamp(Distance, static_cast<double>(MIN_int32), static_cast<double>(MAX_int32)));
	}

	// floor(F), plus one when F's fraction reaches the draw; at most the bound, and
	// none for a weight that is not a number.
	int32 CandidateCount(float Weight, float Draw)
	{
		// The fraction becomes a chance of one more candidate, so sparse densities still average
		// out: a weight of 2.3 gives 3 for a draw of 0.25 and 2 for a draw of 0.5.
		const float Whole = std::floor(Weight);
		const double Count = static_cast<double>(Whole) + ((Weight - Whole >= Draw) ? 1.0 : 0.0);
		// Written as a negated comparison so that NaN also ends here; an infinite weight passes
		// and is held to the bound below.
		if (!(Count > 0.0))
		{
			return 0;
		}
		return Count >= ACPP_BaseStaticFloorFiller::MaxCandidatesPerTriangle ? ACPP_BaseStaticFloorFiller::MaxCandidatesPerTriangle
																			 : static_cast<int32>(Count);
	}

	float DistanceToSpline(const ACPP_BaseSplineTile* Tile, const FVector& Point)
	{
		// The distance is measured in three dimensions, so height above or below the track counts
		// too.
		const FVector Closest = Tile->SplineComponent->FindLocationClosestToWorldLocation(Point, ESplineCoordinateSpace::World);
		return static_cast<float>(FVector::Dist(Point, Closest));
	}
}

// Working state for filling one asset. Zone results are set at the start of a row and reused by
// its other triangles; the transforms gather over the whole run.
struct ACPP_BaseStaticFloorFiller::FAssetFill
{
	// A copy, so that an event that edits or reallocates FloorAssets cannot change the settings
	// halfway or leave a dangling reference.
	FStaticFloorFillerAsset Asset;
	// The zone weight and the zone skip of the current row.
	float ZoneWeight = 1.0f;
	// Together with the weight of 1 this default lets an asset without zones pass everywhere.
	bool bZoneSkip = false;
	TArray<FTransform> Transforms;
};

ACPP_BaseStaticFloorFiller::ACPP_BaseStaticFloorFiller()
{
	PrimaryActorTick.bCanEverTick = true;
}

// Blends from X at quality 0 to Y at quality 3 and above. With a multiplier of (0.25, 1.0),
// quality 2 gives 2/3 * 0.75 + 0.25 = 0.75.
double ACPP_BaseStaticFloorFiller::QualityFactor(const FVector2D& Multiplier) const
{
	const double Q = FMath::Clamp(static_cast<double>(GFX_Quality) / 3.0, 0.0, 1.0);
	return Q * (Multiplier.Y - Multiplier.X) + Multiplier.X;
}

void ACPP_BaseStaticFloorFiller::CreatePool()
{
	const double Cull = QualityFactor(GFX_CullDistanceMultiplier);

	// The earlier pool goes first, instances and all; destroying a component frees
	// its name, so the new components can take "HISM 0", ... again.
	auto DestroyOwn = [this](UObject* Object) {
		UHierarchicalInstancedStaticMeshComponent* Old = Cast<UHierarchicalInstancedStaticMeshComponent>(Object);
		// Content can write to HISMCs, so the owner test keeps a component of another actor from
		// being destroyed through this list.
		if (IsValid(Old) && !Old->IsBeingDestroyed() && Old->GetOwner() == this)
		{
			Old->DestroyComponent();
		}
	};
	for (UHierarchicalInstancedStaticMeshComponent* Old : HISMCs)
	{
		DestroyOwn(Old);
	}
	HISMCs.Reset();
	// Sized up front with null entries, so an asset whose component could not be created keeps its
	// slot and later indices do not shift.
	HISMCs.SetNum(FloorAssets.Num());

	for (int32 J = 0; J < FloorAssets.Num(); ++J)
	{
		const FStaticFloorFillerAsset& Asset = FloorAssets[J];
		const FName Name(*FString::Printf(TEXT("HISM %i"), J));
		// A component of an earlier pool that content dropped from the list.
		DestroyOwn(StaticFindObjectFast(UObject::StaticClass(), this, Name));
		UHierarchicalInstancedStaticMeshComponent* Component = NewObject<UHierarchicalInstancedStaticMeshComponent>(this, Name);
		if (Component == nullptr)
		{
			continue;
		}
		Component->RegisterComponent();
		AddInstanceComponent(Component);
		HISMCs[J] = Component;
		Component->SetStaticMesh(Asset.Mesh);
		Component->SetCullDistances(WholeCullDistance(Cull * Asset.CullDistance.X), WholeCullDistance(Cull * Asset.CullDistance.Y));
		Component->SetCastShadow(Asset.CastShadow);
		Component->ComponentTags.Add(FName(TEXT("clear")));
		if (!Asset.HasCollision)
		{
			Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		}
	}
}

// Adds to what the components already hold; calling it twice without CreatePool in between fills
// the floor twice.
void ACPP_BaseStaticFloorFiller::FillFloor()
{
	// Every row, also one content may have laid beyond the manager's length.
	FillRows(0.0f, std::numeric_limits<float>::infinity(), true);
}

// The range includes its start and excludes its end, so the neighbouring areas 0 to 1000 and 1000
// to 2000 do not both fill a row at 1000.
void ACPP_BaseStaticFloorFiller::FillFloorArea(float DistanceStart, float DistanceEnd)
{
	FillRows(DistanceStart, DistanceEnd, false);
}

// Takes half the product of the two edges that meet at p1, which is the area when they form a
// right angle, times a fixed unit factor. Edges of 1000 and 1000 give 5e-5, so a Density of 100000
// yields a weight of 5 before the other factors.
float ACPP_BaseStaticFloorFiller::CalculateTriangleArea(FVector p1, FVector p2, FVector p3)
{
	const float A = static_cast<float>(FVector::DistSquared(p3, p1));
	const float B = static_cast<float>(FVector::DistSquared(p2, p1));
	return std::sqrt(A * B) * 5.e-11f;
}

FVector ACPP_BaseStaticFloorFiller::GetRandomPointInTriangle(FVector p1, FVector p2, FVector p3)
{
	float F1 = RandomStream.GetFraction();
	float F2 = RandomStream.GetFraction();
	// Two free fractions cover a parallelogram. Points in its far half are mirrored back into the
	// triangle, which keeps the spread even: 0.8 and 0.6 become 0.2 and 0.4.
	if (F1 + F2 > 1.0f)
	{
		F1 = 1.0f - F1;
		F2 = 1.0f - F2;
	}
	return p1 + (p2 - p1) * F1 + (p3 - p1) * F2;
}

void ACPP_BaseStaticFloorFiller::OnNextAsset(int32 CurrentAssetIndex)
{
	RaiseEvent(this, NAME_CPP_BaseStaticFloorFiller_OnNextAsset, CurrentAssetIndex);
}

void ACPP_BaseStaticFloorFiller::OnNextXSection(int32 CurrentAssetIndex, float CurrentDistance)
{
	RaiseEvent(this, NAME_CPP_BaseStaticFloorFiller_OnNextXSection, CurrentAssetIndex, CurrentDistance);
}

// Called for a candidate that has passed the noise and distance tests. A result of true drops that
// candidate.
bool ACPP_BaseStaticFloorFiller::CustomSpawnCondition(int32 CurrentAssetIndex, float CurrentDistance, FTransform SpawnTransform)
{
	return RaiseEventWithResult<bool>(this, NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition, CurrentAssetIndex, CurrentDistance, SpawnTransform);
}

// Asked after events, since content may destroy this actor from inside one.
bool ACPP_BaseStaticFloorFiller::StillFilling() const
{
	return IsValid(this) && !IsActorBeingDestroyed();
}

void ACPP_BaseStaticFloorFiller::FillRows(float DistanceStart, float DistanceEnd, bool bWholeFloor)
{
	// The table depends on the initial seed, not on how far the stream has advanced, so the noise
	// pattern stays the same across separate area fills with that seed.
	FloorNoise::FillHashTable(NoiseTable, RandomStream.GetInitialSeed());
	// By index: content may change the list in its events.
	for (int32 AssetIndex = 0; AssetIndex < FloorAssets.Num() && StillFilling(); ++AssetIndex)
	{
		FillAsset(AssetIndex, DistanceStart, DistanceEnd, bWholeFloor);
	}
}

void ACPP_BaseStaticFloorFiller::FillAsset(int32 AssetIndex, float DistanceStart, float DistanceEnd, bool bWholeFloor)
{
	// Raised ahead of the checks, so content hears of assets that are then skipped. The index is
	// tested again afterwards because the handler may have shortened the list.
	OnNextAsset(AssetIndex);
	if (!StillFilling() || !FloorAssets.IsValidIndex(AssetIndex))
	{
		return;
	}
	if (DebugMode && EditorSolo != -1 && AssetIndex != EditorSolo)
	{
		return;
	}
	// Without a floor there is nothing to fill, without a component nothing to fill into.
	ACPP_BaseSplineFloor* Floor = SplineFloor;
	if (!IsValid(Floor) || !HISMCs.IsValidIndex(AssetIndex) || !IsValid(HISMCs[AssetIndex]) || HISMCs[AssetIndex]->IsBeingDestroyed())
	{
		return;
	}
	// A single column has no rows of triangles (their row would be k mod 0).
	const int32 PerRow = 2 * Floor->VerticesPerRow - 2;
	if (PerRow < 1)
	{
		return;
	}

	FAssetFill Fill;
	Fill.Asset = FloorAssets[AssetIndex];
	const FStaticFloorFillerAsset& Asset = Fill.Asset;
	int32 TriangleCount = Floor->Triangles.Num() / 3;
	if (DebugMode && DebugTrianglesToFill != -1)
	{
		// The limit can lower the count but not raise it above what the floor holds.
		TriangleCount = FMath::Min(DebugTrianglesToFill, TriangleCount);
	}
	const float DensityQuality = static_cast<float>(QualityFactor(GFX_DensityMultiplier));
	const float HalfTrack = TrackWidth / 2.0f;
	const UCPP_BaseSplineManager* Manager = IsValid(SplineManager) ? SplineManager : nullptr;
	const float ConeHalfAngle = FMath::DegreesToRadians(Asset.RandomizeUpVector);
	// Footprint per unit of scale.
	double Footprint = 0.0;
	if (Asset.DistanceMode == EDistanceMode::BoundingBox && IsValid(Asset.Mesh))
	{
		// Half the diagonal of the box seen from above, which covers the mesh at any yaw: extents
		// of 30 and 40 give 50. In Origin mode the footprint stays 0 and the pivot alone is
		// tested.
		const FVector Extent = Asset.Mesh->GetBounds().BoxExtent;
		Footprint = std::sqrt(Extent.X * Extent.X + Extent.Y * Extent.Y);
	}
	else if (Asset.DistanceMode == EDistanceMode::RadiusScaled)
	{
		Footprint = Asset.AssetRadius;
	}

	ACPP_BaseSplineTile* Tile = nullptr;
	for (int32 K = 0; K < TriangleCount; ++K)
	{
		const float H = Floor->GetDistByTriangleIndex(K);
		if (!bWholeFloor && !(H >= DistanceStart && H < DistanceEnd))
		{
			continue;
		}
		// The row's tile and zone results are looked up at its first triangle and carried over to
		// the rest.
		if (K % PerRow == 0)
		{
			OnNextXSection(AssetIndex, H);
			// The handler may have destroyed the floor as well, and the local pointer is used
			// right after this.
			if (!StillFilling() || !IsValid(Floor))
			{
				return;
			}
			Tile = Manager != nullptr ? Manager->GetBaseSplineTileAtDistance(H) : nullptr;
			if (Asset.Zones.Num() > 0)
			{
				if (IsValid(Asset.ZoneBlend))
				{
					const float ZoneDistance = Manager != nullptr ? Manager->GetDistanceToClosestZone(H, Asset.Zones) : 1.0e9f;
					// The blend curve is read on its negative side: a zone 500 away is sampled at
					// -5. Without a manager the huge distance lands far to the left on the curve.
					Fill.ZoneWeight = Asset.ZoneBlend->GetFloatValue(-0.01f * ZoneDistance);
				}
				else
				{
					const TArray<TSubclassOf<UCPP_BaseZone>> NoZones;
					// Without a blend curve zones are a hard yes or no: the row is skipped unless
					// its tile shares a zone with the asset. A missing tile counts as having none.
					Fill.bZoneSkip = !UCPP_FL_General::HasOverlappingZones(Tile != nullptr ? Tile->Zones : NoZones, Asset.Zones);
				}
			}
		}
		if (Fill.ZoneWeight <= 0.0f || Fill.bZoneSkip)
		{
			continue;
		}
		// No track at the row: no distance to keep, nothing can stand here.
		if (!ACPP_BaseSplineTile::IsUsable(Tile))
		{
			continue;
		}
		const bool bHasTriDist = Floor->TriDistBuffer.IsValidIndex(K);
		const float TriDist = bHasTriDist ? Floor->TriDistBuffer[K] : 0.0f;
		// A cheap early exit before any random draw. It is half a track width looser than the
		// candidate test: with a TrackWidth of 1000 and a Y of 2000 it cuts at 3000, while
		// candidates must lie within 2500.
		if (Floor->CreateTriangleDistBuffer && bHasTriDist && TriDist > TrackWidth + Asset.DistanceToTrack.Y)
		{
			continue;
		}
		// The triangle count was taken before the events ran, so the array is measured again in
		// case content has shortened it.
		if (3 * K + 2 >= Floor->Triangles.Num())
		{
			break;
		}
		const int32 I1 = Floor->Triangles[3 * K];
		const int32 I2 = Floor->Triangles[3 * K + 1];
		const int32 I3 = Floor->Triangles[3 * K + 2];
		if (!Floor->Vertices.IsValidIndex(I1) || !Floor->Vertices.IsValidIndex(I2) || !Floor->Vertices.IsValidIndex(I3))
		{
			continue;
		}
		// Copied by value, because CustomSpawnCondition runs while the corners are still in use
		// and may alter the vertex array.
		const FVector V1 = Floor->Vertices[I1];
		const FVector V2 = Floor->Vertices[I2];
		const FVector V3 = Floor->Vertices[I3];

		float Intensity = 1.0f;
		if (IsValid(Asset.IntensityDensityCurve))
		{
			const int32 Level = Manager != nullptr ? SplineManager->GetIntensityAtDistance(H) : 0;
			Intensity = Asset.IntensityDensityCurve->GetFloatValue(static_cast<float>(Level));
		}
		// A triangle without a distance entry takes the factor of no curve.
		const float DistanceFactor = (IsValid(Asset.DistanceDensityCurve) && bHasTriDist) ? Asset.DistanceDensityCurve->GetFloatValue(TriDist) : 1.0f;
		// The factors multiply, so a zero in any one of them empties the triangle.
		const float Weight = CalculateTriangleArea(V1, V2, V3) * Asset.Density * DensityQuality * Intensity * DistanceFactor * Fill.ZoneWeight;
		// Drawn even when the weight is zero, so a triangle that gets this far takes one draw for
		// its count.
		const float CountDraw = RandomStream.GetFraction();
		const int32 Count = CandidateCount(Weight, CountDraw);

		// The cross product of the edges gives the up axis, so corner order matters: with V2 at
		// the origin, V1 on +X and V3 on +Y it points to +Z, and swapping V1 and V3 would turn it
		// down.
		const FRotator Surface = (Count > 0 && Asset.AlignToSurface) ? FRotationMatrix::MakeFromXY(V1 - V2, V3 - V2).Rotator() : FRotator::ZeroRotator;
		// Near the end of a tile the closest piece of track can belong to the following one, so
		// both are measured and the smaller distance counts.
		const ACPP_BaseSplineTile* Next = ACPP_BaseSplineTile::IsUsable(Tile->NextBaseSplineTile) ? Tile->NextBaseSplineTile : nullptr;
		for (int32 Candidate = 0; Candidate < Count; ++Candidate)
		{
			FVector P = GetRandomPointInTriangle(V1, V2, V3);
			if (Asset.UseNoise)
			{
				const FVector N = P + Asset.NoiseOffset;
				float V = FloorNoise::GradientNoise(NoiseTable, static_cast<float>(N.X), static_cast<float>(N.Y), static_cast<float>(N.Z),
					Asset.NoiseScale * 10000.0f, 1.0f);
				// The value becomes a chance to keep the candidate: noise of -0.2 with a NoiseAdd
				// of 0.1 gives 0.4, so a draw of 0.3 keeps it and 0.7 drops it.
				V = FMath::Clamp(V + Asset.NoiseAdd + 0.5f, 0.0f, 1.0f);
				// Needs its own test, since a draw of exactly 0 is not greater than 0 and would
				// let the candidate through.
				if (V == 0.0f)
				{
					continue;
				}
				const float Keep = RandomStream.GetFraction();
				if (Keep > V)
				{
					continue;
				}
			}
			float W = DistanceToSpline(Tile, P);
			if (Next != nullptr)
			{
				W = FMath::Min(W, DistanceToSpline(Next, P));
			}

			float S = 1.0f;
			if (Asset.ScaleMode == EScaleMode::Random)
			{
				const float ScaleDraw = RandomStream.GetFraction();
				// With a Scale of (0.5, 1.5) a draw of 0.25 gives 0.75.
				S = static_cast<float>(ScaleDraw * (Asset.Scale.Y - Asset.Scale.X) + Asset.Scale.X);
			}
			else if (Asset.ScaleMode == EScaleMode::DistanceToTrack)
			{
				if (IsValid(Asset.DistanceScaleCurve) && bHasTriDist)
				{
					// Uses the triangle's stored distance, not the candidate's, so candidates on
					// one triangle share a scale. A range of 200 to 1200 and a distance of 700
					// give 0.5 as the curve input.
					const float M = static_cast<float>(FMath::Clamp(FMath::GetRangePct(Asset.DistanceToTrack, static_cast<double>(TriDist)), 0.0, 1.0));
					const float C = FMath::Clamp(Asset.DistanceScaleCurve->GetFloatValue(M), 0.0f, 1.0f);
					S = static_cast<float>(C * (Asset.Scale.Y - Asset.Scale.X) + Asset.Scale.X);
				}
				else
				{
					S = static_cast<float>(Asset.Scale.Y);
				}
			}
			const FVector Scale3D = Asset.ScaleModification * S;

			// Grows with S alone; ScaleModification does not enter it.
			const double Reach = Footprint * S;
			// The whole footprint must fit in the band beside the track. With a TrackWidth of
			// 1000, DistanceToTrack of (100, 2000) and a reach of 100, W must lie from 700 to
			// 2400. The negation also rejects NaN.
			if (!(HalfTrack + Asset.DistanceToTrack.X + Reach <= W && W <= HalfTrack + Asset.DistanceToTrack.Y - Reach))
			{
				continue;
			}

			// Drawn into named locals to fix their order, which C++ would leave open between
			// operands of one expression.
			const float ZDraw = RandomStream.GetFraction();
			const float YawDraw = RandomStream.GetFraction();
			// Moves along world Z after the distance test, in proportion to size: a range of (-20,
			// 0) with a draw of 0.25 gives -15, or -30 at a Z scale of 2.
			P.Z += ((Asset.ScaledZDisplace.Y - Asset.ScaledZDisplace.X) * ZDraw + Asset.ScaledZDisplace.X) * Scale3D.Z;
			const float Yaw = YawDraw * 360.0f;
			const FRotator Turn(0.0, Yaw, 0.0);
			// The yaw turns the instance about its own up axis, then the whole is laid on the triangle.
			const FRotator R1 = Asset.AlignToSurface ? FRotator(FQuat(Surface) * FQuat(Turn)) : Turn;
			// +Z without a cone; the rotation built from a vertical Z axis carries a fixed yaw of its own.
			const FVector Up = RandomStream.VRandCone(FVector(0.0, 0.0, 1.0), ConeHalfAngle);
			const FRotator Tilt = FRotationMatrix::MakeFromZ(Up).Rotator();
			// The right-hand rotation acts first, so the tilt is made in the instance's own frame
			// and the cone opens around the surface normal when aligned, around world up
			// otherwise.
			const FQuat Rotation = FQuat(FRotator(FQuat(R1) * FQuat(Tilt)));

			const FTransform Spawn(Rotation, P, Scale3D);
			const bool bStop = CustomSpawnCondition(AssetIndex, H, Spawn);
			if (!StillFilling())
			{
				// Leaves without adding the transforms gathered so far, as the component belongs
				// to an actor that is going away.
				return;
			}
			if (!bStop)
			{
				Fill.Transforms.Add(Spawn);
			}
		}
	}

	// The component is looked up afresh because an event may have rebuilt or emptied the pool
	// during the loop.
	if (Fill.Transforms.Num() > 0 && HISMCs.IsValidIndex(AssetIndex) && IsValid(HISMCs[AssetIndex]) && !HISMCs[AssetIndex]->IsBeingDestroyed())
	{
		// One batch avoids an update of the instance tree per instance. The last argument marks
		// the transforms as local to the component.
		HISMCs[AssetIndex]->AddInstances(Fill.Transforms, false, false);
	}
}
