#pragma once

// Frames made by ImageMagick for the scripted driver, and its decode of what we write.

#include <linux/videodev2.h>
#include <string>

#include "FileTestSupport.h"
#include "ScriptedV4L2Driver.h"

namespace CameraTest
{
	inline TArray<uint8> ToArray(const std::string& Bytes)
	{
		TArray<uint8> Out;
		Out.Append(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
		return Out;
	}

	// A picture every format carries well: colour blocks two pixels wide (so subsampled
	// chroma loses nothing), with a gradient so rows and columns differ.
	inline std::string SourcePicture(const KestoTest::FScopedTempDir& Dir, int W, int H, const std::string& Name = "source.png")
	{
		const std::string Path = Dir.Native(Name);
		const std::string Command = "convert -size " + std::to_string(W / 2) + "x" + std::to_string(H)
			+ " gradient:'#c03010-#2060e0' -fx 'i%4<2 ? u : u*0.5' -scale 200%x100% -depth 8 PNG24:" + KestoTest::Quote(Path);
		const KestoTest::FCommandResult Result = KestoTest::RunCommand(Command);
		return Result.ExitCode == 0 ? Path : std::string();
	}

	// ImageMagick's frame of a picture in a camera format: "uyvy", "rgb", "jpeg" (q 95), "yuyv"
	// (UYVY with the bytes of each pair swapped: ImageMagick writes only UYVY).
	inline TArray<uint8> Frame(const std::string& Picture, const std::string& Format)
	{
		if (Format == "yuyv")
		{
			TArray<uint8> Uyvy = Frame(Picture, "uyvy");
			for (int32 i = 0; i + 1 < Uyvy.Num(); i += 2)
			{
				Swap(Uyvy[i], Uyvy[i + 1]);
			}
			return Uyvy;
		}
		const std::string Out = Format == "jpeg" ? "-quality 95 jpeg:-" : Format + ":-";
		return ToArray(KestoTest::RunCommand("convert " + KestoTest::Quote(Picture) + " -depth 8 " + Out).Output);
	}

	// R, G, B bytes of any picture (PNG, JPEG, a raw frame given as "uyvy:file" with -size).
	inline TArray<uint8> RgbOf(const std::string& Input, const std::string& Options = "")
	{
		return ToArray(KestoTest::RunCommand("convert " + Options + " " + Input + " -depth 8 rgb:-").Output);
	}

	inline uint32 V4L2Format(const std::string& Format)
	{
		if (Format == "uyvy") return V4L2_PIX_FMT_UYVY;
		if (Format == "yuyv") return V4L2_PIX_FMT_YUYV;
		if (Format == "rgb") return V4L2_PIX_FMT_RGB24;
		return V4L2_PIX_FMT_MJPEG;
	}

	// The largest difference of two byte runs of the same length (255 + 1 when they differ in length).
	inline int MaxDifference(const uint8* A, const uint8* B, int64 Count)
	{
		int Max = 0;
		for (int64 i = 0; i < Count; ++i)
		{
			Max = std::max(Max, std::abs(int(A[i]) - int(B[i])));
		}
		return Max;
	}

	inline FScriptedCamera Camera(const std::string& Format, TArray<FIntPoint> Sizes, const FString& Card = TEXT("Scripted Camera"))
	{
		FScriptedCamera Cam;
		Cam.Card = Card;
		Cam.PixelFormat = V4L2Format(Format);
		Cam.Sizes = MoveTemp(Sizes);
		return Cam;
	}
}
