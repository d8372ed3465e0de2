/*
 * Runs the events of a competition: a manager holds handlers, and its CheckEvents asks them
 * whether their condition is met, queues the events they return and broadcasts its queue to the
 * bound delegates. A handler's condition can come from a Blueprint override of CheckCondition,
 * while the C++ default returns no events. Each handler names its manager in
 * CompetitionEventManager, which has to be set for its events to be queued and through which it
 * also reaches the game instance. The registrations expose the event, message and member records
 * to reflection.
 */
#include "CPP_CompetitionGame_Base.h"
#include "CPP_LiveValuesHandler.h"
#include "CompetitionEvent.h"
#include "CompetitionEventHandler.h"
#include "CompetitionEventManager.h"
#include "Engine/GameInstance.h"
#include "RecordFields.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_ENUM(ECompetitionEventType, ZEPHYRUN_PACKAGE)
{
	B.Value(ECompetitionEventType::Default, "Default");
	B.Value(ECompetitionEventType::HighlightMember, "HighlightMember");
}

KESTO_IMPLEMENT_STRUCT(FCompetitionEventMessage, ZEPHYRUN_PACKAGE)
{
	using M = FCompetitionEventMessage;
	B.Property(&M::TextWhite1, "TextWhite1", ZR_RecordField);
	B.Property(&M::TextColored1, "TextColored1", ZR_RecordField);
	B.Property(&M::TextColored1_Color, "TextColored1_Color", ZR_RecordField);
	B.Property(&M::TextColored1_Highlighted, "TextColored1_Highlighted", ZR_RecordField);
	B.Property(&M::TextWhite2, "TextWhite2", ZR_RecordField);
	B.Property(&M::TextColored2, "TextColored2", ZR_RecordField);
	B.Property(&M::TextColored2_Color, "TextColored2_Color", ZR_RecordField);
	B.Property(&M::TextColored2_Highlighted, "TextColored2_Highlighted", ZR_RecordField);
	B.Property(&M::TextWhite3, "TextWhite3", ZR_RecordField);
}

KESTO_IMPLEMENT_STRUCT(FCompetitionEvent, ZEPHYRUN_PACKAGE)
{
	using E = FCompetitionEvent;
	B.Property(&E::EventType, "EventType", ZR_RecordField);
	B.Property(&E::EventMessage, "EventMessage", ZR_RecordField);
	B.Property(&E::Priority, "Priority", ZR_RecordField);
	B.Property(&E::BikeNumber, "BikeNumber", ZR_RecordField);
	B.Property(&E::EventTag, "EventTag", ZR_RecordField);
	B.Property(&E::EventCounter, "EventCounter", ZR_RecordField);
}

KESTO_IMPLEMENT_STRUCT(FCPP_CompetitionGameMember, ZEPHYRUN_PACKAGE)
{
	using M = FCPP_CompetitionGameMember;
	B.Property(&M::UserID, "UserID", ZR_RecordField);
	B.Property(&M::TeamID, "TeamID", ZR_RecordField);
	B.Property(&M::UserName, "UserName", ZR_RecordField);
	B.Property(&M::BikeNumber, "BikeNumber", ZR_RecordField);
	B.Property(&M::UserColor, "UserColor", ZR_RecordField);
	B.Property(&M::LiveValues, "LiveValues", ZR_RecordField);
	B.Property(&M::GameTargetValue, "GameTargetValue", ZR_RecordField);
	B.Property(&M::SecondaryTargetValue, "SecondaryTargetValue", ZR_RecordField);
	B.Property(&M::Points, "Points", ZR_RecordField);
	B.Property(&M::ReceivedUpdateCounts, "ReceivedUpdateCounts", ZR_RecordField);
	B.Property(&M::PreviousReceivedUpdate, "PreviousReceivedUpdate", ZR_RecordField);
	B.Property(&M::Finished, "Finished", ZR_RecordField);
}

KESTO_IMPLEMENT_CLASS(UCPP_CompetitionGame_Base, ZEPHYRUN_PACKAGE, CLASS_None) {}

KESTO_IMPLEMENT_CLASS(UCompetitionEventHandler, ZEPHYRUN_PACKAGE, CLASS_Abstract)
{
	using H = UCompetitionEventHandler;
	B.Property(&H::CompetitionEventManager, "CompetitionEventManager",
		UP::EditAnywhere | UP::BlueprintReadWrite | UP::ExposeOnSpawn | UP::Protected);
	// The C++ body bound here is the fallback that runs when no subclass overrides the event.
	B.NativeEvent<&H::CheckCondition_Implementation>("CheckCondition",
		static_cast<EFunctionFlags>(FUNC_BlueprintEvent | FUNC_BlueprintCallable | FUNC_Protected), {"FireEvents", "Manager"});
	B.Function<&H::GetGameInstance>("GetGameInstance",
		static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Protected), {});
}

// Raises the event by name so that a Blueprint override is reached; calling
// CheckCondition_Implementation directly would bypass it.
TArray<FCompetitionEvent> UCompetitionEventHandler::CheckCondition(bool& FireEvents, UCompetitionEventManager* Manager)
{
	return RaiseEventWithResult<TArray<FCompetitionEvent>>(this, NAME_CompetitionEventHandler_CheckCondition, FireEvents, Manager);
}

