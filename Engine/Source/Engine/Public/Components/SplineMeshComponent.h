/*
 * Holds the parameters that bend a static mesh along a curve, with setters, getters and a point
 * evaluator. Evaluation, bounds and collision shapes work from the shared state in SplineParams,
 * SplineUpDir and ForwardAxis. These fields are public, so code can also write them directly,
 * without passing through a setter or its bUpdateMesh argument.
 */
#pragma once

#include "Components/StaticMeshComponent.h"

namespace ESplineMeshAxis
{
	// Unscoped inside a namespace, so values are written ESplineMeshAxis::X yet still convert to
	// integers implicitly.
	enum Type : uint8
	{
		X,
		Y,
		Z,
	};
}

// The defaults describe a straight segment of 100 units along X: with both tangents equal to
// EndPos minus StartPos, the Hermite terms reduce to StartPos + Alpha * 100, so Alpha 0.25 gives X
// = 25.
struct FSplineMeshParams
{
	FVector StartPos = FVector::ZeroVector;
	FVector StartTangent = FVector(100.0, 0.0, 0.0);
	FVector2D StartScale = FVector2D(1.0, 1.0);
	float StartRoll = 0.0f;
	FVector2D StartOffset = FVector2D(0.0, 0.0);
	FVector EndPos = FVector(100.0, 0.0, 0.0);
	FVector EndTangent = FVector(100.0, 0.0, 0.0);
	FVector2D EndScale = FVector2D(1.0, 1.0);
	float EndRoll = 0.0f;
	FVector2D EndOffset = FVector2D(0.0, 0.0);
};

// A static mesh bent along one Hermite segment (start and end position and
// tangent, in the component's space). Nothing is drawn: the bounds cover the
// curve widened by the mesh's cross-section, and callers read the parameters.
class USplineMeshComponent : public UStaticMeshComponent
{
	KESTO_DECLARE_CLASS(USplineMeshComponent, UStaticMeshComponent)

public:
	FSplineMeshParams SplineParams;
	FVector SplineUpDir = FVector::UpVector;
	ESplineMeshAxis::Type ForwardAxis = ESplineMeshAxis::X;

	void SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent,
		bool bUpdateMesh = true);
	void SetStartPosition(const FVector& StartPos, bool bUpdateMesh = true);
	void SetStartTangent(const FVector& StartTangent, bool bUpdateMesh = true);
	void SetEndPosition(const FVector& EndPos, bool bUpdateMesh = true);
	void SetEndTangent(const FVector& EndTangent, bool bUpdateMesh = true);
	void SetStartScale(const FVector2D& StartScale, bool bUpdateMesh = true);
	void SetEndScale(const FVector2D& EndScale, bool bUpdateMesh = true);
	void SetStartRoll(float StartRoll, bool bUpdateMesh = true);
	void SetEndRoll(float EndRoll, bool bUpdateMesh = true);
	void SetStartOffset(const FVector2D& StartOffset, bool bUpdateMesh = true);
	void SetEndOffset(const FVector2D& EndOffset, bool bUpdateMesh = true);
	void SetForwardAxis(ESplineMeshAxis::Type InForwardAxis, bool bUpdateMesh = true);
	void SetSplineUpDir(const FVector& InSplineUpDir, bool bUpdateMesh = true);
	// The getters return copies, so changing a result leaves the component as it was. The offsets
	// and the up direction have no getter and are read from the fields.
	FVector GetStartPosition() const { return SplineParams.StartPos; }
	FVector GetStartTangent() const { return SplineParams.StartTangent; }
	FVector GetEndPosition() const { return SplineParams.EndPos; }
	FVector GetEndTangent() const { return SplineParams.EndTangent; }
	FVector2D GetStartScale() const { return SplineParams.StartScale; }
	FVector2D GetEndScale() const { return SplineParams.EndScale; }
	float GetStartRoll() const { return SplineParams.StartRoll; }
	float GetEndRoll() const { return SplineParams.EndRoll; }
	ESplineMeshAxis::Type GetForwardAxis() const { return ForwardAxis; }
	void UpdateMesh();

	// The curve's point at Alpha (0 to 1), in the component's space.
	FVector EvalPosition(double Alpha) const;

	// Bounds and collision shapes are both overridden because the box of the unbent mesh need not
	// contain the curve.
	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;
};
