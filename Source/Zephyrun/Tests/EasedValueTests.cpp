// Eased values against the speed law computed here in double precision, and the
// components in a playing world.
#include "DynamicValueComponents.h"
#include "EasedValue.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Math/CRand.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
	// Defaults: the component's single-precision defaults, widened.
	double ReferenceSpeed(double Distance, double MaxSpeed = 0.1f, double Threshold = 0.2f, double EaseIn = 0.5f)
	{
		double Raw;
		if (Distance > Threshold)
		{
			Raw = MaxSpeed * std::sqrt(std::max(Distance - Threshold, 0.0) / EaseIn);
		}
		else
		{
			const double Q = Distance / Threshold;
			Raw = MaxSpeed * std::sqrt(Q) / std::sqrt(2.0 * Q * Q + 1.0);
		}
		// Both pieces fall to zero at their lower end. The floor of one percent keeps the value
		// moving, so it arrives in finite time.
		return std::max(Raw, MaxSpeed * 0.01);
	}

	class EasedComponentTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("EasedWorld"));
			Actor = World->SpawnActor<AActor>();
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		template <typename T>
		T* Add(UClass* Class = T::StaticClass())
		{
			T* Component = Cast<T>(NewObject<UObject>(Actor, Class));
			Component->RegisterComponent();
			return Component;
		}
		UWorld* World = nullptr;
		AActor* Actor = nullptr;
	};
}

TEST(EasedValue, TheSpeedLawAtItsEdges)
{
	const EasedValue Value(0.1f, 0.2f, 0.5f);
	// Samples both sides of the threshold, the peak of the inner curve at 0.1414, and distances
	// near zero.
	const float Distances[] = {1.0f, 0.2001f, 0.2f, 0.0001f, 0.00001f, 0.15f, 0.1414f, 25.0f};
	for (const float Distance : Distances)
	{
		EXPECT_NEAR(Value.SpeedForDistance(Distance), ReferenceSpeed(Distance), ReferenceSpeed(Distance) * 2e-5) << Distance;
	}
	EXPECT_NEAR(Value.SpeedForDistance(0.2001f), 0.00141423, 2e-7);
	EXPECT_NEAR(Value.SpeedForDistance(0.2f), 0.057735, 1e-6);
	EXPECT_NEAR(Value.SpeedForDistance(0.0001f), 0.00223607, 1e-7);
	// Here Q is 0.00005 and the curve gives about 0.0007, below the floor of 0.001, so the floor
	// itself is returned.
	EXPECT_EQ(Value.SpeedForDistance(0.00001f), 0.1f * 0.01f);

	EasedValue First(0.1f, 0.2f, 0.5f);
	First.SetTarget(1.0f);
	First.Step(1.0f / 60.0f);
	// Distance 1 gives 0.1 * sqrt(0.8 / 0.5) = 0.126491, taken from the distance before the move.
	EXPECT_NEAR(First.currentSpeed, 0.126491, 1e-6);
	EXPECT_FLOAT_EQ(First.currentValue, First.currentSpeed / 60.0f);
}

TEST(EasedValue, RandomRunsNeverOvershootAndArriveExactlyInTime)
{
	struct FParameters
	{
		float MaxSpeed, Threshold, EaseIn;
	};
	const FParameters Sets[] = {{0.1f, 0.2f, 0.5f}, {2.0f, 0.05f, 1.0f}, {0.5f, 1.0f, 0.1f}};
	std::mt19937 Random(114);
	std::uniform_real_distribution<float> Target(-25.0f, 25.0f);
	std::uniform_real_distribution<float> Tick(0.005f, 0.5f);
	for (int32 Trial = 0; Trial < 60; ++Trial)
	{
		const FParameters& P = Sets[Trial % 3];
		EasedValue Value(P.MaxSpeed, P.Threshold, P.EaseIn);
		Value.SetCurrent(Target(Random));
		Value.SetTarget(Target(Random));
		const float Start = Value.currentValue;
		const float Goal = Value.targetValue;
		const double Dt = Tick(Random);
		// Never slower than the floor: the whole distance at the floor speed, plus a tick.
		const double Bound = std::abs(double(Goal) - Start) / (P.MaxSpeed * 0.01) + Dt;
		double Time = 0.0;
		float Distance = std::abs(Goal - Start);
		SCOPED_TRACE(testing::Message() << Start << " -> " << Goal << " every " << Dt);
		// Exact comparison on purpose: the loop ends only if a step lands on the target itself,
		// and the time bound inside stops a run that never does.
		while (Value.currentValue != Goal)
		{
			Value.Step(static_cast<float>(Dt));
			Time += Dt;
			const float Now = std::abs(Goal - Value.currentValue);
			ASSERT_LE(Now, Distance);
			// The value must stay on the side it started from, which a shrinking distance alone
			// would not prove.
			ASSERT_TRUE(Goal >= Start ? Value.currentValue <= Goal : Value.currentValue >= Goal);
			ASSERT_LE(Time, Bound);
			Distance = Now;
		}
		// Arrived and stays.
		const float Speed = Value.currentSpeed;
		Value.Step(static_cast<float>(Dt));
		EXPECT_EQ(Value.currentValue, Goal);
		// A step at the target leaves the last speed in place and does not reset it to zero.
		EXPECT_EQ(Value.currentSpeed, Speed);
	}
}

