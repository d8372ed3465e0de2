#pragma once

#include "CompetitionEvent.h"
#include "CoreMinimal.h"
#include "ObjectWithContext.h"

class UCompetitionEventManager;
class UGameInstance;

// A rule of a competition: content derives the concrete handlers and implements
// their condition; the manager asks each one on every check.
class UCompetitionEventHandler : public UObjectWithContext
{
	KESTO_DECLARE_CLASS(UCompetitionEventHandler, UObjectWithContext)

public:
	// The manager whose queue receives what this handler fires.
	UCompetitionEventManager* CompetitionEventManager = nullptr;

protected:
	friend class UCompetitionEventManager;

	// Content's condition: the events it returns are queued only when it sets
	// FireEvents. Raised through the event dispatch so that content's override runs.
	TArray<FCompetitionEvent> CheckCondition(bool& FireEvents, UCompetitionEventManager* Manager);
	// The native default: nothing to fire, FireEvents left as it is.
	virtual TArray<FCompetitionEvent> CheckCondition_Implementation(bool& FireEvents, UCompetitionEventManager* Manager);

	// The game instance of this handler's manager; none without a manager.
	UGameInstance* GetGameInstance() const;
};
