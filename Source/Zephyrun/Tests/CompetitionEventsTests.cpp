/*
 * Checks how competition events travel from handlers through a manager to bound listeners, using
 * classes built at run time in place of content. A check asks the manager's handlers for events,
 * each handler's fired events go into the queue of the manager that handler points to, and
 * listeners receive them in binding order. The fixture keys scripts, call counts, names and
 * actions by object pointer, so one handler class and one listener class serve all instances in a
 * test. Scripts advance one step per call, so the order and number of CheckEvents calls decide
 * what a later expectation sees.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CPP_CompetitionGame_Base.h"
#include "CompetitionEventHandler.h"
#include "CompetitionEventManager.h"
#include "Engine/GameInstance.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"
#include "ZephyrunNames.h"

namespace
{
	// One step of a scripted handler: what it returns on its n-th check.
	struct FStep
	{
		// With bFire false the tags are still returned, which is how the tests show that the flag,
		// not the array, decides whether events go out.
		bool bFire = false;
		std::vector<std::string> Tags;
	};

	FCompetitionEvent MakeEvent(const std::string& Tag)
	{
		FCompetitionEvent Event;
		Event.EventTag = FString(Tag.c_str());
		// The priority is just the tag's length, so "a1" gets 2 and "dropped" gets 7.
		Event.Priority = static_cast<int32>(Tag.size());
		return Event;
	}

	// Content's side of a competition: a handler class whose condition follows a
	// script, and a listener class that logs what it hears and may act on it.
	class CompetitionTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Static, so the number keeps rising across tests in one process and each SetUp asks
			// for class names not used by an earlier one.
			static int32 Counter = 0;
			++Counter;
			HandlerClass = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("ScriptedRule_%d"), Counter)),
				UCompetitionEventHandler::StaticClass());
			ImplementEvent(HandlerClass, NAME_CompetitionEventHandler_CheckCondition,
				[this](UObject* Self, bool& FireEvents, UCompetitionEventManager* Manager) -> TArray<FCompetitionEvent>
				{
					ManagersSeen.push_back(Manager);
					// An object without a script gets an empty one here, and its calls are counted
					// all the same.
					std::vector<FStep>& Script = Scripts[Self];
					const size_t Call = Calls[Self]++;
					TArray<FCompetitionEvent> Events;
					// Past the end of its script a handler leaves FireEvents as it came and
					// returns no events. The call was already counted, so Calls also measures how
					// often a handler with an empty script is asked.
					if (Call < Script.size())
					{
						FireEvents = Script[Call].bFire;
						for (const std::string& Tag : Script[Call].Tags)
						{
							Events.Add(MakeEvent(Tag));
						}
					}
					return Events;
				});
			ListenerClass = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("RaceListener_%d"), Counter)), UObject::StaticClass());
			AddScriptFunction(ListenerClass, FName("OnCompetitionEvent"), FUNC_BlueprintCallable, {"CompetitionEvent"},
				[this](UObject* Self, const FCompetitionEvent& Event)
				{
					// Logged before the action runs, so when an action starts a nested check, this
					// listener's entry comes ahead of the nested ones.
					Log.push_back(Names[Self] + ":" + std::string(Event.EventTag.ToUTF8()));
					// Looked up with find because indexing would insert an empty function, and
					// calling that throws. An action runs in place from the map, so it must not
					// erase its own entry while running.
					if (auto Action = Actions.find(Self); Action != Actions.end())
					{
						Action->second(Event);
					}
				});
		}

		void TearDown() override
		{
			// The script lambdas capture the fixture, so its objects are marked and collected
			// here, while the maps those lambdas use still exist.
			for (UObject* Object : Made)
			{
				Object->MarkAsGarbage();
			}
			CollectGarbage();
		}

		template <typename T>
		T* Keep(T* Object)
		{
			Made.Add(Object);
			return Object;
		}

		UCompetitionEventManager* MakeManager() { return Keep(NewObject<UCompetitionEventManager>()); }

		UCompetitionEventHandler* MakeHandler(UCompetitionEventManager* Manager, std::vector<FStep> Script)
		{
			// Needs the runtime subclass: the native handler class is abstract and NewObject
			// returns null for it.
			UCompetitionEventHandler* Handler = Keep(NewObject<UCompetitionEventHandler>(nullptr, HandlerClass));
			// Sets only where the handler's events go. It is not asked until a test passes it to
			// AddEventHandler, possibly on a different manager.
			Handler->CompetitionEventManager = Manager;
			Scripts[Handler] = std::move(Script);
			return Handler;
		}

		FCompetitionEventDelegate MakeListener(const std::string& Name)
		{
			UObject* Listener = Keep(NewObject<UObject>(nullptr, ListenerClass));
			Names[Listener] = Name;
			FCompetitionEventDelegate Delegate;
			// Bound by function name, so the name must match the one registered in SetUp. Tests
			// reach the listener again through the delegate's GetUObject, which is the key for
			// Actions.
			Delegate.BindUFunction(Listener, FName("OnCompetitionEvent"));
			return Delegate;
		}

		UClass* HandlerClass = nullptr;
		UClass* ListenerClass = nullptr;
		TArray<UObject*> Made;
		std::map<UObject*, std::vector<FStep>> Scripts;
		std::map<UObject*, size_t> Calls;
		std::map<UObject*, std::string> Names;
		std::map<UObject*, std::function<void(const FCompetitionEvent&)>> Actions;
		std::vector<UCompetitionEventManager*> ManagersSeen;
		std::vector<std::string> Log;
	};

	using FLog = std::vector<std::string>;
}

TEST_F(CompetitionTest, ScriptedRaceDeliversEventsHandlerByHandlerInArrayOrder)
{
	UCompetitionEventManager* Race = MakeManager();
	UCompetitionEventManager* Other = MakeManager();
	UCompetitionEventHandler* Leader = MakeHandler(Race, {
		{true, {"a1", "a2"}},
		{false, {"dropped"}},
		{true, {"a3", "a4"}},
		{true, {"a5"}},
	});
	UCompetitionEventHandler* Points = MakeHandler(Race, {{true, {"b1"}}, {true, {"b2"}}});
	// Fires into another manager: waits for that manager's own check.
	UCompetitionEventHandler* Elsewhere = MakeHandler(Other, {{true, {"x1"}}});
	// Fires without a manager: dropped.
	UCompetitionEventHandler* Orphan = MakeHandler(nullptr, {{true, {"lost"}}});
	Race->AddEventHandler(Leader);
	// The null entry is skipped without a call: five adds lead to four entries in ManagersSeen.
	Race->AddEventHandler(nullptr);
	Race->AddEventHandler(Points);
	Race->AddEventHandler(Elsewhere);
	Race->AddEventHandler(Orphan);

	const FCompetitionEventDelegate L1 = MakeListener("L1");
	const FCompetitionEventDelegate L2 = MakeListener("L2");
	const FCompetitionEventDelegate L3 = MakeListener("L3");
	Race->BindOnCompetitionEvent(L1);
	Race->BindOnCompetitionEvent(L2);
	Race->BindOnCompetitionEvent(L3);

	Race->CheckEvents();
	// Events form the outer order and listeners the inner one: a1 reaches L1, L2 and L3 before a2
	// reaches L1.
	EXPECT_EQ(Log, (FLog{"L1:a1", "L2:a1", "L3:a1", "L1:a2", "L2:a2", "L3:a2", "L1:b1", "L2:b1", "L3:b1"}));
	// Each handler is handed its own manager, whoever runs the check.
	EXPECT_EQ(ManagersSeen, (std::vector<UCompetitionEventManager*>{Race, Race, Other, nullptr}));
	EXPECT_EQ(Race->GetQueuedEvents().Num(), 0);
	ASSERT_EQ(Other->GetQueuedEvents().Num(), 1);
	EXPECT_EQ(Other->GetQueuedEvents()[0].EventTag, FString(TEXT("x1")));

	// L2 unbinds L3 while the event is out: L3 still hears this one, then no more.
	Log.clear();
	Actions[L2.GetUObject()] = [&](const FCompetitionEvent&) { Race->UnbindFromOnCompetitionEvent(L3); };
	// Leader's second step has its flag off, so "dropped" stays out of the log and b2 from Points
	// is the only event.
	Race->CheckEvents();
	EXPECT_EQ(Log, (FLog{"L1:b2", "L2:b2", "L3:b2"}));
	// Removed so that later events do not run the unbinding again.
	Actions.erase(L2.GetUObject());

	// L4 checks again from inside the broadcast, once: the nested check delivers
	// what it fired itself, and the outer pass goes on with its own queue.
	Log.clear();
	const FCompetitionEventDelegate L4 = MakeListener("L4");
	Race->BindOnCompetitionEvent(L4);
	bool bReentered = false;
	Actions[L4.GetUObject()] = [&](const FCompetitionEvent&)
	{
		// Without this guard, L4 hearing a5 in the nested check would start yet another check.
		if (!bReentered)
		{
			bReentered = true;
			Race->CheckEvents();
		}
	};
	Race->CheckEvents();
	// The outer check takes Leader's third step, a3 and a4. L4 reacts to a3 with a nested check,
	// which takes the fourth step and delivers a5. That check does not pick up a4, which goes out
	// once the outer pass resumes.
	EXPECT_EQ(Log, (FLog{"L1:a3", "L2:a3", "L4:a3", "L1:a5", "L2:a5", "L4:a5", "L1:a4", "L2:a4", "L4:a4"}));
	EXPECT_EQ(Race->GetQueuedEvents().Num(), 0);

	// Handlers that have nothing to say, and the other manager's turn.
	Log.clear();
	// Leader's four steps are used up by now, since the nested check took one of them.
	Race->CheckEvents();
	EXPECT_TRUE(Log.empty());
	const FCompetitionEventDelegate L5 = MakeListener("L5");
	Other->BindOnCompetitionEvent(L5);
	// Other has no handlers of its own, yet its check still delivers x1, queued since the first
	// check on Race.
	Other->CheckEvents();
	EXPECT_EQ(Log, (FLog{"L5:x1"}));
	EXPECT_EQ(Other->GetQueuedEvents().Num(), 0);
}

TEST_F(CompetitionTest, EventsArriveAsTheHandlerMadeThem)
{
	UCompetitionEventManager* Race = MakeManager();
	UCompetitionEventHandler* Rule = MakeHandler(Race, {{true, {}}});
	Race->AddEventHandler(Rule);
	// This local hides the fixture's array of the same name, but Keep still records objects in the
	// array. The values set below differ from the defaults, such as counter 7 against 1, so a
	// default event would not pass for this one.
	FCompetitionEvent Made;
	Made.EventType = ECompetitionEventType::HighlightMember;
	Made.Priority = -3;
	Made.BikeNumber = 42;
	Made.EventTag = TEXT("sprint");
	Made.EventCounter = 7;
	Made.EventMessage.TextWhite1 = FText::FromString(TEXT("Rider "));
	Made.EventMessage.TextColored1 = FText::FromString(TEXT("Ada"));
	Made.EventMessage.TextColored1_Color = FSlateColor(FLinearColor(1.f, 0.5f, 0.f, 1.f));
	Made.EventMessage.TextColored1_Highlighted = true;
	Made.EventMessage.TextWhite3 = FText::FromString(TEXT(" leads"));
	// Takes the place of the scripted condition for this test's handler class, so the script given
	// to Rule above is not what fires.
	ImplementEvent(HandlerClass, NAME_CompetitionEventHandler_CheckCondition,
		[&Made](UObject*, bool& FireEvents, UCompetitionEventManager*) -> TArray<FCompetitionEvent>
		{
			FireEvents = true;
			return {Made};
		});
	const FCompetitionEventDelegate Listener = MakeListener("L");
	FCompetitionEvent Heard;
	// Copies the event out, so the checks after CheckEvents do not depend on the delivered
	// object's lifetime.
	Actions[Listener.GetUObject()] = [&Heard](const FCompetitionEvent& Event) { Heard = Event; };
	Race->BindOnCompetitionEvent(Listener);
	Race->CheckEvents();
	EXPECT_EQ(Heard.EventType, ECompetitionEventType::HighlightMember);
	EXPECT_EQ(Heard.Priority, -3);
	EXPECT_EQ(Heard.BikeNumber, 42);
	EXPECT_EQ(Heard.EventTag, FString(TEXT("sprint")));
	EXPECT_EQ(Heard.EventCounter, 7);
	EXPECT_EQ(Heard.EventMessage.TextColored1.ToString(), FString(TEXT("Ada")));
	EXPECT_EQ(Heard.EventMessage.TextColored1_Color, Made.EventMessage.TextColored1_Color);
	EXPECT_TRUE(Heard.EventMessage.TextColored1_Highlighted);
	EXPECT_EQ(Heard.EventMessage.TextWhite3.ToString(), FString(TEXT(" leads")));
}

TEST_F(CompetitionTest, BindingsCountTwiceAndGoOneByOneOrAllAtOnce)
{
	UCompetitionEventManager* Race = MakeManager();
	Race->AddEventHandler(MakeHandler(Race, {{true, {"e1"}}, {true, {"e2"}}, {true, {"e3"}}, {true, {"e4"}}}));
	const FCompetitionEventDelegate Twice = MakeListener("T");
	const FCompetitionEventDelegate Gone = MakeListener("G");
	Race->BindOnCompetitionEvent(Twice);
	Race->BindOnCompetitionEvent(Gone);
	Race->BindOnCompetitionEvent(Twice);
	Race->CheckEvents();
	EXPECT_EQ(Log, (FLog{"T:e1", "G:e1", "T:e1"}));

	Log.clear();
	// Removes one of the two bindings, so T hears e2 once. Unbinding a listener that was never
	// bound changes nothing, and G, though still not unbound, is passed over because its object is
	// garbage.
	Race->UnbindFromOnCompetitionEvent(Twice);
	Race->UnbindFromOnCompetitionEvent(MakeListener("never bound"));
	Gone.GetUObject()->MarkAsGarbage();
	Race->CheckEvents();
	EXPECT_EQ(Log, (FLog{"T:e2"}));

	Log.clear();
	Race->UnbindAllFromOnCompetitionEvent();
	EXPECT_EQ(Race->GetNumListeners(), 0);
	// The handler still fires e3 here, but there is nobody left to hear it.
	Race->CheckEvents();
	EXPECT_TRUE(Log.empty());
}

TEST_F(CompetitionTest, MembersHandlersAndDefaults)
{
	UCompetitionEventManager* Race = MakeManager();
	FCPP_CompetitionGameMember First;
	First.UserID = 7;
	First.UserName = TEXT("first");
	FCPP_CompetitionGameMember Second = First;
	Second.UserName = TEXT("second");
	FCPP_CompetitionGameMember Other;
	Other.UserID = 8;
	Race->AddMember(First);
	Race->AddMember(Other);
	// Members are keyed by UserID: the second entry with 7 replaces the first, leaving two members
	// for three adds.
	Race->AddMember(Second);
	ASSERT_EQ(Race->CompetitionGameMembers.Num(), 2);
	EXPECT_EQ(Race->CompetitionGameMembers[7].UserName, FString(TEXT("second")));

	// Without content's condition the native default fires nothing and leaves the flag.
	UClass* Plain = UClass::CreateRuntimeClass(FName("PlainRule"), UCompetitionEventHandler::StaticClass());
	UCompetitionEventHandler* Rule = Keep(NewObject<UCompetitionEventHandler>(nullptr, Plain));
	// Starts as true so that a default which wrote false would be noticed.
	bool FireEvents = true;
	EXPECT_TRUE(RaiseEventWithResult<TArray<FCompetitionEvent>>(Rule, NAME_CompetitionEventHandler_CheckCondition, FireEvents, Race).IsEmpty());
	EXPECT_TRUE(FireEvents);
	EXPECT_EQ(NewObject<UCompetitionEventHandler>(), nullptr);

	// The handler finds the game instance through its manager, so the result is null until the
	// manager is set.
	EXPECT_EQ(RaiseEventWithResult<UGameInstance*>(Rule, FName("GetGameInstance")), nullptr);
	UGameInstance* Game = Keep(NewObject<UGameInstance>());
	Race->GameInstance = Game;
	Rule->CompetitionEventManager = Race;
	EXPECT_EQ(RaiseEventWithResult<UGameInstance*>(Rule, FName("GetGameInstance")), Game);
	Race->UpdateValues();
	EXPECT_EQ(Race->CompetitionGameMembers.Num(), 2);

	// A handler added twice is asked twice; one that is gone is skipped.
	UCompetitionEventHandler* Twice = MakeHandler(Race, {});
	Race->AddEventHandler(Twice);
	Race->AddEventHandler(Twice);
	Race->CheckEvents();
	EXPECT_EQ(Calls[Twice], 2u);
	Twice->MarkAsGarbage();
	Race->CheckEvents();
	// Both array entries refer to the same garbage object, so the count stays at 2.
	EXPECT_EQ(Calls[Twice], 2u);

	const FCompetitionEvent Event;
	EXPECT_EQ(Event.EventCounter, 1);
	EXPECT_EQ(Event.EventType, ECompetitionEventType::Default);
	EXPECT_EQ(Event.EventMessage.TextColored1_Color.GetSpecifiedColor(), FLinearColor(0.f, 0.f, 0.f, 0.f));
	EXPECT_TRUE(Event.EventMessage.TextColored2_Color.IsColorSpecified());
	EXPECT_TRUE(UCompetitionEventHandler::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_TRUE(UCPP_CompetitionGame_Base::StaticClass()->IsChildOf(UActorComponent::StaticClass()));
}
