/*
 * Mounts package files into the engine's file layer, makes their content reachable by root path
 * and asset registry, and offers queries on it to Blueprint. The calls on packages share one pak
 * layer, held in a process-wide pointer that GetPakPlatformFile fills on first use.
 * MountPakFileEasy does the whole sequence: it derives the root from the place of
 * AssetRegistry.bin, mounts, registers the root and merges the registry; after MountPakFile the
 * caller does the last two itself. The typed getters need both in place, unless the object is
 * already in memory.
 */
#include "PakLoaderLibrary.h"

#include "PakAssetLoader.h"
#include "PakLoaderWorldContexts.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "IPlatformFilePak.h"
#include "Misc/App.h"
#include "Misc/Base64.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "Modules/ModuleManager.h"
#include "ShaderCodeLibrary.h"
#include "UObject/Reflection.h"

#include "Animation/AnimSequence.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Sound/SoundBase.h"

#include <cstring>
#include <memory>

// The default module class does no work at startup, so the pak layer is first set up by whichever
// call needs it.
IMPLEMENT_MODULE(FDefaultModuleImpl, PakLoader)

namespace
{
	// Process-wide state of the module; nothing is saved.
	FPakPlatformFile* PakPlatformFile = nullptr;
	// EnableRuntimeLog sets the switch and the path together; until it has been called, messages
	// are dropped.
	bool bRuntimeLogEnabled = false;
	FString RuntimeLogPath;

	// This file passes 0 for notes on the layer, 1 for text from RuntimeLog and 3 for refused
	// mounts. A number outside 0 to 3 still gives a line, with the level left blank.
	const TCHAR* VerbosityText(int32 Verbosity)
	{
		switch (Verbosity)
		{
		case 0: return TEXT("Verbose");
		case 1: return TEXT("Log");
		case 2: return TEXT("Warning");
		case 3: return TEXT("Error");
		default: return TEXT("");
		}
	}

	void WriteRuntimeLog(int32 Verbosity, const FString& Message)
	{
		if (!bRuntimeLogEnabled) return;
		// The message is an argument and not the format, so a percent sign in a file name is
		// written as it stands.
		const FString Line = FString::Printf(TEXT("[%s] %s: %s\n"), *FDateTime::Now().ToString(), VerbosityText(Verbosity), *Message);
		// A file that cannot be written is passed over.
		FFileHelper::SaveStringToFile(Line, *RuntimeLogPath, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get(), FILEWRITE_Append);
	}

	// The leading slash makes the whole file name count: "/Shop/MyAssetRegistry.bin" does not
	// match.
	const TCHAR* const RegistrySuffix = TEXT("/AssetRegistry.bin");

	// The first file of the package, in index order, whose full path ends with
	// "/AssetRegistry.bin" (letter case exact).
	bool FindRegistryFile(const FPakFile& Pak, FString& OutRegistryFile)
	{
		TArray<FString> Files;
		// The flags ask for files without directories, through all subfolders of the mount point.
		Pak.FindPrunedFilesAtPath(*Pak.GetMountPoint(), Files, true, false, true);
		for (const FString& File : Files)
		{
			if (File.EndsWith(RegistrySuffix, ESearchCase::CaseSensitive))
			{
				OutRegistryFile = File;
				return true;
			}
		}
		return false;
	}

	// Works back from the registry file: "../../../Demo/Plugins/Shop/AssetRegistry.bin" gives the
	// name "Shop", the root "/Shop/" and the content path "../../../Demo/Plugins/Shop/Content/".
	// The three results are written only when it returns true.
	bool DetectRootAndContentPaths(const FPakFile& Pak, FString& OutRoot, FString& OutContent, FString& OutName)
	{
		if (!Pak.IsValid()) return false;
		FString RegistryFile;
		if (!FindRegistryFile(Pak, RegistryFile)) return false;
		FString Directory = RegistryFile;
		Directory.RemoveFromEnd(RegistrySuffix, ESearchCase::IgnoreCase);
		const int32 Slash = Directory.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		if (Slash == INDEX_NONE) return false;
		OutName = Directory.Mid(Slash + 1);
		OutRoot = FString::Printf(TEXT("/%s/"), *OutName);
		OutContent = Directory + TEXT("/Content/");
		return true;
	}