// Leaves FireEvents as the caller set it. CheckEvents sets it to false beforehand, so a handler
// without an override raises nothing.
TArray<FCompetitionEvent> UCompetitionEventHandler::CheckCondition_Implementation(bool&, UCompetitionEventManager*)
{
	return {};
}

// Returns null without a manager, and also when the manager has no game instance, so the caller
// has to check the result.
UGameInstance* UCompetitionEventHandler::GetGameInstance() const
{
	return CompetitionEventManager != nullptr ? CompetitionEventManager->GameInstance : nullptr;
}

KESTO_IMPLEMENT_CLASS(UCompetitionEventManager, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using M = UCompetitionEventManager;
	const EFunctionFlags Call = FUNC_BlueprintCallable;
	B.Property(&M::CompetitionGameMembers, "CompetitionGameMembers", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&M::CompetitionGame, "CompetitionGame", UP::EditAnywhere | UP::BlueprintReadWrite | UP::ExposeOnSpawn | UP::Instanced);
	B.Property(&M::GameInstance, "GameInstance", UP::EditAnywhere | UP::BlueprintReadWrite | UP::ExposeOnSpawn);
	// Reflected so that the collector clears a handler that goes; content does not see it.
	B.Property(&M::CompetitionEventHandlers, "CompetitionEventHandlers", UP::None);

	B.Function<&M::AddEventHandler>("AddEventHandler", Call, {"CompetitionEventHandler"});
	B.Function<&M::AddMember>("AddMember", Call, {"CompetitionGameMember"});
	B.Function<&M::BindOnCompetitionEvent>("BindOnCompetitionEvent", Call, {"Delegate"});
	B.Function<&M::CheckEvents>("CheckEvents", Call);
	B.Function<&M::UnbindAllFromOnCompetitionEvent>("UnbindAllFromOnCompetitionEvent", Call);
	B.Function<&M::UnbindFromOnCompetitionEvent>("UnbindFromOnCompetitionEvent", Call, {"Delegate"});
	B.Function<&M::UpdateValues>("UpdateValues", Call);
}

void UCompetitionEventManager::AddEventHandler(UCompetitionEventHandler* CompetitionEventHandler)
{
	// Handlers are asked in the order they were added, and one added twice is asked twice.
	CompetitionEventHandlers.Add(CompetitionEventHandler);
}

void UCompetitionEventManager::AddMember(FCPP_CompetitionGameMember CompetitionGameMember)
{
	// The key is read before the member is moved from. Adding a member whose UserID is already
	// present replaces the earlier entry.
	const int32 Key = CompetitionGameMember.UserID;
	CompetitionGameMembers.Add(Key, MoveTemp(CompetitionGameMember));
}

void UCompetitionEventManager::BindOnCompetitionEvent(const FCompetitionEventDelegate& Delegate)
{
	OnCompetitionEvent.Add(Delegate);
}

void UCompetitionEventManager::UnbindFromOnCompetitionEvent(const FCompetitionEventDelegate& Delegate)
{
	OnCompetitionEvent.Remove(Delegate);
}

void UCompetitionEventManager::UnbindAllFromOnCompetitionEvent()
{
	OnCompetitionEvent.Clear();
}

// Works in two phases: first the handlers are asked and the queues filled, then this manager's
// queue is broadcast. Listeners therefore run only after the pass over the handlers is over.
void UCompetitionEventManager::CheckEvents()
{
	// A handler may add handlers while it is asked; the pass covers the list as it
	// stood at the start, indexed so that a grown list never invalidates it.
	const int32 NumHandlers = CompetitionEventHandlers.Num();
	// The second bound covers a list that became shorter during the pass.
	for (int32 Index = 0; Index < NumHandlers && Index < CompetitionEventHandlers.Num(); ++Index)
	{
		UCompetitionEventHandler* Handler = CompetitionEventHandlers[Index];
		if (!IsValid(Handler))
		{
			continue;
		}
		// Starts at false for each handler so that one handler's answer does not carry over to the
		// next. Events returned while it stays false are dropped.
		bool FireEvents = false;
		const TArray<FCompetitionEvent> Fired = Handler->CheckCondition(FireEvents, Handler->CompetitionEventManager);
		if (!FireEvents)
		{
			continue;
		}
		for (const FCompetitionEvent& Event : Fired)
		{
			// Read again for each event: content may change it meanwhile.
			if (UCompetitionEventManager* Target = Handler->CompetitionEventManager; IsValid(Target))
			{
				// Target may be another manager than this one. The event then waits in that
				// manager's queue until its own CheckEvents broadcasts it.
				Target->QueuedEvents.Add(Event);
			}
		}
	}

	// The queue moves out before the broadcast: a listener that checks again queues
	// into a fresh list, broadcast by its own check, so nothing is lost or sent twice.
	TArray<FCompetitionEvent> Broadcasting = MoveTemp(QueuedEvents);
	QueuedEvents.Empty();
	for (const FCompetitionEvent& Event : Broadcasting)
	{
		OnCompetitionEvent.Broadcast(Event);
	}
}

void UCompetitionEventManager::UpdateValues() {}
