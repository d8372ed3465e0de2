/*
 * Evaluates a curve through editable points, where input key n means point n and the fraction is
 * the way to the next point. Edits change the point list, and UpdateSpline then renumbers the
 * keys, derives tangents and rebuilds the table that relates distance to key. Callers who defer
 * that update must run it before asking for lengths or distances. Distance, time and
 * nearest-location queries first find a key and then use the key-based getters. Points are stored
 * in the component's local space, and conversion to and from world space happens in the public
 * methods.
 */
#include "Components/SplineComponent.h"

#include <algorithm>

#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(USplineComponent, "/Script/Engine", CLASS_None)
{
	B.Function<&USplineComponent::GetSplineLength>("GetSplineLength", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&USplineComponent::GetNumberOfSplinePoints>("GetNumberOfSplinePoints", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

namespace
{
	// Five-point Gauss-Legendre nodes and weights on [-1, 1].
	constexpr double GaussNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
	// Matched to the nodes by index. They add up to 2, the length of [-1, 1], so each use has to
	// be scaled by half the width of its interval.
	constexpr double GaussWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891, 0.2369268850561891};
	// Sub-intervals per quadrature: lengths far below a part in a million.
	constexpr int32 QuadraturePieces = 8;

	// Cubic that starts at P0 with tangent T0 and ends at P1 with tangent T1. At T = 0.5 the
	// weights are 0.5 for each position, 0.125 for T0 and -0.125 for T1.
	FVector Hermite(const FVector& P0, const FVector& T0, const FVector& P1, const FVector& T1, double T)
	{
		const double T2 = T * T;
		const double T3 = T2 * T;
		return P0 * (2.0 * T3 - 3.0 * T2 + 1.0) + T0 * (T3 - 2.0 * T2 + T) + P1 * (-2.0 * T3 + 3.0 * T2) + T1 * (T3 - T2);
	}

	// Rate of change per unit of key, not per unit of distance. It equals T0 at T = 0 and T1 at T
	// = 1.
	FVector HermiteDerivative(const FVector& P0, const FVector& T0, const FVector& P1, const FVector& T1, double T)
	{
		const double T2 = T * T;
		return P0 * (6.0 * T2 - 6.0 * T) + T0 * (3.0 * T2 - 4.0 * T + 1.0) + P1 * (-6.0 * T2 + 6.0 * T) + T1 * (3.0 * T2 - 2.0 * T);
	}
}

USplineComponent::USplineComponent()
{
	// A new spline runs 100 units along X, as the engine's does.
	Points.Add(FSplinePoint(0.0f, FVector(0.0, 0.0, 0.0)));
	Points.Add(FSplinePoint(1.0f, FVector(100.0, 0.0, 0.0)));
	SetCollisionProfileName(TEXT("NoCollision"));
	UpdateSpline();
}

// ---- editing ----
void USplineComponent::ClearSplinePoints(bool bUpdateSpline)
{
	// If the update is deferred, the distance table still describes the old points until
	// UpdateSpline runs.
	Points.Empty();
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

// A position has the component's translation, rotation and scale undone. ToLocalVector leaves the
// translation out, since tangents have no location.
FVector USplineComponent::ToLocalPosition(const FVector& V, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().InverseTransformPosition(V) : V;
}

FVector USplineComponent::ToLocalVector(const FVector& V, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().InverseTransformVector(V) : V;
}

void USplineComponent::AddSplinePoint(const FVector& Position, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline)
{
	AddSplinePointAtIndex(Position, Points.Num(), CoordinateSpace, bUpdateSpline);
}

void USplineComponent::AddSplinePointAtIndex(const FVector& Position, int32 Index, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline)
{
	// An index outside the list is moved to the nearest end, so the point is still added.
	Index = FMath::Clamp(Index, 0, Points.Num());
	Points.Insert(FSplinePoint(static_cast<float>(Index), ToLocalPosition(Position, CoordinateSpace)), Index);
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::AddPoint(const FSplinePoint& Point, bool bUpdateSpline)
{
	// Points are kept in key order; the keys are renumbered to the indices.
	int32 Index = 0;
	// Equal keys go after the existing ones. With keys 0, 1 and 2, a new key of 1 lands at index
	// 2, and a key of 0.5 at index 1.
	while (Index < Points.Num() && Points[Index].InputKey <= Point.InputKey)
	{
		++Index;
	}
	Points.Insert(Point, Index);
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::AddPoints(const TArray<FSplinePoint>& InPoints, bool bUpdateSpline)
{
	for (const FSplinePoint& Point : InPoints)
	{
		// Renumbering waits until the whole batch is in, so that incoming keys are compared with
		// the keys as given. With points at 0 and 1, adding 0.5 and then 0.7 keeps that order;
		// renumbering in between would turn 0.5 into 1 and put 0.7 before it.
		AddPoint(Point, false);
	}
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::SetSplinePoints(const TArray<FVector>& InPoints, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline)
{
	Points.Empty();
	for (const FVector& P : InPoints)
	{
		// The count before the addition serves as the key, giving 0, 1, 2 and so on.
		Points.Add(FSplinePoint(static_cast<float>(Points.Num()), ToLocalPosition(P, CoordinateSpace)));
	}
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::RemoveSplinePoint(int32 Index, bool bUpdateSpline)
{
	// A bad index is ignored and does not trigger an update either.
	if (Points.IsValidIndex(Index))
	{
		Points.RemoveAt(Index);
		if (bUpdateSpline)
		{
			UpdateSpline();
		}
	}
}

// Common path of the per-point setters: check the index, apply the edit, then rebuild if asked. A
// bad index skips both the edit and the rebuild. The reference handed to Edit is meant for the
// duration of the call only.
template <typename FEdit>
void USplineComponent::EditPoint(int32 PointIndex, bool bUpdateSpline, FEdit&& Edit)
{
	if (!Points.IsValidIndex(PointIndex))
	{
		return;
	}
	Edit(Points[PointIndex]);
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::SetLocationAtSplinePoint(int32 PointIndex, const FVector& InLocation, ESplineCoordinateSpace::Type CoordinateSpace,
	bool bUpdateSpline)
{
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) { Point.Position = ToLocalPosition(InLocation, CoordinateSpace); });
}

void USplineComponent::SetTangentAtSplinePoint(int32 PointIndex, const FVector& InTangent, ESplineCoordinateSpace::Type CoordinateSpace,
	bool bUpdateSpline)
{
	// The same tangent on both sides gives a curve that passes through the point without a kink.
	SetTangentsAtSplinePoint(PointIndex, InTangent, InTangent, CoordinateSpace, bUpdateSpline);
}

void USplineComponent::SetTangentsAtSplinePoint(int32 PointIndex, const FVector& InArriveTangent, const FVector& InLeaveTangent,
	ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline)
{
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) {
		Point.ArriveTangent = ToLocalVector(InArriveTangent, CoordinateSpace);
		Point.LeaveTangent = ToLocalVector(InLeaveTangent, CoordinateSpace);
		// Marks the tangents as set by hand; with another type the next UpdateSpline would
		// overwrite them.
		Point.Type = ESplinePointType::CurveCustomTangent;
	});
}

void USplineComponent::SetRotationAtSplinePoint(int32 PointIndex, const FRotator& InRotation, ESplineCoordinateSpace::Type CoordinateSpace,
	bool bUpdateSpline)
{
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) {
		const FQuat Rotation = InRotation.Quaternion();
		// World rotation is component * local, so the component's inverse goes on the left.
		Point.Rotation = (CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentQuat().Inverse() * Rotation : Rotation).Rotator();
	});
}

void USplineComponent::SetUpVectorAtSplinePoint(int32 PointIndex, const FVector& InUpVector, ESplineCoordinateSpace::Type CoordinateSpace,
	bool bUpdateSpline)
{
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) {
		// Only the component's rotation is undone, not its scale. The result is normalised because
		// FindBetweenNormals expects unit vectors.
		const FVector Up =
			(CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentQuat().UnrotateVector(InUpVector) : InUpVector).GetSafeNormal();
		// The point's rotation turns the default up vector onto the one asked for.
		Point.Rotation = FQuat::FindBetweenNormals(DefaultUpVector.GetSafeNormal(), Up).Rotator();
	});
}

