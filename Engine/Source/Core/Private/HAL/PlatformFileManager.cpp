/*
 * Keeps the chain of file layers and hands out its top, which starts as the physical layer. The
 * top sits in one atomic pointer, stored with release and loaded with acquire, so a thread that
 * sees a new layer also sees what was written to it before the store. Lookup and removal walk down
 * through GetLowerLevel.
 */
#include "HAL/PlatformFileManager.h"

FPlatformFileManager::FPlatformFileManager() : TopmostPlatformFile(&IPlatformFile::GetPlatformPhysical())
{
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	// Never destroyed: file access may continue on worker threads while statics go away.
	static FPlatformFileManager* Manager = new FPlatformFileManager();
	return *Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	return *TopmostPlatformFile.load(std::memory_order_acquire);
}

void FPlatformFileManager::SetPlatformFile(IPlatformFile& NewTopmostPlatformFile)
{
	TopmostPlatformFile.store(&NewTopmostPlatformFile, std::memory_order_release);
}

IPlatformFile* FPlatformFileManager::FindPlatformFile(const TCHAR* Name)
{
	const FString Wanted(Name);
	for (IPlatformFile* Layer = &GetPlatformFile(); Layer; Layer = Layer->GetLowerLevel())
	{
		if (Wanted.Equals(Layer->GetName(), ESearchCase::IgnoreCase))
		{
			return Layer;
		}
	}
	return nullptr;
}

void FPlatformFileManager::RemovePlatformFile(IPlatformFile* PlatformFileToRemove)
{
	// The physical layer is the chain's base and cannot be removed.
	if (!PlatformFileToRemove || PlatformFileToRemove == &IPlatformFile::GetPlatformPhysical())
	{
		return;
	}
	IPlatformFile* Top = &GetPlatformFile();
	if (Top == PlatformFileToRemove)
	{
		// With nothing below it the top stays, so the pointer never becomes null.
		if (IPlatformFile* Below = Top->GetLowerLevel())
		{
			SetPlatformFile(*Below);
		}
		return;
	}
	for (IPlatformFile* Layer = Top; Layer; Layer = Layer->GetLowerLevel())
	{
		if (Layer->GetLowerLevel() == PlatformFileToRemove)
		{
			// The removed layer is unlinked, not deleted.
			Layer->SetLowerLevel(PlatformFileToRemove->GetLowerLevel());
			return;
		}
	}
}

void FPlatformFileManager::ResetToPhysical()
{
	SetPlatformFile(IPlatformFile::GetPlatformPhysical());
}
