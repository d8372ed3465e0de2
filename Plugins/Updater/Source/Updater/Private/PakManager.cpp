#include "PakManager.h"

#include <memory>
#include <mutex>
#include <vector>

#include "HAL/PlatformFileManager.h"
#include "IPlatformFilePak.h"

KESTO_IMPLEMENT_CLASS(UPakManager, "/Script/Updater", CLASS_None)
{
	B.Function<&UPakManager::MountPakFiles>("MountPakFiles", static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Private),
		{"pakFileNames", "mountPoint"});
}

namespace
{
	// Layers stay in the chain for the rest of the process, so they are never freed.
	FPakPlatformFile* KeepForever(std::unique_ptr<FPakPlatformFile> Layer)
	{
		static std::mutex Mutex;
		static auto* Layers = new std::vector<std::unique_ptr<FPakPlatformFile>>;
		std::lock_guard Lock(Mutex);
		Layers->push_back(MoveTemp(Layer));
		return Layers->back().get();
	}
}

bool UPakManager::MountPakFiles(const TArray<FString>& pakFileNames, const FString& mountPoint)
{
	FPlatformFileManager& Manager = FPlatformFileManager::Get();
	auto NewLayer = std::make_unique<FPakPlatformFile>();
	if (!NewLayer->Initialize(&Manager.GetPlatformFile(), TEXT("")))
	{
		return false;
	}
	FPakPlatformFile* Layer = KeepForever(MoveTemp(NewLayer));
	Manager.SetPlatformFile(*Layer);

	// Mounting at "" would put the files under bare relative names where nothing finds
	// them: without a mount point each package keeps its own.
	const TCHAR* MountPoint = mountPoint.IsEmpty() ? nullptr : *mountPoint;
	bool bResult = true;
	for (const FString& Name : pakFileNames)
	{
		if (Name.EndsWith(TEXT(".pak"), ESearchCase::IgnoreCase) && !Layer->Mount(*Name, 0, MountPoint, true))
		{
			bResult = false;
		}
	}
	return bResult;
}