	// A root taken from a package's directory name must be a plain name, and must not take an
	// existing root away from the content it stands for.
	bool IsAcceptableRoot(const FString& Name, const FString& Root, const FString& Content)
	{
		// A registry file directly at a mount point such as "../../../" leaves the directory
		// "../../..", whose last part is "..", and that is turned away here.
		if (Name.IsEmpty() || Name == TEXT(".") || Name == TEXT("..")) return false;
		for (const TCHAR* C = FPackageName::GetInvalidCharacters(); *C; ++C)
		{
			if (Name.Contains(FString::Chr(*C), ESearchCase::CaseSensitive)) return false;
		}
		if (Name.Contains(TEXT("/"), ESearchCase::CaseSensitive) || FPackageName::IsReservedRoot(Root)) return false;
		if (!FPackageName::MountPointExists(Root)) return true;
		// A root already in use is accepted only if one of its folders is this very content
		// folder, so that another package with the same content can still be mounted. Full paths
		// are compared because the same folder may be registered in relative form.
		const FString Wanted = FPaths::ConvertRelativePathToFull(Content);
		for (const FString& Existing : FPackageName::GetContentPathsForRoot(Root))
		{
			if (FPaths::ConvertRelativePathToFull(Existing).Equals(Wanted, ESearchCase::CaseSensitive)) return true;
		}
		return false;
	}

	// Filename is a long package name: "/Shop/UI/Icon" with "Texture2D" becomes
	// "Texture2D'/Shop/UI/Icon.Icon'". The class prefix does not steer the lookup, since the
	// loader strips it and may return an object of another class. The IsA test is therefore what
	// makes the cast valid, and a mismatch gives null.
	template <typename T>
	T* LoadTyped(const FString& Filename, const TCHAR* ClassName)
	{
		const FString ShortName = FPackageName::GetShortName(Filename);
		const FString ObjectPath = FString::Printf(TEXT("%s'%s.%s'"), ClassName, *Filename, *ShortName);
		UObject* Loaded = PakAssetLoader::LoadObject(T::StaticClass(), ObjectPath);
		return (Loaded && Loaded->IsA(T::StaticClass())) ? static_cast<T*>(Loaded) : nullptr;
	}
}

namespace PakLoaderWorldContexts
{
	namespace
	{
		TArray<FContext>& Contexts()
		{
			// Built on the first call, so it can be used whatever the order in which static
			// objects are initialised.
			static TArray<FContext> List;
			return List;
		}
	}
	// Hands out the live list, not a copy: SetForTests must not run while a caller is still
	// looping over it.
	const TArray<FContext>& Get() { return Contexts(); }
	void SetForTests(const TArray<FContext>& InContexts) { Contexts() = InContexts; }
}

// ---- the layer ----

FPakPlatformFile* UPakLoaderLibrary::GetPakPlatformFile()
{
	// The result is never null, and callers use it without a test.
	if (PakPlatformFile) return PakPlatformFile;
	// A pak layer already in the chain is reused, so that packages mounted by the engine and by
	// this library are seen through the same one.
	if (IPlatformFile* Existing = FPlatformFileManager::Get().FindPlatformFile(FPakPlatformFile::GetTypeName()))
	{
		WriteRuntimeLog(0, TEXT("Found PakPlatformFile"));
		PakPlatformFile = static_cast<FPakPlatformFile*>(Existing);
		return PakPlatformFile;
	}
	// Never released: the layer stays in the chain for the life of the process.
	PakPlatformFile = new FPakPlatformFile();
	// The current top of the chain becomes the layer below, so this has to happen before
	// SetPlatformFile; afterwards the layer would be handed itself.
	if (PakPlatformFile->Initialize(&FPlatformFileManager::Get().GetPlatformFile(), TEXT("")))
	{
		FPlatformFileManager::Get().SetPlatformFile(*PakPlatformFile);
	}
	else
	{
		WriteRuntimeLog(0, TEXT("Failed to initialize PakPlatformFile"));
	}
	return PakPlatformFile;
}

