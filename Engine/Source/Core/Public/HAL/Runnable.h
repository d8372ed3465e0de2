#pragma once

#include "CoreTypes.h"

class FSingleThreadRunnable;

// Work that runs on a thread of its own (FRunnableThread). The thread calls Init, then
// Run when Init answered true, then Exit. Stop is called from another thread to ask
// Run to end early.
class FRunnable
{
public:
	virtual ~FRunnable() = default;

	virtual bool Init() { return true; }
	virtual uint32 Run() = 0;
	virtual void Stop() {}
	virtual void Exit() {}
	virtual FSingleThreadRunnable* GetSingleThreadInterface() { return nullptr; }
};
