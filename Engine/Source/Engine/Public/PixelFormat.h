#pragma once

// Pixel formats of texture data. The CPU layer stores and samples the 4-byte formats.

#include "CoreMinimal.h"

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_A32B32G32R32F = 1,
	PF_B8G8R8A8 = 2,
	PF_G8 = 3,
	PF_DXT1 = 5,
	PF_FloatRGBA = 10,
	PF_R16F = 21,
	PF_R8G8B8A8 = 30,
	PF_MAX = 92,
};

// Bytes per pixel of the formats the CPU layer holds; 0 for the others.
inline int32 GetPixelFormatBytes(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_B8G8R8A8:
	case PF_R8G8B8A8: return 4;
	case PF_G8: return 1;
	default: return 0;
	}
}
