#pragma once

#include "CompetitionEvent.h"
#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ZephyrunDelegates.h"

class UCompetitionEventHandler;
class UCPP_CompetitionGame_Base;
class UGameInstance;

// The bookkeeping of one competition: its members keyed by user, its rule objects in
// the order they were added, the events they fired and the listeners that receive
// them. It neither sorts nor filters: listeners get the events exactly as the
// handlers returned them.
class UCompetitionEventManager : public UObject
{
	KESTO_DECLARE_CLASS(UCompetitionEventManager, UObject)

public:
	TMap<int32, FCPP_CompetitionGameMember> CompetitionGameMembers;
	UCPP_CompetitionGame_Base* CompetitionGame = nullptr;
	UGameInstance* GameInstance = nullptr;

	// Appended unchecked: a handler added twice is asked twice.
	void AddEventHandler(UCompetitionEventHandler* CompetitionEventHandler);
	// Stores a copy under its UserID, replacing a member with the same key.
	void AddMember(FCPP_CompetitionGameMember CompetitionGameMember);
	// No duplicate check: a listener bound twice hears every event twice.
	void BindOnCompetitionEvent(const FCompetitionEventDelegate& Delegate);
	void UnbindFromOnCompetitionEvent(const FCompetitionEventDelegate& Delegate);
	void UnbindAllFromOnCompetitionEvent();
	// Asks every handler in order, queues what they fire (on each handler's own
	// manager), then broadcasts this manager's queue in order and empties it.
	void CheckEvents();
	// An entry point for content; it has nothing to do.
	void UpdateValues();

	// Not reflected: for native readers and tests.
	const TArray<FCompetitionEvent>& GetQueuedEvents() const { return QueuedEvents; }
	const TArray<UCompetitionEventHandler*>& GetEventHandlers() const { return CompetitionEventHandlers; }
	int32 GetNumListeners() const { return OnCompetitionEvent.Num(); }

private:
	FCompetitionEventMulticastDelegate OnCompetitionEvent;
	TArray<FCompetitionEvent> QueuedEvents;
	TArray<UCompetitionEventHandler*> CompetitionEventHandlers;
};