void USplineComponent::SetScaleAtSplinePoint(int32 PointIndex, const FVector& InScaleVector, bool bUpdateSpline)
{
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) { Point.Scale = InScaleVector; });
}

void USplineComponent::SetSplinePointType(int32 PointIndex, ESplinePointType::Type Type, bool bUpdateSpline)
{
	// The type governs the segment that leaves this point and the way its automatic tangents are
	// made.
	EditPoint(PointIndex, bUpdateSpline, [&](FSplinePoint& Point) { Point.Type = Type; });
}

ESplinePointType::Type USplineComponent::GetSplinePointType(int32 PointIndex) const
{
	// An index outside the list reports Constant, which a caller cannot tell from a real point of
	// that type.
	return Points.IsValidIndex(PointIndex) ? Points[PointIndex].Type : ESplinePointType::Constant;
}

void USplineComponent::SetClosedLoop(bool bInClosedLoop, bool bUpdateSpline)
{
	bClosedLoop = bInClosedLoop;
	if (bUpdateSpline)
	{
		UpdateSpline();
	}
}

void USplineComponent::SetDefaultUpVector(const FVector& UpVector, ESplineCoordinateSpace::Type CoordinateSpace)
{
	// Point rotations are applied to this vector when an up direction is evaluated, so changing it
	// also turns the up vectors set earlier through SetUpVectorAtSplinePoint.
	DefaultUpVector = CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentQuat().UnrotateVector(UpVector) : UpVector;
	UpdateSpline();
}

