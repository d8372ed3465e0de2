// The railway network: its settings, the arithmetic of layers, orders, legs and
// trains, a hand-worked network against an independent script, invariants over
// many seeds, collision resolution, the trains' motion and the start-up paths.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Containers/Map.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Railway.h"
#include "SmallCityTestSettings.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "WorldExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
	FRandomStream Stepped(int32 Seed, int32 Draws)
	{
		FRandomStream Copy(Seed);
		for (int32 I = 0; I < Draws; ++I)
		{
			Copy.GetFraction();
		}
		return Copy;
	}

	std::vector<int32> ToStd(const TArray<int32>& A) { return std::vector<int32>(A.begin(), A.end()); }
	std::vector<float> ToStd(const TArray<float>& A) { return std::vector<float>(A.begin(), A.end()); }

	UStaticMesh* BoxMesh(const TCHAR* Name, const FVector& HalfSize)
	{
		UStaticMesh* Mesh = FindObject<UStaticMesh>(GetTransientPackage(), Name);
		if (Mesh == nullptr)
		{
			Mesh = NewObject<UStaticMesh>(GetTransientPackage(), Name);
		}
		Mesh->SetBoundingBox(FBox(-HalfSize, HalfSize));
		return Mesh;
	}

	template <typename T>
	T* SpawnNamed(UWorld* World, const TCHAR* Name, const FTransform& Place = FTransform::Identity, bool bDeferred = false)
	{
		FActorSpawnParameters Parameters;
		Parameters.Name = FName(Name);
		Parameters.bDeferConstruction = bDeferred;
		return World->SpawnActor<T>(T::StaticClass(), Place, Parameters);
	}

	AActor* SpawnBox(UWorld* World, const FVector& Location, const FVector& Extent, bool bTrack = false, const TCHAR* Name = nullptr)
	{
		AActor* Actor = Name != nullptr ? SpawnNamed<AActor>(World, Name) : World->SpawnActor<AActor>();
		if (bTrack)
		{
			Actor->Tags.Add(FName(TEXT("Trackmesh")));
		}
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Box"));
		Box->SetBoxExtent(Extent);
		Actor->SetRootComponent(Box);
		Box->SetWorldLocation(Location);
		Box->RegisterComponent();
		return Actor;
	}

	// A small city with towers, three railways through it at three levels, a
	// tagged track across them, the railway actor moved and turned; played until
	// the railway has generated.
	struct FCityScene
	{
		ASolarpunk_CityCreator* City = nullptr;
		ASolarpunk_Railway* Railway = nullptr;
		AActor* Track = nullptr;
	};

	FCityScene BuildCityScene(UWorld* World, int32 Seed, const std::function<void(ASolarpunk_Railway*)>& Extra = nullptr)
	{
		FCityScene Scene;
		World->BeginPlay();
		AActor* West = SpawnBox(World, FVector(0, 0, 0), FVector(100.0), false, TEXT("West"));
		AActor* East = SpawnBox(World, FVector(15000, 0, 6000), FVector(100.0), false, TEXT("East"));
		AActor* North = SpawnBox(World, FVector(7500, 9000, 3000), FVector(100.0), false, TEXT("North"));
		Scene.Track = SpawnBox(World, FVector(7500, 0, 3000), FVector(400, 60000, 150), true, TEXT("Track"));
		Scene.City = SpawnNamed<ASolarpunk_CityCreator>(World, TEXT("City"), FTransform::Identity, true);
		ASolarpunk_CityCreator* C = Scene.City;
		C->bUseRandomSeed = true;
		C->RandomSeed = Seed;
		C->WorldBoundsActors = {West, East};
		SetSmallTownSettings(C);
		C->FinishSpawning(FTransform::Identity);

		const FTransform Place(FRotator(0.0, 30.0, 0.0), FVector(1000.0, -2000.0, 500.0));
		Scene.Railway = SpawnNamed<ASolarpunk_Railway>(World, TEXT("Railway"), Place, true);
		ASolarpunk_Railway* R = Scene.Railway;
		R->bUseRandomSeed = true;
		R->RandomSeed = Seed;
		R->WorldBoundsActors = {West, East, North};
		R->InnerStationCountMin = 3;
		R->InnerStationCountMax = 5;
		R->MinStationSpacing = 2000.0f;
		R->CityCollisionMaxTries = 200;
		R->TrackMesh = BoxMesh(TEXT("RailwayTestTrack"), FVector(50.0, 150.0, 20.0));
		R->TrainStartEndMesh = BoxMesh(TEXT("RailwayTestTrainEnd"), FVector(200.0, 100.0, 100.0));
		R->TrainMiddleMesh = BoxMesh(TEXT("RailwayTestTrainMiddle"), FVector(300.0, 100.0, 100.0));
		R->TrainSpacingCm = 20000.0f;
		if (Extra)
		{
			Extra(R);
		}
		R->FinishSpawning(Place);
		for (int32 I = 0; I < 7 && !R->IsGenerationStarted(); ++I)
		{
			World->Tick(0.1f);
		}
		return Scene;
	}

	class FRailwayTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("RailwayWorld"));
			ASSERT_NE(World, nullptr);
			World->BeginPlay();
		}
		void TearDown() override { World->DestroyWorld(); }

		AActor* PlaceBox(const FVector& Location, const FVector& Extent) { return SpawnBox(World, Location, Extent); }

		// The four corners of the hand-worked network.
		TArray<AActor*> PlaceCorners(double Half = 20000.0, double Low = 0.0, double High = 4000.0)
		{
			return {PlaceBox(FVector(-Half, -Half, Low), FVector(100.0)), PlaceBox(FVector(Half, -Half, Low), FVector(100.0)),
				PlaceBox(FVector(Half, Half, High), FVector(100.0)), PlaceBox(FVector(-Half, Half, High), FVector(100.0))};
		}

		ASolarpunk_Railway* MakeRailway(const std::function<void(ASolarpunk_Railway*)>& Setup,
			const FTransform& Place = FTransform::Identity)
		{
			ASolarpunk_Railway* Railway = World->SpawnActorDeferred<ASolarpunk_Railway>(ASolarpunk_Railway::StaticClass(), Place);
			Railway->bUseRandomSeed = true;
			Setup(Railway);
			Railway->FinishSpawning(Place);
			return Railway;
		}

		// A capsule standing for a tower, on an actor of its own.
		UCapsuleComponent* StageTower(AActor* Owner, const FVector& Location, float Radius, float HalfHeight = 20000.0f)
		{
			UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Owner);
			Capsule->SetCapsuleSize(Radius, HalfHeight);
			if (Owner->GetRootComponent() != nullptr)
			{
				Capsule->AttachToComponent(Owner->GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
			}
			Capsule->SetWorldLocation(Location);
			Capsule->RegisterComponent();
			return Capsule;
		}

		void TickFor(float Seconds, float Step = 0.1f)
		{
			const int32 Ticks = FMath::RoundToInt(Seconds / Step);
			for (int32 I = 0; I < Ticks; ++I)
			{
				World->Tick(Step);
			}
		}

		UWorld* World = nullptr;
	};

	// The hand-worked setup: no city, four corners, one ring of four stations,
	// no noise and no corner pulls.
	void GoldenSettings(ASolarpunk_Railway* Railway, const TArray<AActor*>& Corners)
	{
		Railway->WorldBoundsActors = Corners;
		Railway->RailwayPatterns = {ERailwayTourPattern::Ring};
		Railway->InnerStationCountMin = 4;
		Railway->InnerStationCountMax = 4;
		Railway->HorizontalNoise = 0.0f;
		Railway->VerticalNoise = 0.0f;
		Railway->MaxTurnAngle = 180.0f;
		Railway->RandomSeed = 1337;
	}
}

// ---- the class ----

