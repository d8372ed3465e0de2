#pragma once

#include "CompetitionEvent.h"
#include "CoreMinimal.h"
#include "UObject/ScriptDelegates.h"

// Delegate signatures the game module declares outside any class; the package holds
// them.

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnCityGenerationComplete);
DECLARE_DYNAMIC_DELEGATE(FOnPermissionGrantedDelegate);
DECLARE_DYNAMIC_DELEGATE_OneParam(FOnPermissionDeniedDelegate, bool, restricted);
DECLARE_DYNAMIC_DELEGATE_OneParam(FWCSessionMessageReceivedDelegate, const FString&, Message);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FWCSessionMessageReceivedMulticastDelegate, const FString&, Message);

// A competition's listeners, and the content predicate that decides whether a team
// member counts as compliant.
DECLARE_DYNAMIC_DELEGATE_OneParam(FCompetitionEventDelegate, const FCompetitionEvent&, CompetitionEvent);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FCompetitionEventMulticastDelegate, const FCompetitionEvent&, CompetitionEvent);
DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(bool, FIsTeamMemberCompliant, UCPP_LiveValuesHandler*, Member);
