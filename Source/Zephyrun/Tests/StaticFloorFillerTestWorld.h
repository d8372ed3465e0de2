#pragma once

// The floor world with a floor filler over it, meshes for its assets and a
// content class of the filler that records what its events are told.
#include "CPP_BaseStaticFloorFiller.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "SplineFloorTestWorld.h"
#include "ZephyrunNames.h"

#include <functional>
#include <map>
#include <vector>

class FStaticFloorFillerTest : public FSplineFloorTest
{
protected:
	struct FRaised
	{
		int32 Asset = 0;
		float Distance = 0.0f;
		FTransform Transform;
	};

	void SetUp() override
	{
		FSplineFloorTest::SetUp();
		Filler = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass());
	}

	ACPP_BaseStaticFloorFiller* SpawnFiller(UClass* Class, int32 Seed = 7)
	{
		auto* New = World->SpawnActor<ACPP_BaseStaticFloorFiller>(Class, FTransform::Identity);
		New->SplineManager = Manager;
		New->SplineFloor = Floor;
		New->GFX_Quality = 3;
		New->SetRandomStream(Seed);
		return New;
	}

	// A content class of the filler: each event is recorded, and CustomSpawnCondition
	// answers Veto (none: keep every instance).
	UClass* RecordingFillerClass()
	{
		static int32 Made = 0;
		UClass* Class = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("RecordingFloorFiller%d"), Made++)),
			ACPP_BaseStaticFloorFiller::StaticClass());
		EXPECT_NE(ImplementEvent(Class, NAME_CPP_BaseStaticFloorFiller_OnNextAsset, [this](UObject*, int32 Asset) { AssetsRaised.push_back(Asset); }),
			nullptr);
		EXPECT_NE(ImplementEvent(Class, NAME_CPP_BaseStaticFloorFiller_OnNextXSection,
					  [this](UObject*, int32 Asset, float Distance) { Rows.push_back({Asset, Distance, FTransform::Identity}); }),
			nullptr);
		EXPECT_NE(ImplementEvent(Class, NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition,
					  [this](UObject*, int32 Asset, float Distance, FTransform Transform) {
						  Spawns.push_back({Asset, Distance, Transform});
						  return Veto ? Veto(Asset, Distance) : false;
					  }),
			nullptr);
		return Class;
	}

	// The grid of the default six columns over Tiles tiles, its triangles and distances.
	void BuildFloor(int32 Tiles = 2, double Length = 3000.0, float RowSpacing = 1500.0f)
	{
		BuildTrack(Tiles, Length);
		Floor->XSectionSize = RowSpacing;
		Floor->CreateTriangleDistBuffer = true;
		Floor->CalcBasicFloorMeshVertexLocations();
		AddTriangles();
		Floor->CreateTriDistBuffer();
	}

	// One triangle with its right angle at P1 in row 0 of a floor of two columns
	// beside a straight track of 10000 along +X.
	void BuildOneTriangle(const FVector& P1, const FVector& P2, const FVector& P3)
	{
		BuildTrack(1, 10000.0);
		Floor->VerticesPerRow = 2;
		Floor->Vertices = {P1, P2, P3};
		Floor->Triangles = {0, 1, 2};
	}

	UStaticMesh* MakeMesh(const TCHAR* Name, const FVector& Extent)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), FName(Name));
		Mesh->SetBoundingBox(FBox(-Extent, Extent));
		Assets.Add(Mesh);
		return Mesh;
	}

	FStaticFloorFillerAsset& AddAsset(float Density, UStaticMesh* Mesh = nullptr)
	{
		FStaticFloorFillerAsset& Asset = Filler->FloorAssets.AddDefaulted_GetRef();
		Asset.Density = Density;
		Asset.Mesh = Mesh;
		return Asset;
	}

	static TArray<FTransform> Instances(const ACPP_BaseStaticFloorFiller* Of, int32 Asset)
	{
		TArray<FTransform> Out;
		if (Of->HISMCs.IsValidIndex(Asset) && Of->HISMCs[Asset] != nullptr)
		{
			for (const FInstancedStaticMeshInstanceData& Data : Of->HISMCs[Asset]->PerInstanceSMData)
			{
				Out.Add(Data.Transform);
			}
		}
		return Out;
	}

	// How many draws lead from one seed of the stream to another (-1: more than Limit).
	static int64 DrawsBetween(int32 From, int32 To, int64 Limit = 2000000)
	{
		FRandomStream Stream(From);
		for (int64 N = 0; N <= Limit; ++N)
		{
			if (Stream.GetCurrentSeed() == To)
			{
				return N;
			}
			Stream.GetUnsignedInt();
		}
		return -1;
	}
	static int64 DrawsMade(const ACPP_BaseStaticFloorFiller* Of)
	{
		return DrawsBetween(Of->RandomStream.GetInitialSeed(), Of->RandomStream.GetCurrentSeed());
	}

	// The candidates content was asked about, per row distance.
	std::map<float, int32> SpawnsPerRow(int32 Asset = 0) const
	{
		std::map<float, int32> Out;
		for (const FRaised& Spawn : Spawns)
		{
			if (Spawn.Asset == Asset)
			{
				++Out[Spawn.Distance];
			}
		}
		return Out;
	}

	ACPP_BaseStaticFloorFiller* Filler = nullptr;
	std::vector<int32> AssetsRaised;
	std::vector<FRaised> Rows;
	std::vector<FRaised> Spawns;
	std::function<bool(int32, float)> Veto;
};
