/*
 * Starts an external process and reports its end through a delegate, polling from tick to tick
 * instead of blocking. The process is launched as soon as the action object is made; Activate then
 * queues the first check, and a check either queues the next one or broadcasts Completed. Polling
 * needs a live context object, since the timer belongs to that object's world.
 */
#include "CreateProcessWithCallback.h"

#include "Engine/World.h"
#include "TimerManager.h"
#include "UObject/Package.h"

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnCompleted, "/Script/FileSystemLibrary")

KESTO_IMPLEMENT_CLASS(UCreateProcessWithCallback, "/Script/FileSystemLibrary", CLASS_None)
{
	using A = UCreateProcessWithCallback;
	B.Property(&A::Completed, "Completed", UP::BlueprintAssignable);
	B.Function<&A::CreateProcessWithCallback>("CreateProcessWithCallback", FUNC_BlueprintCallable,
		{"WorldContextObj", "PathToExecutable", "Arguments", "LaunchDetached", "LaunchedHidden", "LaunchReallyHidden",
			"PriorityModifier", "UseWorkingDirectory", "WorkingDirectory"});
	B.Function<&A::bIsProcessRunning>("bIsProcessRunning", static_cast<EFunctionFlags>(FUNC_Native | FUNC_Private), {});
}

UCreateProcessWithCallback* UCreateProcessWithCallback::CreateProcessWithCallback(UObject* WorldContextObj,
	const FString& PathToExecutable, const FString& Arguments, bool LaunchDetached, bool LaunchedHidden,
	bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory, const FString& WorkingDirectory)
{
	uint32 Id = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(*PathToExecutable, *Arguments, LaunchDetached, LaunchedHidden,
		LaunchReallyHidden, &Id, PriorityModifier, UseWorkingDirectory ? *WorkingDirectory : nullptr, nullptr, nullptr);
	UCreateProcessWithCallback* Action = NewObject<UCreateProcessWithCallback>(GetTransientPackage());
	Action->WorldContextObject = WorldContextObj;
	// An id still at 0 after the launch is stored as -1.
	Action->ProcessId = Id == 0 ? -1 : static_cast<int32>(Id);
	Action->Process = Handle;
	return Action;
}

void UCreateProcessWithCallback::ScheduleCheck()
{
	UObject* Context = WorldContextObject.Get();
	UWorld* World = Context ? Context->GetWorld() : nullptr;
	// Without a world nothing is queued, so polling stops and Completed is not broadcast.
	if (World)
	{
		World->GetTimerManager().SetTimerForNextTick(this, &UCreateProcessWithCallback::bIsProcessRunning);
	}
}

void UCreateProcessWithCallback::Activate()
{
	if (!WorldContextObject.IsValid() || ProcessId == 0)
	{
		return;
	}
	ScheduleCheck();
}

void UCreateProcessWithCallback::bIsProcessRunning()
{
	// An invalid handle counts as finished, so a launch that gave none leads to Completed at the
	// first check.
	if (!Process.IsValid() || !FPlatformProcess::IsProcRunning(Process))
	{
		Process.Reset();
		Completed.Broadcast();
		return;
	}
	if (WorldContextObject.IsValid())
	{
		ScheduleCheck();
	}
}