int32 USplineComponent::NextIndex(int32 Index) const
{
	// The last point leads back to point 0 on a closed loop and to itself on an open spline.
	return (Index + 1 < Points.Num()) ? Index + 1 : (bClosedLoop ? 0 : Index);
}

int32 USplineComponent::GetNumberOfSplineSegments() const
{
	const int32 N = Points.Num();
	// Four points give 3 segments when open and 4 when closed. Fewer than two points give none,
	// closed or not.
	return N < 2 ? 0 : (bClosedLoop ? N : N - 1);
}

float USplineComponent::MaxKey() const
{
	// Keys run from 0 to this value. On a closed loop of 4 points, key 4 is point 0 reached again.
	return static_cast<float>(GetNumberOfSplineSegments());
}

// Brings the derived data in line with the points. The order matters: segment lengths are
// integrated from the tangents, so the tangents are settled before the distance table is built.
void USplineComponent::UpdateSpline()
{
	const int32 N = Points.Num();
	for (int32 i = 0; i < N; ++i)
	{
		Points[i].InputKey = static_cast<float>(i);
	}
	// Automatic tangents: (next - previous) over the key span between them.
	for (int32 i = 0; i < N; ++i)
	{
		FSplinePoint& Point = Points[i];
		if (Point.Type == ESplinePointType::CurveCustomTangent)
		{
			continue;
		}
		if (Point.Type == ESplinePointType::Linear || Point.Type == ESplinePointType::Constant || N < 2)
		{
			// Linear and constant segments do not read tangents, but a curved segment that ends at
			// this point does, and the zero makes it ease to a stop here.
			Point.ArriveTangent = Point.LeaveTangent = FVector::ZeroVector;
			continue;
		}
		// At an open end the missing neighbour is replaced by the point itself and Span stays 1,
		// which gives a one-sided difference.
		FVector Prev = Point.Position;
		FVector Next = Point.Position;
		double Span = 0.0;
		if (i > 0 || bClosedLoop)
		{
			// Adding N keeps the remainder from going negative: for i = 0 and N = 4 the previous
			// point is 3.
			Prev = Points[(i + N - 1) % N].Position;
			Span += 1.0;
		}
		if (i + 1 < N || bClosedLoop)
		{
			Next = Points[(i + 1) % N].Position;
			Span += 1.0;
		}
		// With neighbours at X 0 and X 300 the tangent is 300 / 2 = 150. At an open start at X 0
		// with the next point at X 100 it is 100 / 1 = 100.
		FVector Tangent = (Next - Prev) / FMath::Max(Span, 1.0);
		if (Point.Type == ESplinePointType::CurveClamped)
		{
			// No overshoot: a coordinate at a turning point gets a flat tangent.
			for (int32 Axis = 0; Axis < 3; ++Axis)
			{
				// The two steps are compared on each axis separately. For values 0, 10, 4 the
				// product is 10 * -6, so the tangent is flat; for 0, 4, 10 it is 4 * 6 and the
				// tangent stays. An axis on which the point equals a neighbour is flattened too.
				if ((Point.Position[Axis] - Prev[Axis]) * (Next[Axis] - Point.Position[Axis]) <= 0.0)
				{
					Tangent[Axis] = 0.0;
				}
			}
		}
		Point.ArriveTangent = Point.LeaveTangent = Tangent;
	}

	// The distance table.
	Reparam.Reset();
	const int32 Segments = GetNumberOfSplineSegments();
	const int32 Steps = FMath::Max(1, ReparamStepsPerSegment);
	double Distance = 0.0;
	// The start entry makes the table Segments * Steps + 1 long, and entry S * Steps + Step
	// belongs to key S + Step / Steps. With 10 steps, entry 23 is key 2.3.
	// GetDistanceAlongSplineAtSplineInputKey relies on this layout.
	Reparam.Add(TPair<double, float>{0.0, 0.0f});
	for (int32 S = 0; S < Segments; ++S)
	{
		for (int32 Step = 1; Step <= Steps; ++Step)
		{
			const double T0 = static_cast<double>(Step - 1) / Steps;
			const double T1 = static_cast<double>(Step) / Steps;
			// A running total of lengths that are not negative, so distances in the table never
			// decrease; the binary search depends on that.
			Distance += SegmentLength(S, T0, T1);
			Reparam.Add(TPair<double, float>{Distance, static_cast<float>(S + T1)});
		}
	}
	UpdateBounds();
	MarkRenderStateDirty();
}

