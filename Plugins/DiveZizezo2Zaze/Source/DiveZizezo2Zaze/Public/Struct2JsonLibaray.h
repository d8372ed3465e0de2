#pragma once

// Any structure to JSON text and back, for content. The walk follows the reflected
// fields: editable ones only (and, when writing, neither transient nor deprecated),
// keys are the field names without the generated suffix of content-defined
// structures, byte enumerations go by display name, instanced objects carry their
// class in "_ClassName".
//
// Guards the walk adds: instanced objects that refer back to an object being written,
// and nesting deeper than MaxDepth, give no value (the call fails); "_ClassName" may
// only name a non-abstract class derived from the field's declared class; numbers
// saturate at an integer field's range; 64-bit integers are written with every digit;
// non-finite floats are written as null.

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Reflection.h"
#include "UObject/UnrealType.h"

#define DIVEZIZEZO2ZAZE_PACKAGE "/Script/DiveZizezo2Zaze"

class UStruct2JsonLibaray : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UStruct2JsonLibaray, UBlueprintFunctionLibrary)

public:
	// The reflected functions take any structure (custom entries read the caller's
	// variable from the frame); these C++ declarations only give their parameters.
	static bool Struct2Json(const int32& InStruct, FString& JsonStr, bool bPretty, bool bOmitEmpty);
	static bool Json2Struct(const FString& JsonStr, const int32& OutStruct);
	DECLARE_FUNCTION(execStruct2Json);
	DECLARE_FUNCTION(execJson2Struct);

	// The same for native callers that know the structure.
	static bool StructToJsonString(const UScriptStruct* Struct, const void* Data, FString& OutJson, bool bPretty, bool bOmitEmpty);
	static bool JsonStringToStruct(const FString& Json, const UScriptStruct* Struct, void* Data);

	// Levels of nested structures, containers and objects the walk enters.
	static constexpr int32 MaxDepth = 200;

	// "Speed_12_<32 characters>" -> "Speed"; "Alpha_<32 characters>" -> ""; others unchanged.
	static FString CleanPropertyName(const FString& Name);
};

// Registered for content; carries nothing.
class UWrapperStructProperty : public UObject
{
	KESTO_DECLARE_CLASS(UWrapperStructProperty, UObject)
};
