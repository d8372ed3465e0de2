#pragma once

// A structure that carries a JSON object ("JsonObjectWrapper" in "/Script/JsonUtilities").
// Its text form is the object's condensed JSON ("{}" without an object); importing a
// text reads one JSON object and keeps the text in JsonString.

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "UObject/Reflection.h"

struct FJsonObjectWrapper
{
	KESTO_DECLARE_STRUCT(FJsonObjectWrapper)

	FString JsonString;
	TSharedPtr<FJsonObject> JsonObject;

	// The object as condensed JSON; false (and OutJsonString untouched) without an object.
	bool JsonObjectToString(FString& OutJsonString) const;
	// Parses JsonString-like text into JsonObject; false (nothing changed) when it is no object.
	bool JsonObjectFromString(const FString& InJsonString);

	explicit operator bool() const { return JsonObject.IsValid(); }
};
