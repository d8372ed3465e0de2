// Procedural meshes and runtime virtual texture volumes.
#include "Components/RuntimeVirtualTextureComponent.h"
#include "ProceduralMeshComponent.h"
#include "UObject/Reflection.h"
#include "VT/RuntimeVirtualTexture.h"
#include "VT/RuntimeVirtualTextureVolume.h"
#include "VT/VirtualTextureBuilder.h"

KESTO_IMPLEMENT_CLASS(UProceduralMeshComponent, "/Script/ProceduralMeshComponent", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(URuntimeVirtualTexture, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UVirtualTextureBuilder, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(URuntimeVirtualTextureComponent, "/Script/Engine", CLASS_None)
{
	B.Property(&URuntimeVirtualTextureComponent::VirtualTexture, "VirtualTexture", UP::EditAnywhere | UP::BlueprintReadOnly);
	B.Property(&URuntimeVirtualTextureComponent::StreamingTexture, "StreamingTexture", UP::EditAnywhere);
}
KESTO_IMPLEMENT_CLASS(ARuntimeVirtualTextureVolume, "/Script/Engine", CLASS_None)
{
	B.Property(&ARuntimeVirtualTextureVolume::VirtualTextureComponent, "VirtualTextureComponent", UP::VisibleAnywhere | UP::BlueprintReadOnly);
}

// ---- procedural meshes ----
// The attributes given for vertex I; the others keep their defaults.
static void SetVertexAttributes(FProcMeshVertex& Vertex, int32 I, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0,
	const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents)
{
	// Each array may be empty or shorter than the vertex list. In UpdateMeshSection the vertex
	// isn't fresh, so an attribute not given keeps its earlier value.
	if (Normals.IsValidIndex(I))
	{
		Vertex.Normal = Normals[I];
	}
	if (UV0.IsValidIndex(I))
	{
		Vertex.UV0 = UV0[I];
	}
	if (VertexColors.IsValidIndex(I))
	{
		Vertex.Color = VertexColors[I];
	}
	if (Tangents.IsValidIndex(I))
	{
		Vertex.Tangent = Tangents[I];
	}
}

// Replaces the section at SectionIndex, growing the list if needed: index 2 on a component without
// sections makes three, the first two left at their defaults. The local box covers all the
// vertices, whether or not a triangle uses them, and later serves for both bounds and collision.
void UProceduralMeshComponent::CreateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles,
	const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents,
	bool bCreateCollision)
{
	if (SectionIndex < 0)
	{
		return;
	}
	if (SectionIndex >= Sections.Num())
	{
		Sections.SetNum(SectionIndex + 1);
	}
	// Taken after SetNum, which may move the array.
	FProcMeshSection& Section = Sections[SectionIndex];
	// The loops below append, so the old vertices, indices and box must go first.
	Section.Reset();
	for (int32 i = 0; i < Vertices.Num(); ++i)
	{
		FProcMeshVertex& Vertex = Section.ProcVertexBuffer.AddDefaulted_GetRef();
		Vertex.Position = Vertices[i];
		SetVertexAttributes(Vertex, i, Normals, UV0, VertexColors, Tangents);
		Section.SectionLocalBox += Vertices[i];
	}
	const int32 NumVertices = Vertices.Num();
	// One or two indices left over at the end are dropped: with 8 indices, i takes 0 and 3 but not
	// 6, as 6 + 2 is not below 8.
	for (int32 i = 0; i + 2 < Triangles.Num(); i += 3)
	{
		const int32 A = Triangles[i];
		const int32 B = Triangles[i + 1];
		const int32 C = Triangles[i + 2];
		// A triangle with an index out of range is left out whole, which keeps the index buffer in
		// threes and the casts to uint32 free of negative values.
		if (A < 0 || B < 0 || C < 0 || A >= NumVertices || B >= NumVertices || C >= NumVertices)
		{
			continue;
		}
		Section.ProcIndexBuffer.Add(static_cast<uint32>(A));
		Section.ProcIndexBuffer.Add(static_cast<uint32>(B));
		Section.ProcIndexBuffer.Add(static_cast<uint32>(C));
	}
	Section.bEnableCollision = bCreateCollision;
	SectionsChanged();
}

void UProceduralMeshComponent::CreateMeshSection_LinearColor(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles,
	const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FLinearColor>& VertexColors,
	const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision)
{
	TArray<FColor> Colors;
	for (const FLinearColor& Color : VertexColors)
	{
		// False skips the sRGB conversion, so the linear values are just scaled to bytes.
		Colors.Add(Color.ToFColor(false));
	}
	CreateMeshSection(SectionIndex, Vertices, Triangles, Normals, UV0, Colors, Tangents, bCreateCollision);
}

void UProceduralMeshComponent::UpdateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<FVector>& Normals,
	const TArray<FVector2D>& UV0, const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents)
{
	FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
	// An update brings no triangles, so the vertex count must match for the existing indices to
	// stay valid. Otherwise nothing changes.
	if (Section == nullptr || Vertices.Num() != Section->ProcVertexBuffer.Num())
	{
		return;
	}
	// Rebuilt from empty, so the box can also shrink when vertices move inwards.
	Section->SectionLocalBox = FBox(ForceInit);
	for (int32 i = 0; i < Vertices.Num(); ++i)
	{
		FProcMeshVertex& Vertex = Section->ProcVertexBuffer[i];
		Vertex.Position = Vertices[i];
		SetVertexAttributes(Vertex, i, Normals, UV0, VertexColors, Tangents);
		Section->SectionLocalBox += Vertices[i];
	}
	SectionsChanged();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex)
{
	if (Sections.IsValidIndex(SectionIndex))
	{
		// The slot is emptied but stays in the list, so later sections keep their indices.
		Sections[SectionIndex].Reset();
		SectionsChanged();
	}
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
	Sections.Empty();
	SectionsChanged();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility)
{
	if (Sections.IsValidIndex(SectionIndex))
	{
		Sections[SectionIndex].bSectionVisible = bNewVisibility;
		// Bounds need no update, because CalcBounds and the collision shapes count hidden sections
		// too.
		MarkRenderStateDirty();
	}
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32 SectionIndex) const
{
	return Sections.IsValidIndex(SectionIndex) && Sections[SectionIndex].bSectionVisible;
}

