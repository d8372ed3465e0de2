#pragma once

// Content packages for content: mount and unmount them, register their roots and keys, merge
// their asset registries, list and load what they hold. Works on the module's process-wide
// pak layer (created and put on top of the file layers on first need).

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class FPakPlatformFile;
class UAnimSequence;
class UMaterial;
class UMaterialInstanceConstant;
class USkeletalMesh;
class USoundBase;
class UStaticMesh;
class UTexture2D;

class UPakLoaderLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UPakLoaderLibrary, UBlueprintFunctionLibrary)

public:
	// ---- mounting ----
	static bool MountPakFileEasy(const FString& PakFilename);
	static bool MountPakFile(const FString& PakFilename, const FString& MountPath);
	static bool UnmountPakFile(const FString& PakFilename);
	static bool IsValidPakFile(const FString& PakFilename, int64& PakSize);
	static TArray<FString> GetMountedPakFilenames();
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static bool RegisterEncryptionKey(const FString& Guid, const FString& AesKey);
	static void LoadPakAssetRegistryFile(const FString& AssetRegistryFile);
	static void EnableRuntimeLog(bool bEnable, const FString& NewLogPath);
	static void RuntimeLog(const FString& Text);

	// ---- content ----
	static bool DoesPakDirectoryExist(const FString& PakDirectory);
	static TArray<FString> GetFilesInPak(const FString& PakFilename, bool bUAssetOnly);
	static TArray<FString> GetFilesInPakDirectory(const FString& PakDirectory, bool bRecursively);
	static UAnimSequence* GetPakFileAnimSequence(const FString& Filename);
	static UClass* GetPakFileClass(const FString& Filename);
	static UMaterial* GetPakFileMaterial(const FString& Filename);
	static UMaterialInstanceConstant* GetPakFileMaterialInstanceConstant(const FString& Filename);
	static UObject* GetPakFileObject(const FString& Filename);
	static USkeletalMesh* GetPakFileSkeletalMesh(const FString& Filename);
	static USoundBase* GetPakFileSound(const FString& Filename);
	static UStaticMesh* GetPakFileStaticMesh(const FString& Filename);
	static bool GetPakFileText(const FString& Filename, FString& String);
	static UTexture2D* GetPakFileTexture2D(const FString& Filename);
	static FString SHA1SUM(const FString& Filename);
	static bool TryConvertFilenameToLongPackageName(const FString& Filename, FString& PackageName);
	static FString GetShortName(const FString& LongName);
	static FString GetProjectName();
	static FString ProjectPersistentDownloadDir();
	static bool IsPackagedBuild();

	// The module's pak layer: the existing "PakFile" layer, or a new one put on top.
	static FPakPlatformFile* GetPakPlatformFile();
	// The pak order of a package by where its file lies (4 down to 0).
	static uint32 GetPakOrder(const FString& PakFilename);
};