TEST(RailwayClassTest, SettingsAreReflectedInOrderWithTheirDefaults)
{
	// Name and default text, in declaration order.
	const std::vector<std::pair<FString, FString>> Expected = {
		{"GlobalScale", "1.0"},
		{"RailwayPatterns", "(Ring,Cross,Random)"},
		{"WorldBoundsActors", "()"},
		{"InnerStationCountMin", "6"},
		{"InnerStationCountMax", "12"},
		{"OuterPerInnerGapMin", "2"},
		{"OuterPerInnerGapMax", "3"},
		{"InnerStationOffset", "2500.0"},
		{"MinStationSpacing", "5000.0"},
		{"MaxTurnAngle", "100.0"},
		{"CornerRoundingStrength", "0.5"},
		{"MaxSubdivisionDistance", "1500.0"},
		{"MinSubdivisionsPerSegment", "4"},
		{"MaxSubdivisionsPerSegment", "64"},
		{"HorizontalNoise", "1500.0"},
		{"VerticalNoise", "100.0"},
		{"CurveTangentScale", "1.5"},
		{"TangentSmoothingIterations", "2"},
		{"TangentSmoothingStrength", "0.5"},
		{"StationVerticalVariation", "1500.0"},
		{"LayerOverlap", "0.3"},
		{"ZRangePadding", "200.0"},
		{"RailwayWidth", "600.0"},
		{"CollisionCheckHalfHeight", "300.0"},
		{"TrackmeshTag", "Trackmesh"},
		{"bDebugDrawCollisions", "False"},
		{"DebugDrawLifetime", "30.0"},
		{"TrackCollisionMaxTries", "40"},
		{"TrackVerticalAdjustStep", "150.0"},
		{"MaxVerticalDeviation", "6000.0"},
		{"TrackAvoidanceVerticalSustain", "0.9"},
		{"CityCollisionBuffer", "200.0"},
		{"CityCollisionMaxTries", "1000"},
		{"CityHorizontalAdjustStep", "200.0"},
		{"MaxRetriesPerPoint", "5"},
		{"BacktrackSteps", "2"},
		{"MaxTotalBacktracks", "50"},
		{"InitializationDelay", "0.5"},
		{"MaxAdditionalWaitSeconds", "10.0"},
		{"bUseRandomSeed", "False"},
		{"RandomSeed", "1337"},
		{"TrackMesh", "None"},
		{"TrackMeshCollisionProfile", "NoCollision"},
		{"TrainSpacingCm", "50000.0"},
		{"TrainCountMinMax", "(X=1.0,Y=8.0)"},
		{"TrainStartEndMesh", "None"},
		{"TrainMiddleMesh", "None"},
		{"TrainMiddleCountMin", "1"},
		{"TrainMiddleCountMax", "3"},
		{"TrainMeshScale", "1.0"},
		{"TrainSpeedInner", "600.0"},
		{"TrainSpeedOuter", "2000.0"},
		{"TrainAccelerationRate", "400.0"},
		{"TrainBrakeRate", "800.0"},
		{"TrainVisibilityDistance", "250000.0"},
		{"SplineColorSaturation", "0.85"},
		{"SplineColorValue", "0.3"},
		{"SplineComponents", "()"},
		{"TrackMeshComponents", "()"},
		{"CachedTowerColliders", "()"},
	};
	const ASolarpunk_Railway* Defaults = ASolarpunk_Railway::StaticClass()->GetDefaultObject<ASolarpunk_Railway>();
	std::vector<std::pair<FString, FString>> Actual;
	for (TFieldIterator<FProperty> It(ASolarpunk_Railway::StaticClass(), EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		FString Text;
		It->ExportTextItem_Direct(Text, It->ContainerPtrToValuePtr<void>(Defaults), nullptr, nullptr, 0);
		Actual.emplace_back(It->GetName(), Text);
	}
	ASSERT_EQ(Actual.size(), Expected.size());
	for (size_t I = 0; I < Expected.size(); ++I)
	{
		EXPECT_EQ(Actual[I].first, Expected[I].first) << TCHAR_TO_UTF8(*Actual[I].first);
		EXPECT_EQ(Actual[I].second, Expected[I].second) << TCHAR_TO_UTF8(*Expected[I].first) << " = " << TCHAR_TO_UTF8(*Actual[I].second);
	}
	// Content can edit the settings but not the generated component lists.
	EXPECT_TRUE(ASolarpunk_Railway::StaticClass()->FindPropertyByName(TEXT("GlobalScale"))->HasAnyPropertyFlags(CPF_Edit));
	EXPECT_FALSE(ASolarpunk_Railway::StaticClass()->FindPropertyByName(TEXT("SplineComponents"))->HasAnyPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	// The tick can run but starts off; the enumeration's values are content's.
	EXPECT_TRUE(Defaults->PrimaryActorTick.bCanEverTick);
	EXPECT_FALSE(Defaults->IsActorTickEnabled());
	const UEnum* Pattern = StaticEnum<ERailwayTourPattern>();
	EXPECT_EQ(Pattern->GetValueByName(TEXT("Ring")), 0);
	EXPECT_EQ(Pattern->GetValueByName(TEXT("Cross")), 1);
	EXPECT_EQ(Pattern->GetValueByName(TEXT("Random")), 2);
	EXPECT_NE(ASolarpunk_Railway::StaticClass()->FindFunctionByName(TEXT("OnCityCreatorGenerationComplete")), nullptr);
	EXPECT_NE(ASolarpunk_Railway::StaticClass()->FindFunctionByName(TEXT("GetSplineByIndex")), nullptr);
}

// ---- the arithmetic, as tables ----

TEST(RailwayArithmeticTest, HeightLayers)
{
	struct FCase
	{
		int32 Index, Count;
		float Lo, Hi, Overlap, WantLo, WantHi;
	};
	const FCase Cases[] = {
		{0, 3, 0.0f, 3000.0f, 0.3f, 0.0f, 1150.0f},
		{1, 3, 0.0f, 3000.0f, 0.3f, 850.0f, 2150.0f},
		{2, 3, 0.0f, 3000.0f, 0.3f, 1850.0f, 3000.0f},
		{1, 3, 0.0f, 3000.0f, 5.0f, 500.0f, 2500.0f}, // overlap held to 1: half a layer each way
		{0, 1, 200.0f, 3800.0f, 0.3f, 200.0f, 3800.0f}, // one railway: the whole band
		{2, 3, 500.0f, 500.0f, 0.3f, 500.0f, 500.0f},   // a flat band
		{0, 0, 0.0f, 100.0f, 0.3f, 0.0f, 100.0f},
	};
	for (const FCase& C : Cases)
	{
		float Lo = 0.0f;
		float Hi = 0.0f;
		SolarpunkRailway::LayerOf(C.Index, C.Count, C.Lo, C.Hi, C.Overlap, Lo, Hi);
		EXPECT_NEAR(Lo, C.WantLo, 1e-3) << C.Index << " of " << C.Count;
		EXPECT_NEAR(Hi, C.WantHi, 1e-3) << C.Index << " of " << C.Count;
	}
}

TEST(RailwayArithmeticTest, CrossOrders)
{
	struct FCase
	{
		int32 Count, Variant;
		std::vector<int32> Order;
	};
	const FCase Cases[] = {
		{4, 0, {0, 2, 1, 3}},       // opposite pairs: A C B D
		{4, 1, {0, 3, 1, 2}},       // ends inward: A D B C
		{4, 2, {0, 3, 2, 1}},       // star: step 2 shares a factor, 3 does not
		{5, 0, {0, 2, 1, 3, 4}},    // odd: the last one last
		{5, 1, {0, 4, 1, 3, 2}},
		{5, 2, {0, 3, 1, 4, 2}},    // RoundToInt(3.09) = 3
		{6, 2, {0, 5, 4, 3, 2, 1}}, // RoundToInt(3.708) = 4, gcd 2; 5 is coprime
		{6, 0, {0, 3, 1, 4, 2, 5}},
		{6, 1, {0, 5, 1, 4, 2, 3}},
		{4, -1, {0, 3, 2, 1}},      // the variant is taken modulo 3, non-negative
		{4, 3, {0, 2, 1, 3}},
		{3, 2, {0, 1, 2}},          // fewer than four: angle order
		{0, 0, {}},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(ToStd(SolarpunkRailway::CrossOrder(C.Count, C.Variant)), C.Order) << C.Count << " stations, variant " << C.Variant;
	}
}

TEST(RailwayArithmeticTest, AssignmentInterleavingAndSpacing)
{
	// Five inner locations over two railways from offset 3.
	EXPECT_EQ(ToStd(SolarpunkRailway::AssignRailways(5, 3, 2)), (std::vector<int32>{1, 0, 0, 1, 0}));
	EXPECT_EQ(ToStd(SolarpunkRailway::AssignRailways(4, 0, 3)), (std::vector<int32>{0, 1, 2, 0}));
	EXPECT_TRUE(SolarpunkRailway::AssignRailways(0, 0, 3).IsEmpty());

	// 3 inner and 7 outer: I0 O0 O1 O2 I1 O3 O4 I2 O5 O6.
	EXPECT_EQ(ToStd(SolarpunkRailway::InterleaveRun(3, 7)), (std::vector<int32>{3, 2, 2}));
	EXPECT_EQ(ToStd(SolarpunkRailway::InterleaveRun(4, 2)), (std::vector<int32>{1, 1, 0, 0}));
	EXPECT_TRUE(SolarpunkRailway::InterleaveRun(0, 5).IsEmpty());

	// A last station too close to the first removes the first, and the walk ends there.
	TArray<FVector> Tour = {FVector(0, 0, 0), FVector(10000, 0, 0), FVector(10000, 10000, 0), FVector(100, 100, 0)};
	SolarpunkRailway::DropCloseStations(Tour, 5000.0f);
	ASSERT_EQ(Tour.Num(), 3);
	EXPECT_EQ(Tour[0], FVector(10000, 0, 0));
	EXPECT_EQ(Tour[2], FVector(100, 100, 0));
	// A run of close stations goes one by one while three remain to compare;
	// height does not count.
	TArray<FVector> Run = {FVector(0, 0, 0), FVector(100, 0, 9000), FVector(200, 0, 0), FVector(300, 0, 0), FVector(20000, 0, 0)};
	SolarpunkRailway::DropCloseStations(Run, 5000.0f);
	ASSERT_EQ(Run.Num(), 2);
	EXPECT_EQ(Run[0], FVector(0, 0, 0));
	EXPECT_EQ(Run[1], FVector(20000, 0, 0));
}

TEST(RailwayArithmeticTest, CrossVariantsTakeShuffledTriplesInTurn)
{
	const TArray<ERailwayTourPattern> Patterns = {ERailwayTourPattern::Cross, ERailwayTourPattern::Ring, ERailwayTourPattern::Cross,
		ERailwayTourPattern::Cross, ERailwayTourPattern::Cross};
	for (int32 Seed = 1; Seed <= 20; ++Seed)
	{
		const FRandomStream Stream(Seed);
		const TArray<int32> V = SolarpunkRailway::CrossVariants(Patterns, Stream);
		ASSERT_EQ(V.Num(), 5);
		EXPECT_EQ(V[1], 0);
		// Railways 0, 2 and 3 get the three different entries of the first triple.
		EXPECT_EQ((std::vector<int32>{V[0], V[2], V[3]}).size(), 3u);
		EXPECT_NE(V[0], V[2]);
		EXPECT_NE(V[2], V[3]);
		EXPECT_NE(V[0], V[3]);
		// Two triples, two draws each.
		EXPECT_EQ(Stream.GetCurrentSeed(), Stepped(Seed, 4).GetCurrentSeed());
	}
	const FRandomStream Untouched(7);
	EXPECT_EQ(ToStd(SolarpunkRailway::CrossVariants({ERailwayTourPattern::Ring, ERailwayTourPattern::Random}, Untouched)),
		(std::vector<int32>{0, 0}));
	EXPECT_EQ(Untouched.GetCurrentSeed(), 7);
}

TEST(RailwayArithmeticTest, LegSubdivision)
{
	struct FCase
	{
		float Length, Step;
		int32 Lo, Hi, Want;
	};
	const FCase Cases[] = {
		{4500.0f, 1500.0f, 4, 64, 4},     // CeilToInt(3) - 1 = 2, raised to 4
		{150000.0f, 1500.0f, 4, 64, 64},  // 99, lowered to 64
		{30000.0f, 1500.0f, 4, 64, 19},
		{30001.0f, 1500.0f, 4, 64, 20},
		{0.0f, 1500.0f, 1, 64, 1},        // every leg has an interior point
		{3.0e9f, 1.0f, 4, 64, 64},        // beyond int32: the most points, no overflow
		{3.0e38f, 1.0f, 4, 64, 64},
		{INFINITY, 1.0f, 4, 64, 64},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(SolarpunkRailway::LegInteriorPoints(C.Length, C.Step, C.Lo, C.Hi), C.Want) << C.Length;
	}
}

TEST(RailwayArithmeticTest, TrainCountsPieceCentresAndSpeedSteps)
{
	EXPECT_EQ(SolarpunkRailway::TrainCount(180000.0f, 50000.0f, 1, 8), 4); // RoundToInt(3.6)
	EXPECT_EQ(SolarpunkRailway::TrainCount(20000.0f, 50000.0f, 1, 8), 1);  // 0 raised to the minimum
	EXPECT_EQ(SolarpunkRailway::TrainCount(900000.0f, 50000.0f, 1, 8), 8);
	EXPECT_EQ(SolarpunkRailway::TrainCount(125000.0f, 50000.0f, 1, 8), 3); // halves upward
	EXPECT_EQ(SolarpunkRailway::TrainCount(3.0e38f, 0.0f, 1, 8), 8);       // spacing held to 1

	const TArray<float> Lengths = {10.0f, 20.0f, 20.0f, 10.0f};
	EXPECT_EQ(ToStd(SolarpunkRailway::PieceCentres(100.0f, 1.0f, Lengths, 1000.0f)), (std::vector<float>{100, 85, 65, 50}));
	EXPECT_EQ(ToStd(SolarpunkRailway::PieceCentres(100.0f, -1.0f, Lengths, 1000.0f)), (std::vector<float>{100, 115, 135, 150}));
	EXPECT_EQ(ToStd(SolarpunkRailway::PieceCentres(10.0f, 1.0f, Lengths, 1000.0f)), (std::vector<float>{10, 995, 975, 960}));
	EXPECT_EQ(ToStd(SolarpunkRailway::PieceCentres(-5.0f, 1.0f, {2.0f, 2.0f}, 1000.0f)), (std::vector<float>{995, 993}));

	struct FSpeed
	{
		float Speed, Target, Accel, Brake, Dt, Want;
	};
	const FSpeed Speeds[] = {
		{0, 2000, 400, 800, 1, 400},      // accelerates at its rate
		{1900, 2000, 400, 800, 1, 2000},  // reaches the target exactly
		{2000, 600, 400, 800, 1, 1200},   // brakes at its rate
		{700, 600, 400, 800, 1, 600},
		{100, 2000, -400, 800, 1, 100},   // a negative rate counts as 0: no runaway
		{1000, 600, 400, -800, 1, 1000},
		{100, -50, 400, 800, 1, 0},       // never below 0
		{500, 500, 400, 800, 1, 500},
	};
	for (const FSpeed& S : Speeds)
	{
		EXPECT_FLOAT_EQ(SolarpunkRailway::StepSpeed(S.Speed, S.Target, S.Accel, S.Brake, S.Dt), S.Want) << S.Speed << " -> " << S.Target;
	}
}

// ---- the hand-worked network ----

TEST_F(FRailwayTest, GoldenNetworkMatchesTheIndependentScript)
{
	// Values from Tests/Data/railway_golden.py (its own stream and float emulation).
	const TArray<AActor*> Corners = PlaceCorners();
	FMath::RandInit(4242);
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	TickFor(0.6f);
	ASSERT_TRUE(Railway->IsGenerationStarted());

	EXPECT_NEAR(Railway->GetInnerZoneRadius(), 28284.27f, 0.01f);
	EXPECT_FLOAT_EQ(Railway->GetNetworkMinZ(), 200.0f);
	EXPECT_FLOAT_EQ(Railway->GetNetworkMaxZ(), 3800.0f);
	EXPECT_EQ(Railway->GetNetworkCenter(), FVector::ZeroVector);

	const FVector Stations[] = {FVector(-17518.833, -19693.719, 1195.909), FVector(21736.525, -21798.466, 3547.498),
		FVector(22328.933, 20908.883, 2789.698), FVector(-20598.092, 22427.403, 2121.437)};
	ASSERT_EQ(Railway->GetStationTours().Num(), 1);
	const TArray<FVector>& Tour = Railway->GetStationTours()[0];
	ASSERT_EQ(Tour.Num(), 4);
	for (int32 I = 0; I < 4; ++I)
	{
		EXPECT_NEAR(Tour[I].X, Stations[I].X, 0.01) << I;
		EXPECT_NEAR(Tour[I].Y, Stations[I].Y, 0.01) << I;
		EXPECT_NEAR(Tour[I].Z, Stations[I].Z, 0.01) << I;
	}

	// Interior counts 26, 28, 28, 28; every point on its chord.
	ASSERT_EQ(Railway->GetSplineCount(), 1);
	const USplineComponent* Spline = Railway->GetSplineByIndex(0);
	const int32 Interior[] = {26, 28, 28, 28};
	ASSERT_EQ(Spline->GetNumberOfSplinePoints(), 4 + 26 + 28 + 28 + 28);
	int32 Index = 0;
	for (int32 Leg = 0; Leg < 4; ++Leg)
	{
		const FVector From = Tour[Leg];
		const FVector To = Tour[(Leg + 1) % 4];
		EXPECT_TRUE(Spline->GetLocationAtSplinePoint(Index, ESplineCoordinateSpace::World).Equals(From, 1e-3));
		for (int32 M = 1; M <= Interior[Leg]; ++M)
		{
			const FVector Expected = From + (static_cast<double>(M) / (Interior[Leg] + 1)) * (To - From);
			EXPECT_TRUE(Spline->GetLocationAtSplinePoint(Index + M, ESplineCoordinateSpace::World).Equals(Expected, 0.05)) << Leg << "/" << M;
		}
		Index += Interior[Leg] + 1;
	}

	// Three trains of 3, 2 and 1 middle pieces, all forwards, evenly spaced.
	EXPECT_EQ(ToStd(Railway->GetRailwayDirections()), (std::vector<float>{1.0f}));
	ASSERT_EQ(ToStd(Railway->GetTrainsPerSpline()), (std::vector<int32>{3}));
	const int32 Middles[] = {3, 2, 1};
	const float Length = Spline->GetSplineLength();
	for (int32 T = 0; T < 3; ++T)
	{
		EXPECT_EQ(Railway->GetTrainPieceComponents()[T].Num(), Middles[T] + 2);
		// (They have moved together since.)
		const float Gap = Railway->GetTrainStates()[T].Distance - Railway->GetTrainStates()[0].Distance;
		EXPECT_NEAR(Gap, static_cast<float>(T) / 3.0f * Length, 0.05f);
	}

	// 349 draws in all (1 direction, 15 for the tour, 3 per interior point, 1 per
	// train), and none of the process-wide generator.
	EXPECT_EQ(Railway->GetGenerationStream().GetCurrentSeed(), 918230724);
	EXPECT_EQ(Railway->GetGenerationStream().GetCurrentSeed(), Stepped(1337, 349).GetCurrentSeed());
	const int32 NextRand = FMath::Rand();
	FMath::RandInit(4242);
	EXPECT_EQ(NextRand, FMath::Rand());
}

TEST_F(FRailwayTest, WithoutAFixedSeedOneValueOfTheProcessGeneratorSeeds)
{
	const TArray<AActor*> Corners = PlaceCorners();
	FMath::RandInit(99);
	const int32 Expected = FMath::Rand();
	FMath::RandInit(99);
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->bUseRandomSeed = false;
	});
	EXPECT_EQ(Railway->GetGenerationStream().GetInitialSeed(), Expected);
}