// The pointer goes into Sections, so don't keep it: creating a section at a higher index or
// clearing them all can leave it dangling.
FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex)
{
	return Sections.IsValidIndex(SectionIndex) ? &Sections[SectionIndex] : nullptr;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const
{
	return Sections.IsValidIndex(SectionIndex) ? &Sections[SectionIndex] : nullptr;
}

void UProceduralMeshComponent::SectionsChanged()
{
	UpdateBounds();
	MarkRenderStateDirty();
}

FBoxSphereBounds UProceduralMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	FBox Box(ForceInit);
	for (const FProcMeshSection& Section : Sections)
	{
		Box += Section.SectionLocalBox;
	}
	// No section holds a vertex, so the bounds are a point at the component's location.
	if (!Box.IsValid)
	{
		return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
	}
	return FBoxSphereBounds(Box).TransformBy(LocalToWorld);
}

// Collision is one oriented box around the vertices of each section that asks for it; the
// triangles themselves aren't used. A section without vertices has no valid box and adds nothing.
void UProceduralMeshComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	const FTransform World = GetComponentTransform();
	for (const FProcMeshSection& Section : Sections)
	{
		if (Section.bEnableCollision && Section.SectionLocalBox.IsValid)
		{
			OutShapes.Add(PlaceLocalBox(Section.SectionLocalBox, World));
		}
	}
}

// ---- virtual textures ----
void URuntimeVirtualTextureComponent::SetVirtualTexture(URuntimeVirtualTexture* InVirtualTexture)
{
	VirtualTexture = InVirtualTexture;
	// The bounds depend on the transform alone, so a new texture needs no UpdateBounds.
	MarkRenderStateDirty();
}

// The component's location is a corner of the box, not its centre: unrotated at scale 100, the box
// reaches from there to 100 along each axis, with its centre at 50.
FBoxSphereBounds URuntimeVirtualTextureComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The unit box from (0,0,0) to (1,1,1), placed and scaled by the transform.
	return FBoxSphereBounds(FBox(FVector::ZeroVector, FVector::OneVector)).TransformBy(LocalToWorld);
}

ARuntimeVirtualTextureVolume::ARuntimeVirtualTextureVolume()
{
	VirtualTextureComponent = CreateDefaultSubobject<URuntimeVirtualTextureComponent>(TEXT("VirtualTextureComponent"));
	// As the root, this component carries the actor's transform, so moving or scaling the volume
	// changes the box it covers.
	RootComponent = VirtualTextureComponent;
}
