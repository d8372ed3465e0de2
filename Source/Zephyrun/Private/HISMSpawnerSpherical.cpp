/*
 * Scatters mesh instances in two stages and gives them to the level's optimiser actor. One tick
 * after BeginPlay it draws cluster centres in a sphere around itself, then for each layer draws
 * candidates around each centre, with random scale, rotation and mesh. Accepted transforms are
 * grouped by mesh and handed over in one call per mesh, after which the actor destroys itself. All
 * randomness comes from one shared generator, so the number and order of draws decide the layout;
 * adding, removing or swapping a draw changes everything placed after it.
 */
#include "HISMSpawnerSpherical.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Curves/CurveFloat.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "SceneryOverlap.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"

#include <cmath>

KESTO_IMPLEMENT_STRUCT(FHISMScatterLayer, ZEPHYRUN_PACKAGE)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FHISMScatterLayer::LayerName, "LayerName", Edit);
	B.Property(&FHISMScatterLayer::Meshes, "Meshes", Edit);
	B.Property(&FHISMScatterLayer::SecondScatterCountMin, "SecondScatterCountMin", Edit);
	B.Property(&FHISMScatterLayer::SecondScatterCountMax, "SecondScatterCountMax", Edit);
	B.Property(&FHISMScatterLayer::SecondScatterRadius, "SecondScatterRadius", Edit);
	B.Property(&FHISMScatterLayer::ScatterDistributionCurve, "ScatterDistributionCurve", Edit);
	B.Property(&FHISMScatterLayer::ScaleMin, "ScaleMin", Edit);
	B.Property(&FHISMScatterLayer::ScaleMax, "ScaleMax", Edit);
	B.Property(&FHISMScatterLayer::ScaleDistributionCurve, "ScaleDistributionCurve", Edit);
	B.Property(&FHISMScatterLayer::ScaleAxisVariation, "ScaleAxisVariation", Edit);
	B.Property(&FHISMScatterLayer::bCheckCollision, "bCheckCollision", Edit);
	B.Property(&FHISMScatterLayer::CollisionBaseRadius, "CollisionBaseRadius", Edit);
	B.Property(&FHISMScatterLayer::CollisionAdditionalExtent, "CollisionAdditionalExtent", Edit);
	B.Property(&FHISMScatterLayer::CollisionTag, "CollisionTag", Edit);
}

KESTO_IMPLEMENT_CLASS(AHISMSpawnerSpherical, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&AHISMSpawnerSpherical::ScatterRange, "ScatterRange", Edit);
	B.Property(&AHISMSpawnerSpherical::FirstScatterCount, "FirstScatterCount", Edit);
	B.Property(&AHISMSpawnerSpherical::ScatterLayers, "ScatterLayers", Edit);
	B.Property(&AHISMSpawnerSpherical::HISMOptimizer, "HISMOptimizer", UP::Transient);
}

namespace
{
	// The degrees of one step of the 15-bit generator (360 / 32767 in float).
	constexpr float DegreesPerRandStep = 0.010986663f;

	// The value over 32767, divided in single precision: one ulp off FMath::FRand
	// (which multiplies by the reciprocal) for some values.
	float FracDraw()
	{
		// The mask keeps the low 15 bits. Both ends can occur, so the result runs from 0 to 1
		// inclusive.
		return static_cast<float>(FMath::Rand() & FCRand::Max) / static_cast<float>(FCRand::Max);
	}

	float SignedDraw()
	{
		return FracDraw() * 2.0f - 1.0f;
	}

	// An index below Count: min(trunc(frac × Count), Count − 1); no draw for Count < 1.
	int64 IndexDraw(int64 Count)
	{
		if (Count < 1)
		{
			return 0;
		}
		// With Count 5, a fraction of 0.5 gives 2.5 and index 2. A fraction of exactly 1 gives 5,
		// which the minimum brings back to 4.
		const float Scaled = FracDraw() * static_cast<float>(Count);
		return FMath::Min(static_cast<int64>(Scaled), Count - 1);
	}

	float AngleDraw()
	{
		return static_cast<float>(FMath::Rand() & FCRand::Max) * DegreesPerRandStep;
	}

	float CurveFraction(const UCurveFloat* Curve, float U)
	{
		// The clamp keeps a curve that leaves 0 to 1 from pushing points outside the radius or
		// scales outside their range.
		return FMath::Clamp(Curve->GetFloatValue(U), 0.0f, 1.0f);
	}

	// One list of transforms per mesh, in order of first use.
	struct FMeshInstances
	{
		UStaticMesh* Mesh = nullptr;
		TArray<FTransform> Transforms;
	};
}

AHISMSpawnerSpherical::AHISMSpawnerSpherical()
{
	PrimaryActorTick.bCanEverTick = false;
}

void AHISMSpawnerSpherical::BeginPlay()
{
	Super::BeginPlay();
	GetWorldTimerManager().SetTimerForNextTick(this, &AHISMSpawnerSpherical::FindOptimiserAndScatter);
}

