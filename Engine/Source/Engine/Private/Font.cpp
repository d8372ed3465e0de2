/*
 * Provides the engine's Roboto font without a content package, by building it on request from the
 * font files on disk. A loader registered during static initialisation answers for that one path,
 * returns the font if it already exists and otherwise creates it with one typeface per file found.
 * FindTypeface then looks up a face by name and gives null if there is none.
 */
#include "Engine/DataTable.h"
#include "Engine/Font.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

KESTO_IMPLEMENT_STRUCT(FTableRowBase, "/Script/Engine") {}

KESTO_IMPLEMENT_CLASS(UFont, "/Script/Engine", CLASS_None) {}

const FTypefaceEntry* UFont::FindTypeface(FName Name) const
{
	return Typefaces.FindByPredicate([Name](const FTypefaceEntry& Entry) { return Entry.Name == Name; });
}

namespace
{
	const TCHAR* const RobotoPackage = TEXT("/Engine/EngineFonts/Roboto");
	const TCHAR* const RobotoFolder = TEXT("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");

	UObject* MakeRoboto(const UClass* Class, const FString& Path)
	{
		const FString Full = FString(RobotoPackage) + TEXT(".Roboto");
		// Both the package path and the full object path match, in any case. The requested class
		// may be UFont or one of its parents, or null for no restriction.
		if ((!Path.Equals(RobotoPackage, ESearchCase::IgnoreCase) && !Path.Equals(Full, ESearchCase::IgnoreCase))
			|| (Class != nullptr && !UFont::StaticClass()->IsChildOf(Class)))
		{
			return nullptr;
		}
		UPackage* Package = CreatePackage(RobotoPackage);
		if (Package == nullptr) return nullptr;
		if (UObject* Existing = StaticFindObjectFast(UFont::StaticClass(), Package, FName(TEXT("Roboto"))))
		{
			return Existing;
		}
		UFont* Font = NewObject<UFont>(Package, FName(TEXT("Roboto")), RF_Public | RF_Standalone);
		if (Font == nullptr) return nullptr;
		for (const TCHAR* Face : {TEXT("Regular"), TEXT("Bold"), TEXT("Italic"), TEXT("BoldItalic"), TEXT("Light"), TEXT("LightItalic"),
				 TEXT("Medium"), TEXT("MediumItalic"), TEXT("Thin"), TEXT("Black")})
		{
			const FString File = FString::Printf(TEXT("%s/Roboto-%s.ttf"), RobotoFolder, Face);
			// A missing file only leaves its face out; the font is still returned, even with no
			// faces.
			if (IFileManager::Get().FileExists(*File)) Font->Typefaces.Add(FTypefaceEntry{FName(Face), File});
		}
		// Rooting keeps the font from being garbage collected while nothing refers to it.
		Font->AddToRoot();
		return Font;
	}

	struct FRegisterRobotoLoader
	{
		FRegisterRobotoLoader() { AddObjectLoader(&MakeRoboto); }
	} GRegisterRobotoLoader;
}
