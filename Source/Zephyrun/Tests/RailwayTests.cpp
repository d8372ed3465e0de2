// The railway network: its settings, the arithmetic of layers, orders, legs and
// trains, a hand-worked network against an independent script, invariants over
// many seeds, collision resolution, the trains' motion and the start-up paths.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SplineComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Railway.h"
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

		AActor* PlaceBox(const FVector& Location, const FVector& Extent)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Box"));
			Box->SetBoxExtent(Extent);
			Actor->SetRootComponent(Box);
			Box->SetWorldLocation(Location);
			Box->RegisterComponent();
			return Actor;
		}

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
			for (float T = 0.0f; T < Seconds; T += Step)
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
