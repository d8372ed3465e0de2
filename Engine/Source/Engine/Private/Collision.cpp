// Overlap queries: exact tests between boxes, spheres and capsules.
#include <algorithm>

#include "CollisionQueryParams.h"
#include "CollisionShape.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/OverlapResult.h"
#include "Engine/World.h"

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam;
const FCollisionObjectQueryParams FCollisionObjectQueryParams::DefaultObjectQueryParam;

AActor* FOverlapResult::GetActor() const
{
	return OverlapObjectHandle.Get();
}

UPrimitiveComponent* FOverlapResult::GetComponent() const
{
	return Component.Get();
}

// Half sizes of the unrotated box around the shape. A capsule is at least as tall as its radius:
// radius 50 with half height 30 gives (50, 50, 50). A shape of another type has no extent.
FVector FCollisionShape::GetExtent() const
{
	switch (ShapeType)
	{
	case ECollisionShape::Box:
		return HalfExtent;
	case ECollisionShape::Sphere:
		return FVector(Radius, Radius, Radius);
	case ECollisionShape::Capsule:
		return FVector(Radius, Radius, FMath::Max(HalfHeight, Radius));
	default:
		return FVector::ZeroVector;
	}
}

namespace
{
	// Shapes closer than this count as touching (rounding of rotated frames).
	constexpr double TouchTolerance = 1.0e-4;

	// A box in world space: Axis holds its three rotated unit directions and Extent the half size
	// along each of them.
	struct FBoxShape
	{
		FVector Center;
		FVector Axis[3];
		FVector Extent;
	};

	// The points within Radius of the segment P0 to P1. This one form serves both spheres and
	// capsules, so round shapes need no separate tests.
	struct FSweptSphere
	{
		FVector P0;
		FVector P1;
		double Radius = 0.0;
	};

	bool IsRound(const FCollisionShape& Shape)
	{
		return Shape.IsSphere() || Shape.IsCapsule();
	}

	FBoxShape ToBox(const FPlacedCollisionShape& S)
	{
		FBoxShape Box;
		Box.Center = S.Location;
		Box.Axis[0] = S.Rotation.RotateVector(FVector(1.0, 0.0, 0.0));
		Box.Axis[1] = S.Rotation.RotateVector(FVector(0.0, 1.0, 0.0));
		Box.Axis[2] = S.Rotation.RotateVector(FVector(0.0, 0.0, 1.0));
		// A negative half extent would shrink the projected radius and turn the slab limits
		// around, so the sign is dropped.
		Box.Extent = FVector(FMath::Abs(S.Shape.HalfExtent.X), FMath::Abs(S.Shape.HalfExtent.Y), FMath::Abs(S.Shape.HalfExtent.Z));
		return Box;
	}

	// A sphere is a capsule whose axis has no length; a capsule's half height
	// counts its caps.
	FSweptSphere ToSwept(const FPlacedCollisionShape& S)
	{
		FSweptSphere Swept;
		Swept.Radius = FMath::Abs(S.Shape.Radius);
		double HalfLength = 0.0;
		if (S.Shape.IsCapsule())
		{
			// The half length runs to the cap centres: half height 90 with radius 30 leaves 60.
			// When the half height is below the radius it becomes 0 and the capsule acts as a
			// sphere.
			HalfLength = FMath::Max(static_cast<double>(S.Shape.HalfHeight) - Swept.Radius, 0.0);
		}
		const FVector Axis = S.Rotation.RotateVector(FVector(0.0, 0.0, 1.0)) * HalfLength;
		Swept.P0 = S.Location - Axis;
		Swept.P1 = S.Location + Axis;
		return Swept;
	}

	// Half the length of the box's shadow on the direction L, which must be a unit vector for the
	// result to be a distance.
	double ProjectedRadius(const FBoxShape& Box, const FVector& L)
	{
		return Box.Extent.X * FMath::Abs(FVector::DotProduct(Box.Axis[0], L)) + Box.Extent.Y * FMath::Abs(FVector::DotProduct(Box.Axis[1], L)) +
			Box.Extent.Z * FMath::Abs(FVector::DotProduct(Box.Axis[2], L));
	}

