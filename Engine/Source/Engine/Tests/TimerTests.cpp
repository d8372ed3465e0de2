// World timers: rates against frame times, catch-up, order, weak targets.
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "TimerManager.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Counts its calls. It serves as the target of member function bindings and weak lambdas, and as
// the parent of a runtime class whose functions are bound by name.
class ATimerTarget : public AActor
{
	KESTO_DECLARE_CLASS(ATimerTarget, AActor)

public:
	void Fire() { ++Calls; }
	int32 Calls = 0;
};

KESTO_IMPLEMENT_CLASS(ATimerTarget, "/Script/EngineTests", CLASS_None) {}

namespace
{
	class TimerTest : public ::testing::Test
	{
	protected:
		void SetUp() override { World = UWorld::CreateWorld(TEXT("TimerWorld")); }
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		FTimerManager& Timers() { return World->GetTimerManager(); }
		UWorld* World = nullptr;
	};
}

TEST_F(TimerTest, FiresOnTheFirstTickAtOrPastItsTimeWhateverTheFrameLength)
{
	// Expected is the total number of calls after Ticks frames. With rate 1 and frame 0.3, three
	// frames reach 0.9 and call nothing, while the fourth reaches 1.2 and calls once. One 3.5
	// second frame passes 1, 2 and 3, so a loop calls three times. The last case lands exactly on
	// its time, which counts as due.
	struct FCase
	{
		float Rate;
		float Frame;
		int32 Ticks;
		bool bLoop;
		int32 Expected;
	};
	// Frames off the rate; a loop that falls behind in one long frame calls once
	// per missed period.
	const FCase Cases[] = {
		{1.0f, 0.3f, 3, false, 0},
		{1.0f, 0.3f, 4, false, 1},
		{1.0f, 0.3f, 20, false, 1},
		{1.0f, 0.3f, 10, true, 3},
		{1.0f, 3.5f, 1, true, 3},
		{0.25f, 1.0f, 2, true, 8},
		{2.0f, 2.0f, 1, true, 1},
	};
	for (const FCase& Case : Cases)
	{
		// A manager of its own per case, ticked directly, so no time or timers carry over from the
		// case before.
		FTimerManager Manager;
		int32 Calls = 0;
		FTimerHandle Handle;
		Manager.SetTimer(Handle, [&Calls]() { ++Calls; }, Case.Rate, Case.bLoop);
		for (int32 i = 0; i < Case.Ticks; ++i)
		{
			Manager.Tick(Case.Frame);
		}
		EXPECT_EQ(Calls, Case.Expected) << "rate " << Case.Rate << " frame " << Case.Frame << " ticks " << Case.Ticks;
		// A one-shot timer is gone once it has fired; a loop stays, and so does a one-shot that is
		// not yet due.
		EXPECT_EQ(Manager.TimerExists(Handle), Case.bLoop || Case.Expected == 0);
	}
}

TEST_F(TimerTest, TimersSetDuringATickAndNextTickTimersKeepTheirOrder)
{
	std::vector<std::string> Order;
	FTimerHandle Outer;
	FTimerHandle Inner;
	Timers().SetTimer(Outer, [&]() {
		Order.push_back("outer");
		// Already due by time, but set during the tick: fires in the next one.
		Timers().SetTimer(Inner, [&]() { Order.push_back("inner"); }, 0.01f, false);
		Timers().SetTimerForNextTick([&]() { Order.push_back("next of outer"); });
	}, 1.0f, false);
	// Set after the outer timer, yet called before it: timers for the next tick are due ahead of
	// one that waits a second.
	Timers().SetTimerForNextTick([&]() { Order.push_back("next 1"); });
	Timers().SetTimerForNextTick([&]() { Order.push_back("next 2"); });

	World->Tick(2.0f);
	EXPECT_EQ(Order, (std::vector<std::string>{"next 1", "next 2", "outer"}));
	// Both timers set by the outer callback are called here, the one for the next tick ahead of
	// the one with a 0.01 second delay.
	World->Tick(0.5f);
	EXPECT_EQ(Order, (std::vector<std::string>{"next 1", "next 2", "outer", "next of outer", "inner"}));
}

