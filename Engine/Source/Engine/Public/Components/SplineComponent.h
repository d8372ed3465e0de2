#pragma once

#include "Components/PrimitiveComponent.h"

namespace ESplinePointType
{
	enum Type : uint8
	{
		Linear,
		Curve,
		Constant,
		CurveClamped,
		CurveCustomTangent,
	};
}

namespace ESplineCoordinateSpace
{
	enum Type : uint8
	{
		Local,
		World,
	};
}

// One point of a spline, in the component's space.
struct FSplinePoint
{
	float InputKey = 0.0f;
	FVector Position = FVector::ZeroVector;
	FVector ArriveTangent = FVector::ZeroVector;
	FVector LeaveTangent = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	FVector Scale = FVector::OneVector;
	ESplinePointType::Type Type = ESplinePointType::Curve;

	FSplinePoint() = default;
	FSplinePoint(float InInputKey, const FVector& InPosition, ESplinePointType::Type InType = ESplinePointType::Curve)
		: InputKey(InInputKey), Position(InPosition), Type(InType)
	{
	}
	FSplinePoint(float InInputKey, const FVector& InPosition, const FVector& InArriveTangent, const FVector& InLeaveTangent,
		const FRotator& InRotation = FRotator::ZeroRotator, const FVector& InScale = FVector::OneVector,
		ESplinePointType::Type InType = ESplinePointType::CurveCustomTangent)
		: InputKey(InInputKey), Position(InPosition), ArriveTangent(InArriveTangent), LeaveTangent(InLeaveTangent), Rotation(InRotation),
		  Scale(InScale), Type(InType)
	{
	}
};

// A path through points: the input key of point i is i, each segment is a cubic
// Hermite curve between its points' leave and arrive tangents (per unit of key),
// a closed loop adds the segment from the last point back to the first. Curve
// points get automatic tangents, (next - previous) / (key span), an end point of
// an open spline standing in for its missing neighbour; setting a tangent makes
// the point's tangents user-set. Distances go through a table of
// ReparamStepsPerSegment steps per segment (distance measured by Gauss-Legendre
// quadrature), interpolated linearly, so that a distance maps to a key.
// Rotation at a key: X along the tangent, Z towards the up vector, which is
// DefaultUpVector turned by the points' rotations (interpolated between points).
class USplineComponent : public UPrimitiveComponent
{
	KESTO_DECLARE_CLASS(USplineComponent, UPrimitiveComponent)

public:
	USplineComponent();

	int32 ReparamStepsPerSegment = 10;
	float Duration = 1.0f;
	FVector DefaultUpVector = FVector::UpVector;
	bool bDrawDebug = true;