TEST(EasedValue, NoStepMovesAwayFromTheTarget)
{
	// A negative speed scale or time would move the value away for ever.
	for (const float MaxSpeed : {-0.1f, 0.1f})
	{
		for (const float Dt : {0.1f, -0.1f})
		{
			// Skips the ordinary pair; the other three have at least one negative factor,
			// including both negative, whose product is positive again.
			if (MaxSpeed > 0 && Dt > 0)
			{
				continue;
			}
			for (const float Goal : {1.0f, -1.0f})
			{
				EasedValue Value(MaxSpeed, 0.2f, 0.5f);
				Value.SetTarget(Goal);
				float Distance = 1.0f;
				for (int32 Step = 0; Step < 100; ++Step)
				{
					Value.Step(Dt);
					const float Now = std::abs(Goal - Value.currentValue);
					// Standing still is allowed. Distance starts at 1 because the value starts at
					// 0.
					ASSERT_LE(Now, Distance) << MaxSpeed << " " << Dt << " " << Goal;
					Distance = Now;
				}
			}
		}
	}
}

TEST(EasedValue, NormalizedSpeedIsClampedToTheCopiedScale)
{
	struct FCase
	{
		float MaxSpeed, Speed;
		double Expected;
	};
	// The ratio is clamped to -1..1, so 0.3 over 0.1 gives 1. With a scale of zero only the sign
	// counts, and a speed of zero then counts as positive.
	const FCase Cases[] = {{0.1f, 0.05f, 0.5}, {0.1f, 0.3f, 1.0}, {0.1f, -0.3f, -1.0}, {0.1f, 0.0f, 0.0}, {0.0f, 0.0f, 1.0},
		{0.0f, -0.001f, -1.0}, {1e-9f, 1e-9f, 1.0}};
	for (const FCase& Case : Cases)
	{
		EasedValue Value(Case.MaxSpeed, 0.2f, 0.5f);
		Value.currentSpeed = Case.Speed;
		EXPECT_NEAR(Value.GetSpeedNormalized(), Case.Expected, 1e-7) << Case.MaxSpeed << " " << Case.Speed;
	}
}

TEST(EasedValue, DebugChangeFollowsTheIntegerRangeOfEveryGeneratorValue)
{
	// Scripts each 15-bit generator value once, so the whole range of draws is checked.
	std::vector<int32> Script(32768);
	for (int32 R = 0; R < 32768; ++R)
	{
		Script[R] = R;
	}
	FCRand::FScopedScript Scripted(Script);
	EasedValue Value(0.1f, 0.2f, 0.5f);
	// With easing off the current value takes the target at once, which the second assertion in
	// the loop relies on.
	Value.isLerping = false;
	for (int32 R = 0; R < 32768; ++R)
	{
		Value.DebugChange();
		// The product is truncated and capped at 50 before 25 is taken off, giving -25 to 25. For
		// 16384 it is about 25.5, so the target is 0; for 32767 it is about 51, and the cap makes
		// it 25.
		const int32 Expected = std::min(static_cast<int32>((R & 0x7FFF) * 0.0015564440f), 50) - 25;
		ASSERT_EQ(Value.targetValue, static_cast<float>(Expected)) << R;
		ASSERT_EQ(Value.currentValue, Value.targetValue) << R;
	}
	// Every call used exactly one draw.
	EXPECT_EQ(Scripted.Remaining(), 0);
}

