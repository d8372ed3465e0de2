#pragma once

#include "CoreMinimal.h"
#include "CPP_Feature.h"
#include "CPP_FtpTest.h"
#include "CPP_IntervalGame.h"
#include "UObject/Reflection.h"

// What the client may offer. Copied whole, arrays included.
struct FCPP_ClientConfig
{
	KESTO_DECLARE_STRUCT(FCPP_ClientConfig)

	TArray<FCPP_Feature> Features;
	TArray<FCPP_IntervalGame> IntervalGames;
	bool IntervalGamesEnabled = false;
	TArray<FCPP_FtpTest> FtpTests;
	bool FtpTestsEnabled = false;
	bool UnitOfMeasurementEnabled = false;
};
