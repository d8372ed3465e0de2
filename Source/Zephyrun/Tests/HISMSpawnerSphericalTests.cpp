// The spherical spawner: points inside their sphere and evenly through its
// volume, the exact draw order under a scripted generator, and the number of
// draws per accepted and rejected candidate against a replica of the generator.
#include "Components/BoxComponent.h"
#include "Curves/CurveFloat.h"
#include "HISMSpawnerSpherical.h"
#include "InstancedMeshTestWorld.h"
#include "Math/CRand.h"
#include "ZephyrunNames.h"

#include <cmath>
#include <vector>

namespace
{
	class FSpawnerTest : public FInstancedMeshWorldTest
	{
	protected:
		// The spawner is fully spawned before Setup fills in its settings, so this has to be
		// called before World->BeginPlay; in a world already playing it would begin play with the
		// settings still at their defaults.
		AHISMSpawnerSpherical* PlaceSpawner(const FVector& Location, const std::function<void(AHISMSpawnerSpherical*)>& Setup)
		{
			AHISMSpawnerSpherical* Spawner = World->SpawnActor<AHISMSpawnerSpherical>();
			USceneComponent* Root = NewObject<USceneComponent>(Spawner, TEXT("Root"));
			Spawner->SetRootComponent(Root);
			Root->SetWorldLocation(Location);
			Root->RegisterComponent();
			Setup(Spawner);
			return Spawner;
		}

		int32 TotalInstances(const ACPP_Additional_HISMOptimizer* Optimizer) const
		{
			int32 Total = 0;
			for (const UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
			{
				Total += Component->GetInstanceCount();
			}
			return Total;
		}

		UCurveFloat* MakeCurve(std::initializer_list<std::pair<float, float>> Keys)
		{
			UCurveFloat* Curve = NewObject<UCurveFloat>();
			for (const auto& [Time, Value] : Keys)
			{
				Curve->FloatCurve.AddKey(Time, Value);
			}
			Assets.Add(Curve);
			return Curve;
		}
	};

	// The classic 15-bit generator, written out again so that the test counts the
	// draws the spawner should make without asking the code under test.
	struct FReplica
	{
		// Must stay the first member, since the test starts the replica with FReplica{Seed}.
		uint32 State;
		uint64 Draws = 0;
		int32 Next()
		{
			++Draws;
			// Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 0
			// the next state is 2531011, and its bits 16 to 30 give 38.
			State = State * 214013u + 2531011u;
			return static_cast<int32>((State >> 16) & 0x7FFF);
		}
		float Frac() { return static_cast<float>(Next()) / 32767.0f; }
		// Takes three draws per try until the point lies in the unit ball and not too near its
		// centre, then one more for the radius. Three zeros give (-1, -1, -1) with L = 3 and are
		// refused. The point itself is dropped, as only the number of draws matters.
		void Point()
		{
			for (;;)
			{
				// Three separate statements fix the order of the draws, which C++ would leave open
				// among the arguments of one call.
				const float X = Frac() * 2.0f - 1.0f;
				const float Y = Frac() * 2.0f - 1.0f;
				const float Z = Frac() * 2.0f - 1.0f;
				const float L = X * X + Y * Y + Z * Z;
				if (L >= 0.0001f && L <= 1.0f)
				{
					break;
				}
			}
			Next();
		}
	};

	// Works in double for the expected values, unlike the replica, whose single precision has to
	// give the same accept and truncation decisions as the spawner.
	double Frac(int32 R)
	{
		return R / 32767.0;
	}
}

TEST_F(FSpawnerTest, PointsLieInTheirSphereAndSpreadEvenlyThroughItsVolume)
{
	const FVector Centre(10.0, -20.0, 30.0);
	const float Radius = 300.0f;
	struct FCase
	{
		const char* What;
		UCurveFloat* Curve;
		// Bounds of the relative radius, and the expected mean of its cube.
		double MinFraction;
		double MaxFraction;
		double MeanCube;
	};
	// Curve values are held to the range 0 to 1, so the 2 to 3 curve gives 1 and the negative one
	// gives 0. Equal lower and upper bounds pin the radius to one value; the constant 0.5 has the
	// cube 0.125.
	const FCase Cases[] = {
		{"no curve", nullptr, 0.0, 1.0, 0.5},
		{"curve above one: on the surface", MakeCurve({{0.0f, 2.0f}, {1.0f, 3.0f}}), 1.0, 1.0, 1.0},
		{"curve below zero: at the centre", MakeCurve({{0.0f, -1.0f}}), 0.0, 0.0, 0.0},
		{"half-way curve", MakeCurve({{0.0f, 0.5f}, {1.0f, 0.5f}}), 0.5, 0.5, 0.125},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FCRand::Srand(12345);
		const int32 Count = 20000;
		double SumCube = 0.0;
		double MinFraction = 2.0;
		double MaxFraction = -1.0;
		FVector Sum = FVector::ZeroVector;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FVector Point = AHISMSpawnerSpherical::PointInSphere(Centre, Radius, Case.Curve);
			const double Fraction = (Point - Centre).Size() / Radius;
			MinFraction = FMath::Min(MinFraction, Fraction);
			MaxFraction = FMath::Max(MaxFraction, Fraction);
			SumCube += Fraction * Fraction * Fraction;
			// For points on the surface the mean of 20000 offsets is typically about 300 /
			// sqrt(20000) = 2.1 long, well below the limit of 15.
			Sum += Point - Centre;
		}
		EXPECT_GE(MinFraction, Case.MinFraction - 1e-5);
		EXPECT_LE(MaxFraction, Case.MaxFraction + 1e-5);
		// The cube of the radius of an even spread is uniform on [0, 1]: mean 1/2,
		// standard error 0.29 / sqrt(20000) = 0.002.
		EXPECT_NEAR(SumCube / Count, Case.MeanCube, 0.01);
		// No direction is preferred.
		EXPECT_LT((Sum / Count).Size(), 0.05 * Radius);
	}
}

