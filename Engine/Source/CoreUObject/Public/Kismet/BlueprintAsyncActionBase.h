#pragma once

// The base of latent proxies: content makes one through a static factory
// function, binds its output delegates and calls Activate(); the proxy
// reports through its delegates and then lets itself go.

#include "UObject/Object.h"

class UBlueprintAsyncActionBase : public UObject
{
	KESTO_DECLARE_CLASS(UBlueprintAsyncActionBase, UObject)

public:
	// Starts the work (called by content after binding the outputs).
	virtual void Activate() {}

	// Keeps the proxy alive while it works. Nothing here collects objects
	// that are merely unreferenced, so this only records the owner.
	virtual void RegisterWithGameInstance(UObject* WorldContextObject);
	// The work is done: the proxy is no longer kept alive for its owner. It
	// stays valid for whoever still holds it (as with the engine's collector,
	// which frees it only once nothing refers to it); it is freed when
	// something marks it as garbage.
	virtual void SetReadyToDestroy();

	UObject* GetRegisteredWithGameInstance() const { return RegisteredWith.Get(); }

private:
	TWeakObjectPtr<UObject> RegisteredWith;
};