// ---- collision resolution ----

TEST_F(FRailwayTest, TowerPushesLeaveOneClearanceButFailBetweenTwoOverlapping)
{
	AActor* City = PlaceBox(FVector::ZeroVector, FVector(10.0));
	ASolarpunk_Railway* Railway = MakeRailway([](ASolarpunk_Railway* R) { R->InitializationDelay = 1000.0f; });
	// Clearance radius = 300 + (200 + 600) = 1100.
	UCapsuleComponent* A = StageTower(City, FVector(0, 0, 0), 300.0f);
	Railway->CachedTowerColliders = {A};

	FVector Out;
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(100, 50, 500), FVector(100, 50, 500), Out));
	EXPECT_GE(FVector::Dist2D(Out, A->GetComponentLocation()), 1100.0 - 1e-3);
	EXPECT_DOUBLE_EQ(Out.Z, 500.0);
	FVector Direction;
	EXPECT_FALSE(Railway->FindTowerPush(Out, Direction));
	// A point at the exact centre is not pushed (no direction to push in).
	EXPECT_FALSE(Railway->FindTowerPush(FVector(0, 0, 77), Direction));

	// Between two overlapping clearances the deepest one alternates: the point
	// swings until the pushes run out, and that is no success.
	UCapsuleComponent* B = StageTower(City, FVector(1000, 0, 0), 300.0f);
	Railway->CachedTowerColliders = {A, B};
	Railway->CityCollisionMaxTries = 50;
	EXPECT_FALSE(Railway->ResolvePointCollision(FVector(500, 0, 0), FVector(500, 0, 0), Out));
	EXPECT_TRUE(Railway->FindTowerPush(Out, Direction));
	// Off the line the pushes get out of both.
	Railway->CityCollisionMaxTries = 1000;
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(500, 300, 0), FVector(500, 300, 0), Out));
	EXPECT_GE(FVector::Dist2D(Out, A->GetComponentLocation()), 1100.0 - 1e-3);
	EXPECT_GE(FVector::Dist2D(Out, B->GetComponentLocation()), 1100.0 - 1e-3);
	// A collider's world scale narrows it by its smaller horizontal factor.
	B->SetWorldScale3D(FVector(2.0, 0.5, 1.0));
	Railway->CachedTowerColliders = {B};
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(1000, 900, 0), FVector(1000, 900, 0), Out));
	EXPECT_NEAR(FVector::Dist2D(Out, B->GetComponentLocation()), 1100.0, 1e-3); // 150 + 800 = 950: one push from 900
}