TEST_F(FSpawnerTest, AScriptedSequenceGivesTheExactInstanceInTheDrawOrder)
{
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	UStaticMesh* First = MakeMesh(TEXT("First"));
	UStaticMesh* Second = MakeMesh(TEXT("Second"));
	const FVector Q(100.0, 200.0, 300.0);
	AHISMSpawnerSpherical* Spawner = PlaceSpawner(Q, [&](AHISMSpawnerSpherical* S) {
		S->ScatterRange = 1000.0f;
		S->FirstScatterCount = 1;
		FHISMScatterLayer Layer;
		Layer.Meshes = {First, Second};
		Layer.SecondScatterCountMin = 2;
		Layer.SecondScatterCountMax = 2;
		Layer.SecondScatterRadius = 500.0f;
		Layer.ScaleMin = 1.0f;
		Layer.ScaleMax = 3.0f;
		Layer.ScaleAxisVariation = 0.25f;
		S->ScatterLayers = {Layer};
	});
	// Within the first candidate's collision radius (150 at scale 1), far from the second's.
	PlaceTaggedBox(Q + FVector(500.0, 0.0, 120.0), 10.0, NAME_Trackmesh);
	TWeakObjectPtr<AHISMSpawnerSpherical> Weak(Spawner);
	World->BeginPlay();

	// With the centre near Q + (1000, 0, 0), the first candidate lies near Q + (500, 0, 0), and
	// the blocker 120 above it is within 150. The second lies near Q + (1000, 250, 0), as
	// cbrt(4096 / 32767) is about 0.5. A refused candidate takes no rotation, axis or mesh draws.
	// The last number gives 1.0 x 2 = 2, held to index 1.
	const std::vector<int32> Script = {
		0, 0, 0, 32767, 16384, 16384, 32767, // the centre: one try refused (outside), then +X at full range
		5000,                                 // the count (one draw even though minimum = maximum)
		0, 16384, 16384, 32767, 0,            // first candidate: -X at full radius, scale 1, then refused
		16384, 32767, 16384, 4096, 16384,     // second: +Y at radius fraction cbrt(4096/32767), scale 2
		1000, 2000, 3000,                     // roll, yaw, pitch
		0, 32767, 16384,                      // axis scales Z, Y, X
		32767,                                // the mesh: the last one
	};
	const uint64 DrawsBefore = FCRand::GetDrawCount();
	{
		FCRand::FScopedScript Scripted(Script);
		World->Tick(0.1f);
		// Nothing left over here and a draw count equal to the script's length below together mean
		// that exactly these draws were made.
		EXPECT_EQ(Scripted.Remaining(), 0);
	}
	EXPECT_EQ(FCRand::GetDrawCount() - DrawsBefore, Script.size());
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(ComponentOf(Optimizer, First), nullptr);
	ASSERT_EQ(InstanceCount(Optimizer, Second), 1);

	// The same numbers worked out in double precision.
	const auto Signed = [](int32 R) { return Frac(R) * 2.0 - 1.0; };
	const FVector ClusterCentre = Q + FVector(Signed(32767), Signed(16384), Signed(16384)).GetSafeNormal() * 1000.0;
	const FVector Point = ClusterCentre + FVector(Signed(16384), Signed(32767), Signed(16384)).GetSafeNormal() * (std::cbrt(Frac(4096)) * 500.0);
	const double Scale = 1.0 + 2.0 * Frac(16384);
	const double Degrees = 360.0 / 32767.0;
	// FRotator takes pitch, yaw, roll, while the draws come as roll, yaw, pitch, so the third
	// draw, 3000, stands first: about 33 degrees.
	const FRotator Rotation(3000 * Degrees, 2000 * Degrees, 1000 * Degrees);
	// The axis draws come in the order Z, Y, X: 0 gives 0.75, 32767 gives 1.25 and 16384 about 1.
	// With the scale near 2 the result is about (2, 2.5, 1.5).
	const FVector Scale3D((0.75 + 0.5 * Frac(16384)) * Scale, 1.25 * Scale, 0.75 * Scale);

	const FTransform Got = WorldInstance(Optimizer, Second, 0);
	EXPECT_TRUE(Got.GetLocation().Equals(Point, 1e-2)) << TCHAR_TO_UTF8(*Got.GetLocation().ToString()) << " vs "
													  << TCHAR_TO_UTF8(*Point.ToString());
	EXPECT_TRUE(Got.GetRotation().Equals(Rotation.Quaternion(), 1e-5)) << TCHAR_TO_UTF8(*Got.Rotator().ToString());
	EXPECT_TRUE(Got.GetScale3D().Equals(Scale3D, 1e-4)) << TCHAR_TO_UTF8(*Got.GetScale3D().ToString());
}

