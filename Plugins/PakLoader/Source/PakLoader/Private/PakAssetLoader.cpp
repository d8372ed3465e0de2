/*
 * Turns an object path into an object in memory. The path is split into package and object name, a
 * package that already exists is searched, and only then are the file and the registry consulted
 * to learn which class to create. PackageFor runs only after these lookups have succeeded, so a
 * failed one leaves no empty package behind.
 */
#include "PakAssetLoader.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Splits "/Root/Path/Name.Object" at its last '.'.
	bool SplitObjectPath(const FString& ObjectPath, FString& OutPackage, FString& OutObject)
	{
		const int32 Dot = ObjectPath.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		const int32 Slash = ObjectPath.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		// A dot in front of the last slash belongs to a folder: "/Root/v1.2/Name" has its last dot
		// at 8 and its last slash at 10, so it is refused.
		if (Dot == INDEX_NONE || Dot < Slash) return false;
		OutPackage = ObjectPath.Left(Dot);
		OutObject = ObjectPath.Mid(Dot + 1);
		return !OutPackage.IsEmpty() && !OutObject.IsEmpty() && FPackageName::IsValidLongPackageName(OutPackage);
	}

	// "Class'/Path.Name'" gives "/Path.Name".
	FString StripClassPrefix(const FString& Path)
	{
		const int32 Open = Path.Find(TEXT("'"), ESearchCase::CaseSensitive);
		const int32 Close = Path.Find(TEXT("'"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		// "Texture2D'/Game/T.T'" has quotes at 9 and 19, so the 9 characters from 10 on are kept.
		// With no quote, or just one, the path is returned as it came.
		if (Open == INDEX_NONE || Close <= Open) return Path;
		return Path.Mid(Open + 1, Close - Open - 1);
	}

	// The registry entry of an asset whose file is in a mounted package or on disk.
	const FAssetData* FindAsset(const FString& Package, const FString& AssetName)
	{
		FString File;
		// Both are required: a registry entry without its file gives null.
		if (!FPackageName::TryConvertLongPackageNameToFilename(Package, File, TEXT(".uasset")) || !FPaths::FileExists(File)) return nullptr;
		return IAssetRegistry::Get().GetAssetByObjectPath(Package + TEXT(".") + AssetName);
	}

	// A class by its name without prefix, or by a path "/Script/Module.Name".
	UClass* FindClassByName(const FString& Name)
	{
		const int32 Dot = Name.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		const FString Short = Dot == INDEX_NONE ? Name : Name.Mid(Dot + 1);
		if (Short.IsEmpty()) return nullptr;
		// The module part plays no role in the search, and a class that is not in memory is not
		// loaded.
		return Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *Short));
	}

	UPackage* PackageFor(const FString& Package)
	{
		UPackage* Existing = FindPackage(nullptr, *Package);
		return Existing ? Existing : CreatePackage(*Package);
	}
}

namespace PakAssetLoader
{
	UObject* LoadObject(const UClass* /*Class*/, const FString& InObjectPath)
	{
		FString Package, ObjectName;
		if (!SplitObjectPath(StripClassPrefix(InObjectPath), Package, ObjectName)) return nullptr;
		if (UPackage* Existing = FindPackage(nullptr, *Package))
		{
			if (UObject* Found = StaticFindObjectFast(UObject::StaticClass(), Existing, FName(*ObjectName))) return Found;
		}
		const FAssetData* Asset = FindAsset(Package, ObjectName);
		if (!Asset) return nullptr;
		UClass* AssetClass = FindClassByName(Asset->AssetClass.ToString());
		if (!AssetClass || AssetClass->HasAnyClassFlags(CLASS_Abstract)) return nullptr;
		return NewObject<UObject>(PackageFor(Package), AssetClass, FName(*ObjectName), RF_Public | RF_Standalone);
	}

	UClass* LoadClass(const UClass* BaseClass, const FString& ClassPath)
	{
		FString Package, ClassName;
		if (!SplitObjectPath(StripClassPrefix(ClassPath), Package, ClassName) || !ClassName.EndsWith(TEXT("_C"), ESearchCase::CaseSensitive)) return nullptr;
		UClass* Generated = nullptr;
		if (UPackage* Existing = FindPackage(nullptr, *Package))
		{
			Generated = Cast<UClass>(StaticFindObjectFast(UClass::StaticClass(), Existing, FName(*ClassName)));
		}
		if (!Generated)
		{
			// The "_C" checked above is what makes cutting two characters right: "Door_C" is
			// looked up as the asset "Door".
			const FAssetData* Asset = FindAsset(Package, ClassName.LeftChop(2));
			if (!Asset || !Asset->AssetClass.ToString().EndsWith(TEXT("Blueprint"))) return nullptr;
			FString ParentName;
			// UObject stands in only for a missing tag; a tag whose class is not found makes the
			// call fail.
			UClass* Parent = Asset->GetTagValue(FName(TEXT("ParentClass")), ParentName) ? FindClassByName(ParentName) : UObject::StaticClass();
			if (!Parent) return nullptr;
			Generated = UClass::CreateRuntimeClass(FName(*ClassName), Parent, PackageFor(Package));
		}
		// The base is tested after creation, so a class refused here stays in its package and a
		// later call finds it.
		return (Generated && (!BaseClass || Generated->IsChildOf(BaseClass))) ? Generated : nullptr;
	}
}