// ---- evaluation ----
bool USplineComponent::LocateSegment(float InKey, int32& OutSegment, double& OutT) const
{
	// False means there are fewer than two points and so no segment. Callers then decide on their
	// own fallback.
	const int32 Segments = GetNumberOfSplineSegments();
	if (Segments == 0)
	{
		return false;
	}
	// Keys outside the range stick to the nearest end, and NaN counts as 0, since converting NaN
	// to an integer is undefined.
	const double Key = FMath::IsNaN(InKey) ? 0.0 : FMath::Clamp(static_cast<double>(InKey), 0.0, static_cast<double>(Segments));
	// The final key belongs to the end of the last segment, not to one past it. With 3 segments,
	// key 3 gives segment 2 and T = 1, while key 1.25 gives segment 1 and T = 0.25.
	OutSegment = FMath::Min(static_cast<int32>(Key), Segments - 1);
	OutT = Key - OutSegment;
	return true;
}

FVector USplineComponent::EvalPosition(float InKey) const
{
	if (Points.Num() == 0)
	{
		return FVector::ZeroVector;
	}
	int32 S = 0;
	double T = 0.0;
	if (!LocateSegment(InKey, S, T))
	{
		// A single point is the answer for any key.
		return Points[0].Position;
	}
	const FSplinePoint& A = Points[S];
	const FSplinePoint& B = Points[NextIndex(S)];
	// The type of the point being left decides the shape of the segment; the type of B matters
	// only through its arrive tangent.
	switch (A.Type)
	{
	case ESplinePointType::Linear:
		return A.Position + (B.Position - A.Position) * T;
	case ESplinePointType::Constant:
		// Holds A's position for the whole segment and then jumps. T reaches 1 only at the
		// spline's final key, because other whole keys are T = 0 of the following segment.
		return T < 1.0 ? A.Position : B.Position;
	default:
		return Hermite(A.Position, A.LeaveTangent, B.Position, B.ArriveTangent, T);
	}
}

FVector USplineComponent::EvalDerivative(float InKey) const
{
	int32 S = 0;
	double T = 0.0;
	if (!LocateSegment(InKey, S, T))
	{
		return FVector::ZeroVector;
	}
	const FSplinePoint& A = Points[S];
	const FSplinePoint& B = Points[NextIndex(S)];
	switch (A.Type)
	{
	case ESplinePointType::Linear:
		// A straight segment has the same derivative all along, namely the full step covered by
		// one unit of key.
		return B.Position - A.Position;
	case ESplinePointType::Constant:
		return FVector::ZeroVector;
	default:
		return HermiteDerivative(A.Position, A.LeaveTangent, B.Position, B.ArriveTangent, T);
	}
}

// Length of the part of one segment between two fractions, found by integrating the speed, that is
// the size of the derivative. For curves this has no simple closed form, so it is summed
// numerically.
double USplineComponent::SegmentLength(int32 Segment, double T0, double T1) const
{
	const FSplinePoint& A = Points[Segment];
	const FSplinePoint& B = Points[NextIndex(Segment)];
	if (A.Type == ESplinePointType::Constant)
	{
		// The jump to the next point adds no length, so the table holds equal distances across
		// such a segment.
		return 0.0;
	}
	if (A.Type == ESplinePointType::Linear)
	{
		return (B.Position - A.Position).Size() * (T1 - T0);
	}
	double Length = 0.0;
	// Eight pieces of five nodes each, 40 derivative evaluations per call, however short the
	// interval is.
	const double Piece = (T1 - T0) / QuadraturePieces;
	for (int32 p = 0; p < QuadraturePieces; ++p)
	{
		const double Mid = T0 + Piece * (p + 0.5);
		for (int32 g = 0; g < 5; ++g)
		{
			// Maps a node from [-1, 1] into the piece. For the range 0 to 1 the first piece is 0
			// to 0.125 with Mid 0.0625, and its outermost nodes lie about 0.0566 to either side.
			const double T = Mid + 0.5 * Piece * GaussNodes[g];
			Length += 0.5 * Piece * GaussWeights[g] * HermiteDerivative(A.Position, A.LeaveTangent, B.Position, B.ArriveTangent, T).Size();
		}
	}
	return Length;
}

