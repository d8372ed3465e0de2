/*
 * Checks that subsystems start, can be found and stop with the game instance or engine that owns
 * them, and that on-screen messages are stored by key and run out with time. The test subsystems
 * write to one shared event log when they start and stop, and the tests compare it with the order
 * they expect. That log outlives a single test, so each test clears it before starting its owner.
 * Registering the classes is enough for an owner to create them; no test adds one by hand.
 */
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The log is built on first use and handed out by reference, so each caller writes to, reads
	// or clears the same one.
	std::vector<std::string>& SubsystemEvents()
	{
		static std::vector<std::string> Log;
		return Log;
	}

	// The class name comes without its U prefix, so UZuluTestSubsystem is logged as
	// "ZuluTestSubsystem".
	std::string Describe(const UObject* Object) { return Object->GetClass()->GetName().ToUTF8(); }
}

// Alpha comes first by name but asks for Zulu, which is then initialised before it.
class UAlphaTestSubsystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UAlphaTestSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override { SubsystemEvents().push_back("deinit " + Describe(this)); }
	// Keeps what InitializeDependency returned, so the test can compare it with the Zulu that the
	// game instance hands out.
	UObject* Dependency = nullptr;
};

class UZuluTestSubsystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UZuluTestSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase&) override
	{
		// Asks for the game instance during initialisation, so the owner must be reachable by
		// then.
		SubsystemEvents().push_back("init " + Describe(this) + " of " + Describe(GetGameInstance()));
	}
	void Deinitialize() override { SubsystemEvents().push_back("deinit " + Describe(this)); }
};

// Registered like the others but refuses to be created, so looking it up must give null.
class UDeclinedTestSubsystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UDeclinedTestSubsystem, UGameInstanceSubsystem)

public:
	bool ShouldCreateSubsystem(UObject*) const override { return false; }
};

class UAbstractTestSubsystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UAbstractTestSubsystem, UGameInstanceSubsystem)
};

void UAlphaTestSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	// Zulu is fully initialised when this call returns, so its line reaches the log before
	// Alpha's. The body stands below Zulu's class because the template needs that class to be
	// complete.
	Dependency = Collection.InitializeDependency<UZuluTestSubsystem>();
	SubsystemEvents().push_back("init " + Describe(this) + " of " + Describe(GetGameInstance()));
}

class UTestEngineSubsystem : public UEngineSubsystem
{
	KESTO_DECLARE_CLASS(UTestEngineSubsystem, UEngineSubsystem)

public:
	// The outer of an engine subsystem is the engine itself, which the log shows as "GameEngine".
	void Initialize(FSubsystemCollectionBase&) override { SubsystemEvents().push_back("init engine subsystem of " + Describe(GetOuter())); }
	void Deinitialize() override { SubsystemEvents().push_back("deinit engine subsystem"); }
};

KESTO_IMPLEMENT_CLASS(UTestEngineSubsystem, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UAlphaTestSubsystem, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UZuluTestSubsystem, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UDeclinedTestSubsystem, "/Script/EngineTests", CLASS_None) {}
// Just this flag keeps the class from being created, as it neither declines nor has a pure virtual
// method.
KESTO_IMPLEMENT_CLASS(UAbstractTestSubsystem, "/Script/EngineTests", CLASS_Abstract) {}

TEST(GameInstanceSubsystems, TwoInstancesEachGetTheirOwnFromStartToShutdown)
{
	SubsystemEvents().clear();
	UGameInstance* First = NewObject<UGameInstance>();
	UGameInstance* Second = NewObject<UGameInstance>();
	// Nothing exists before InitializeStandalone, and asking early gives null.
	EXPECT_EQ(First->GetSubsystem<UZuluTestSubsystem>(), nullptr);

	First->InitializeStandalone();
	Second->InitializeStandalone();
	// Each instance logs Zulu once, although Zulu is both asked for by Alpha and registered in its
	// own right.
	const std::vector<std::string> Started = {
		"init ZuluTestSubsystem of GameInstance", "init AlphaTestSubsystem of GameInstance",
		"init ZuluTestSubsystem of GameInstance", "init AlphaTestSubsystem of GameInstance"};
	EXPECT_EQ(SubsystemEvents(), Started);

	UAlphaTestSubsystem* FirstAlpha = First->GetSubsystem<UAlphaTestSubsystem>();
	UZuluTestSubsystem* FirstZulu = UGameInstance::GetSubsystem<UZuluTestSubsystem>(First);
	ASSERT_NE(FirstAlpha, nullptr);
	ASSERT_NE(FirstZulu, nullptr);
	EXPECT_EQ(FirstAlpha->Dependency, FirstZulu);
	EXPECT_EQ(FirstAlpha->GetGameInstance(), First);
	EXPECT_NE(Second->GetSubsystem<UAlphaTestSubsystem>(), FirstAlpha);
	EXPECT_EQ(Second->GetSubsystem<UAlphaTestSubsystem>()->GetGameInstance(), Second);
	EXPECT_EQ(First->GetSubsystem<UDeclinedTestSubsystem>(), nullptr);
	EXPECT_EQ(First->GetSubsystem<UAbstractTestSubsystem>(), nullptr);
	// The base class finds one of its subsystems; the array lists both, in order.
	EXPECT_EQ(First->GetSubsystemBase(UGameInstanceSubsystem::StaticClass()), FirstZulu);
	const TArray<UGameInstanceSubsystem*> All = First->GetSubsystemArray<UGameInstanceSubsystem>();
	ASSERT_EQ(All.Num(), 2);
	EXPECT_EQ(All[0], FirstZulu);
	EXPECT_EQ(All[1], FirstAlpha);

	SubsystemEvents().clear();
	First->Shutdown();
	// Stopping runs in the reverse order of starting, so Alpha can still use Zulu while it shuts
	// down.
	const std::vector<std::string> Stopped = {"deinit AlphaTestSubsystem", "deinit ZuluTestSubsystem"};
	EXPECT_EQ(SubsystemEvents(), Stopped);
	EXPECT_EQ(First->GetSubsystem<UAlphaTestSubsystem>(), nullptr);
	// IsValid looks at the object itself, so this check has to come before the garbage collection
	// at the end.
	EXPECT_FALSE(IsValid(FirstAlpha));
	ASSERT_NE(Second->GetSubsystem<UAlphaTestSubsystem>(), nullptr);
	// A second shut-down deinitialises nothing again.
	First->Shutdown();
	EXPECT_EQ(SubsystemEvents(), Stopped);
	Second->Shutdown();
	// Two lines from the first instance and two from the second; the repeated shutdown added none.
	EXPECT_EQ(SubsystemEvents().size(), 4u);
	First->MarkAsGarbage();
	Second->MarkAsGarbage();
	CollectGarbage();
}

