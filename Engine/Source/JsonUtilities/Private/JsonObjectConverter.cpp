/*
 * Spells reflected names the way JSON keys are written and picks a display text out of a
 * culture-keyed object. Neither function keeps state between calls.
 */
#include "JsonObjectConverter.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, JsonUtilities)

namespace
{
	// The culture FText formats for; its parent chain is just itself.
	const TCHAR* const CurrentCulture = TEXT("en");
}

FString FJsonObjectConverter::StandardizeCase(const FString& StringIn)
{
	FString Fixed = StringIn;
	if (!Fixed.IsEmpty() && Fixed[0] >= TEXT('A') && Fixed[0] <= TEXT('Z'))
	{
		Fixed[0] = static_cast<TCHAR>(Fixed[0] - TEXT('A') + TEXT('a'));
	}
	// Runs after the lower-casing, so a leading "ID" is already "iD" and no longer matches: "IDX"
	// becomes "iDX", not "idX".
	return Fixed.Replace(TEXT("ID"), TEXT("Id"), ESearchCase::CaseSensitive);
}

bool FJsonObjectConverter::GetTextFromObject(const TSharedRef<FJsonObject>& Obj, FText& TextOut)
{
	if (const TSharedPtr<FJsonValue> Exact = Obj->GetField<EJson::String>(CurrentCulture))
	{
		TextOut = FText::FromString(Exact->AsString());
		return true;
	}
	// The hyphen keeps keys such as "eng" or "english" from passing as regional variants.
	const FString RegionPrefix = FString(CurrentCulture) + TEXT("-");
	for (const auto& Pair : Obj->Values)
	{
		if (Pair.Key.StartsWith(RegionPrefix, ESearchCase::IgnoreCase) && Pair.Value.IsValid() && Pair.Value->Type == EJson::String)
		{
			TextOut = FText::FromString(Pair.Value->AsString());
			return true;
		}
	}
	return false;
}
