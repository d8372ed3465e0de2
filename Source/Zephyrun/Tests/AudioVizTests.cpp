/*
 * Checks the audio helpers against values worked out by hand or by a closed form: array scaling
 * and remapping, spectrum smoothing, parameter writes and the monolith animation. The array
 * helpers need no world and run as plain tests, while parameters and instanced meshes belong to a
 * world, so those tests use a fixture that creates one before the test and destroys it after.
 * Short float lists go in, and the returned array, the changed argument or the state read back
 * from the world is compared. Some inputs are null, degenerate or of unequal length, which pins
 * down the result in those cases.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "CPP_FL_AudioViz.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Kismet/KismetMaterialLibrary.h"
#include "Materials/MaterialParameterCollection.h"

namespace
{
	TArray<float> Floats(std::initializer_list<float> Values)
	{
		TArray<float> Result;
		for (const float Value : Values)
		{
			Result.Add(Value);
		}
		return Result;
	}

	class AudioVizWorld : public ::testing::Test
	{
	protected:
		void SetUp() override { World = UWorld::CreateWorld(TEXT("AudioVizWorld")); }
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		UWorld* World = nullptr;
	};
}

TEST(AudioViz, MultiplyAndRemapClamped)
{
	const TArray<float> Scaled = UCPP_FL_AudioViz::MultiplyFloatArray(Floats({1.0f, -2.0f, 0.5f}), 4.0f);
	ASSERT_EQ(Scaled.Num(), 3);
	EXPECT_FLOAT_EQ(Scaled[1], -8.0f);

	// A reversed input range still interpolates: 2.5 in 10..0 is 0.75 of the way, so 100..200
	// gives 175. An empty range such as 4..4 acts as a step: 3 gives OutA, 4 gives OutB.
	const struct
	{
		float A, B, OutA, OutB, X, Expected;
	} Cases[] = {
		{0, 10, 0, 1, 5, 0.5f}, {0, 10, 0, 1, -3, 0}, {0, 10, 0, 1, 20, 1}, {4, 4, 0, 1, 3, 0}, {4, 4, 0, 1, 4, 1},
		{10, 0, 100, 200, 2.5f, 175}, {0, 1, 1, 0, 0.25f, 0.75f},
	};
	for (const auto& Case : Cases)
	{
		const TArray<float> Out = UCPP_FL_AudioViz::RemapFloatArrayClamped(Floats({Case.X}), Case.A, Case.B, Case.OutA, Case.OutB);
		ASSERT_EQ(Out.Num(), 1);
		EXPECT_FLOAT_EQ(Out[0], Case.Expected) << Case.A << ".." << Case.B << " at " << Case.X;
	}
}

TEST(AudioViz, SmoothingFollowsItsClosedForm)
{
	// n steps of share a = d * s: t + (c - t)(1 - a)^n.
	const float C = 2.0f, T = 10.0f, D = 0.05f, S = 5.0f;
	TArray<float> Spectrum = Floats({C, C});
	for (int N = 1; N <= 20; ++N)
	{
		// The share is 0.05 * 5 = 0.25, so the first step takes 2 to 10 - 8 * 0.75 = 4.
		UCPP_FL_AudioViz::SpectrumInterpTo(Spectrum, Floats({T, T}), D, S);
		EXPECT_NEAR(Spectrum[0], T + (C - T) * std::pow(1.0 - D * S, N), 1e-4) << N;
	}
	// Speed 0 means no smoothing: the target is taken at once.
	UCPP_FL_AudioViz::SpectrumInterpTo(Spectrum, Floats({1.0f, 1.0f}), D, 0.0f);
	EXPECT_FLOAT_EQ(Spectrum[0], 1.0f);
	UCPP_FL_AudioViz::SpectrumInterpTo(Spectrum, Floats({5.0f}), D, S); // lengths differ
	EXPECT_FLOAT_EQ(Spectrum[1], 1.0f);

	// Peak hold: a rising value passes at once, a falling one decays from Last.
	TArray<float> Held = UCPP_FL_AudioViz::SpectrumInterpToZero(Floats({8.0f, 1.0f}), Floats({4.0f, 4.0f}), 0.25f, 1.0f);
	ASSERT_EQ(Held.Num(), 2);
	EXPECT_FLOAT_EQ(Held[0], 8.0f);
	// The falling band loses a quarter of its last value: 4 * (1 - 0.25) = 3, still above the new
	// value 1.
	EXPECT_FLOAT_EQ(Held[1], 3.0f);
	Held = UCPP_FL_AudioViz::SpectrumInterpToZero(Floats({0.5f}), Floats({4.0f}), 0.25f, 0.0f);
	EXPECT_FLOAT_EQ(Held[0], 0.5f);
	Held = UCPP_FL_AudioViz::SpectrumInterpToZero(Floats({0.5f, 0.2f}), Floats({4.0f}), 0.25f, 1.0f);
	EXPECT_EQ(Held.Num(), 2);
	// A band without a last value passes through unchanged, and the result keeps the length of the
	// new spectrum.
	EXPECT_FLOAT_EQ(Held[1], 0.2f);
}

TEST_F(AudioVizWorld, ParametersAreSetPerWorldByPrefixAndIndex)
{
	UMaterialParameterCollection* Collection = NewObject<UMaterialParameterCollection>(World);
	for (const TCHAR* Name : {TEXT("Band0"), TEXT("Band1"), TEXT("Band2")})
	{
		Collection->ScalarParameters.Add({FName(Name), -1.0f});
	}
	UWorld* Other = UWorld::CreateWorld(TEXT("AudioVizOther"));
	// The fourth value has no parameter Band3 to go to; it is dropped, and reading that name gives
	// 0.
	UCPP_FL_AudioViz::SetMultipleScalarParameterValues(World, Collection, TEXT("Band"), Floats({0.1f, 0.2f, 0.3f, 0.4f}));
	for (int32 I = 0; I < 3; ++I)
	{
		const FName Name(*FString::Printf(TEXT("Band%d"), I));
		EXPECT_FLOAT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(World, Collection, Name), 0.1f * (I + 1));
		EXPECT_FLOAT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(Other, Collection, Name), -1.0f);
	}
	EXPECT_FLOAT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(World, Collection, TEXT("Band3")), 0.0f);
	Other->DestroyWorld();
}

TEST_F(AudioVizWorld, MonolithWaveTravelsBackOneRowPerFrame)
{
	// A row holds 12 monoliths 20 apart, centred on Y = 0, and rows step back 20 in X. Index 25 is
	// row 2, column 1: X = -40, Y = -110 + 20 = -90. Height is 0.5 * 200 = 100.
	for (const auto& [Index, X, Y] : {std::tuple{0, 0.0, -110.0}, {11, 0.0, 110.0}, {12, -20.0, -110.0}, {25, -40.0, -90.0}})
	{
		EXPECT_EQ(UCPP_FL_VariousFunctions::GetMonolithLocation(Index, 0.5f, 10.0f, 200.0f), FVector(X, Y, 100.0));
	}

	AActor* Owner = World->SpawnActor<AActor>(AActor::StaticClass(), FTransform::Identity);
	auto* Hism = NewObject<UHierarchicalInstancedStaticMeshComponent>(Owner);
	TArray<int32> Ids;
	TArray<float> Audio;
	TArray<float> Spectrum;
	for (int32 J = 0; J < 24; ++J)
	{
		Ids.Add(Hism->AddInstance(FTransform::Identity));
		Audio.Add(0.0f);
	}
	for (int32 J = 0; J < 12; ++J)
	{
		Spectrum.Add(1.0f);
	}
	// Speed 2 in front, 1 behind, frame 0.25: the front moves half way, the second
	// row a quarter of the way towards the front's new value.
	const TArray<float> V = UCPP_FL_VariousFunctions::InterpolateMonolithAnimation(Ids, Hism, FVector(1, 2, 3), Audio, Spectrum,
		2.0f, 1.0f, 10.0f, 100.0f, 2.0f, 0.25f, 0.25f);
	ASSERT_EQ(V.Num(), 24);
	EXPECT_FLOAT_EQ(V[0], 0.5f);
	// The second row chases the front's new 0.5, not its old 0: 0.5 * (1 * 0.25) = 0.125.
	EXPECT_FLOAT_EQ(V[12], 0.125f);
	FTransform Placed;
	ASSERT_TRUE(Hism->GetInstanceTransform(Ids[13], Placed));
	EXPECT_EQ(Placed.GetLocation(), FVector(-20.0, -90.0, 0.0)); // (0.125 - 0.25) * 2 clamps to 0
	ASSERT_TRUE(Hism->GetInstanceTransform(Ids[1], Placed));
	// The height takes off the threshold first: (0.5 - 0.25) * 2 = 0.5, times 100 is 50.
	EXPECT_EQ(Placed.GetLocation(), FVector(0.0, -90.0, 50.0));
	EXPECT_EQ(Placed.GetScale3D(), FVector(1, 2, 3));

	// Without a component there is nothing to move, and the previous values come back unchanged.
	EXPECT_EQ(UCPP_FL_VariousFunctions::InterpolateMonolithAnimation(Ids, nullptr, FVector(1), Audio, Spectrum, 2, 1, 10, 100, 2,
				  0.25f, 0.25f), Audio);

	// Short arrays: only monoliths with a previous value move; a front monolith
	// without a spectrum value holds.
	const TArray<float> Short = UCPP_FL_VariousFunctions::InterpolateMonolithAnimation(Ids, Hism, FVector(1),
		Floats({0.0f, 0.4f, 0.0f}), Floats({1.0f}), 2.0f, 0.0f, 10.0f, 100.0f, 1.0f, 0.0f, 0.25f);
	ASSERT_EQ(Short.Num(), 3);
	EXPECT_FLOAT_EQ(Short[0], 0.5f);
	EXPECT_FLOAT_EQ(Short[1], 0.4f);
}