TEST(EngineObject, OnScreenMessagesAreRecordedByKeyAndExpireAsTheEngineTicks)
{
	UEngine* Engine = NewObject<UGameEngine>();
	SubsystemEvents().clear();
	Engine->Init();
	EXPECT_NE(Engine->GetEngineSubsystem<UTestEngineSubsystem>(), nullptr);
	EXPECT_EQ(Engine->GetEngineSubsystem<UTestEngineSubsystem>(), Engine->GetEngineSubsystemBase(UTestEngineSubsystem::StaticClass()));
	// A game instance subsystem is registered too, but the engine does not create it.
	EXPECT_EQ(Engine->GetEngineSubsystem<UZuluTestSubsystem>(), nullptr);
	Engine->AddOnScreenDebugMessage(-1, 5.0f, FColor::Red, TEXT("first"));
	Engine->AddOnScreenDebugMessage(-1, 2.0f, FColor::Yellow, TEXT("second"));
	// With key -1 a message gets an entry of its own, placed on top by default; the false puts
	// this one at the bottom.
	Engine->AddOnScreenDebugMessage(-1, 5.0f, FColor::White, TEXT("at the bottom"), false, FVector2D(2.0, 3.0));
	Engine->AddOnScreenDebugMessage(7, 1.0f, FColor::Blue, TEXT("keyed"));
	// The same key through the uint64 overload: text, colour and remaining time of the first
	// message are replaced, not added to.
	Engine->AddOnScreenDebugMessage(uint64(7), 3.0f, FColor::Green, TEXT("keyed again"));

	auto Texts = [](const TArray<FScreenMessageString>& Messages)
	{
		std::vector<std::string> Out;
		for (const FScreenMessageString& Message : Messages) Out.push_back(Message.ScreenMessage.ToUTF8());
		return Out;
	};
	EXPECT_EQ(Texts(Engine->GetPriorityScreenMessages()), (std::vector<std::string>{"second", "first", "at the bottom"}));
	EXPECT_EQ(Engine->GetPriorityScreenMessages()[0].DisplayColor, FColor::Yellow);
	EXPECT_EQ(Engine->GetPriorityScreenMessages()[2].TextScale, FVector2D(2.0, 3.0));
	EXPECT_EQ(Engine->GetPriorityScreenMessages()[1].TextScale, FVector2D(1.0, 1.0));
	ASSERT_EQ(Texts(Engine->GetScreenMessages()), std::vector<std::string>{"keyed again"});
	EXPECT_EQ(Engine->GetScreenMessages()[0].DisplayColor, FColor::Green);
	EXPECT_TRUE(Engine->OnScreenDebugMessageExists(7));

	Engine->Tick(2.5f, false);
	// After 2.5 seconds "second" with its 2 is gone, while "first" has 2.5 left. Key 7 has 0.5
	// left of its new 3 seconds; with the 1 second of the first call it would have expired.
	EXPECT_EQ(Texts(Engine->GetPriorityScreenMessages()), (std::vector<std::string>{"first", "at the bottom"}));
	EXPECT_TRUE(Engine->OnScreenDebugMessageExists(7));
	Engine->Tick(1.0f, false);
	// The ticks now add up to 3.5 seconds, more than the 3 of key 7.
	EXPECT_FALSE(Engine->OnScreenDebugMessageExists(7));
	Engine->AddOnScreenDebugMessage(9, 1.0f, FColor::Blue, TEXT("nine"));
	Engine->RemoveOnScreenDebugMessage(9);
	EXPECT_TRUE(Engine->GetScreenMessages().IsEmpty());
	Engine->ClearOnScreenDebugMessages();
	EXPECT_TRUE(Engine->GetPriorityScreenMessages().IsEmpty());
	Engine->PreExit();
	// PreExit stops the engine's subsystems and drops them, so the lookup is null before the
	// engine itself is collected.
	EXPECT_EQ(Engine->GetEngineSubsystem<UTestEngineSubsystem>(), nullptr);
	EXPECT_EQ(SubsystemEvents(), (std::vector<std::string>{"init engine subsystem of GameEngine", "deinit engine subsystem"}));
	Engine->MarkAsGarbage();
}