// Gives the priority for mounting: where two packages hold the same file, the one with the higher
// order is read.
uint32 UPakLoaderLibrary::GetPakOrder(const FString& PakFilename)
{
	// Compared in full form, so that every spelling of the same file gets the same order.
	const FString Full = FPaths::ConvertRelativePathToFull(PakFilename);
	const FString ProjectContent = FPaths::ProjectContentDir();
	// The narrowest test comes first, because the next one would match these files too. With
	// project "Shop" and content in "/g/Shop/Content/", "/g/Shop/Content/Paks/Shop-1.pak" gets 4
	// and "/g/Shop/Content/Paks/Extra.pak" gets 3.
	if (Full.StartsWith(FString::Printf(TEXT("%sPaks/%s-"), *ProjectContent, FApp::GetProjectName()))) return 4;
	if (Full.StartsWith(ProjectContent)) return 3;
	if (Full.StartsWith(FPaths::EngineContentDir())) return 2;
	if (Full.StartsWith(FPaths::ProjectSavedDir())) return 1;
	return 0;
}

// ---- mounting ----

bool UPakLoaderLibrary::MountPakFileEasy(const FString& PakFilename)
{
	FPakPlatformFile* Layer = GetPakPlatformFile();
	// Opened only to read the index, apart from mounting, so that a package without a usable root
	// is refused before anything has been mounted or registered.
	auto Pak = std::make_unique<FPakFile>(Layer, *PakFilename, false, true);
	if (!Pak->IsValid())
	{
		WriteRuntimeLog(3, FString::Printf(TEXT("Pak file not valid: %s"), *PakFilename));
		return false;
	}
	FString Root, Content, Name;
	if (!DetectRootAndContentPaths(*Pak, Root, Content, Name))
	{
		WriteRuntimeLog(3, FString::Printf(TEXT("Unable to automatically detect root and content path for pak file %s. This happens when there is no AssetRegistry.bin in the pak file. Make sure that your pak file has one or use MountPakFile and RegisterMountPoint to specifiy them yourself."), *PakFilename));
		return false;
	}
	if (!IsAcceptableRoot(Name, Root, Content))
	{
		WriteRuntimeLog(3, FString::Printf(TEXT("Refusing root path %s of pak file %s: it is not a plain name or it already stands for other content. Use MountPakFile and RegisterMountPoint to specify the root yourself."), *Root, *PakFilename));
		return false;
	}
	// A package mounted already stays as it is: no second mount, registration or registry merge.
	const bool bWasMounted = Layer->IsMounted(*PakFilename);
	// No mount path is passed: Root and Content were worked out from the package's own mount point
	// and would be wrong for another.
	if (!Layer->Mount(*PakFilename, GetPakOrder(PakFilename), nullptr, true))
	{
		WriteRuntimeLog(3, FString::Printf(TEXT("Mounting of pak file failed %s"), *PakFilename));
		return false;
	}
	// The flag had to be read before Mount, since afterwards the package counts as mounted in
	// either case.
	if (bWasMounted) return true;
	FPackageName::RegisterMountPoint(Root, Content);
	FString RegistryFile;
	// Must follow Mount, because the registry file is read through the layer, which finds it only
	// once the package is part of it.
	if (FindRegistryFile(*Pak, RegistryFile)) LoadPakAssetRegistryFile(RegistryFile);
	Pak.reset();

	// Starts as false, so a missing configuration or a missing key leaves the shader library
	// unopened.
	bool bShareMaterialShaderCode = false;
	if (GConfig) GConfig->GetBool(TEXT("/Script/UnrealEd.ProjectPackagingSettings"), TEXT("bShareMaterialShaderCode"), bShareMaterialShaderCode, GGameIni);
	// A process that can never render, such as a dedicated server, has no use for shader code.
	if (bShareMaterialShaderCode && FApp::CanEverRender()) FShaderCodeLibrary::OpenLibrary(FApp::GetProjectName(), Content);
	return true;
}

