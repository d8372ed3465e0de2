#pragma once

// A two-dimensional texture. Transient textures (CreateTransient) hold their pixels in
// mip 0's bulk data: lock it, write, unlock, then UpdateResource makes what drawing sees.

#include "CoreMinimal.h"

#include <vector>
#include "Engine/Texture.h"
#include "PixelFormat.h"
#include "UObject/Object.h"

enum EBulkDataLockFlags : uint32
{
	LOCK_READ_ONLY = 1,
	LOCK_READ_WRITE = 2,
};

// A block of bytes that is locked while it is read or written.
class FByteBulkData
{
public:
	// The bytes; none when already locked (one lock at a time).
	void* Lock(uint32 LockFlags);
	const void* LockReadOnly() const;
	void Unlock() const;
	bool IsLocked() const { return bLocked; }
	// Resizes a locked block (new bytes are zero); none when not locked.
	void* Realloc(int64 NumBytes);
	int64 GetBulkDataSize() const { return Bytes.size(); }

private:
	std::vector<uint8> Bytes;
	mutable bool bLocked = false;
};

struct FTexture2DMipMap
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	int32 SizeZ = 1;
	FByteBulkData BulkData;
};

struct FTexturePlatformData
{
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat PixelFormat = PF_Unknown;
	TArray<TUniquePtr<FTexture2DMipMap>> Mips;
};

class UTexture2D : public UTexture
{
	KESTO_DECLARE_CLASS(UTexture2D, UTexture)

public:
	// The largest side a texture may have.
	static constexpr int32 MaxTextureSize = 16384;

	// A texture of one mip of InSizeX x InSizeY zeroed pixels in the transient package.
	// None (with a warning) for a side outside 1..MaxTextureSize or a format the CPU
	// layer does not hold (PF_B8G8R8A8, PF_R8G8B8A8, PF_G8).
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat = PF_B8G8R8A8, const FName InName = NAME_None);

	FTexturePlatformData* GetPlatformData() { return PlatformData.Get(); }
	const FTexturePlatformData* GetPlatformData() const { return PlatformData.Get(); }
	int32 GetSizeX() const { return PlatformData ? PlatformData->SizeX : 0; }
	int32 GetSizeY() const { return PlatformData ? PlatformData->SizeY : 0; }
	EPixelFormat GetPixelFormat() const { return PlatformData ? PlatformData->PixelFormat : PF_Unknown; }
	int32 GetNumMips() const { return PlatformData ? PlatformData->Mips.Num() : 0; }

	// The resource from mip 0, converted to B, G, R, A (a grey format repeats its byte,
	// alpha 255). A locked mip or no data leaves the resource as it was.
	void UpdateResource() override;

private:
	TUniquePtr<FTexturePlatformData> PlatformData;
};
