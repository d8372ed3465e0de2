#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Reflection.h"

// A program started by OpenProgram, as content holds on to it. Copies refer to the
// same process; the process handle is released when the last copy goes.
struct FZRProcHandle
{
	KESTO_DECLARE_STRUCT(FZRProcHandle)

	// Editable by content. 0 when the start failed.
	int32 processID = 0;

	// Not visible to content; empty when the start failed.
	FProcHandle ProcessHandle;
};

// Platform services for content: monitors and the window, external programs, text,
// clipboard and application information.
class UGenericPlatformFunctions : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UGenericPlatformFunctions, UBlueprintFunctionLibrary)

public:
	// ---- external programs and process control ----

	// Runs the program and waits without a time limit until it exits (the game thread
	// is blocked meanwhile). True when it was started (it has then ended).
	static bool ExecuteProgram(const FText& filename, const FText& arguments);

	// Starts the program and returns at once. A failed start is logged and gives
	// processID 0 and an empty handle.
	static FZRProcHandle OpenProgram(const FText& filename, const FText& arguments, bool launchDetached,
		bool launchHidden, bool launchReallyHidden);

	// Whether a process with procHandle's processID runs; the handle is not used.
	static bool IsProgramRunning(const FZRProcHandle& procHandle);

	// Ends the program and every program it started, when it runs. Only the process
	// behind the handle is ever acted on, and only while processID still names it: a
	// processID that content has overwritten (0, -1, another process's id) ends nothing.
	static void TerminateProc(const FZRProcHandle& procHandle);

	static int32 GetCurrentProcessID();

	// The engine's first-instance flag; true in every running instance.
	static bool IsFirstInstance();

	// ---- geometry ----

	// Whether the segments cross in the XY plane (both segment parameters in [0, 1]);
	// then the point on segment A there (Z along A). Not written otherwise.
	static bool SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA, const FVector& SegmentStartB,
		const FVector& SegmentEndB, FVector& out_IntersectionPoint);
};
