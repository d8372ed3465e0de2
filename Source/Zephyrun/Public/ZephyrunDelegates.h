#pragma once

#include "CoreMinimal.h"
#include "UObject/ScriptDelegates.h"

// Delegate signatures the game module declares outside any class; the package holds
// them. The competition signatures (CompetitionEventDelegate,
// CompetitionEventMulticastDelegate, IsTeamMemberCompliant) join them with the
// competition types they carry.

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnCityGenerationComplete);
DECLARE_DYNAMIC_DELEGATE(FOnPermissionGrantedDelegate);
DECLARE_DYNAMIC_DELEGATE_OneParam(FOnPermissionDeniedDelegate, bool, restricted);
DECLARE_DYNAMIC_DELEGATE_OneParam(FWCSessionMessageReceivedDelegate, const FString&, Message);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FWCSessionMessageReceivedMulticastDelegate, const FString&, Message);