TEST_F(FSpawnerTest, AFractionIsTheValueDividedBy32767InSinglePrecision)
{
	// 513 is the first value for which the division and a product with the float
	// reciprocal of 32767 differ (by one unit in the last place).
	const int32 R = 513;
	// Guards the premise: were the two results equal, the final comparison could not tell them
	// apart.
	ASSERT_NE(static_cast<float>(R) / 32767.0f, static_cast<float>(R) * (1.0f / 32767.0f));
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	UStaticMesh* Mesh = MakeMesh(TEXT("Exact"));
	PlaceSpawner(FVector::ZeroVector, [&](AHISMSpawnerSpherical* S) {
		S->FirstScatterCount = 1;
		FHISMScatterLayer Layer;
		Layer.Meshes = {Mesh};
		Layer.SecondScatterCountMin = 1;
		Layer.SecondScatterCountMax = 1;
		// Scale = the fraction itself, on every axis.
		Layer.ScaleMin = 0.0f;
		Layer.ScaleMax = 1.0f;
		Layer.ScaleAxisVariation = 0.0f;
		Layer.bCheckCollision = false;
		S->ScatterLayers = {Layer};
	});
	World->BeginPlay();
	{
		// 24575 gives about 0.5, so both points pass on the first try, and radius 0 leaves them at
		// the centre. After four draws for the centre and one for the count, the candidate's fifth
		// draw is its scale, R.
		FCRand::FScopedScript Scripted({24575, 24575, 16384, 0, 0, 24575, 24575, 16384, 0, R, 0, 0, 0, 0, 0, 0, 0});
		World->Tick(0.1f);
		EXPECT_EQ(Scripted.Remaining(), 0);
	}
	ASSERT_EQ(InstanceCount(Optimizer, Mesh), 1);
	// Compared for exact equality, since a tolerance would hide a difference in the last place.
	EXPECT_EQ(static_cast<float>(WorldInstance(Optimizer, Mesh, 0).GetScale3D().X), static_cast<float>(R) / 32767.0f);
}

