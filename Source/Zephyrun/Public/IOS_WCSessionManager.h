#pragma once

// The watch link and the camera permission of the mobile and Apple builds. This
// platform has neither a watch nor a permission dialog: every function keeps its
// content-facing signature and does nothing or answers no. Only the bookkeeping of the
// watch-message binding is real.

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZephyrunDelegates.h"

class UIOS_WCSessionManager : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UIOS_WCSessionManager, UBlueprintFunctionLibrary)

public:
	// While a binding is held further binds are ignored, even of another function.
	// Otherwise listeners whose objects are gone are dropped, Event is added and the
	// binding is held.
	static void BindOnMessageReceived(const FWCSessionMessageReceivedDelegate& Event);
	// Removes Event when it is a listener and releases the binding either way, so a
	// release that matched nothing still lets the next bind in beside the old listener.
	static void UnbindFromMessageReceived(const FWCSessionMessageReceivedDelegate& Event);
	static void UnbindAllFromMessageReceived();

	static void InitializeWCSession() {}
	static void DisconnectWatch() {}
	static void PingAppleWatch() {}
	static void StartWorkoutWatch() {}
	static void StopWorkoutWatch() {}
	static void SendWorkoutHasEndedToWatch() {}
	static void StartHRMonitoring() {}
	static void StopHRMonitoring() {}
	static void SendDataToWatch(int32 Kcal, float PercentHrMax, const TArray<FColor>& Colors, int32 Intensity);
	static bool IsWatchAppInstalled() { return false; }
	static bool IsWatchAppRunning() { return false; }
	static bool IsWatchPaired() { return false; }

	// For native code: the listeners (nothing here calls them) and the held mark.
	static const FWCSessionMessageReceivedMulticastDelegate& GetMessageListeners();
	static bool IsMessageBindingHeld();
};

class AMacCameraPermission : public AActor
{
	KESTO_DECLARE_CLASS(AMacCameraPermission, AActor)

public:
	AMacCameraPermission();

	// There is no permission to ask for: neither callback is kept or called.
	void askForPermission(const FOnPermissionGrantedDelegate& onPermissionGrantedCallback,
		const FOnPermissionDeniedDelegate& onPermissionDeniedCallback);

protected:
	FOnPermissionGrantedDelegate OnPermissionGrantedDelegate;
	FOnPermissionDeniedDelegate OnPermissionDeniedDelegate;
};