// Blends only the rotations stored at the points. The direction of the curve is brought in later
// by GetQuaternionAtSplineInputKey.
FQuat USplineComponent::EvalPointRotation(float InKey) const
{
	if (Points.Num() == 0)
	{
		return FQuat::Identity;
	}
	int32 S = 0;
	double T = 0.0;
	if (!LocateSegment(InKey, S, T))
	{
		return Points[0].Rotation.Quaternion();
	}
	const FQuat A = Points[S].Rotation.Quaternion();
	const FQuat B = Points[NextIndex(S)].Rotation.Quaternion();
	// Smooth in and out of each point.
	const double Eased = T * T * (3.0 - 2.0 * T);
	// The eased fraction lags behind early and catches up by the middle: T = 0.25 gives 0.15625, T
	// = 0.5 gives 0.5.
	FQuat Result = FQuat::Slerp(A, B, Eased);
	Result.Normalize();
	return Result;
}

// ---- points ----
FVector USplineComponent::GetLocationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// A bad index gives the zero vector even in world space, not the component's location.
	if (!Points.IsValidIndex(PointIndex))
	{
		return FVector::ZeroVector;
	}
	const FVector Local = Points[PointIndex].Position;
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformPosition(Local) : Local;
}

FVector USplineComponent::GetArriveTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	if (!Points.IsValidIndex(PointIndex))
	{
		return FVector::ZeroVector;
	}
	const FVector Local = Points[PointIndex].ArriveTangent;
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformVector(Local) : Local;
}

FVector USplineComponent::GetLeaveTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	if (!Points.IsValidIndex(PointIndex))
	{
		return FVector::ZeroVector;
	}
	const FVector Local = Points[PointIndex].LeaveTangent;
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformVector(Local) : Local;
}

FVector USplineComponent::GetTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// Where arrive and leave tangents differ, the plain tangent of a point is the leaving one.
	return GetLeaveTangentAtSplinePoint(PointIndex, CoordinateSpace);
}

void USplineComponent::GetLocationAndTangentAtSplinePoint(int32 PointIndex, FVector& Location, FVector& Tangent,
	ESplineCoordinateSpace::Type CoordinateSpace) const
{
	Location = GetLocationAtSplinePoint(PointIndex, CoordinateSpace);
	Tangent = GetLeaveTangentAtSplinePoint(PointIndex, CoordinateSpace);
}

FRotator USplineComponent::GetRotationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// Goes through the key, as do the next getters, so a bad index is clamped to an end instead of
	// giving a default: index -1 answers for point 0.
	return GetRotationAtSplineInputKey(static_cast<float>(PointIndex), CoordinateSpace);
}

FVector USplineComponent::GetDirectionAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetDirectionAtSplineInputKey(static_cast<float>(PointIndex), CoordinateSpace);
}

FVector USplineComponent::GetUpVectorAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetUpVectorAtSplineInputKey(static_cast<float>(PointIndex), CoordinateSpace);
}

FVector USplineComponent::GetRightVectorAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetRightVectorAtSplineInputKey(static_cast<float>(PointIndex), CoordinateSpace);
}

FTransform USplineComponent::GetTransformAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale) const
{
	return GetTransformAtSplineInputKey(static_cast<float>(PointIndex), CoordinateSpace, bUseScale);
}

float USplineComponent::GetDistanceAlongSplineAtSplinePoint(int32 PointIndex) const
{
	// A closed loop also accepts the index one past the last point. It stands for the return to
	// point 0 and gives the full length.
	if (!Points.IsValidIndex(PointIndex) && !(bClosedLoop && PointIndex == Points.Num()))
	{
		return 0.0f;
	}
	return GetDistanceAlongSplineAtSplineInputKey(static_cast<float>(PointIndex));
}

// ---- lengths ----
float USplineComponent::GetSplineLength() const
{
	// The last table entry is the total, as of the latest UpdateSpline.
	return Reparam.Num() > 0 ? static_cast<float>(Reparam.Last().Key) : 0.0f;
}