	// ---- editing ----
	void ClearSplinePoints(bool bUpdateSpline = true);
	void AddSplinePoint(const FVector& Position, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void AddSplinePointAtIndex(const FVector& Position, int32 Index, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void AddPoint(const FSplinePoint& Point, bool bUpdateSpline = true);
	void AddPoints(const TArray<FSplinePoint>& Points, bool bUpdateSpline = true);
	void SetSplinePoints(const TArray<FVector>& Points, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void RemoveSplinePoint(int32 Index, bool bUpdateSpline = true);
	void SetLocationAtSplinePoint(int32 PointIndex, const FVector& InLocation, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void SetTangentAtSplinePoint(int32 PointIndex, const FVector& InTangent, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void SetTangentsAtSplinePoint(int32 PointIndex, const FVector& InArriveTangent, const FVector& InLeaveTangent,
		ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void SetRotationAtSplinePoint(int32 PointIndex, const FRotator& InRotation, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void SetUpVectorAtSplinePoint(int32 PointIndex, const FVector& InUpVector, ESplineCoordinateSpace::Type CoordinateSpace, bool bUpdateSpline = true);
	void SetScaleAtSplinePoint(int32 PointIndex, const FVector& InScaleVector, bool bUpdateSpline = true);
	void SetSplinePointType(int32 PointIndex, ESplinePointType::Type Type, bool bUpdateSpline = true);
	ESplinePointType::Type GetSplinePointType(int32 PointIndex) const;
	void SetClosedLoop(bool bInClosedLoop, bool bUpdateSpline = true);
	bool IsClosedLoop() const { return bClosedLoop; }
	void SetDefaultUpVector(const FVector& UpVector, ESplineCoordinateSpace::Type CoordinateSpace);
	// Recomputes automatic tangents and the distance table.
	void UpdateSpline();

	// ---- points ----
	int32 GetNumberOfSplinePoints() const { return Points.Num(); }
	int32 GetNumberOfSplineSegments() const;
	const TArray<FSplinePoint>& GetSplinePoints() const { return Points; }
	FVector GetLocationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetArriveTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetLeaveTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetTangentAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	// The point's location and leave tangent.
	void GetLocationAndTangentAtSplinePoint(int32 PointIndex, FVector& Location, FVector& Tangent,
		ESplineCoordinateSpace::Type CoordinateSpace) const;
	FRotator GetRotationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetDirectionAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetUpVectorAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetRightVectorAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FTransform GetTransformAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale = false) const;
	float GetDistanceAlongSplineAtSplinePoint(int32 PointIndex) const;

	// ---- lengths and keys ----
	// In the component's units (the component's scale is not applied).
	float GetSplineLength() const;
	float GetInputKeyValueAtDistanceAlongSpline(float Distance) const;
	float GetInputKeyAtDistanceAlongSpline(float Distance) const { return GetInputKeyValueAtDistanceAlongSpline(Distance); }
	float GetDistanceAlongSplineAtSplineInputKey(float InKey) const;

	// ---- at an input key ----
	FVector GetLocationAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetTangentAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetDirectionAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FQuat GetQuaternionAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FRotator GetRotationAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetUpVectorAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetRightVectorAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	float GetRollAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetScaleAtSplineInputKey(float InKey) const;
	FTransform GetTransformAtSplineInputKey(float InKey, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale = false) const;

	// ---- at a distance along the spline ----
	FVector GetLocationAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetTangentAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetDirectionAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FQuat GetQuaternionAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FRotator GetRotationAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetUpVectorAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetRightVectorAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	float GetRollAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector GetScaleAtDistanceAlongSpline(float Distance) const;
	FTransform GetTransformAtDistanceAlongSpline(float Distance, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseScale = false) const;

	// ---- at a time (0 to Duration: by key, or by distance with constant velocity) ----
	FVector GetLocationAtTime(float Time, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseConstantVelocity = false) const;
	FTransform GetTransformAtTime(float Time, ESplineCoordinateSpace::Type CoordinateSpace, bool bUseConstantVelocity = false,
		bool bUseScale = false) const;

	// ---- closest to a world location ----
	float FindInputKeyClosestToWorldLocation(const FVector& WorldLocation) const;
	FVector FindLocationClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector FindDirectionClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector FindTangentClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FRotator FindRotationClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FTransform FindTransformClosestToWorldLocation(const FVector& WorldLocation, ESplineCoordinateSpace::Type CoordinateSpace,
		bool bUseScale = false) const;
	float GetDistanceAlongSplineAtLocation(const FVector& InLocation, ESplineCoordinateSpace::Type CoordinateSpace) const;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

	// Local-space evaluation of the position curve (the segment's Hermite form).
	FVector EvalPosition(float InKey) const;
	FVector EvalDerivative(float InKey) const;

private:
	template <typename FEdit>
	void EditPoint(int32 PointIndex, bool bUpdateSpline, FEdit&& Edit);
	// The segment a key falls in and the key's fraction inside it.
	bool LocateSegment(float InKey, int32& OutSegment, double& OutT) const;
	double SegmentLength(int32 Segment, double T0, double T1) const;
	FQuat EvalPointRotation(float InKey) const;
	int32 NextIndex(int32 Index) const;
	float MaxKey() const;
	FVector ToLocalVector(const FVector& V, ESplineCoordinateSpace::Type CoordinateSpace) const;
	FVector ToLocalPosition(const FVector& V, ESplineCoordinateSpace::Type CoordinateSpace) const;

	TArray<FSplinePoint> Points;
	bool bClosedLoop = false;
	// Distance table: (distance, key) pairs, ascending.
	TArray<TPair<double, float>> Reparam;
};
