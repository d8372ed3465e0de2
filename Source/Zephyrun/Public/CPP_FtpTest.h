#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// One threshold test on offer; identifier -1: none chosen.
struct FCPP_FtpTest
{
	KESTO_DECLARE_STRUCT(FCPP_FtpTest)

	int32 FtpTestID = -1;
	FString DisplayName;
	bool Disabled = false;
	FString CodeName;
};