float USplineComponent::GetInputKeyValueAtDistanceAlongSpline(float Distance) const
{
	// Also covers a spline without segments, whose table holds just the start entry.
	if (Reparam.Num() < 2 || FMath::IsNaN(Distance) || Distance <= 0.0f)
	{
		return 0.0f;
	}
	if (Distance >= Reparam.Last().Key)
	{
		return Reparam.Last().Value;
	}
	// The first entry at or beyond the distance.
	int32 Lo = 0;
	int32 Hi = Reparam.Num() - 1;
	// Entry Hi is at or beyond Distance throughout: that holds at the start because the end was
	// handled above. The loop narrows until Lo meets it.
	while (Lo < Hi)
	{
		const int32 Mid = (Lo + Hi) / 2;
		if (Reparam[Mid].Key < Distance)
		{
			Lo = Mid + 1;
		}
		else
		{
			Hi = Mid;
		}
	}
	const TPair<double, float>& B = Reparam[Lo];
	// Lo is at least 1 here, because entry 0 has distance 0 and Distance is positive.
	const TPair<double, float>& A = Reparam[Lo - 1];
	const double Span = B.Key - A.Key;
	// Between entries the key is taken to grow evenly with distance. For entries at distance 40
	// with key 0.4 and distance 50 with key 0.5, a distance of 45 gives key 0.45.
	const double Alpha = Span > 0.0 ? (Distance - A.Key) / Span : 0.0;
	return static_cast<float>(A.Value + (B.Value - A.Value) * Alpha);
}

// Expects UpdateSpline to have run since the points last changed, because the current segment
// number is used to index the stored table.
float USplineComponent::GetDistanceAlongSplineAtSplineInputKey(float InKey) const
{
	int32 S = 0;
	double T = 0.0;
	if (!LocateSegment(InKey, S, T))
	{
		return 0.0f;
	}
	const int32 Steps = FMath::Max(1, ReparamStepsPerSegment);
	// Whole steps from the table, the rest measured.
	const int32 Step = FMath::Min(static_cast<int32>(T * Steps), Steps);
	const double Base = Reparam[S * Steps + Step].Key;
	// With 10 steps and T = 0.37, Step is 3: the table supplies the distance at 0.3, and the
	// stretch from 0.3 to 0.37 is integrated. At T = 1 Step is 10 and nothing is left to measure.
	return static_cast<float>(Base + SegmentLength(S, static_cast<double>(Step) / Steps, T));
}

// ---- at a key ----
FVector USplineComponent::GetLocationAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	const FVector Local = EvalPosition(InKey);
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformPosition(Local) : Local;
}

FVector USplineComponent::GetTangentAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	const FVector Local = EvalDerivative(InKey);
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformVector(Local) : Local;
}

FVector USplineComponent::GetDirectionAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	const FVector Local = EvalDerivative(InKey).GetSafeNormal();
	// Normalised again after the transform because the component's scale can change the length.
	// Where the derivative is zero, as on a constant segment, the result is the zero vector.
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentTransform().TransformVector(Local).GetSafeNormal() : Local;
}

FQuat USplineComponent::GetQuaternionAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	const FVector Direction = EvalDerivative(InKey).GetSafeNormal();
	const FVector Up = EvalPointRotation(InKey).RotateVector(DefaultUpVector);
	// X is kept exactly along the curve and Z is turned as near to Up as a right angle to X
	// allows, so the direction wins when the two are not perpendicular.
	const FQuat Local = FRotationMatrix::MakeFromXZ(Direction, Up).ToQuat();
	// The component's rotation is applied without its scale.
	return CoordinateSpace == ESplineCoordinateSpace::World ? GetComponentQuat() * Local : Local;
}

FRotator USplineComponent::GetRotationAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetQuaternionAtSplineInputKey(InKey, CoordinateSpace).Rotator();
}

FVector USplineComponent::GetUpVectorAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// The up axis of the finished frame, at right angles to the curve, so it can differ from the
	// vector given to SetUpVectorAtSplinePoint.
	return GetQuaternionAtSplineInputKey(InKey, CoordinateSpace).RotateVector(FVector::UpVector);
}

FVector USplineComponent::GetRightVectorAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetQuaternionAtSplineInputKey(InKey, CoordinateSpace).RotateVector(FVector::RightVector);
}

float USplineComponent::GetRollAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return static_cast<float>(GetRotationAtSplineInputKey(InKey, CoordinateSpace).Roll);
}

