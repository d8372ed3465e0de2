#include "GenericPlatformFunctions.h"

#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FZRProcHandle, ZEPHYRUN_PACKAGE)
{
	B.Property(&FZRProcHandle::processID, "processID", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_CLASS(UGenericPlatformFunctions, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UGenericPlatformFunctions::ExecuteProgram>("ExecuteProgram", FUNC_BlueprintCallable, {"filename", "arguments"});
	B.Function<&UGenericPlatformFunctions::OpenProgram>("OpenProgram", FUNC_BlueprintCallable,
		{"filename", "arguments", "launchDetached", "launchHidden", "launchReallyHidden"});
	B.Function<&UGenericPlatformFunctions::IsProgramRunning>("IsProgramRunning", FUNC_BlueprintCallable, {"procHandle"});
	B.Function<&UGenericPlatformFunctions::TerminateProc>("TerminateProc", FUNC_BlueprintCallable, {"procHandle"});
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&UGenericPlatformFunctions::GetCurrentProcessID>("GetCurrentProcessID", Pure);
	B.Function<&UGenericPlatformFunctions::IsFirstInstance>("IsFirstInstance", Pure);
	B.Function<&UGenericPlatformFunctions::SegmentIntersection2D>("SegmentIntersection2D", FUNC_BlueprintCallable,
		{"SegmentStartA", "SegmentEndA", "SegmentStartB", "SegmentEndB", "out_IntersectionPoint"});
}

bool UGenericPlatformFunctions::SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA, const FVector& SegmentStartB,
	const FVector& SegmentEndB, FVector& out_IntersectionPoint)
{
	return FMath::SegmentIntersection2D(SegmentStartA, SegmentEndA, SegmentStartB, SegmentEndB, out_IntersectionPoint);
}

bool UGenericPlatformFunctions::ExecuteProgram(const FText& filename, const FText& arguments)
{
	return FPlatformProcess::ExecProcess(*filename.ToString(), *arguments.ToString(), nullptr, nullptr, nullptr);
}

FZRProcHandle UGenericPlatformFunctions::OpenProgram(const FText& filename, const FText& arguments, bool launchDetached,
	bool launchHidden, bool launchReallyHidden)
{
	uint32 ProcessId = 0;
	FZRProcHandle Result;
	Result.ProcessHandle = FPlatformProcess::CreateProc(*filename.ToString(), *arguments.ToString(), launchDetached,
		launchHidden, launchReallyHidden, &ProcessId, 0, nullptr, nullptr);
	Result.processID = static_cast<int32>(ProcessId);
	return Result;
}

bool UGenericPlatformFunctions::IsProgramRunning(const FZRProcHandle& procHandle)
{
	return procHandle.processID > 0 && FPlatformProcess::IsApplicationRunning(static_cast<uint32>(procHandle.processID));
}

void UGenericPlatformFunctions::TerminateProc(const FZRProcHandle& procHandle)
{
	FProcHandle Handle = procHandle.ProcessHandle;
	if (IsProgramRunning(procHandle) && Handle.IsValid() && Handle.GetProcessId() == static_cast<uint32>(procHandle.processID))
	{
		FPlatformProcess::TerminateProc(Handle, true);
	}
}

int32 UGenericPlatformFunctions::GetCurrentProcessID()
{
	return static_cast<int32>(FPlatformProcess::GetCurrentProcessId());
}

bool UGenericPlatformFunctions::IsFirstInstance()
{
	return FPlatformProcess::IsFirstInstance();
}