FVector AHISMSpawnerSpherical::PointInSphere(const FVector& Centre, float Radius, const UCurveFloat* Curve)
{
	// Each draw goes into its own local: the order of the draws is part of the
	// sequence other generators continue.
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;
	float LengthSquared = 0.0f;
	// Draws points in a cube until one falls inside the unit sphere, which makes all directions
	// equally likely. The lower bound avoids dividing by a length near zero. Each retry uses three
	// more draws.
	do
	{
		X = SignedDraw();
		Y = SignedDraw();
		Z = SignedDraw();
		LengthSquared = X * X + Y * Y + Z * Z;
	} while (!(LengthSquared >= 0.0001f && LengthSquared <= 1.0f));
	const float Length = std::sqrt(LengthSquared);
	const float U = FracDraw();
	// The cube root spreads points evenly by volume: U = 0.125 gives T = 0.5, and half the radius
	// does enclose an eighth of the sphere. A curve replaces this with its own distribution.
	const float T = Curve != nullptr ? CurveFraction(Curve, U) : std::pow(U, 0.33333334f);
	const float Distance = T * Radius;
	// Dividing by Length leaves only the direction; how far out the point lies comes from Distance
	// alone.
	return Centre + FVector(X / Length * Distance, Y / Length * Distance, Z / Length * Distance);
}

bool AHISMSpawnerSpherical::IsBlocked(const FVector& Point, float Radius, FName Tag) const
{
	return OverlapsBlockingActor(this, Point, FCollisionShape::MakeSphere(Radius), [Tag](const AActor& Other) { return Other.ActorHasTag(Tag); });
}

void AHISMSpawnerSpherical::FindOptimiserAndScatter()
{
	TActorIterator<ACPP_Additional_HISMOptimizer> It(GetWorld());
	HISMOptimizer = It ? *It : nullptr;
	// Without an optimiser or layers the actor stays in the level and takes nothing from the
	// generator.
	if (HISMOptimizer == nullptr || ScatterLayers.Num() == 0)
	{
		return;
	}

	const FVector Centre = GetActorLocation();
	TArray<FVector> Centres;
	// The centres are drawn once and shared by all layers, so different layers cluster around the
	// same places. A count of zero or less gives none.
	for (int32 Index = 0; Index < FirstScatterCount; ++Index)
	{
		Centres.Add(PointInSphere(Centre, ScatterRange, nullptr));
	}

	TArray<FMeshInstances> Lists;
	for (const FHISMScatterLayer& Layer : ScatterLayers)
	{
		if (Layer.Meshes.Num() == 0)
		{
			continue;
		}
		// A variation of 0.2 gives a low of 0.8 and a span of 0.4, so each axis is multiplied by
		// 0.8 to 1.2.
		const float AxisLow = 1.0f - Layer.ScaleAxisVariation;
		const float AxisSpan = (1.0f + Layer.ScaleAxisVariation) - AxisLow;
		for (const FVector& ClusterCentre : Centres)
		{
			// No draw when the maximum is below the minimum: the count is the minimum.
			const int64 Spread = static_cast<int64>(Layer.SecondScatterCountMax) - Layer.SecondScatterCountMin;
			// Minimum 2 and maximum 5 give a spread of 3; IndexDraw(4) returns 0 to 3, so the
			// count is 2 to 5. Equal limits still use one draw.
			const int64 Count = Layer.SecondScatterCountMin + IndexDraw(Spread + 1);
			for (int64 Candidate = 0; Candidate < Count; ++Candidate)
			{
				const FVector Point = PointInSphere(ClusterCentre, Layer.SecondScatterRadius, Layer.ScatterDistributionCurve);
				const float ScaleDraw = FracDraw();
				const float Scale = Layer.ScaleDistributionCurve != nullptr
					? (Layer.ScaleMax - Layer.ScaleMin) * CurveFraction(Layer.ScaleDistributionCurve, ScaleDraw) + Layer.ScaleMin
					: ScaleDraw * (Layer.ScaleMax - Layer.ScaleMin) + Layer.ScaleMin;
				if (Layer.bCheckCollision &&
					IsBlocked(Point, Scale * Layer.CollisionBaseRadius + Layer.CollisionAdditionalExtent, Layer.CollisionTag))
				{
					// A blocked candidate is dropped, not retried, so Count is an upper limit. It
					// also skips the rotation, axis and mesh draws below.
					continue;
				}
				// Drawn as roll, yaw, pitch, though FRotator takes pitch, yaw, roll. Keep these as
				// separate statements, because C++ doesn't fix the order in which function
				// arguments are evaluated.
				const float Roll = AngleDraw();
				const float Yaw = AngleDraw();
				const float Pitch = AngleDraw();
				// The axes are drawn Z first. Each factor multiplies the common Scale, so the mesh
				// is stretched around its overall size.
				const float ScaleZ = (FracDraw() * AxisSpan + AxisLow) * Scale;
				const float ScaleY = (FracDraw() * AxisSpan + AxisLow) * Scale;
				const float ScaleX = (FracDraw() * AxisSpan + AxisLow) * Scale;
				UStaticMesh* Mesh = Layer.Meshes[static_cast<int32>(IndexDraw(Layer.Meshes.Num()))];
				// Tested after the draw, so an empty mesh slot uses up as many draws as a filled
				// one and acts as a chance of placing nothing.
				if (Mesh == nullptr)
				{
					continue;
				}
				FMeshInstances* List = Lists.FindByPredicate([Mesh](const FMeshInstances& Entry) { return Entry.Mesh == Mesh; });
				if (List == nullptr)
				{
					// Adding can move the array's elements, so List is looked up afresh for each
					// candidate and not kept.
					List = &Lists.Add_GetRef(FMeshInstances{Mesh, {}});
				}
				List->Transforms.Add(FTransform(FRotator(Pitch, Yaw, Roll), Point, FVector(ScaleX, ScaleY, ScaleZ)));
			}
		}
	}

	for (const FMeshInstances& List : Lists)
	{
		HISMOptimizer->AddMeshArrayToHISM(List.Mesh, List.Transforms);
	}
	// The optimiser has received the transforms by now; the spawner goes even if no candidate was
	// accepted.
	Destroy();
}