FVector USplineComponent::GetScaleAtSplineInputKey(float InKey) const
{
	if (Points.Num() == 0)
	{
		return FVector::OneVector;
	}
	int32 S = 0;
	double T = 0.0;
	if (!LocateSegment(InKey, S, T))
	{
		return Points[0].Scale;
	}
	// Scale is blended evenly, without the easing used for rotation: halfway between 1 and 3 is 2.
	// The component's own scale is not included.
	return Points[S].Scale + (Points[NextIndex(S)].Scale - Points[S].Scale) * T;
}

FTransform USplineComponent::GetTransformAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale) const
{
	// Built in local space and composed with the component at the end, so a world result carries
	// the component's scale even when bUseScale is false.
	const FTransform Local(GetQuaternionAtSplineInputKey(InKey, ESplineCoordinateSpace::Local), EvalPosition(InKey),
		bUseScale ? GetScaleAtSplineInputKey(InKey) : FVector::OneVector);
	return CoordinateSpace == ESplineCoordinateSpace::World ? Local * GetComponentTransform() : Local;
}

// ---- at a distance ----
#define KESTO_AT_DISTANCE(Result, Name, KeyName)                                                              \
	Result USplineComponent::Name(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const         \
	{                                                                                                        \
		return KeyName(GetInputKeyValueAtDistanceAlongSpline(Distance), CoordinateSpace);                   \
	}
// Each line defines a getter that turns the distance into a key and calls the key-based version.
// Distances below zero or past the end therefore answer for the ends of the spline.
KESTO_AT_DISTANCE(FVector, GetLocationAtDistanceAlongSpline, GetLocationAtSplineInputKey)
KESTO_AT_DISTANCE(FVector, GetTangentAtDistanceAlongSpline, GetTangentAtSplineInputKey)
KESTO_AT_DISTANCE(FVector, GetDirectionAtDistanceAlongSpline, GetDirectionAtSplineInputKey)
KESTO_AT_DISTANCE(FQuat, GetQuaternionAtDistanceAlongSpline, GetQuaternionAtSplineInputKey)
KESTO_AT_DISTANCE(FRotator, GetRotationAtDistanceAlongSpline, GetRotationAtSplineInputKey)
KESTO_AT_DISTANCE(FVector, GetUpVectorAtDistanceAlongSpline, GetUpVectorAtSplineInputKey)
KESTO_AT_DISTANCE(FVector, GetRightVectorAtDistanceAlongSpline, GetRightVectorAtSplineInputKey)
KESTO_AT_DISTANCE(float, GetRollAtDistanceAlongSpline, GetRollAtSplineInputKey)
#undef KESTO_AT_DISTANCE

FVector USplineComponent::GetScaleAtDistanceAlongSpline(float Distance) const
{
	return GetScaleAtSplineInputKey(GetInputKeyValueAtDistanceAlongSpline(Distance));
}

FTransform USplineComponent::GetTransformAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale) const
{
	return GetTransformAtSplineInputKey(GetInputKeyValueAtDistanceAlongSpline(Distance), CoordinateSpace, bUseScale);
}

// ---- at a time ----
FVector USplineComponent::GetLocationAtTime(float Time, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseConstantVelocity) const
{
	return GetTransformAtTime(Time, CoordinateSpace, bUseConstantVelocity).GetLocation();
}

FTransform USplineComponent::GetTransformAtTime(float Time, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseConstantVelocity,
	bool bUseScale) const
{
	// A spline without a duration stays at its start, which also avoids dividing by zero below.
	if (Duration == 0.0f)
	{
		return GetTransformAtSplineInputKey(0.0f, CoordinateSpace, bUseScale);
	}
	// Not limited or wrapped here; the lookups below clamp it, so a time past Duration stays at
	// the end of the spline.
	const float Fraction = Time / Duration;
	if (bUseConstantVelocity)
	{
		// Equal times cover equal distances. The other branch gives equal time to each segment
		// instead: with Duration 10, Time 2.5 and 4 segments it yields key 1, however long the
		// first segment is.
		return GetTransformAtDistanceAlongSpline(Fraction * GetSplineLength(), CoordinateSpace, bUseScale);
	}
	return GetTransformAtSplineInputKey(Fraction * MaxKey(), CoordinateSpace, bUseScale);
}

