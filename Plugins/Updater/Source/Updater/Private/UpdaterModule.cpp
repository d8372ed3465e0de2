#include "Modules/ModuleManager.h"

// The updater toolbox has no start-up or shut-down work of its own.
IMPLEMENT_MODULE(FDefaultModuleImpl, Updater)
