#pragma once

#include "Components/MeshComponent.h"

struct FProcMeshTangent
{
	FVector TangentX = FVector(1.0, 0.0, 0.0);
	bool bFlipTangentY = false;

	FProcMeshTangent() = default;
	FProcMeshTangent(double X, double Y, double Z) : TangentX(X, Y, Z) {}
	FProcMeshTangent(const FVector& InTangentX, bool bInFlipTangentY) : TangentX(InTangentX), bFlipTangentY(bInFlipTangentY) {}
};

struct FProcMeshVertex
{
	FVector Position = FVector::ZeroVector;
	FVector Normal = FVector(0.0, 0.0, 1.0);
	FProcMeshTangent Tangent;
	FColor Color = FColor(255, 255, 255, 255);
	FVector2D UV0 = FVector2D(0.0, 0.0);
};

struct FProcMeshSection
{
	TArray<FProcMeshVertex> ProcVertexBuffer;
	TArray<uint32> ProcIndexBuffer;
	FBox SectionLocalBox = FBox(ForceInit);
	bool bEnableCollision = false;
	bool bSectionVisible = true;

	void Reset() { *this = FProcMeshSection(); }
};

// A mesh made at run time from sections of vertices and triangles (in the
// component's space). Nothing is drawn; the sections are kept for whoever reads
// them (bounds, overlap queries by box, export).
class UProceduralMeshComponent : public UMeshComponent
{
	KESTO_DECLARE_CLASS(UProceduralMeshComponent, UMeshComponent)

public:
	// Missing normals, colours, coordinates or tangents take defaults; the index
	// list is cut to whole triangles, and a triangle naming a vertex that does
	// not exist is left out.
	void CreateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles, const TArray<FVector>& Normals,
		const TArray<FVector2D>& UV0, const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision);
	void CreateMeshSection_LinearColor(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles,
		const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FLinearColor>& VertexColors,
		const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision);
	// Moves the vertices of a section (same count); others are refused.
	void UpdateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0,
		const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents);
	void ClearMeshSection(int32 SectionIndex);
	void ClearAllMeshSections();
	void SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility);
	bool IsMeshSectionVisible(int32 SectionIndex) const;
	int32 GetNumSections() const { return Sections.Num(); }
	FProcMeshSection* GetProcMeshSection(int32 SectionIndex);
	const FProcMeshSection* GetProcMeshSection(int32 SectionIndex) const;

	bool bUseComplexAsSimpleCollision = true;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	// The box of each section with collision.
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

private:
	void SectionsChanged();

	TArray<FProcMeshSection> Sections;
};