TEST_F(EasedComponentTest, TheSameArrivalAtEveryTickRate)
{
	std::vector<double> Arrivals;
	for (const double Rate : {30.0, 60.0, 144.0})
	{
		UDynamicFloatValueComponent* Component = Add<UDynamicFloatValueComponent>();
		// Only the first component exists before play; the later ones begin play when registered.
		// Either way the target is set afterwards, since setters do nothing before play.
		if (!World->HasBegunPlay())
		{
			World->BeginPlay();
		}
		Component->SetTargetValue(1.0f);
		double Time = 0.0;
		// The 60-second limit ends a run that never arrives, which the check on the arrival times
		// then reports.
		while (Component->GetCurrentValue() != 1.0f && Time < 60.0)
		{
			World->Tick(static_cast<float>(1.0 / Rate));
			Time += 1.0 / Rate;
			ASSERT_LE(Component->GetCurrentValue(), 1.0f);
		}
		Arrivals.push_back(Time);
		Component->DestroyComponent();
	}
	for (const double Arrival : Arrivals)
	{
		// By the speed law, going from distance 1 to 0.2 takes 2 * sqrt(0.5 * 0.8) / 0.1, about
		// 12.65 seconds, and the stretch inside the threshold takes the rest.
		EXPECT_NEAR(Arrival, 17.2, 0.2);
		EXPECT_NEAR(Arrival, Arrivals[0], 0.2);
	}
}

TEST_F(EasedComponentTest, FloatComponentCopiesItsParametersAtBeginPlay)
{
	UDynamicFloatValueComponent* Component = Add<UDynamicFloatValueComponent>();
	// Outside play: zeros, and setters do nothing.
	Component->SetTargetValue(5.0f);
	Component->SetCurrentValue(3.0f);
	Component->DebugChangeValue();
	EXPECT_EQ(Component->GetTargetValue(), 0.0f);
	EXPECT_EQ(Component->GetCurrentValue(), 0.0f);
	EXPECT_EQ(Component->GetEasedValue(), nullptr);

	// Set before play, so this is the value copied; the two changes after BeginPlay must have no
	// effect.
	Component->maxSpeed = 0.2f;
	World->BeginPlay();
	Component->maxSpeed = 50.0f;
	Component->distanceThreshold = 7.0f;
	Component->SetTargetValue(1.0f);
	World->Tick(0.5f);
	const double Speed = ReferenceSpeed(1.0, 0.2f);
	EXPECT_NEAR(Component->GetCurrentSpeed(), Speed, 1e-6);
	EXPECT_NEAR(Component->GetCurrentValue(), Speed * 0.5, 1e-6);
	EXPECT_NEAR(Component->GetDelta(), 1.0 - Speed * 0.5, 1e-6);
	// Normalized against the copy (0.2), not the property (50).
	EXPECT_NEAR(Component->GetCurrentSpeedNormalized(), 1.0, 1e-7);

	// Easing off: the target is taken at once and the speed is 0 after the next tick.
	Component->SetLerping(false);
	Component->SetTargetValue(-4.0f);
	EXPECT_EQ(Component->GetCurrentValue(), -4.0f);
	World->Tick(0.1f);
	EXPECT_EQ(Component->GetCurrentSpeed(), 0.0f);

	// A jump stays.
	Component->SetLerping(true);
	// Setting the current value moves the target with it, so the delta is 0 and the next tick has
	// nowhere to go.
	Component->SetCurrentValue(2.5f);
	World->Tick(0.1f);
	EXPECT_EQ(Component->GetDelta(), 0.0f);
	EXPECT_EQ(Component->GetCurrentValue(), 2.5f);

	// Faster than real time: a jump that keeps the last speed.
	Component->SetTargetValue(3.5f);
	// Leaves a nonzero speed behind, without which the later comparison could not tell a kept
	// speed from a cleared one.
	World->Tick(0.1f);
	const float LastSpeed = Component->GetCurrentSpeed();
	ASSERT_GT(LastSpeed, 0.0f);
	World->GetWorldSettings()->TimeDilation = 2.0f;
	Component->SetTargetValue(-10.0f);
	World->Tick(0.1f);
	EXPECT_EQ(Component->GetCurrentValue(), -10.0f);
	EXPECT_EQ(Component->GetCurrentSpeed(), LastSpeed);

	// A new play takes the properties as they are then.
	Component->DestroyComponent();
	EXPECT_EQ(Component->GetEasedValue(), nullptr);
	EXPECT_EQ(Component->GetCurrentValue(), 0.0f);
	UDynamicFloatValueComponent* Again = Add<UDynamicFloatValueComponent>();
	// Too late for this play: Add registered the component in a playing world, so the copy already
	// holds the default 0.1.
	Again->maxSpeed = 50.0f;
	ASSERT_NE(Again->GetEasedValue(), nullptr);
	EXPECT_EQ(Again->GetEasedValue()->maxSpeed, 0.1f);
}

