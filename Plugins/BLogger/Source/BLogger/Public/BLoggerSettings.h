#pragma once

#include "BLoggerTypes.h"
#include "CoreMinimal.h"
#include "Math/Color.h"
#include "UObject/Object.h"

// The logger's settings: section "/Script/BLogger.BLoggerSettings" of the engine
// configuration, read into the class default object when it is made. Every reader
// fetches that object at the moment of use; setters change it for this run only.
class UBLoggerSettings : public UObject
{
	KESTO_DECLARE_CLASS(UBLoggerSettings, UObject)

public:
	UBLoggerSettings();

	bool bEnableLogging;
	bool bIncludeOrigin;
	bool bLogToUE;
	EVerbosity MinimumVerbosityToLog;
	// Relative to the project log directory.
	FString LogFilePath;
	FColor VeryVerboseColor;
	FColor VerboseColor;
	FColor DebugColor;
	FColor InfoColor;
	FColor WarningColor;
	FColor ErrorColor;
	FColor FatalColor;
	float PortraitUIScale;
	float LandscapeUIScale;
};
