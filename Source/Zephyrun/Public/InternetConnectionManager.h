#pragma once

#include "CoreMinimal.h"
#include "TimerManager.h"
#include "UObject/Object.h"

class UWorld;

// Raises CheckConnection at a fixed rate of a world's time; content decides what a
// check does. The timer does not keep the manager alive.
class UInternetConnectionManager : public UObject
{
	KESTO_DECLARE_CLASS(UInternetConnectionManager, UObject)

public:
	// Arms a looping timer of Frequency seconds (first call one period after arming)
	// in WorldContext's world, replacing the manager's previous timer wherever it ran.
	// Frequency 0 or less only stops the previous timer. Nothing without a world.
	void InitConnectionManager(UObject* WorldContext, float Frequency);

	// Stops the manager's timer in the world that holds it, whichever world
	// WorldContext belongs to. A missing or worldless context does nothing.
	void ClearConnectionManager(UObject* WorldContext);

	// Content's periodic check.
	void CheckConnection();

	bool IsRunning() const;

private:
	void StopTimer();

	FTimerHandle TimerHandle;
	// The world whose timer manager holds TimerHandle.
	TWeakObjectPtr<UWorld> TimerWorld;
};