TEST_F(FRailwayTest, TrackAvoidanceGoesUpThenDownWithinTheDeviation)
{
	AActor* Track = PlaceBox(FVector(0, 0, 0), FVector(5000, 5000, 1000));
	Track->Tags.Add(FName(TEXT("Trackmesh")));
	ASolarpunk_Railway* Railway = MakeRailway([](ASolarpunk_Railway* R) { R->InitializationDelay = 1000.0f; });
	// The probe is a sphere of 600 (half height 300 below the radius): clear above 1600.
	EXPECT_TRUE(Railway->OverlapsTrackmesh(FVector(0, 0, 1500)));
	EXPECT_FALSE(Railway->OverlapsTrackmesh(FVector(0, 0, 1700)));
	EXPECT_FALSE(Railway->OverlapsTrackmesh(FVector(0, 6000, 0)));

	FVector Out;
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(0, 0, 900), FVector(0, 0, 900), Out));
	EXPECT_DOUBLE_EQ(Out.Z, 900.0 + 5 * 150.0); // first step above 1600
	// Upwards out of reach: downwards it is.
	Railway->MaxVerticalDeviation = 1000.0f;
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(0, 0, -900), FVector(0, 0, -900), Out));
	EXPECT_DOUBLE_EQ(Out.Z, -900.0 - 5 * 150.0);
	// Neither way in reach: not cleared, the point stays.
	Railway->MaxVerticalDeviation = 500.0f;
	EXPECT_FALSE(Railway->ResolvePointCollision(FVector(0, 0, 0), FVector(0, 0, 0), Out));
	EXPECT_EQ(Out, FVector(0, 0, 0));
	// The deviation counts from the planned height, not the jittered one.
	// (1750 would be 750 above the candidate but 1750 above the plan).
	Railway->MaxVerticalDeviation = 1700.0f;
	ASSERT_TRUE(Railway->ResolvePointCollision(FVector(0, 0, 1000), FVector(0, 0, 0), Out));
	EXPECT_DOUBLE_EQ(Out.Z, -1700.0);
	// Its own actor's shapes never count, nor do untagged ones.
	Track->Tags.Reset();
	EXPECT_FALSE(Railway->OverlapsTrackmesh(FVector(0, 0, 0)));
}

