#pragma once

// For a person to look at a world: the splines as polylines, meshes, instances and
// shapes as boxes of their bounds (turned with them), procedural sections as their
// triangles; written as OBJ (engine units, Z up, X forward, Y right) and as a
// top-down PNG (X to the right, Y downwards, the whole scene fitted in).

#include "CoreMinimal.h"

class UWorld;

struct FWorldExportBox
{
	FVector Center = FVector::ZeroVector;
	FQuat Rotation = FQuat::Identity;
	FVector Extent = FVector::ZeroVector;
	FColor Color;
	FString Name;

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

	FString ToObj() const;
	// RGBA rows of a Width × Height top-down picture.
	TArray<uint8> RenderTopDown(int32 Width, int32 Height) const;

	// Written whole through the file layer (a failure leaves no partial file).
	bool WriteObj(const FString& Path, FString& OutError) const;
	bool WritePng(const FString& Path, int32 Width, int32 Height, FString& OutError) const;

	// A PNG (8-bit RGBA) of the pixels, or empty on a fault.
	static TArray<uint8> EncodePng(const TArray<uint8>& Rgba, int32 Width, int32 Height);

private:
	TArray<FWorldExportPolyline> Polylines;
	TArray<FWorldExportBox> Boxes;
	TArray<FWorldExportMesh> Meshes;
};