TEST_F(EasedComponentTest, ContentsTickEventSeesTheValueBeforeTheStep)
{
	UClass* Content = UClass::CreateRuntimeClass(TEXT("ContentEasedFloat"), UDynamicFloatValueComponent::StaticClass());
	// Static, so the lambda can reach it without a capture; it is cleared because it outlives a
	// single run of the test.
	static std::vector<float> Seen;
	Seen.clear();
	ASSERT_NE(ImplementEvent(Content, TEXT("ReceiveTick"),
				  [](UObject* Self, float) { Seen.push_back(Cast<UDynamicFloatValueComponent>(Self)->GetCurrentValue()); }),
		nullptr);
	World->BeginPlay();
	UDynamicFloatValueComponent* Component = Add<UDynamicFloatValueComponent>(Content);
	Component->SetTargetValue(1.0f);
	World->Tick(0.5f);
	World->Tick(0.5f);
	ASSERT_EQ(Seen.size(), 2u);
	// The first event sees the starting value and the second the result of the first step, which
	// the second step has since passed.
	EXPECT_EQ(Seen[0], 0.0f);
	EXPECT_GT(Seen[1], 0.0f);
	EXPECT_LT(Seen[1], Component->GetCurrentValue());
}

TEST_F(EasedComponentTest, VectorComponentNarrowsItsStartAndIgnoresSettersBeforePlay)
{
	UDynamicVectorValueComponent* Component = Add<UDynamicVectorValueComponent>();
	const FVector Start(0.1, -0.3, 0.7);
	Component->initialColor = Start;
	Component->SetTargetValue(FVector(9.0, 9.0, 9.0));
	Component->SetCurrentValue(FVector(9.0, 9.0, 9.0));
	Component->SetLerping(false);
	{
		FCRand::FScopedScript Scripted({100, 200, 300});
		Component->DebugChangeValue();
		// All three scripted values are left, so a debug change before play does not even draw.
		EXPECT_EQ(Scripted.Remaining(), 3);
	}
	EXPECT_EQ(Component->GetCurrentValue(), Start);
	EXPECT_EQ(Component->GetTargetValue(), Start);
	EXPECT_EQ(Component->GetCurrentSpeed(), FVector(0.0, 0.0, 0.0));
	EXPECT_EQ(Component->GetCurrentSpeedNormalized(), FVector(0.0, 0.0, 0.0));
	EXPECT_EQ(Component->GetDelta(), FVector(0.0, 0.0, 0.0));

	World->BeginPlay();
	// Play stores the start in single precision, and 0.1 widened back is no longer the double 0.1.
	// Before play the property is returned unnarrowed.
	const FVector Narrowed(double(float(0.1)), double(float(-0.3)), double(float(0.7)));
	EXPECT_EQ(Component->GetCurrentValue(), Narrowed);
	EXPECT_NE(Component->GetCurrentValue(), Start);
	EXPECT_EQ(Component->GetTargetValue(), Narrowed);

	// Each axis eases on its own; one draw per axis in the order X, Y, Z.
	{
		// By the 15-bit mapping these draws become -25, 25 and 0.
		FCRand::FScopedScript Scripted({0, 32767, 16384});
		Component->DebugChangeValue();
	}
	EXPECT_EQ(Component->GetTargetValue(), FVector(-25.0, 25.0, 0.0));
	World->Tick(0.5f);
	const FVector Speed = Component->GetCurrentSpeed();
	// Speeds carry the sign of the direction. X travels 25.1 from 0.1 to -25, Y 25.3 upwards and Z
	// 0.7 down, where 0.1 * sqrt(0.5 / 0.5) just reaches the full scale.
	EXPECT_NEAR(Speed.X, -ReferenceSpeed(25.0 + float(0.1)), 1e-5);
	EXPECT_NEAR(Speed.Y, ReferenceSpeed(25.0 + float(0.3)), 1e-5);
	EXPECT_NEAR(Speed.Z, -ReferenceSpeed(float(0.7)), 1e-6);
	EXPECT_EQ(Component->GetCurrentSpeedNormalized(), FVector(-1.0, 1.0, -1.0));

	Component->SetLerping(false);
	World->Tick(0.5f);
	EXPECT_EQ(Component->GetCurrentValue(), FVector(-25.0, 25.0, 0.0));
	EXPECT_EQ(Component->GetCurrentSpeed(), FVector(0.0, 0.0, 0.0));

	Component->DestroyComponent();
	EXPECT_FALSE(Component->HasValues());
	// Once the component is destroyed, reads fall back to the property in full precision.
	EXPECT_EQ(Component->GetCurrentValue(), Start);
}