	// Separating axes: the faces of both boxes and the crossings of their edges.
	bool BoxesOverlap(const FBoxShape& A, const FBoxShape& B)
	{
		const FVector D = B.Center - A.Center;
		auto Separates = [&](const FVector& L) {
			const double Length = L.Size();
			// Parallel edges have a cross product near zero, which cannot be normalised. Skipping
			// that axis loses nothing, since the face axes then decide the case.
			if (Length < 1.0e-9)
			{
				return false;
			}
			const FVector N = L / Length;
			// The boxes are apart on this axis when their centres lie further from each other than
			// both shadows reach together. One such axis proves that there is no overlap.
			return FMath::Abs(FVector::DotProduct(D, N)) > ProjectedRadius(A, N) + ProjectedRadius(B, N) + TouchTolerance;
		};
		// Six face axes come first, then the nine edge crossings. The crossings are needed for
		// boxes that meet edge to edge, where no face direction separates them.
		for (int32 i = 0; i < 3; ++i)
		{
			if (Separates(A.Axis[i]) || Separates(B.Axis[i]))
			{
				return false;
			}
		}
		for (int32 i = 0; i < 3; ++i)
		{
			for (int32 j = 0; j < 3; ++j)
			{
				if (Separates(FVector::CrossProduct(A.Axis[i], B.Axis[j])))
				{
					return false;
				}
			}
		}
		return true;
	}

	// The squared distance between two segments.
	double SegmentSegmentDistSquared(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2)
	{
		// Points on the segments are P1 + D1 * S and P2 + D2 * T, with S and T from 0 to 1. A and
		// E are the squared lengths; a value near zero means the segment is a point, as for a
		// sphere, and must not be divided by.
		const FVector D1 = Q1 - P1;
		const FVector D2 = Q2 - P2;
		const FVector R = P1 - P2;
		const double A = FVector::DotProduct(D1, D1);
		const double E = FVector::DotProduct(D2, D2);
		const double F = FVector::DotProduct(D2, R);
		double S = 0.0;
		double T = 0.0;
		constexpr double Eps = 1.0e-12;
		if (A <= Eps && E <= Eps)
		{
			return FVector::DotProduct(R, R);
		}
		if (A <= Eps)
		{
			T = FMath::Clamp(F / E, 0.0, 1.0);
		}
		else
		{
			const double C = FVector::DotProduct(D1, R);
			if (E <= Eps)
			{
				S = FMath::Clamp(-C / A, 0.0, 1.0);
			}
			else
			{
				const double Bv = FVector::DotProduct(D1, D2);
				const double Denom = A * E - Bv * Bv;
				// For parallel segments the denominator vanishes and S starts at 0; the T found
				// from it, with the clamping below, still yields a closest pair.
				S = Denom > Eps ? FMath::Clamp((Bv * F - C * E) / Denom, 0.0, 1.0) : 0.0;
				T = (Bv * S + F) / E;
				// When T leaves its range it is pinned to an end and S is found again for that
				// end. Take (0,0,0)-(10,0,0) and (4,3,0)-(4,8,0): S is 0.4 and T is -0.6, so T
				// becomes 0, S stays 0.4 and the squared distance is 9.
				if (T < 0.0)
				{
					T = 0.0;
					S = FMath::Clamp(-C / A, 0.0, 1.0);
				}
				else if (T > 1.0)
				{
					T = 1.0;
					S = FMath::Clamp((Bv - C) / A, 0.0, 1.0);
				}
			}
		}
		const FVector C1 = P1 + D1 * S;
		const FVector C2 = P2 + D2 * T;
		return FVector::DistSquared(C1, C2);
	}

