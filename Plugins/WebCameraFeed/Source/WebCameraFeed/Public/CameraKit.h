#pragma once

// The camera kit under a grabber: a list of capture devices and, per opened device, frames as
// R, G, B rows, top row first. One kit instance opens each device at most once; destroying it
// closes every device it opened.

#include "CoreMinimal.h"

class ICameraKit
{
public:
	static constexpr int32 MaxDevices = 20;

	virtual ~ICameraKit() = default;

	// Device names in device order, at most MaxDevices.
	virtual TArray<FString> GetDeviceList() = 0;
	// Opens device Index for capture at the size nearest to Width x Height the device offers.
	// False for an index past the list (or MaxDevices and above), one already open in this
	// kit, or a device that refuses (busy, gone).
	virtual bool SetupDevice(int32 Index, int32 Width, int32 Height) = 0;
	// The size the device delivers; 0 for a device that is not open.
	virtual int32 GetWidth(int32 Index) const = 0;
	virtual int32 GetHeight(int32 Index) const = 0;
	// True when a frame arrived since the last call (the newest one is kept; older ones are
	// dropped, so delay never builds up). False for a device not open or gone.
	virtual bool IsFrameNew(int32 Index) = 0;
	// The newest frame: GetWidth x GetHeight x 3 bytes, R, G, B. Null for a device not open.
	virtual const uint8* GetPixels(int32 Index) const = 0;
	virtual void StopDevice(int32 Index) = 0;
};

// The kit of this platform (V4L2 over the process's device access, see V4L2Device.h).
TUniquePtr<ICameraKit> MakeCameraKit();
