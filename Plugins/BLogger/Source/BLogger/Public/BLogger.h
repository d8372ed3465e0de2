#pragma once

#include "Modules/ModuleInterface.h"

// The module object of "BLogger". Start-up and shut-down look for the engine's settings
// module ("Settings"), which exists only in the editor, without loading it.
class FBLoggerModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
};

#define BLOGGER_PACKAGE "/Script/BLogger"
