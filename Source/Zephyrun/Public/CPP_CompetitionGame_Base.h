#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"

// The base of content's competition games: a component with nothing of its own.
class UCPP_CompetitionGame_Base : public UActorComponent
{
	KESTO_DECLARE_CLASS(UCPP_CompetitionGame_Base, UActorComponent)
};
