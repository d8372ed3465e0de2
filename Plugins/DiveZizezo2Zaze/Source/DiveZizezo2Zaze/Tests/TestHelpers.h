/*
 * Lets tests convert between structures and JSON through reflected functions, found by name and
 * called on the class default object. The templates wrap a typed C++ value in a frame argument and
 * hand it to the Arg functions, which build the frame and make the call. A structure known only at
 * run time takes the same path through an owning memory block that supplies its own argument. The
 * remaining helpers compare maps, convert strings and build field names.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HAL/UnrealMemory.h"
#include "JsonTestTypes.h"
#include "Struct2JsonLibaray.h"

namespace JsonTest
{
	// Calls the reflected functions the way content does: by name, with the caller's variables in the frame.
	inline bool Struct2JsonArg(FFrameArgument InStruct, FString& JsonStr, bool bPretty = false, bool bOmitEmpty = false)
	{
		UFunction* Function = UStruct2JsonLibaray::StaticClass()->FindFunctionByName(FName("Struct2Json"));
		TFrameVariable<FString> Out("JsonStr", JsonStr);
		TFrameVariable<bool> Pretty("bPretty", bPretty);
		TFrameVariable<bool> OmitEmpty("bOmitEmpty", bOmitEmpty);
		bool bResult = false;
		const bool bCalled = CallFunctionWithFrame(UStruct2JsonLibaray::StaticClass()->GetDefaultObject(), Function,
			{InStruct, Out, Pretty, OmitEmpty}, &bResult);
		// False covers both a call that could not be made and a conversion that reported failure.
		return bCalled && bResult;
	}

	inline bool Json2StructArg(const FString& Json, FFrameArgument OutStruct)
	{
		UFunction* Function = UStruct2JsonLibaray::StaticClass()->FindFunctionByName(FName("Json2Struct"));
		FString JsonStr = Json;
		TFrameVariable<FString> In("JsonStr", JsonStr);
		bool bResult = false;
		const bool bCalled = CallFunctionWithFrame(UStruct2JsonLibaray::StaticClass()->GetDefaultObject(), Function, {In, OutStruct}, &bResult);
		return bCalled && bResult;
	}

	template <typename T>
	bool Struct2Json(T& Value, FString& JsonStr, bool bPretty = false, bool bOmitEmpty = false)
	{
		TFrameVariable<T> InStruct("InStruct", Value);
		return Struct2JsonArg(InStruct, JsonStr, bPretty, bOmitEmpty);
	}

	template <typename T>
	bool Json2Struct(const FString& Json, T& Value)
	{
		TFrameVariable<T> OutStruct("OutStruct", Value);
		return Json2StructArg(Json, OutStruct);
	}

	// A value of a structure defined at run time, with a frame argument for it.
	class FRuntimeValue
	{
	public:
		// InStruct must outlive this object, because the destructor needs it to destroy the value.
		explicit FRuntimeValue(UScriptStruct* InStruct)
			: Struct(InStruct), Property(FFieldVariant(), FName("Value"), CPF_None, 0, InStruct)
		{
			Memory = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Struct->GetStructureSize()), static_cast<uint32>(Struct->GetMinAlignment())));
			Struct->InitializeStruct(Memory);
		}
		~FRuntimeValue()
		{
			Struct->DestroyStruct(Memory);
			FMemory::Free(Memory);
		}
		// A copy would share Memory, and the second destructor would destroy and free it again.
		FRuntimeValue(const FRuntimeValue&) = delete;
		FRuntimeValue& operator=(const FRuntimeValue&) = delete;
		// The argument points into this object, so it must not be used after the object is gone.
		FFrameArgument Argument() { return FFrameArgument{&Property, Memory}; }
		template <typename T>
		T& Field(const FProperty* Field) { return *Field->ContainerPtrToValuePtr<T>(Memory); }
		uint8* Get() { return Memory; }

	private:
		UScriptStruct* Struct;
		FStructProperty Property;
		uint8* Memory;
	};

	template <typename K, typename V>
	bool SameMap(const TMap<K, V>& A, const TMap<K, V>& B)
	{
		// Keys are unique within a map, so with equal counts it is enough to find each pair of A
		// in B: {1:a, 2:b} against {1:a, 3:b} fails at key 2.
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const auto& Pair : A)
		{
			const V* Other = B.Find(Pair.Key);
			if (!Other || !(*Other == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	inline std::string U8(const FString& S) { return S.ToUTF8(); }

	// 32 characters as the engine appends to the fields of content-defined structures.
	inline const char* Suffix() { return "0123456789ABCDEF0123456789ABCDEF"; }
	// Generated("Value", 3) gives "Value_3_" followed by the 32 characters.
	inline FName Generated(const char* Name, int32 Number) { return FName(FString::Printf(TEXT("%hs_%d_%hs"), Name, Number, Suffix())); }
}
