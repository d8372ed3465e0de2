#pragma once

// Helpers for turning reflected values into JSON and back.

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

class FJsonObjectConverter
{
public:
	// The first character lower-cased when it is A to Z, then every "ID" written "Id"
	// (case-sensitive): the JSON spelling of reflected names.
	static FString StandardizeCase(const FString& StringIn);

	// Text from a culture-keyed object ({"en": "Hello", "de": "Hallo"}): the string field of
	// the current culture ("en", the one culture here), else the first string field of a
	// regional variant of it ("en-GB"); false when the object has neither.
	static bool GetTextFromObject(const TSharedRef<FJsonObject>& Obj, FText& TextOut);
};