// ---- closest ----
float USplineComponent::FindInputKeyClosestToWorldLocation(const FVector& WorldLocation) const
{
	const int32 Segments = GetNumberOfSplineSegments();
	if (Segments == 0)
	{
		return 0.0f;
	}
	// The target is moved into local space once, so the many candidates can be compared without
	// being transformed.
	const FVector Local = GetComponentTransform().InverseTransformPosition(WorldLocation);
	// Coarse samples, then a golden-section search around the best one.
	constexpr int32 Samples = 32;
	double BestKey = 0.0;
	double BestDist = FVector::DistSquared(EvalPosition(0.0f), Local);
	// Tries 32 keys per segment, the final key included. The strict comparison below keeps the
	// lowest key on a tie.
	for (int32 i = 1; i <= Segments * Samples; ++i)
	{
		const double Key = static_cast<double>(i) / Samples;
		const double D = FVector::DistSquared(EvalPosition(static_cast<float>(Key)), Local);
		if (D < BestDist)
		{
			BestDist = D;
			BestKey = Key;
		}
	}
	// The bracket reaches one sample to each side, cut off at the ends of the spline. A best key
	// of 1.5 is refined between 1.46875 and 1.53125.
	double Lo = FMath::Max(0.0, BestKey - 1.0 / Samples);
	double Hi = FMath::Min(static_cast<double>(Segments), BestKey + 1.0 / Samples);
	constexpr double Golden = 0.6180339887498949;
	for (int32 Iteration = 0; Iteration < 60; ++Iteration)
	{
		// Two inner probes with A below B. Each pass keeps about 62% of the bracket.
		const double A = Hi - (Hi - Lo) * Golden;
		const double B = Lo + (Hi - Lo) * Golden;
		// If A is at least as near, the part above B is dropped, otherwise the part below A. This
		// assumes a single minimum inside the bracket.
		if (FVector::DistSquared(EvalPosition(static_cast<float>(A)), Local) <= FVector::DistSquared(EvalPosition(static_cast<float>(B)), Local))
		{
			Hi = B;
		}
		else
		{
			Lo = A;
		}
	}
	const double Key = 0.5 * (Lo + Hi);
	// The refined key is used only if it beats the coarse sample. Where the curve jumps or has
	// several minima close together, the search can end up farther away.
	return FVector::DistSquared(EvalPosition(static_cast<float>(Key)), Local) < BestDist ? static_cast<float>(Key) : static_cast<float>(BestKey);
}

FVector USplineComponent::FindLocationClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// The input is in world space here and in the next four methods; CoordinateSpace affects only
	// the result.
	return GetLocationAtSplineInputKey(FindInputKeyClosestToWorldLocation(WorldLocation), CoordinateSpace);
}

FVector USplineComponent::FindDirectionClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetDirectionAtSplineInputKey(FindInputKeyClosestToWorldLocation(WorldLocation), CoordinateSpace);
}

FVector USplineComponent::FindTangentClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetTangentAtSplineInputKey(FindInputKeyClosestToWorldLocation(WorldLocation), CoordinateSpace);
}

FRotator USplineComponent::FindRotationClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	return GetRotationAtSplineInputKey(FindInputKeyClosestToWorldLocation(WorldLocation), CoordinateSpace);
}

FTransform USplineComponent::FindTransformClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace,
	bool bUseScale) const
{
	return GetTransformAtSplineInputKey(FindInputKeyClosestToWorldLocation(WorldLocation), CoordinateSpace, bUseScale);
}

float USplineComponent::GetDistanceAlongSplineAtLocation(const FVector& InLocation, ESplineCoordinateSpace::Type CoordinateSpace) const
{
	// Here CoordinateSpace describes the input. The search takes world locations, so a local one
	// is converted first.
	const FVector World = CoordinateSpace == ESplineCoordinateSpace::World ? InLocation : GetComponentTransform().TransformPosition(InLocation);
	return GetDistanceAlongSplineAtSplineInputKey(FindInputKeyClosestToWorldLocation(World));
}

FBoxSphereBounds USplineComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (Points.Num() == 0)
	{
		// Without points the bounds shrink to the component's own location.
		return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
	}
	FBox Box(ForceInit);
	const int32 Segments = GetNumberOfSplineSegments();
	// Per segment. The box encloses sampled positions, not the exact extremes of the curve.
	constexpr int32 Samples = 16;
	// Covers a spline with a single point, for which the loop below does not run.
	Box += LocalToWorld.TransformPosition(Points[0].Position);
	for (int32 i = 1; i <= Segments * Samples; ++i)
	{
		// Samples are transformed before they are added, so the box fits the curve in the target
		// space. Transforming a finished local box could make it larger under rotation.
		Box += LocalToWorld.TransformPosition(EvalPosition(static_cast<float>(static_cast<double>(i) / Samples)));
	}
	return FBoxSphereBounds(Box);
}