TEST_F(FRailwayTest, BlockedPointsRetryBacktrackAndAreFinallyAccepted)
{
	AActor* City = PlaceBox(FVector::ZeroVector, FVector(10.0));
	ASolarpunk_Railway* Railway = MakeRailway([](ASolarpunk_Railway* R) {
		R->InitializationDelay = 1000.0f;
		R->MinSubdivisionsPerSegment = 1;
		R->MaxSubdivisionsPerSegment = 1;
		R->HorizontalNoise = 10.0f;
		R->CityCollisionMaxTries = 1;
		R->MaxRetriesPerPoint = 1;
		R->BacktrackSteps = 1;
		R->MaxTotalBacktracks = 2;
	});
	// One wide tower between the two stations: the interior points of both legs
	// (the same middle) cannot leave it in one push.
	Railway->CachedTowerColliders = {StageTower(City, FVector(0, 0, 0), 5000.0f)};
	const FRandomStream Before = Railway->GetGenerationStream();
	const TArray<FVector> Points = Railway->BuildTrackPoints({FVector(-20000, 0, 0), FVector(20000, 0, 0)});
	ASSERT_EQ(Points.Num(), 4);
	EXPECT_EQ(Points[0], FVector(-20000, 0, 0));
	EXPECT_EQ(Points[2], FVector(20000, 0, 0));
	// Middle 0 fails three times (two backtracks over station 0, then accepted),
	// middle 1 once (no backtracks left): four attempts of three draws.
	EXPECT_EQ(Railway->GetGenerationStream().GetCurrentSeed(), Stepped(Before.GetCurrentSeed(), 12).GetCurrentSeed());
	EXPECT_EQ(Railway->GetUnclearedPointCount(), 2);
}

// ---- invariants over seeds ----

TEST(RailwayInvariantsTest, LoopsStationsAndClearancesOverSeeds)
{
	int32 TotalPoints = 0;
	int32 TotalTowers = 0;
	int32 TotalOverTrack = 0;
	for (int32 Seed = 1; Seed <= 20; ++Seed)
	{
		SCOPED_TRACE(Seed);
		UWorld* World = UWorld::CreateWorld(TEXT("RailwaySeeds"));
		const FCityScene Scene = BuildCityScene(World, Seed);
		ASolarpunk_Railway* R = Scene.Railway;
		ASSERT_TRUE(R->IsGenerationStarted());
		ASSERT_TRUE(R->IsActorTickEnabled());
		TotalTowers += R->CachedTowerColliders.Num();
		ASSERT_EQ(R->GetSplineCount(), 3);
		ASSERT_EQ(R->GetStationTours().Num(), 3);
		const float Scale = 1.0f;
		const float Margin = (R->CityCollisionBuffer + R->RailwayWidth) * Scale;

		int32 InClearance = 0;
		int32 OnTrack = 0;
		int32 OverTrack = 0;
		int32 MeshIndex = 0;
		for (int32 S = 0; S < R->GetSplineCount(); ++S)
		{
			const USplineComponent* Spline = R->GetSplineByIndex(S);
			const TArray<FVector>& Tour = R->GetStationTours()[S];
			const int32 N = Spline->GetNumberOfSplinePoints();
			// Stations in the band; the points are the stations and their legs.
			int32 Expected = 0;
			for (int32 I = 0; I < Tour.Num(); ++I)
			{
				EXPECT_GE(Tour[I].Z, R->GetNetworkMinZ());
				EXPECT_LE(Tour[I].Z, R->GetNetworkMaxZ());
				Expected += 1 + SolarpunkRailway::LegInteriorPoints(
									static_cast<float>(FVector::Dist(Tour[I], Tour[(I + 1) % Tour.Num()])), 1500.0f, 4, 64);
			}
			ASSERT_EQ(N, Expected);
			TotalPoints += N;

			// Closed and smooth.
			const float L = Spline->GetSplineLength();
			ASSERT_TRUE(Spline->IsClosedLoop());
			// (L in float sits up to half a float step before the table's end.)
			EXPECT_TRUE(Spline->GetLocationAtDistanceAlongSpline(0.0f, ESplineCoordinateSpace::World)
							.Equals(Spline->GetLocationAtDistanceAlongSpline(L, ESplineCoordinateSpace::World), 0.01 + 1e-6 * L));
			const FVector StartTangent = Spline->GetTangentAtDistanceAlongSpline(0.0f, ESplineCoordinateSpace::World);
			EXPECT_TRUE(StartTangent.Equals(Spline->GetTangentAtDistanceAlongSpline(L, ESplineCoordinateSpace::World), 1e-3 * StartTangent.Size()));
			for (int32 P = 0; P < N; ++P)
			{
				EXPECT_TRUE(Spline->GetArriveTangentAtSplinePoint(P, ESplineCoordinateSpace::Local)
								.Equals(Spline->GetLeaveTangentAtSplinePoint(P, ESplineCoordinateSpace::Local), 1e-9));
				// Piece j runs from point j to point j + 1 and ends where piece j + 1 starts.
				const USplineMeshComponent* Piece = R->TrackMeshComponents[MeshIndex + P];
				const USplineMeshComponent* Next = R->TrackMeshComponents[MeshIndex + (P + 1) % N];
				EXPECT_TRUE(Piece->GetStartPosition().Equals(Spline->GetLocationAtSplinePoint(P, ESplineCoordinateSpace::Local), 1e-6));
				EXPECT_TRUE(Piece->GetEndPosition().Equals(Next->GetStartPosition(), 1e-9));
				EXPECT_TRUE(Piece->GetEndTangent().Equals(Next->GetStartTangent(), 1e-9));
				EXPECT_EQ(Piece->GetFName(), FName(*FString::Printf(TEXT("TrackMesh_R%d_S%d"), S, P)));

				const FVector At = Spline->GetLocationAtSplinePoint(P, ESplineCoordinateSpace::World);
				bool bInside = false;
				for (const UCapsuleComponent* Tower : R->CachedTowerColliders)
				{
					const double Radius = Tower->GetScaledCapsuleRadius() + Margin;
					const double D = FVector::Dist2D(At, Tower->GetComponentLocation());
					bInside |= (D < Radius - 0.01 && D > 0.01);
				}
				InClearance += bInside ? 1 : 0;
				OnTrack += R->OverlapsTrackmesh(At) ? 1 : 0;
				// Points above or below the track's strip, within reach of its height.
				OverTrack += (std::abs(At.X - 7500.0) < 1000.0 && std::abs(At.Z - 3000.0) < 2000.0) ? 1 : 0;
			}
			MeshIndex += N;
			EXPECT_EQ(R->GetTrainsPerSpline()[S], SolarpunkRailway::TrainCount(L, R->TrainSpacingCm, 1, 8));
		}
		EXPECT_EQ(MeshIndex, R->TrackMeshComponents.Num());
		// Only points whose retries ran out may stay in a clearance or on the track.
		EXPECT_LE(InClearance, R->GetUnclearedPointCount());
		EXPECT_LE(OnTrack, R->GetUnclearedPointCount());
		TotalOverTrack += OverTrack;
		World->DestroyWorld();
	}
	// The scene did exercise the avoidance.
	EXPECT_GT(TotalTowers, 20 * 16);
	EXPECT_GT(TotalPoints, 20 * 3 * 20);
	EXPECT_GT(TotalOverTrack, 20);
}

