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

	// Keeps the proxy alive while it works. There is no reachability
	// collector here, so this only records the owner.
	virtual void RegisterWithGameInstance(UObject* WorldContextObject);
	// The work is done: the proxy is marked as garbage.
	virtual void SetReadyToDestroy();

	UObject* GetRegisteredWithGameInstance() const { return RegisteredWith.Get(); }

private:
	TWeakObjectPtr<UObject> RegisteredWith;
};