	// The squared distance from a segment to a box, exactly: along the segment it
	// is a convex function made of quadratic pieces that meet where a coordinate
	// crosses a face plane; the least value of each piece is found in closed form.
	double SegmentBoxDistSquared(const FVector& WorldP0, const FVector& WorldP1, const FBoxShape& Box)
	{
		// In the box's own frame the box is centred at the origin and aligned to the axes, so each
		// coordinate can be compared with its extent alone.
		auto ToLocal = [&](const FVector& P) {
			const FVector D = P - Box.Center;
			return FVector(FVector::DotProduct(D, Box.Axis[0]), FVector::DotProduct(D, Box.Axis[1]), FVector::DotProduct(D, Box.Axis[2]));
		};
		const FVector P0 = ToLocal(WorldP0);
		const FVector Dir = ToLocal(WorldP1) - P0;
		const double Origin[3] = {P0.X, P0.Y, P0.Z};
		const double Delta[3] = {Dir.X, Dir.Y, Dir.Z};
		const double Ext[3] = {Box.Extent.X, Box.Extent.Y, Box.Extent.Z};

		TArray<double> Breaks = {0.0, 1.0};
		for (int32 i = 0; i < 3; ++i)
		{
			// A coordinate that does not change crosses no face plane, and dividing by its delta
			// would fail.
			if (Delta[i] != 0.0)
			{
				for (double Plane : {-Ext[i], Ext[i]})
				{
					const double T = (Plane - Origin[i]) / Delta[i];
					if (T > 0.0 && T < 1.0)
					{
						Breaks.Add(T);
					}
				}
			}
		}
		// The loop below treats neighbours as the ends of one piece, which holds only in ascending
		// order. Equal values merely give a piece of no length.
		std::sort(Breaks.begin(), Breaks.end());

		auto DistSquaredAt = [&](double T) {
			double Sum = 0.0;
			for (int32 i = 0; i < 3; ++i)
			{
				const double P = Origin[i] + Delta[i] * T;
				const double Outside = P < -Ext[i] ? -Ext[i] - P : (P > Ext[i] ? P - Ext[i] : 0.0);
				Sum += Outside * Outside;
			}
			return Sum;
		};

		double Best = DistSquaredAt(0.0);
		for (int32 k = 0; k + 1 < Breaks.Num(); ++k)
		{
			const double Lo = Breaks[k];
			const double Hi = Breaks[k + 1];
			// No coordinate crosses a plane within a piece, so the side found at its middle holds
			// for the whole piece.
			const double Mid = 0.5 * (Lo + Hi);
			// On this piece each coordinate is below, inside or above its slab:
			// the distance is sum (Origin + Delta t - Plane)^2 over the outside axes.
			double QuadA = 0.0;
			double QuadB = 0.0;
			for (int32 i = 0; i < 3; ++i)
			{
				const double P = Origin[i] + Delta[i] * Mid;
				double Plane = 0.0;
				if (P < -Ext[i])
				{
					Plane = -Ext[i];
				}
				else if (P > Ext[i])
				{
					Plane = Ext[i];
				}
				else
				{
					continue;
				}
				QuadA += Delta[i] * Delta[i];
				QuadB += Delta[i] * (Origin[i] - Plane);
			}
			double TMin = Lo;
			// QuadA is 0 when no outside axis moves along the segment; the distance is then
			// constant on the piece and Lo serves. Otherwise the minimum is at -QuadB / QuadA.
			// From (3,0,0) to (0,3,0) with extents of 1, the middle piece has QuadA 18 and QuadB
			// -9, so T is 0.5 and the squared distance 0.5.
			if (QuadA > 0.0)
			{
				TMin = FMath::Clamp(-QuadB / QuadA, Lo, Hi);
			}
			Best = FMath::Min(Best, FMath::Min(DistSquaredAt(TMin), DistSquaredAt(Hi)));
		}
		return Best;
	}