TEST(RailwayDeterminismTest, SameSeedTwoWorldsSameExportAndNoProcessDraws)
{
	FMath::RandInit(777);
	FString Exports[2];
	for (FString& Export : Exports)
	{
		UWorld* World = UWorld::CreateWorld(TEXT("RailwayTwin"));
		const FCityScene Scene = BuildCityScene(World, 1337);
		ASSERT_EQ(Scene.Railway->GetSplineCount(), 3);
		for (int32 I = 0; I < 20; ++I)
		{
			World->Tick(0.25f);
		}
		// The city's colliders are named from a process-wide counter; it drops them
		// itself after its delay, as here.
		Scene.City->DestroyTowerColliders();
		Export = FWorldExport(World).ToObj();
		World->DestroyWorld();
	}
	EXPECT_FALSE(Exports[0].IsEmpty());
	EXPECT_TRUE(Exports[0] == Exports[1]);
	const int32 Next = FMath::Rand();
	FMath::RandInit(777);
	EXPECT_EQ(Next, FMath::Rand());
}

// ---- trains ----

TEST_F(FRailwayTest, TrainsRunSpacedOnTheSplineAndRampTheirSpeed)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->TrainStartEndMesh = BoxMesh(TEXT("RailwayTestTrainEnd"), FVector(200.0, 100.0, 100.0));
		R->TrainMiddleMesh = BoxMesh(TEXT("RailwayTestTrainMiddle"), FVector(300.0, 100.0, 100.0));
		R->TrainMeshScale = 1.5f;
		R->TrainVisibilityDistance = 0.0f;
		R->TrainAccelerationRate = 300.0f;
		R->TrainBrakeRate = 900.0f;
	});
	TickFor(0.6f);
	ASSERT_EQ(Railway->GetSplineCount(), 1);
	const USplineComponent* Spline = Railway->GetSplineByIndex(0);
	const float L = Spline->GetSplineLength();
	const float MaxSpeed = FMath::Max(Railway->TrainSpeedInner, Railway->TrainSpeedOuter);
	TArray<FRailwayTrainState> Before = Railway->GetTrainStates();
	for (int32 Tick = 0; Tick < 150; ++Tick)
	{
		const float Dt = 0.2f;
		World->Tick(Dt);
		const TArray<FRailwayTrainState>& States = Railway->GetTrainStates();
		for (int32 Row = 0; Row < States.Num(); ++Row)
		{
			const FRailwayTrainState& State = States[Row];
			ASSERT_GE(State.Distance, 0.0f);
			ASSERT_LT(State.Distance, L);
			ASSERT_GE(State.Speed, 0.0f);
			ASSERT_LE(State.Speed, MaxSpeed);
			const float Change = State.Speed - Before[Row].Speed;
			ASSERT_LE(Change, 300.0f * Dt + 1e-3f);
			ASSERT_GE(Change, -900.0f * Dt - 1e-3f);
			if (Before[Row].Speed + 300.0f * Dt <= Railway->TrainSpeedInner)
			{
				EXPECT_FLOAT_EQ(Change, 300.0f * Dt); // below every target: the full acceleration
			}
		}
		Before = States;
	}

	// Pieces: centres on the spline, half the sum of their lengths apart behind
	// the front, the rear turned around.
	const TArray<FRailwayTrainState>& States = Railway->GetTrainStates();
	for (int32 Row = 0; Row < States.Num(); ++Row)
	{
		const TArray<UStaticMeshComponent*>& Pieces = Railway->GetTrainPieceComponents()[Row];
		const TArray<float>& Lengths = Railway->GetTrainPieceLengths()[Row];
		ASSERT_EQ(Pieces.Num(), Lengths.Num());
		EXPECT_FLOAT_EQ(Lengths[0], 1.5f * 400.0f);
		EXPECT_FLOAT_EQ(Lengths[1], 1.5f * 600.0f);
		EXPECT_TRUE(Pieces[0]->GetComponentLocation().Equals(
			Spline->GetLocationAtDistanceAlongSpline(States[Row].Distance, ESplineCoordinateSpace::World), 1e-6));
		for (int32 P = 0; P < Pieces.Num(); ++P)
		{
			const FVector At = Pieces[P]->GetComponentLocation();
			EXPECT_LT(FVector::Dist(At, Spline->FindLocationClosestToWorldLocation(At, ESplineCoordinateSpace::World)), 0.5);
			const float D = Spline->GetDistanceAlongSplineAtLocation(At, ESplineCoordinateSpace::World);
			if (P > 0)
			{
				// Behind the one before, by half their lengths (a chord of a nearly
				// straight track; the distance table is good to a few units a segment).
				const FVector Ahead = Pieces[P - 1]->GetComponentLocation();
				const float Want = (Lengths[P - 1] + Lengths[P]) * 0.5f;
				EXPECT_NEAR(FVector::Dist(Ahead, At), Want, 0.015f * Want) << Row << "/" << P;
				const FVector Travel = Spline->GetDirectionAtDistanceAlongSpline(D, ESplineCoordinateSpace::World) * States[Row].Direction;
				EXPECT_GT(FVector::DotProduct(Ahead - At, Travel), 0.0);
			}
			const FVector Along = Spline->GetDirectionAtDistanceAlongSpline(D, ESplineCoordinateSpace::World) * States[Row].Direction;
			const FVector Forward = Pieces[P]->GetComponentQuat().RotateVector(FVector::ForwardVector);
			EXPECT_NEAR(FVector::DotProduct(Forward, Along), P + 1 == Pieces.Num() ? -1.0 : 1.0, 1e-3);
			EXPECT_TRUE(Pieces[P]->GetComponentScale().Equals(FVector(1.5), 1e-6));
			EXPECT_EQ(Pieces[P]->GetFName(), FName(*FString::Printf(TEXT("TrainPiece_R0_T%d_P%d"), Row, P)));
		}
	}
}