bool UPakLoaderLibrary::MountPakFile(const FString& PakFilename, const FString& MountPath)
{
	// An empty MountPath becomes null, which keeps the mount point stored in the package. No root
	// is registered and no registry merged here; the getters need RegisterMountPoint and
	// LoadPakAssetRegistryFile as well.
	return GetPakPlatformFile()->Mount(*PakFilename, GetPakOrder(PakFilename), MountPath.IsEmpty() ? nullptr : *MountPath, true);
}

bool UPakLoaderLibrary::UnmountPakFile(const FString& PakFilename)
{
	// The root and the registry entries that MountPakFileEasy added are not touched by this call;
	// UnRegisterMountPoint takes the root away.
	return GetPakPlatformFile()->Unmount(*PakFilename);
}

// Opens the package without mounting it. PakSize is written only when the result is true and
// otherwise keeps the caller's value.
bool UPakLoaderLibrary::IsValidPakFile(const FString& PakFilename, int64& PakSize)
{
	if (!FPaths::FileExists(PakFilename)) return false;
	FPakFile Pak(GetPakPlatformFile(), *PakFilename, false, true);
	if (!Pak.IsValid()) return false;
	PakSize = Pak.TotalSize();
	return true;
}

TArray<FString> UPakLoaderLibrary::GetMountedPakFilenames()
{
	TArray<FString> Names;
	GetPakPlatformFile()->GetMountedPakFilenames(Names);
	return Names;
}

void UPakLoaderLibrary::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	FPackageName::RegisterMountPoint(RootPath, ContentPath);
}

void UPakLoaderLibrary::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	FPackageName::UnRegisterMountPoint(RootPath, ContentPath);
}

bool UPakLoaderLibrary::RegisterEncryptionKey(const FString& Guid, const FString& AesKey)
{
	if (AesKey.IsEmpty()) return false;
	FGuid KeyGuid;
	// An empty Guid is allowed and leaves KeyGuid as constructed; text that is present but does
	// not parse is an error.
	if (!Guid.IsEmpty() && !FGuid::Parse(Guid, KeyGuid)) return false;
	TArray<uint8> Decoded;
	if (!FBase64::Decode(AesKey, Decoded)) return false;
	// An AES-256 key is 32 bytes; a shorter one would be read past its end.
	if (Decoded.Num() < FAES::FAESKey::KeySize)
	{
		std::memset(Decoded.GetData(), 0, size_t(Decoded.Num()));
		return false;
	}
	FAES::FAESKey Key;
	// Only the first 32 bytes are used, which is what 44 characters of Base64 with padding decode
	// to; further bytes are ignored.
	std::memcpy(Key.Key, Decoded.GetData(), FAES::FAESKey::KeySize);
	std::memset(Decoded.GetData(), 0, size_t(Decoded.Num()));
	// The key is cleared only after the broadcast, as the listeners receive it from this variable.
	// True means that it was announced, not that it opens any package.
	FCoreDelegates::GetRegisterEncryptionKeyMulticastDelegate().Broadcast(KeyGuid, Key);
	Key.Reset();
	return true;
}

