// Procedural mesh sections and runtime virtual texture volumes.
#include "Components/RuntimeVirtualTextureComponent.h"
#include "Engine/World.h"
#include "ProceduralMeshComponent.h"
#include "VT/RuntimeVirtualTexture.h"
#include "VT/RuntimeVirtualTextureVolume.h"

#include <gtest/gtest.h>

namespace
{
	class WorldObjectsTest : public ::testing::Test
	{
	protected:
		void SetUp() override { World = UWorld::CreateWorld(TEXT("ObjectsWorld")); }
		void TearDown() override
		{
			// The world lets go of its actors first, so that the collection after it can take
			// them.
			World->DestroyWorld();
			CollectGarbage();
		}
		UWorld* World = nullptr;
	};
}

TEST_F(WorldObjectsTest, MeshSectionsKeepWholeValidTrianglesAndGiveBoundsAndCollision)
{
	AActor* Actor = World->SpawnActor<AActor>();
	UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(Actor, TEXT("Procedural Mesh"));
	Actor->SetRootComponent(Mesh);
	Mesh->RegisterComponent();
	Mesh->SetWorldLocation(FVector(1000.0, 0.0, 0.0));
	const TArray<FVector> Vertices = {FVector(0.0, 0.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(0.0, 100.0, 50.0)};
	// One good triangle, one naming vertex 7, one negative index, two indices left over.
	Mesh->CreateMeshSection(1, Vertices, {0, 1, 2, 0, 7, 1, -1, 0, 1, 2, 1}, {}, {FVector2D(0.5, 0.5)}, {}, {}, true);
	// Section 1 is created first, so index 0 is filled with an empty section and the count is 2,
	// not 1.
	ASSERT_EQ(Mesh->GetNumSections(), 2);
	const FProcMeshSection* Section = Mesh->GetProcMeshSection(1);
	ASSERT_NE(Section, nullptr);
	// The eleven indices make three whole triples and two left over. Only the first triple names
	// vertices from 0 to 2 throughout, so it alone remains.
	EXPECT_EQ(Section->ProcIndexBuffer, (TArray<uint32>{0, 1, 2}));
	EXPECT_EQ(Section->ProcVertexBuffer.Num(), 3);
	// Attribute arrays may be shorter than the vertex array. One UV was given and goes to vertex
	// 0; no normals were given, so they default to straight up.
	EXPECT_EQ(Section->ProcVertexBuffer[0].UV0, FVector2D(0.5, 0.5));
	EXPECT_EQ(Section->ProcVertexBuffer[1].Normal, FVector(0.0, 0.0, 1.0));
	// World bounds are the vertices' extremes moved by the component's 1000 along X.
	EXPECT_EQ(Mesh->Bounds.GetBox(), FBox(FVector(1000.0, 0.0, 0.0), FVector(1100.0, 100.0, 50.0)));
	EXPECT_EQ(Mesh->GetProcMeshSection(0)->ProcVertexBuffer.Num(), 0);
	EXPECT_EQ(Mesh->GetProcMeshSection(5), nullptr);

	TArray<FOverlapResult> Results;
	// The sphere sits at the centre of those bounds, which is also a point on the slanted
	// triangle.
	EXPECT_TRUE(World->OverlapMultiByObjectType(Results, FVector(1050.0, 50.0, 25.0), FQuat::Identity,
		FCollisionObjectQueryParams(ECC_WorldStatic), FCollisionShape::MakeSphere(1.0f)));

	// A different vertex count is refused; the same count moves the vertices.
	Mesh->UpdateMeshSection(1, {FVector::ZeroVector}, {}, {}, {}, {});
	EXPECT_EQ(Mesh->GetProcMeshSection(1)->ProcVertexBuffer.Num(), 3);
	Mesh->UpdateMeshSection(1, {FVector(0.0, 0.0, 0.0), FVector(10.0, 0.0, 0.0), FVector(0.0, 10.0, 0.0)}, {}, {}, {}, {});
	// The update must refresh the bounds too: the far corner shrinks from (1100, 100, 50) to
	// (1010, 10, 0).
	EXPECT_EQ(Mesh->Bounds.GetBox(), FBox(FVector(1000.0, 0.0, 0.0), FVector(1010.0, 10.0, 0.0)));
	Mesh->ClearAllMeshSections();
	EXPECT_EQ(Mesh->GetNumSections(), 0);
	// The probe lies where the updated triangle was, so a hit would mean that collision outlived
	// the sections.
	EXPECT_FALSE(World->OverlapMultiByObjectType(Results, FVector(1005.0, 5.0, 0.0), FQuat::Identity,
		FCollisionObjectQueryParams(ECC_WorldStatic), FCollisionShape::MakeSphere(1.0f)));
}

TEST_F(WorldObjectsTest, AVirtualTextureVolumeSpansItsScaledUnitBox)
{
	// The unit box runs from 0 to 1 on each axis, so the actor's location is its minimum corner,
	// not its centre: X goes from 100 to 100 + 5000 = 5100.
	const FTransform Placed(FQuat::Identity, FVector(100.0, 200.0, 0.0), FVector(5000.0, 4000.0, 300.0));
	ARuntimeVirtualTextureVolume* Volume = World->SpawnActor<ARuntimeVirtualTextureVolume>(ARuntimeVirtualTextureVolume::StaticClass(), Placed);
	ASSERT_NE(Volume, nullptr);
	ASSERT_NE(Volume->VirtualTextureComponent, nullptr);
	EXPECT_EQ(Volume->GetRootComponent(), Volume->VirtualTextureComponent);
	EXPECT_EQ(Volume->VirtualTextureComponent->Bounds.GetBox(), FBox(FVector(100.0, 200.0, 0.0), FVector(5100.0, 4200.0, 300.0)));
	URuntimeVirtualTexture* Texture = NewObject<URuntimeVirtualTexture>();
	// Only growth is compared, because setup may already have dirtied the state.
	const int32 Before = Volume->VirtualTextureComponent->GetRenderStateDirtyCount();
	Volume->VirtualTextureComponent->SetVirtualTexture(Texture);
	EXPECT_EQ(Volume->VirtualTextureComponent->GetVirtualTexture(), Texture);
	EXPECT_GT(Volume->VirtualTextureComponent->GetRenderStateDirtyCount(), Before);
	Texture->MarkAsGarbage();
}
