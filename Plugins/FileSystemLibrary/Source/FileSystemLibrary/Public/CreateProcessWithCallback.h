#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Kismet/BlueprintAsyncActionBase.h"
#include "UObject/ScriptDelegates.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnCompleted);

// Starts a program and raises Completed once, on the first world tick at which it is no
// longer running (a program that failed to start counts as ended). The check runs once per
// tick from a next-tick timer of the context object's world, bound weakly to the action.
class UCreateProcessWithCallback : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UCreateProcessWithCallback, UBlueprintAsyncActionBase)

public:
	FOnCompleted Completed;

	static UCreateProcessWithCallback* CreateProcessWithCallback(UObject* WorldContextObj, const FString& PathToExecutable,
		const FString& Arguments, bool LaunchDetached, bool LaunchedHidden, bool LaunchReallyHidden, int32 PriorityModifier,
		bool UseWorkingDirectory, const FString& WorkingDirectory);

	void Activate() override;

	int32 GetProcessId() const { return ProcessId; }

private:
	void bIsProcessRunning();
	void ScheduleCheck();

	TWeakObjectPtr<UObject> WorldContextObject;
	int32 ProcessId = -1;
	// The started program itself: an id alone could name another program once this one has
	// ended and been reaped.
	FProcHandle Process;
};
