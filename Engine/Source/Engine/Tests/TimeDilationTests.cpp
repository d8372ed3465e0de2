// The world's time dilation and the content events of components.
#include "Components/ActorComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Kismet/GameplayStatics.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Logs its native ticks. The content test derives a runtime class from it, whose events write to
// the same log, so one vector shows how events and native work interleave.
class UDeltaComponent : public UActorComponent
{
	KESTO_DECLARE_CLASS(UDeltaComponent, UActorComponent)

public:
	UDeltaComponent() { PrimaryComponentTick.bCanEverTick = true; }
	void TickComponent(float DeltaTime) override
	{
		// Super runs before the entry is written; the content test expects "tick" ahead of "native
		// tick".
		Super::TickComponent(DeltaTime);
		Log.push_back("native tick " + std::to_string(DeltaTime));
	}
	std::vector<std::string> Log;
};

KESTO_IMPLEMENT_CLASS(UDeltaComponent, "/Script/EngineTests", CLASS_None)
{
}

namespace
{
	class TimeDilationTest : public ::testing::Test
	{
	protected:
		// Play is not begun here, so a test can add components first and then call BeginPlay
		// itself.
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("DilatedWorld"));
			Actor = World->SpawnActor<AActor>();
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		// Makes the component with Actor as its outer, which ties it to the world, and registers
		// it. Class must be UDeltaComponent or derive from it, since the cast result is used at
		// once.
		UDeltaComponent* AddComponent(UClass* Class)
		{
			UDeltaComponent* Component = Cast<UDeltaComponent>(NewObject<UObject>(Actor, Class));
			Component->RegisterComponent();
			return Component;
		}
		UWorld* World = nullptr;
		AActor* Actor = nullptr;
	};
}

TEST_F(TimeDilationTest, TicksAndTimersGetTheDilatedDeltaAndRealTimeDoesNot)
{
	struct FCase
	{
		float Dilation;
		float Effective;
	};
	// The effective dilation is held between 0.0001 and 20, and NaN counts as 1. So 50 ticks with
	// 0.25 * 20 = 5 seconds, and -3 with 0.25 * 0.0001 = 0.000025 seconds.
	const FCase Cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {20.0f, 20.0f}, {50.0f, 20.0f}, {0.0f, 0.0001f},
		{-3.0f, 0.0001f}, {std::nanf(""), 1.0f}};
	UDeltaComponent* Component = AddComponent(UDeltaComponent::StaticClass());
	World->BeginPlay();
	ASSERT_NE(World->GetWorldSettings(), nullptr);
	EXPECT_EQ(World->GetWorldSettings()->GetWorld(), World);
	EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(Component), 1.0f);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Dilation);
		World->GetWorldSettings()->TimeDilation = Case.Dilation;
		const float Reported = UGameplayStatics::GetGlobalTimeDilation(Component);
		// The getter reports the value as set, not the clamped one: 50 comes back as 50. NaN never
		// equals itself, so it needs its own check.
		EXPECT_TRUE(Reported == Case.Dilation || (std::isnan(Reported) && std::isnan(Case.Dilation)));
		// The cases share one world whose clocks keep running, so each case measures the
		// difference from these readings.
		const double Time = World->GetTimeSeconds();
		const double Real = World->GetRealTimeSeconds();
		Component->Log.clear();
		World->Tick(0.25f);
		// Multiplying by 0.25, a power of two, loses no precision here, so the exact comparisons
		// below can hold.
		const float Delta = 0.25f * Case.Effective;
		EXPECT_EQ(Component->Log, (std::vector<std::string>{"native tick " + std::to_string(Delta)}));
		EXPECT_EQ(World->GetDeltaSeconds(), Delta);
		EXPECT_DOUBLE_EQ(World->GetTimeSeconds() - Time, Delta);
		EXPECT_DOUBLE_EQ(World->GetRealTimeSeconds() - Real, 0.25);
	}

	// A one-second timer at half speed needs two seconds of real time.
	World->GetWorldSettings()->TimeDilation = 0.5f;
	int32 Fired = 0;
	FTimerHandle Handle;
	World->GetTimerManager().SetTimer(Handle, [&Fired] { ++Fired; }, 1.0f, false);
	// Each tick gives the timer 0.25 * 0.5 = 0.125 seconds. Seven make 0.875, short of the rate;
	// the eighth reaches 1.0.
	for (int32 Tick = 0; Tick < 7; ++Tick)
	{
		World->Tick(0.25f);
	}
	EXPECT_EQ(Fired, 0);
	World->Tick(0.25f);
	EXPECT_EQ(Fired, 1);
}

TEST_F(TimeDilationTest, WithoutAWorldTheDilationIsOne)
{
	// A value other than 1, so the fallback results below cannot be mistaken for this world's
	// setting.
	World->GetWorldSettings()->TimeDilation = 3.0f;
	EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(nullptr), 1.0f);
	// Made without an actor as its outer, this component leads to no world.
	EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(NewObject<UDeltaComponent>()), 1.0f);
	EXPECT_EQ(UGameplayStatics::GetGlobalTimeDilation(Actor), 3.0f);
	// The settings are not one of the world's actors.
	EXPECT_EQ(World->GetActors(), (TArray<AActor*>{Actor}));
}

TEST_F(TimeDilationTest, ContentClassesOfComponentsGetTheirEventsBeforeTheNativeWork)
{
	UClass* Content = UClass::CreateRuntimeClass(TEXT("ContentDeltaComponent"), UDeltaComponent::StaticClass());
	ASSERT_NE(ImplementEvent(Content, TEXT("ReceiveBeginPlay"), [](UObject* Self) { Cast<UDeltaComponent>(Self)->Log.push_back("begin"); }),
		nullptr);
	ASSERT_NE(ImplementEvent(Content, TEXT("ReceiveTick"),
				  [](UObject* Self, float DeltaSeconds) { Cast<UDeltaComponent>(Self)->Log.push_back("tick " + std::to_string(DeltaSeconds)); }),
		nullptr);
	// The reason arrives as a uint8; to_string promotes it to int and writes its digits, which
	// matches the cast in the check below.
	ASSERT_NE(ImplementEvent(Content, TEXT("ReceiveEndPlay"),
				  [](UObject* Self, uint8 Reason) { Cast<UDeltaComponent>(Self)->Log.push_back("end " + std::to_string(Reason)); }),
		nullptr);
	UDeltaComponent* FromContent = AddComponent(Content);
	UDeltaComponent* Native = AddComponent(UDeltaComponent::StaticClass());
	World->BeginPlay();
	World->Tick(0.5f);
	// Both logs are copied before Destroy, which adds an "end" entry to the content component's
	// log. That entry is read from the live log afterwards, ahead of the collection in TearDown.
	const std::vector<std::string> NativeLog = Native->Log;
	const std::vector<std::string> ContentLog = FromContent->Log;
	Actor->Destroy();
	EXPECT_EQ(ContentLog, (std::vector<std::string>{"begin", "tick 0.500000", "native tick 0.500000"}));
	EXPECT_EQ(FromContent->Log.back(), "end " + std::to_string(static_cast<int>(EEndPlayReason::Destroyed)));
	// The native class implements no events, so its log holds nothing but the native entry.
	EXPECT_EQ(NativeLog, (std::vector<std::string>{"native tick 0.500000"}));
}