	bool RoundOverlapsBox(const FSweptSphere& S, const FBoxShape& Box)
	{
		const double Reach = S.Radius + TouchTolerance;
		return SegmentBoxDistSquared(S.P0, S.P1, Box) <= Reach * Reach;
	}
}

bool KestoCollision::ShapesOverlap(const FPlacedCollisionShape& A, const FPlacedCollisionShape& B)
{
	const bool bRoundA = IsRound(A.Shape);
	const bool bRoundB = IsRound(B.Shape);
	// A shape that is neither round nor a box overlaps nothing, whatever the other shape is.
	if ((!bRoundA && !A.Shape.IsBox()) || (!bRoundB && !B.Shape.IsBox()))
	{
		return false;
	}
	if (bRoundA && bRoundB)
	{
		const FSweptSphere SA = ToSwept(A);
		const FSweptSphere SB = ToSwept(B);
		const double Reach = SA.Radius + SB.Radius + TouchTolerance;
		return SegmentSegmentDistSquared(SA.P0, SA.P1, SB.P0, SB.P1) <= Reach * Reach;
	}
	if (bRoundA)
	{
		return RoundOverlapsBox(ToSwept(A), ToBox(B));
	}
	if (bRoundB)
	{
		return RoundOverlapsBox(ToSwept(B), ToBox(A));
	}
	return BoxesOverlap(ToBox(A), ToBox(B));
}

bool UWorld::OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	return OverlapMultiByObjectTypeAmong(OutOverlaps, Actors, Pos, Rot, ObjectQueryParams, CollisionShape, Params);
}

bool UWorld::OverlapMultiByObjectTypeAmong(TArray<FOverlapResult>& OutOverlaps, const TArray<AActor*>& Candidates, const FVector& Pos,
	const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
	const FCollisionQueryParams& Params) const
{
	// Earlier results are dropped even when the query parameters turn out to be invalid and the
	// call returns false.
	OutOverlaps.Reset();
	if (!ObjectQueryParams.IsValid())
	{
		return false;
	}
	FPlacedCollisionShape Query;
	Query.Shape = CollisionShape;
	Query.Rotation = Rot;
	Query.Location = Pos;
	TArray<FPlacedCollisionShape> Shapes;
	for (AActor* Actor : Candidates)
	{
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !Actor->GetActorEnableCollision() || Params.IgnoredActors.Contains(Actor))
		{
			continue;
		}
		for (UActorComponent* Component : Actor->GetComponents())
		{
			UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
			if (Primitive == nullptr || !Primitive->IsQueryCollisionEnabled() || !ObjectQueryParams.Contains(Primitive->GetCollisionObjectType()) ||
				Params.IgnoredComponents.Contains(Primitive))
			{
				continue;
			}
			// Emptied for each primitive, while the array's memory is kept for the next one.
			Shapes.Reset();
			Primitive->GetWorldCollisionShapes(Shapes);
			for (const FPlacedCollisionShape& Shape : Shapes)
			{
				if (KestoCollision::ShapesOverlap(Query, Shape))
				{
					FOverlapResult& Result = OutOverlaps.AddDefaulted_GetRef();
					Result.OverlapObjectHandle = Actor;
					Result.Component = Primitive;
					Result.ItemIndex = Shape.ItemIndex;
					// A shape without an item index stands for the whole component, so one hit is
					// enough. Shapes with an index carry on, and each one that overlaps adds a
					// result of its own.
					if (Shape.ItemIndex == INDEX_NONE)
					{
						break;
					}
				}
			}
		}
	}
	return OutOverlaps.Num() > 0;
}

bool UWorld::OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	// Runs the full query and discards the list, so it costs as much as OverlapMultiByObjectType
	// and does not stop at the first hit.
	TArray<FOverlapResult> Overlaps;
	return OverlapMultiByObjectType(Overlaps, Pos, Rot, ObjectQueryParams, CollisionShape, Params);
}