void UPakLoaderLibrary::LoadPakAssetRegistryFile(const FString& AssetRegistryFile)
{
	// Asks the pak layer, so the path may lie inside a mounted package. Failures here and below
	// are silent: the registry simply stays as it was.
	if (!GetPakPlatformFile()->FileExists(*AssetRegistryFile)) return;
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *AssetRegistryFile)) return;
	FAssetRegistryModule& Module = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry")));
	FAssetRegistryState State;
	FAssetRegistryLoadOptions Options;
	Options.bLoadDependencies = true;
	Options.bLoadPackageData = true;
	Options.ParallelWorkers = 0;
	// Appending keeps the entries of packages merged earlier, and a file that fails to parse adds
	// nothing.
	if (State.Load(Bytes, Options)) Module.Get().AppendState(State);
}

void UPakLoaderLibrary::EnableRuntimeLog(bool bEnable, const FString& NewLogPath)
{
	// The path is replaced even when logging is switched off, so it has to be given again when
	// switching on.
	bRuntimeLogEnabled = bEnable;
	RuntimeLogPath = NewLogPath;
}

void UPakLoaderLibrary::RuntimeLog(const FString& Text)
{
	WriteRuntimeLog(1, Text);
}

// ---- content ----

bool UPakLoaderLibrary::DoesPakDirectoryExist(const FString& PakDirectory)
{
	return GetPakPlatformFile()->DirectoryExists(*PakDirectory);
}

TArray<FString> UPakLoaderLibrary::GetFilesInPak(const FString& PakFilename, bool bUAssetOnly)
{
	TArray<FString> Names;
	// Reads the package's own index, so the package need not be mounted. An unreadable package and
	// one without matches both give an empty list; IsValidPakFile tells them apart.
	FPakFile Pak(GetPakPlatformFile(), *PakFilename, false, true);
	if (!Pak.IsValid()) return Names;
	for (FPakFile::FFilenameIterator It(Pak); It; ++It)
	{
		const FString Name = It.Filename();
		// The extension is compared without its dot and in any letter case, so "Chair.UASSET" is
		// kept and "Chair.uexp" is not.
		if (!bUAssetOnly || FPaths::GetExtension(Name).Equals(TEXT("uasset"), ESearchCase::IgnoreCase)) Names.Add(Name);
	}
	return Names;
}

// Lists what the layer shows under a directory, so unlike GetFilesInPak it depends on the package
// being mounted.
TArray<FString> UPakLoaderLibrary::GetFilesInPakDirectory(const FString& PakDirectory, bool bRecursively)
{
	TArray<FString> Files;
	auto Visit = [&Files](const TCHAR* Name, bool bIsDirectory)
	{
		if (!bIsDirectory) Files.Add(FString(Name));
		// True asks the layer to go on; false would end the listing at this entry.
		return true;
	};
	FPakPlatformFile* Layer = GetPakPlatformFile();
	if (bRecursively) Layer->IterateDirectoryRecursively(*PakDirectory, Visit);
	else Layer->IterateDirectory(*PakDirectory, Visit);
	return Files;
}

// Here and in the getters below, Filename is a long package name such as "/Shop/Props/Chair",
// without extension or object name.
UAnimSequence* UPakLoaderLibrary::GetPakFileAnimSequence(const FString& Filename) { return LoadTyped<UAnimSequence>(Filename, TEXT("AnimSequence")); }
UMaterial* UPakLoaderLibrary::GetPakFileMaterial(const FString& Filename) { return LoadTyped<UMaterial>(Filename, TEXT("Material")); }
UMaterialInstanceConstant* UPakLoaderLibrary::GetPakFileMaterialInstanceConstant(const FString& Filename) { return LoadTyped<UMaterialInstanceConstant>(Filename, TEXT("MaterialInstanceConstant")); }
// Every object passes the type test for UObject, so this one returns an asset of whatever class
// the registry names.
UObject* UPakLoaderLibrary::GetPakFileObject(const FString& Filename) { return LoadTyped<UObject>(Filename, TEXT("Object")); }
USkeletalMesh* UPakLoaderLibrary::GetPakFileSkeletalMesh(const FString& Filename) { return LoadTyped<USkeletalMesh>(Filename, TEXT("SkeletalMesh")); }
// The test accepts derived classes, so the various kinds of sound asset come back through their
// common base.
USoundBase* UPakLoaderLibrary::GetPakFileSound(const FString& Filename) { return LoadTyped<USoundBase>(Filename, TEXT("SoundBase")); }
UStaticMesh* UPakLoaderLibrary::GetPakFileStaticMesh(const FString& Filename) { return LoadTyped<UStaticMesh>(Filename, TEXT("StaticMesh")); }
UTexture2D* UPakLoaderLibrary::GetPakFileTexture2D(const FString& Filename) { return LoadTyped<UTexture2D>(Filename, TEXT("Texture2D")); }