TEST_F(FSpawnerTest, EveryCandidateDrawsItsShareWhetherKeptOrRefused)
{
	struct FLayerCase
	{
		int32 Min;
		int32 Max;
		int32 Meshes;
		bool bFirstMeshEmpty;
	};
	struct FCase
	{
		const char* What;
		int32 Centres;
		std::vector<FLayerCase> Layers;
		bool bBlockEverything;
	};
	const FCase Cases[] = {
		{"kept", 6, {{3, 8, 2, false}, {4, 4, 1, false}}, false},
		{"refused by the track", 6, {{3, 8, 2, false}, {4, 4, 1, false}}, true},
		{"maximum below minimum: no count draw", 5, {{3, 1, 3, false}}, false},
		{"empty mesh entries draw but place nothing", 5, {{2, 6, 2, true}}, false},
		{"a layer without meshes is skipped", 4, {{2, 3, 0, false}, {1, 2, 1, false}}, false},
		{"no centres", 0, {{3, 8, 2, false}}, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
		UStaticMesh* Mesh[] = {MakeMesh(TEXT("A")), MakeMesh(TEXT("B")), MakeMesh(TEXT("C"))};
		const FVector Q(-400.0, 900.0, 50.0);
		AHISMSpawnerSpherical* Spawner = PlaceSpawner(Q, [&](AHISMSpawnerSpherical* S) {
			S->ScatterRange = 3000.0f;
			S->FirstScatterCount = Case.Centres;
			for (const FLayerCase& L : Case.Layers)
			{
				FHISMScatterLayer Layer;
				for (int32 Index = 0; Index < L.Meshes; ++Index)
				{
					Layer.Meshes.Add(Index == 0 && L.bFirstMeshEmpty ? nullptr : Mesh[Index]);
				}
				Layer.SecondScatterCountMin = L.Min;
				Layer.SecondScatterCountMax = L.Max;
				S->ScatterLayers.Add(Layer);
			}
		});
		if (Case.bBlockEverything)
		{
			PlaceTaggedBox(Q, 1e6, NAME_Trackmesh);
		}
		TWeakObjectPtr<AHISMSpawnerSpherical> Weak(Spawner);
		World->BeginPlay();

		const uint32 Seed = 777;
		FReplica Replica{Seed};
		int32 Placed = 0;
		// All centres are drawn first; then each layer goes over all of them, so layers form the
		// outer loop.
		for (int32 Index = 0; Index < Case.Centres; ++Index)
		{
			Replica.Point();
		}
		for (const FLayerCase& L : Case.Layers)
		{
			if (L.Meshes == 0)
			{
				continue;
			}
			for (int32 Centre = 0; Centre < Case.Centres; ++Centre)
			{
				const int32 Spread = L.Max - L.Min;
				// For 3 to 8 the spread is 5 and the draw is scaled by 6; a fraction of exactly 1
				// would give 6 and is held to 5. For 3 to 1 the spread is -2, nothing is drawn and
				// the minimum, 3, is used.
				const int32 Count = Spread + 1 > 0 ? L.Min + FMath::Min(static_cast<int32>(Replica.Frac() * (Spread + 1)), Spread) : L.Min;
				for (int32 Candidate = 0; Candidate < Count; ++Candidate)
				{
					Replica.Point();
					Replica.Next(); // scale
					if (Case.bBlockEverything)
					{
						// A refused candidate stops after its point and scale, leaving out seven
						// draws.
						continue;
					}
					for (int32 Draw = 0; Draw < 6; ++Draw)
					{
						Replica.Next(); // rotation, axis scales
					}
					const int32 Pick = FMath::Min(static_cast<int32>(Replica.Frac() * L.Meshes), L.Meshes - 1);
					Placed += (Pick == 0 && L.bFirstMeshEmpty) ? 0 : 1;
				}
			}
		}

		// Seeded after the world is set up and right before the tick, so draws made earlier cannot
		// shift the sequence against the replica.
		FCRand::Srand(Seed);
		const uint64 DrawsBefore = FCRand::GetDrawCount();
		World->Tick(0.1f);
		EXPECT_EQ(FCRand::GetDrawCount() - DrawsBefore, Replica.Draws);
		// The process-wide sequence continues from where the spawner left it.
		EXPECT_EQ(FCRand::Rand(), Replica.Next());
		EXPECT_EQ(TotalInstances(Optimizer), Placed);
		EXPECT_FALSE(Weak.IsValid());
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
		{
			for (int32 Index = 0; Index < Component->GetInstanceCount(); ++Index)
			{
				FTransform Instance;
				Component->GetInstanceTransform(Index, Instance, true);
				// The layers leave SecondScatterRadius at its default, for which the bound allows
				// 500 on top of the range.
				EXPECT_LE((Instance.GetLocation() - Q).Size(), 3000.0 + 500.0 + 1e-3);
			}
		}
		TearDown();
		SetUp();
	}
}

TEST_F(FSpawnerTest, WithoutAnOptimiserOrLayersTheSpawnerDrawsNothingAndStays)
{
	for (const bool bWithOptimizer : {false, true})
	{
		SCOPED_TRACE(bWithOptimizer ? "optimiser, no layers" : "layers, no optimiser");
		ACPP_Additional_HISMOptimizer* Optimizer = bWithOptimizer ? SpawnOptimizer() : nullptr;
		UStaticMesh* Mesh = MakeMesh(TEXT("Lonely"));
		AHISMSpawnerSpherical* Spawner = PlaceSpawner(FVector::ZeroVector, [&](AHISMSpawnerSpherical* S) {
			// Each pass lacks exactly one of the two, so each lack is shown to be enough alone.
			if (!bWithOptimizer)
			{
				FHISMScatterLayer Layer;
				Layer.Meshes = {Mesh};
				S->ScatterLayers = {Layer};
			}
		});
		TWeakObjectPtr<AHISMSpawnerSpherical> Weak(Spawner);
		World->BeginPlay();
		const uint64 DrawsBefore = FCRand::GetDrawCount();
		World->Tick(0.1f);
		EXPECT_EQ(FCRand::GetDrawCount(), DrawsBefore);
		ASSERT_TRUE(Weak.IsValid());
		EXPECT_EQ(Spawner->HISMOptimizer, Optimizer);
		TearDown();
		SetUp();
	}
}