TEST_F(TimerTest, ADestroyedTargetIsNotCalledAndHandlesAreUniqueAcrossWorlds)
{
	World->BeginPlay();
	ATimerTarget* Target = World->SpawnActor<ATimerTarget>();
	ATimerTarget* Other = World->SpawnActor<ATimerTarget>();
	FTimerHandle Handle;
	FTimerHandle OtherHandle;
	Timers().SetTimer(Handle, Target, &ATimerTarget::Fire, 1.0f, true);
	Timers().SetTimerForNextTick(Target, &ATimerTarget::Fire);
	// The lambda holds a raw pointer, so Other is also given as the weak object; the binding then
	// stops the call once Other is no longer valid.
	Timers().SetTimer(OtherHandle, FTimerDelegate::CreateWeakLambda(Other, [Other]() { Other->Fire(); }), 1.0f, true);
	World->Tick(1.0f);
	// One call from the loop and one from the timer for the next tick.
	EXPECT_EQ(Target->Calls, 2);
	EXPECT_EQ(Other->Calls, 1);

	Target->Destroy();
	// Checked before the next tick: destroying the actor removes its timer at once.
	EXPECT_FALSE(Timers().TimerExists(Handle));
	// A weak binding that outlives its object is dropped when it comes due.
	Other->MarkAsGarbage();
	World->Tick(1.0f);
	EXPECT_EQ(Target->Calls, 2);
	EXPECT_EQ(Other->Calls, 1);
	EXPECT_FALSE(Timers().TimerExists(OtherHandle));

	UWorld* Second = UWorld::CreateWorld(TEXT("SecondTimerWorld"));
	FTimerHandle A;
	FTimerHandle B;
	Timers().SetTimer(A, []() {}, 1.0f, false);
	Second->GetTimerManager().SetTimer(B, []() {}, 1.0f, false);
	EXPECT_NE(A, B);
	// Handles from different worlds never match, so a manager asked about a foreign handle cannot
	// hit one of its own timers.
	EXPECT_FALSE(Second->GetTimerManager().TimerExists(A));
	// TearDown destroys just the fixture's world, so this one has to go here.
	Second->DestroyWorld();
}

TEST_F(TimerTest, AFunctionBoundByNameIsCalledOnlyWithoutParameters)
{
	UClass* Content = UClass::CreateRuntimeClass(TEXT("TimerContent"), ATimerTarget::StaticClass());
	int32 Pings = 0;
	AddScriptFunction(Content, FName("Ping"), FUNC_BlueprintCallable, {}, [&Pings](UObject*) { ++Pings; });
	// Takes a parameter for which a timer has no value. Setting the timer is accepted, but the
	// function is not called when it comes due, so Pings stays at the 1 that Ping adds.
	AddScriptFunction(Content, FName("PingWith"), FUNC_BlueprintCallable, {"Count"}, [&Pings](UObject*, int32 Count) { Pings += Count; });
	ATimerTarget* Target = World->SpawnActor<ATimerTarget>(Content);
	FTimerDelegate Ping;
	Ping.BindUFunction(Target, FName("Ping"));
	FTimerDelegate WithParameter;
	WithParameter.BindUFunction(Target, FName("PingWith"));
	Timers().SetTimerForNextTick(Ping);
	Timers().SetTimerForNextTick(WithParameter);
	World->Tick(0.1f);
	EXPECT_EQ(Pings, 1);
}

TEST_F(TimerTest, ClearingPausingAndReplacingATimer)
{
	int32 Calls = 0;
	FTimerHandle Handle;
	// The last argument is the delay before the first call. This loop first calls at 0.5 seconds
	// and then waits the full rate of 1.0.
	Timers().SetTimer(Handle, [&]() { ++Calls; }, 1.0f, true, 0.5f);
	// Copied because SetTimer overwrites Handle when the timer is replaced.
	const FTimerHandle First = Handle;
	World->Tick(0.5f);
	EXPECT_EQ(Calls, 1);
	EXPECT_FLOAT_EQ(Timers().GetTimerRemaining(Handle), 1.0f);
	Timers().PauseTimer(Handle);
	// Paused time does not count. The five seconds cause no calls and no catch-up later, and after
	// unpausing the full second is still to run.
	World->Tick(5.0f);
	EXPECT_EQ(Calls, 1);
	Timers().UnPauseTimer(Handle);
	World->Tick(1.0f);
	EXPECT_EQ(Calls, 2);

	// Setting again replaces the timer under a new handle; a rate of 0 clears it.
	Timers().SetTimer(Handle, [&]() { Calls += 10; }, 2.0f, false);
	EXPECT_NE(Handle, First);
	EXPECT_FALSE(Timers().TimerExists(First));
	// This removes the 2 second timer and sets no new one, so the 3 second tick below adds neither
	// 10 nor 100.
	Timers().SetTimer(Handle, [&]() { Calls += 100; }, 0.0f, false);
	EXPECT_FALSE(Handle.IsValid());
	World->Tick(3.0f);
	EXPECT_EQ(Calls, 2);

	// A looping timer that clears itself during catch-up stops calling.
	Timers().SetTimer(Handle, [&]() {
		++Calls;
		Timers().ClearTimer(Handle);
	}, 1.0f, true);
	// Ten periods are due in this frame, but the first call clears the timer, so Calls goes from 2
	// to 3.
	World->Tick(10.0f);
	EXPECT_EQ(Calls, 3);
	EXPECT_EQ(Timers().GetNumTimers(), 0);
}
