#pragma once

#include <atomic>

#include "CoreTypes.h"
#include "HAL/PlatformFile.h"

// Owns the pointer to the topmost platform file layer. Layers are owned by whoever
// created them and must outlive their place in the chain; the physical layer lives
// for the whole process.
class FPlatformFileManager
{
public:
	static FPlatformFileManager& Get();

	// The topmost layer. Safe to call from any thread while another thread pushes a layer.
	IPlatformFile& GetPlatformFile();

	// Makes NewTopmostPlatformFile the topmost layer. The caller has already initialised
	// it over the current topmost layer (its lower level).
	void SetPlatformFile(IPlatformFile& NewTopmostPlatformFile);

	// The first layer, walking down from the top, whose name equals Name (ignoring case).
	IPlatformFile* FindPlatformFile(const TCHAR* Name);

	// Takes a layer out of the chain; the layer above it is linked to the one below.
	// The physical layer stays.
	void RemovePlatformFile(IPlatformFile* PlatformFileToRemove);

	// Puts the physical layer back as the only layer (for tests).
	void ResetToPhysical();

private:
	FPlatformFileManager();
	std::atomic<IPlatformFile*> TopmostPlatformFile;
};