UClass* UPakLoaderLibrary::GetPakFileClass(const FString& Filename)
{
	// "/Shop/Door" becomes "/Shop/Door.Door_C", the generated class of the Blueprint and not the
	// Blueprint asset itself.
	const FString ClassPath = FString::Printf(TEXT("%s.%s_C"), *Filename, *FPackageName::GetShortName(Filename));
	return PakAssetLoader::LoadClass(UObject::StaticClass(), ClassPath);
}

bool UPakLoaderLibrary::GetPakFileText(const FString& Filename, FString& String)
{
	// Filename is a file path here, not a package name as in the getters above.
	return FFileHelper::LoadFileToString(String, *Filename);
}

FString UPakLoaderLibrary::SHA1SUM(const FString& Filename)
{
	TArray<uint8> Bytes;
	// An empty result means that the file could not be read. Otherwise the 20 bytes of the digest
	// give 40 hexadecimal digits. The whole file is held in memory while it is hashed.
	if (!FFileHelper::LoadFileToArray(Bytes, *Filename)) return FString();
	uint8 Digest[FSHA1::DigestSize];
	FSHA1::HashBuffer(Bytes.GetData(), uint64(Bytes.Num()), Digest);
	return BytesToHex(Digest, FSHA1::DigestSize);
}

bool UPakLoaderLibrary::TryConvertFilenameToLongPackageName(const FString& Filename, FString& PackageName)
{
	// Works only for files below a registered content path: with "/Shop/" registered for
	// "Demo/Shop/Content/", "Demo/Shop/Content/Props/Chair.uasset" gives "/Shop/Props/Chair".
	return FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName);
}

FString UPakLoaderLibrary::GetShortName(const FString& LongName)
{
	return FPackageName::GetShortName(LongName);
}

FString UPakLoaderLibrary::GetProjectName()
{
	return FApp::GetProjectName();
}

FString UPakLoaderLibrary::ProjectPersistentDownloadDir()
{
	return FPaths::ProjectPersistentDownloadDir();
}

// The first Game or PIE context that has local player 0 decides; contexts after it are not looked
// at.
bool UPakLoaderLibrary::IsPackagedBuild()
{
	using namespace PakLoaderWorldContexts;
	for (const FContext& Context : PakLoaderWorldContexts::Get())
	{
		if (Context.WorldType != EWorldType::Game && Context.WorldType != EWorldType::PIE) continue;
		if (!Context.LocalPlayerControllerIds.Contains(0)) continue;
		// Without a world the answer is true even for a PIE context, because the world type is
		// weighed only further down.
		if (!Context.bHasWorld) return true;
		if (Context.bDedicatedServer) return true;
		// Only Game and PIE get past the filter above, so this is true for Game and false for PIE.
		return !(Context.WorldType == EWorldType::Editor || Context.WorldType == EWorldType::PIE || Context.WorldType == EWorldType::EditorPreview);
	}
	// No context qualified, as with an empty list, and that counts as packaged.
	return true;
}

// ---- reflection ----

