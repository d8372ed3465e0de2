#pragma once

// The object a module hands to the module manager. The manager owns it from the
// moment the module is loaded until it is unloaded at shut-down.
class IModuleInterface
{
public:
	virtual ~IModuleInterface() = default;

	// Called right after the module object is created.
	virtual void StartupModule() {}

	// Called before ShutdownModule when the module is unloaded while the program runs.
	virtual void PreUnloadCallback() {}

	// Called after a module has been reloaded.
	virtual void PostLoadCallback() {}

	// Called before the module object is destroyed (at shut-down in reverse load order).
	virtual void ShutdownModule() {}

	virtual bool SupportsDynamicReloading() { return true; }

	virtual bool SupportsAutomaticShutdown() { return true; }

	virtual bool IsGameModule() const { return false; }
};

// The module object of a module that has no start-up or shut-down work.
class FDefaultModuleImpl : public IModuleInterface
{
};

// The module object of a game module that has no start-up or shut-down work.
class FDefaultGameModuleImpl : public FDefaultModuleImpl
{
public:
	bool IsGameModule() const override { return true; }
};
