#include "ArtNetState.h"
#include "Modules/ModuleManager.h"

// The receiver threads must not outlive the state their callback reads.
class FArtNetModule : public IModuleInterface
{
public:
	void ShutdownModule() override { ArtNetShutdown(); }
};

IMPLEMENT_MODULE(FArtNetModule, ArtNet)