TEST_F(FRailwayTest, TrainsFarFromTheViewerHideOnceAndKeepMoving)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->TrainStartEndMesh = BoxMesh(TEXT("RailwayTestTrainEnd"), FVector(200.0, 100.0, 100.0));
		R->TrainVisibilityDistance = 60000.0f;
	});
	// The viewer stands far out.
	APlayerController* Player = World->SpawnActor<APlayerController>();
	ASSERT_NE(Player, nullptr);
	Player->SetActorLocation(FVector(500000.0, 0.0, 0.0));
	for (int32 I = 0; I < 10 && !Railway->IsGenerationStarted(); ++I)
	{
		World->Tick(0.1f);
	}
	ASSERT_FALSE(Railway->GetTrainStates().IsEmpty());

	TMap<const UStaticMeshComponent*, int32> Toggles;
	TMap<const UStaticMeshComponent*, bool> Shown;
	auto Watch = [&]() {
		for (const TArray<UStaticMeshComponent*>& Pieces : Railway->GetTrainPieceComponents())
		{
			for (const UStaticMeshComponent* Piece : Pieces)
			{
				const bool* Was = Shown.Find(Piece);
				if (Was != nullptr && *Was != Piece->IsVisible())
				{
					++Toggles.FindOrAdd(Piece);
				}
				Shown.Add(Piece, Piece->IsVisible());
			}
		}
	};
	Watch();
	for (int32 I = 0; I < 20; ++I)
	{
		World->Tick(0.1f);
		Watch();
	}
	// Hidden: each piece toggled once, the pieces stay where they were, the trains move on.
	const TArray<FRailwayTrainState> Hidden = Railway->GetTrainStates();
	TArray<FTransform> Parked;
	for (const TArray<UStaticMeshComponent*>& Pieces : Railway->GetTrainPieceComponents())
	{
		for (const UStaticMeshComponent* Piece : Pieces)
		{
			EXPECT_FALSE(Piece->IsVisible());
			Parked.Add(Piece->GetComponentTransform());
		}
	}
	for (const auto& [Piece, Count] : Toggles)
	{
		EXPECT_EQ(Count, 1);
	}
	EXPECT_EQ(Toggles.Num(), Parked.Num());
	World->Tick(0.5f);
	int32 Index = 0;
	for (const TArray<UStaticMeshComponent*>& Pieces : Railway->GetTrainPieceComponents())
	{
		for (const UStaticMeshComponent* Piece : Pieces)
		{
			EXPECT_TRUE(Piece->GetComponentTransform().Equals(Parked[Index++], 1e-9));
		}
	}
	for (int32 Row = 0; Row < Hidden.Num(); ++Row)
	{
		EXPECT_NE(Railway->GetTrainStates()[Row].Distance, Hidden[Row].Distance);
		EXPECT_FALSE(Railway->GetTrainStates()[Row].bVisible);
	}

	// The viewer comes to the middle: all shown again, one more toggle each.
	Player->SetActorLocation(FVector::ZeroVector);
	World->Tick(0.1f);
	Watch();
	for (const auto& [Piece, Count] : Toggles)
	{
		EXPECT_EQ(Count, 2);
		EXPECT_TRUE(Piece->IsVisible());
	}
	// Without a player the network's centre is the viewer: beyond reach of every train.
	Player->Destroy();
	Railway->TrainVisibilityDistance = 1000.0f;
	World->Tick(0.1f);
	for (const FRailwayTrainState& State : Railway->GetTrainStates())
	{
		EXPECT_FALSE(State.bVisible);
	}
}

// ---- start-up ----

TEST_F(FRailwayTest, StartUpWithoutACityGeneratesAtTheFirstTimer)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	TickFor(0.4f);
	EXPECT_FALSE(Railway->IsGenerationStarted());
	EXPECT_FALSE(Railway->IsActorTickEnabled());
	TickFor(0.2f);
	EXPECT_TRUE(Railway->IsGenerationStarted());
	EXPECT_EQ(Railway->GetSplineCount(), 1);
	EXPECT_TRUE(Railway->IsActorTickEnabled());
	EXPECT_EQ(Railway->GetSplineByIndex(-1), nullptr);
	EXPECT_EQ(Railway->GetSplineByIndex(1), nullptr);
	EXPECT_EQ(Railway->GetAllSplines().Num(), 1);
}

TEST_F(FRailwayTest, StartUpWithACityCompleteBeforeTheDelayDoesNotSubscribe)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_CityCreator* City = World->SpawnActor<ASolarpunk_CityCreator>();
	City->bUseRandomSeed = true;
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	World->Tick(0.1f);
	ASSERT_TRUE(City->bGenerationComplete);
	TickFor(0.5f);
	EXPECT_TRUE(Railway->IsGenerationStarted());
	EXPECT_FALSE(City->OnGenerationComplete.IsAlreadyBound(Railway, &ASolarpunk_Railway::OnCityCreatorGenerationComplete));
	EXPECT_EQ(Railway->GetSplineCount(), 1);
}

TEST_F(FRailwayTest, StartUpWaitsForTheCityThenGeneratesInItsBroadcast)
{
	const TArray<AActor*> Corners = PlaceCorners();
	// A city that has not begun: the railway finds it unfinished.
	ASolarpunk_CityCreator* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
	City->bUseRandomSeed = true;
	City->WorldBoundsActors = {Corners[0], Corners[2]};
	City->MinOuterCityCount = City->MaxOuterCityCount = 0;
	City->MinTowerCount = City->MaxTowerCount = 3;
	City->MaxSpawnAttempts = 1000;
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	TickFor(0.6f);
	EXPECT_FALSE(Railway->IsGenerationStarted());
	EXPECT_TRUE(City->OnGenerationComplete.IsAlreadyBound(Railway, &ASolarpunk_Railway::OnCityCreatorGenerationComplete));
	const FTimerHandle Wait = Railway->GetInitTimerHandle();
	EXPECT_TRUE(World->GetTimerManager().IsTimerActive(Wait));

	// The city plays and completes: the railway generates inside the broadcast,
	// with the city's towers, and the wait timer is gone.
	bool bGeneratedInBroadcast = false;
	City->FinishSpawning(FTransform::Identity);
	World->Tick(0.1f);
	ASSERT_TRUE(City->bGenerationComplete);
	bGeneratedInBroadcast = Railway->IsGenerationStarted();
	EXPECT_TRUE(bGeneratedInBroadcast);
	EXPECT_FALSE(World->GetTimerManager().TimerExists(Wait));
	EXPECT_FALSE(Railway->GetInitTimerHandle().IsValid());
	EXPECT_EQ(Railway->CachedTowerColliders.Num(), City->TowerColliders.Num());
	EXPECT_EQ(Railway->GetCachedInnerCityLocations().Num(), City->InnerCityLocations.Num());
	EXPECT_EQ(Railway->GetSplineCount(), 1);

	// A second broadcast does nothing.
	const int32 SeedAfter = Railway->GetGenerationStream().GetCurrentSeed();
	const int32 Components = Railway->GetComponents().Num();
	City->OnGenerationComplete.Broadcast();
	EXPECT_EQ(Railway->GetGenerationStream().GetCurrentSeed(), SeedAfter);
	EXPECT_EQ(Railway->GetComponents().Num(), Components);
	TickFor(11.0f, 0.5f);
	EXPECT_EQ(Railway->GetSplineCount(), 1);
}

TEST_F(FRailwayTest, StartUpGivesUpWaitingAtTheTimeout)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_CityCreator* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->MaxAdditionalWaitSeconds = 3.0f;
	});
	TickFor(3.4f);
	EXPECT_FALSE(Railway->IsGenerationStarted());
	TickFor(0.3f);
	EXPECT_TRUE(Railway->IsGenerationStarted());
	EXPECT_EQ(Railway->GetSplineCount(), 1);
	EXPECT_FALSE(City->bGenerationComplete);
}

TEST_F(FRailwayTest, ADestroyedRailwayIsNeverReachedAtAnyStage)
{
	const TArray<AActor*> Corners = PlaceCorners();
	auto Waiting = [&](ASolarpunk_CityCreator*& City) {
		City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
		City->bUseRandomSeed = true;
		return MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	};

	// Before the start-up timer.
	ASolarpunk_Railway* Early = MakeRailway([&](ASolarpunk_Railway* R) { GoldenSettings(R, Corners); });
	Early->Destroy();
	TickFor(1.0f);
	EXPECT_FALSE(Early->IsGenerationStarted());

	// While waiting: neither the city's broadcast (the binding stays) nor the
	// timeout reaches it.
	ASolarpunk_CityCreator* City = nullptr;
	ASolarpunk_Railway* Waiter = Waiting(City);
	TickFor(0.6f);
	ASSERT_TRUE(City->OnGenerationComplete.IsAlreadyBound(Waiter, &ASolarpunk_Railway::OnCityCreatorGenerationComplete));
	Waiter->Destroy();
	City->FinishSpawning(FTransform::Identity);
	TickFor(12.0f, 0.5f);
	EXPECT_TRUE(City->bGenerationComplete);
	EXPECT_FALSE(Waiter->IsGenerationStarted());
	// A direct call on the destroyed railway does nothing either.
	Waiter->OnCityCreatorGenerationComplete();
	Waiter->OnCityWaitTimeout();
	EXPECT_FALSE(Waiter->IsGenerationStarted());

	// After generation: its trains stop with it.
	ASolarpunk_Railway* Running = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->TrainStartEndMesh = BoxMesh(TEXT("RailwayTestTrainEnd"), FVector(200.0, 100.0, 100.0));
	});
	TickFor(1.0f);
	ASSERT_TRUE(Running->IsGenerationStarted());
	const TArray<FRailwayTrainState> States = Running->GetTrainStates();
	Running->Destroy();
	TickFor(1.0f);
	EXPECT_EQ(Running->GetTrainStates()[0].Distance, States[0].Distance);
}

