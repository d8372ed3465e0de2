#pragma once

// A world with a straight track along +X (tiles of equal length, constant
// banking) and a floor over it, laid out as content lays it out.
#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/SplineComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

class FSplineFloorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(TEXT("FloorWorld"));
		Holder = World->SpawnActor<AActor>();
		Manager = NewObject<UCPP_BaseSplineManager>(Holder, TEXT("SplineManager"));
		Manager->RegisterComponent();
		Floor = SpawnFloor(ACPP_BaseSplineFloor::StaticClass());
	}

	// A floor of Class over the track, six columns with the track's edges at 2 and 3.
	ACPP_BaseSplineFloor* SpawnFloor(UClass* Class)
	{
		ACPP_BaseSplineFloor* New = World->SpawnActor<ACPP_BaseSplineFloor>(Class, FTransform::Identity);
		New->SplineManager = Manager;
		New->VertexDistancesFromSpline = {-30000.0f, -5000.0f, -500.0f, 500.0f, 5000.0f, 30000.0f};
		New->ProximalLeftVertexRowIndex = 2;
		New->ProximalRightVertexRowIndex = 3;
		return New;
	}
	void TearDown() override
	{
		World->DestroyWorld();
		for (UObject* Object : Assets)
		{
			Object->MarkAsGarbage();
		}
		CollectGarbage();
	}

	// Count tiles of Length from the origin along Heading (+X or -X), banked by Roll radians.
	void BuildTrack(int32 Count, double Length, float Roll = 0.0f, double Heading = 1.0)
	{
		for (int32 K = 0; K < Count; ++K)
		{
			const double Start = K * Length;
			ACPP_BaseSplineTile* Tile =
				World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(FVector(Heading * Start, 0.0, 0.0)));
			Tile->SplineComponent->SetSplinePoints({FVector::ZeroVector, FVector(Heading * Length, 0.0, 0.0)}, ESplineCoordinateSpace::Local);
			Tile->StartDistance = static_cast<float>(Start);
			const int32 Samples = static_cast<int32>(std::ceil(Length / Tile->RollResolution)) + 1;
			for (int32 S = 0; S < Samples; ++S)
			{
				Tile->RollValues.Add(Roll);
			}
			if (Manager->SplineTiles.Num() > 0)
			{
				Manager->SplineTiles.Last()->NextBaseSplineTile = Tile;
				Tile->PreviousBaseSplineTile = Manager->SplineTiles.Last();
			}
			Manager->SplineTiles.Add(Tile);
		}
		Manager->TotalSplineLength = static_cast<float>(Count * Length);
	}

	// Two triangles per cell, row after row, as content lists them.
	void AddTriangles()
	{
		const int32 N = Floor->VerticesPerRow;
		const int32 Rows = Floor->Vertices.Num() / N;
		for (int32 R = 0; R + 1 < Rows; ++R)
		{
			for (int32 K = 0; K + 1 < N; ++K)
			{
				const int32 A = R * N + K;
				const int32 C = A + N;
				Floor->Triangles.Append({A, C, A + 1, A + 1, C, C + 1});
			}
		}
	}

	UCurveFloat* MakeCurve(std::initializer_list<std::pair<float, float>> Keys)
	{
		UCurveFloat* Curve = NewObject<UCurveFloat>();
		for (const auto& [Time, Value] : Keys)
		{
			Curve->FloatCurve.SetKeyInterpMode(Curve->FloatCurve.AddKey(Time, Value), RCIM_Linear);
		}
		Assets.Add(Curve);
		return Curve;
	}

	UWorld* World = nullptr;
	AActor* Holder = nullptr;
	UCPP_BaseSplineManager* Manager = nullptr;
	ACPP_BaseSplineFloor* Floor = nullptr;
	TArray<UObject*> Assets;
};
