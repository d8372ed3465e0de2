#pragma once

// For a person to look at a world: the splines as polylines, meshes, instances and
// shapes as boxes of their bounds (turned with them), procedural sections as their
// triangles; written as OBJ (engine units, Z up, X forward, Y right) and as a
// top-down PNG (X to the right, Y downwards) or a side view (X to the right, Z
// upwards), the whole scene fitted in. Tools may add their own boxes, lines and
// poses (arrows) to a collected world or to an empty export.

#include "CoreMinimal.h"

class USplineComponent;
class UWorld;

struct FWorldExportBox
{
	FVector Center = FVector::ZeroVector;
	FQuat Rotation = FQuat::Identity;
	FVector Extent = FVector::ZeroVector;
	FColor Color;
	FString Name;
	// The OBJ group it is written in (none when empty).
	FString Group;

	// The box Local (a mesh's bounds) takes when placed by ToWorld.
	static FWorldExportBox FromBounds(const FBox& Local, const FTransform& ToWorld, const FColor& Color, const FString& Name);

	// The eight corners (X, Y, Z signs as bits 0, 1, 2).
	void GetCorners(FVector OutCorners[8]) const;
};

struct FWorldExportPolyline
{
	TArray<FVector> Points;
	FColor Color;
	FString Name;
};

struct FWorldExportMesh
{
	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	FColor Color;
	FString Name;
};

class FWorldExport
{
public:
	// Collects the registered components of the world's actors (spawn order),
	// leaving out destroyed ones. Splines are sampled every SplineStep units.
	explicit FWorldExport(const UWorld* World, double SplineStep = 100.0);

	const TArray<FWorldExportPolyline>& GetPolylines() const { return Polylines; }
	const TArray<FWorldExportBox>& GetBoxes() const { return Boxes; }
	const TArray<FWorldExportMesh>& GetMeshes() const { return Meshes; }
	// Everything's extent; an empty scene is an empty box.
	FBox GetSceneBox() const;

	void AddBox(FWorldExportBox Box) { Boxes.Add(MoveTemp(Box)); }
	void AddPolyline(FWorldExportPolyline Line) { Polylines.Add(MoveTemp(Line)); }
	// A spline in world space, a point every Step units.
	void AddSpline(const USplineComponent& Spline, double Step, const FColor& Color, const FString& Name);
	// A pose as an arrow of Length along its X axis, its head barbed in the pose's XY and
	// XZ planes (seen from above and from the side).
	void AddArrow(const FTransform& Pose, double Length, const FColor& Color, const FString& Name);

	FString ToObj() const;
	enum class EView
	{
		TopDown, // X to the right, Y downwards
		Side,    // X to the right, Z upwards
	};
	// RGBA rows of a Width × Height picture.
	TArray<uint8> Render(int32 Width, int32 Height, EView View) const;
	TArray<uint8> RenderTopDown(int32 Width, int32 Height) const { return Render(Width, Height, EView::TopDown); }

	// Written whole through the file layer (a failure leaves no partial file).
	bool WriteObj(const FString& Path, FString& OutError) const;
	bool WritePng(const FString& Path, int32 Width, int32 Height, FString& OutError, EView View = EView::TopDown) const;

	// A PNG (8-bit RGBA) of the pixels, or empty on a fault.
	static TArray<uint8> EncodePng(const TArray<uint8>& Rgba, int32 Width, int32 Height);

private:
	TArray<FWorldExportPolyline> Polylines;
	TArray<FWorldExportBox> Boxes;
	TArray<FWorldExportMesh> Meshes;
};