KESTO_IMPLEMENT_CLASS(UPakLoaderLibrary, "/Script/PakLoader", CLASS_None)
{
	B.Config("Engine");
	constexpr EFunctionFlags Call = FUNC_BlueprintCallable;
	// A pure node has no execution pin and is evaluated when its output is needed, possibly more
	// than once.
	constexpr EFunctionFlags Pure = EFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&UPakLoaderLibrary::MountPakFileEasy>("MountPakFileEasy", Call, {"PakFilename"});
	B.Function<&UPakLoaderLibrary::MountPakFile>("MountPakFile", Call, {"PakFilename", "MountPath"});
	B.Function<&UPakLoaderLibrary::UnmountPakFile>("UnmountPakFile", Call, {"PakFilename"});
	// The names follow the order of the C++ parameters, and output parameters such as PakSize are
	// listed too.
	B.Function<&UPakLoaderLibrary::IsValidPakFile>("IsValidPakFile", Call, {"PakFilename", "PakSize"});
	B.Function<&UPakLoaderLibrary::GetMountedPakFilenames>("GetMountedPakFilenames", Pure, {});
	B.Function<&UPakLoaderLibrary::RegisterMountPoint>("RegisterMountPoint", Call, {"RootPath", "ContentPath"});
	B.Function<&UPakLoaderLibrary::UnRegisterMountPoint>("UnRegisterMountPoint", Call, {"RootPath", "ContentPath"});
	B.Function<&UPakLoaderLibrary::RegisterEncryptionKey>("RegisterEncryptionKey", Call, {"Guid", "AesKey"});
	B.Function<&UPakLoaderLibrary::LoadPakAssetRegistryFile>("LoadPakAssetRegistryFile", Call, {"AssetRegistryFile"});
	B.Function<&UPakLoaderLibrary::EnableRuntimeLog>("EnableRuntimeLog", Call, {"bEnable", "NewLogPath"});
	B.Function<&UPakLoaderLibrary::RuntimeLog>("RuntimeLog", Call, {"Text"});
	B.Function<&UPakLoaderLibrary::DoesPakDirectoryExist>("DoesPakDirectoryExist", Pure, {"PakDirectory"});
	B.Function<&UPakLoaderLibrary::GetFilesInPak>("GetFilesInPak", Pure, {"PakFilename", "bUAssetOnly"});
	B.Function<&UPakLoaderLibrary::GetFilesInPakDirectory>("GetFilesInPakDirectory", Call, {"PakDirectory", "bRecursively"});
	// The getters can be pure although the first call may create the object, because repeated
	// calls find the one already in memory.
	B.Function<&UPakLoaderLibrary::GetPakFileAnimSequence>("GetPakFileAnimSequence", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileClass>("GetPakFileClass", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileMaterial>("GetPakFileMaterial", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileMaterialInstanceConstant>("GetPakFileMaterialInstanceConstant", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileObject>("GetPakFileObject", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileSkeletalMesh>("GetPakFileSkeletalMesh", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileSound>("GetPakFileSound", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileStaticMesh>("GetPakFileStaticMesh", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::GetPakFileText>("GetPakFileText", Pure, {"Filename", "String"});
	B.Function<&UPakLoaderLibrary::GetPakFileTexture2D>("GetPakFileTexture2D", Pure, {"Filename"});
	// Each evaluation of this node reads and hashes the file again, so a graph that needs the
	// value often should store it.
	B.Function<&UPakLoaderLibrary::SHA1SUM>("SHA1SUM", Pure, {"Filename"});
	B.Function<&UPakLoaderLibrary::TryConvertFilenameToLongPackageName>("TryConvertFilenameToLongPackageName", Pure, {"Filename", "PackageName"});
	B.Function<&UPakLoaderLibrary::GetShortName>("GetShortName", Pure, {"LongName"});
	B.Function<&UPakLoaderLibrary::GetProjectName>("GetProjectName", Pure, {});
	B.Function<&UPakLoaderLibrary::ProjectPersistentDownloadDir>("ProjectPersistentDownloadDir", Pure, {});
	B.Function<&UPakLoaderLibrary::IsPackagedBuild>("IsPackagedBuild", Pure, {});
}
