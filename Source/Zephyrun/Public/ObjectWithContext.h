#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// A plain object that carries a world context, so that an object that is not an actor
// can still use world-dependent engine functions (timers, spawning, world-context
// library calls). Content creates it and passes the context on spawn.
class UObjectWithContext : public UObject
{
	KESTO_DECLARE_CLASS(UObjectWithContext, UObject)

public:
	// The object whose world this object belongs to.
	UObject* RequiredWorldContext = nullptr;

	UObject* GetWorldContextObject() const;

	// Stores the argument unchecked; an empty reference is stored as well.
	void SetWorldContext(UObject* NewWorldContext);

	// What the context answers to its own world query, asked anew each time; none
	// without a context, and none for a context chain that leads back to this object.
	UWorld* GetWorld() const override;
};