TEST_F(FRailwayTest, PreparationFallsBackToTheCityAndFailsWithoutReferences)
{
	// No bounds actors: centre and band from the city locations, no inner zone.
	ASolarpunk_CityCreator* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
	City->InnerCityLocations = {FVector(1000, 0, 500), FVector(3000, 2000, 500)};
	City->OuterCityLocations = {FVector(-4000, 10000, 500)};
	City->bGenerationComplete = true;
	ASolarpunk_Railway* Railway = MakeRailway([](ASolarpunk_Railway* R) { R->InitializationDelay = 1000.0f; });
	ASSERT_TRUE(Railway->PrepareNetwork());
	EXPECT_TRUE(Railway->GetNetworkCenter().Equals(FVector(0.0, 4000.0, 0.0), 1e-9));
	EXPECT_EQ(Railway->GetInnerZoneRadius(), 0.0f);
	// A span below twice the padding collapses to its middle.
	EXPECT_EQ(Railway->GetNetworkMinZ(), 500.0f);
	EXPECT_EQ(Railway->GetNetworkMaxZ(), 500.0f);

	City->InnerCityLocations.Reset();
	City->OuterCityLocations.Reset();
	EXPECT_FALSE(Railway->PrepareNetwork());
	Railway->StartGeneration();
	EXPECT_EQ(Railway->GetSplineCount(), 0);
	EXPECT_FALSE(Railway->IsActorTickEnabled());
}

TEST_F(FRailwayTest, TangentScaleAndSmoothingSettingsAndTheirBounds)
{
	const TArray<AActor*> Corners = PlaceCorners();
	auto Tangents = [&](float TangentScale, int32 Iterations, float Strength) {
		ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
			GoldenSettings(R, Corners);
			R->InitializationDelay = 1000.0f;
			R->CurveTangentScale = TangentScale;
			R->TangentSmoothingIterations = Iterations;
			R->TangentSmoothingStrength = Strength;
		});
		Railway->StartGeneration();
		const USplineComponent* Spline = Railway->GetSplineByIndex(0);
		TArray<FVector> Result;
		for (int32 I = 0; I < Spline->GetNumberOfSplinePoints(); ++I)
		{
			Result.Add(Spline->GetLeaveTangentAtSplinePoint(I, ESplineCoordinateSpace::Local));
		}
		// Scale 1 without smoothing keeps the automatic tangents.
		if (TangentScale == 1.0f && Iterations == 0)
		{
			EXPECT_EQ(Spline->GetSplinePointType(0), ESplinePointType::Curve);
		}
		return Result;
	};
	auto Same = [](const TArray<FVector>& A, const TArray<FVector>& B) {
		bool bSame = A.Num() == B.Num();
		for (int32 I = 0; bSame && I < A.Num(); ++I)
		{
			bSame = A[I].Equals(B[I], 1e-6);
		}
		return bSame;
	};
	const TArray<FVector> Auto = Tangents(1.0f, 0, 0.5f);
	const TArray<FVector> Scaled = Tangents(1.5f, 0, 0.5f);
	ASSERT_EQ(Auto.Num(), Scaled.Num());
	for (int32 I = 0; I < Auto.Num(); ++I)
	{
		EXPECT_TRUE(Scaled[I].Equals(Auto[I] * 1.5, 1e-6));
	}
	EXPECT_TRUE(Same(Tangents(0.05f, 0, 0.5f), Tangents(0.1f, 0, 0.5f)));
	EXPECT_TRUE(Same(Tangents(1.5f, 2, 2.0f), Tangents(1.5f, 2, 1.0f)));
	EXPECT_TRUE(Same(Tangents(1.5f, 3, 0.0f), Scaled));
	EXPECT_FALSE(Same(Tangents(1.5f, 2, 0.5f), Scaled));
	// One pass at full strength: each tangent becomes the mean of its neighbours'.
	const TArray<FVector> Full = Tangents(1.5f, 1, 1.0f);
	const int32 N = Scaled.Num();
	for (int32 I = 0; I < N; ++I)
	{
		EXPECT_TRUE(Full[I].Equals((Scaled[(I + N - 1) % N] + Scaled[(I + 1) % N]) * 0.5, 1e-6)) << I;
	}
}

TEST_F(FRailwayTest, ARailwayIgnoresItsOwnTracksButNotAnotherActorsTaggedOnes)
{
	const TArray<AActor*> Corners = PlaceCorners();
	auto Make = [&](int32 Seed) {
		return MakeRailway([&](ASolarpunk_Railway* R) {
			GoldenSettings(R, Corners);
			R->RandomSeed = Seed;
			R->InitializationDelay = 1000.0f;
			R->TrackMesh = BoxMesh(TEXT("RailwayTestTrack"), FVector(50.0, 150.0, 20.0));
			R->TrackMeshCollisionProfile = FName(TEXT("BlockAll"));
		});
	};
	ASolarpunk_Railway* First = Make(1);
	First->StartGeneration();
	First->Tags.Add(FName(TEXT("Trackmesh")));
	ASSERT_EQ(First->GetSplineCount(), 1);
	const FVector OnFirst = First->GetSplineByIndex(0)->GetLocationAtSplinePoint(3, ESplineCoordinateSpace::World);
	// Its own pieces belong to the ignored actor: the network's railways may cross.
	EXPECT_FALSE(First->OverlapsTrackmesh(OnFirst));
	// Another railway actor keeps clear of them.
	ASolarpunk_Railway* Second = Make(2);
	EXPECT_TRUE(Second->OverlapsTrackmesh(OnFirst));
	Second->TrackmeshTag = FName(TEXT("Other"));
	EXPECT_FALSE(Second->OverlapsTrackmesh(OnFirst));
}

TEST_F(FRailwayTest, TrainCountAndPieceBoundsFromTheirSettings)
{
	const TArray<AActor*> Corners = PlaceCorners();
	ASolarpunk_Railway* Railway = MakeRailway([&](ASolarpunk_Railway* R) {
		GoldenSettings(R, Corners);
		R->InitializationDelay = 1000.0f;
		R->TrainCountMinMax = FVector2D(0.4, 0.4); // both round to 0: one train
		R->TrainMiddleCountMin = 2;
		R->TrainMiddleCountMax = 1; // the maximum below the minimum: always 2
	});
	const FRandomStream Before = Railway->GetGenerationStream();
	Railway->StartGeneration();
	ASSERT_EQ(ToStd(Railway->GetTrainsPerSpline()), (std::vector<int32>{1}));
	EXPECT_EQ(ToStd(Railway->GetTrainOffsets()), (std::vector<int32>{0, 1}));
	ASSERT_EQ(Railway->GetTrainPieceComponents().Num(), 1);
	EXPECT_EQ(Railway->GetTrainPieceComponents()[0].Num(), 4);
	// Without meshes every piece is 1 long.
	EXPECT_EQ(ToStd(Railway->GetTrainPieceLengths()[0]), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
	// The golden network's draws with one train instead of three: the middle pick
	// draws an index below 1.
	EXPECT_EQ(Railway->GetGenerationStream().GetCurrentSeed(), Stepped(Before.GetCurrentSeed(), 347).GetCurrentSeed());
}
