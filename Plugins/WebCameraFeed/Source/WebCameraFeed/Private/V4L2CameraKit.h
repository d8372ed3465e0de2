#pragma once

#include <linux/videodev2.h>

#include "CameraKit.h"
#include "V4L2Device.h"

struct v4lconvert_data;

// The Linux kit: capture nodes (cameras also list metadata nodes, left out), named by the
// driver's card name, mmap streaming, frames made R, G, B by libv4lconvert.
class FV4L2CameraKit final : public ICameraKit
{
public:
	explicit FV4L2CameraKit(TSharedRef<IV4L2Device> InDevice);
	~FV4L2CameraKit() override;

	TArray<FString> GetDeviceList() override;
	bool SetupDevice(int32 Index, int32 Width, int32 Height) override;
	int32 GetWidth(int32 Index) const override;
	int32 GetHeight(int32 Index) const override;
	bool IsFrameNew(int32 Index) override;
	const uint8* GetPixels(int32 Index) const override;
	void StopDevice(int32 Index) override;

	// Whether a delivered buffer holds a whole frame worth converting (tests and the
	// conversion alike): not flagged as an error, not empty, a JPEG with its end marker,
	// an uncompressed frame of at least its full size.
	static bool IsWholeFrame(uint32 PixelFormat, const v4l2_buffer& Buffer, const uint8* Data, uint32 FrameBytes);

private:
	struct FMapped
	{
		void* Address = nullptr;
		size_t Length = 0;
	};
	struct FOpenDevice
	{
		int32 Index = -1;
		int Fd = -1;
		v4lconvert_data* Convert = nullptr;
		v4l2_format Source{};
		v4l2_format Dest{};
		TArray<FMapped> Buffers;
		TArray<uint8> Rgb;
		TArray<uint8> Spare;
		bool bStreaming = false;
		bool bGone = false;
	};

	struct FNode
	{
		FString Path;
		FString Name;
	};
	TArray<FNode> ListCaptureNodes();
	FOpenDevice* Find(int32 Index);
	const FOpenDevice* Find(int32 Index) const;
	void Close(FOpenDevice& Open);
	bool ConvertBuffer(FOpenDevice& Open, const v4l2_buffer& Buffer);

	TSharedRef<IV4L2Device> Device;
	TArray<TUniquePtr<FOpenDevice>> Opened;
};
