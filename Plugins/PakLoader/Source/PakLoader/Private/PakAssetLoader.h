#pragma once

// Loading an asset of a mounted package by its object path, in place of the engine's
// StaticLoadObject and StaticLoadClass (cooked assets cannot be deserialised here).
//
// An asset is a "<Name>.uasset" file below a registered content directory together with its
// entry in the asset registry (AssetRegistry.bin merged through LoadPakAssetRegistryFile).
// Loading creates, once, an object of the class the registry names, called <Name>, in the
// package /Root/.../<Name>; later loads find that object. A Blueprint asset (class
// "Blueprint") stands for its generated class <Name>_C, created at run time with the
// parent class its "ParentClass" tag names (UObject when it names none).

#include "CoreMinimal.h"

class UClass;
class UObject;

namespace PakAssetLoader
{
	// ObjectPath: "Class'/Root/Path/Name.Name'" or "/Root/Path/Name.Name". The result may be of
	// any class; the caller tests it. None when it cannot be found.
	UObject* LoadObject(const UClass* Class, const FString& ObjectPath);
	// ClassPath: "/Root/Path/Name.Name_C". None unless the asset is a Blueprint whose
	// generated class derives from BaseClass.
	UClass* LoadClass(const UClass* BaseClass, const FString& ClassPath);
}
