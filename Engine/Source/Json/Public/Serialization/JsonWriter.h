#pragma once

// A streaming JSON writer into an FString. Members of an object take an identifier,
// elements of an array and the root none; a call out of place (a member outside an
// object, a second root, an end without its start) writes nothing and makes Close()
// answer false. Close() stores the text in the target string (replacing it) and
// answers whether it is one complete JSON document.
//
// The pretty layout: each member on its own line, "key": value; an object that is a
// member opens on the line after its key; an array of numbers, booleans and nulls stays
// on one line ("[ 1, 2 ]"), strings, objects and arrays inside an array go one per line.
// Non-finite numbers are written as null: JSON has no NaN or infinity.

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonTypes.h"
#include "Templates/SharedPointer.h"

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	TJsonWriter(FString* InTarget, int32 InInitialIndentLevel) : Target(InTarget), InitialIndent(InInitialIndentLevel) {}
	static TSharedRef<TJsonWriter> Create(FString* InTarget, int32 InitialIndentLevel = 0)
	{
		return MakeShared<TJsonWriter>(InTarget, InitialIndentLevel);
	}

	int32 GetIndentLevel() const { return InitialIndent + Stack.Num(); }
	bool CanWriteObjectWithoutIdentifier() const { return Stack.IsEmpty() ? !bRootWritten : !Stack.Last().bObject; }
	bool HasError() const { return bError; }

	void WriteObjectStart()
	{
		if (BeginElement(true))
		{
			OpenScope(true);
		}
	}
	void WriteObjectStart(const FString& Identifier)
	{
		if (BeginMember(Identifier))
		{
			PrintPolicy::WriteLineTerminator(Buffer);
			PrintPolicy::WriteTabs(Buffer, GetIndentLevel());
			OpenScope(true);
		}
	}
	void WriteObjectEnd() { CloseScope(true); }

	void WriteArrayStart()
	{
		if (BeginElement(true))
		{
			OpenScope(false);
		}
	}
	void WriteArrayStart(const FString& Identifier)
	{
		if (BeginMember(Identifier))
		{
			PrintPolicy::WriteSpace(Buffer);
			OpenScope(false);
		}
	}
	void WriteArrayEnd() { CloseScope(false); }

	void WriteValue(bool Value) { WriteScalar(nullptr, false, [Value](FString& Out) { Out.Append(Value ? TEXT("true") : TEXT("false")); }); }
	void WriteValue(int32 Value) { WriteValue(static_cast<int64>(Value)); }
	void WriteValue(uint32 Value) { WriteValue(static_cast<uint64>(Value)); }
	void WriteValue(int64 Value) { WriteScalar(nullptr, false, [Value](FString& Out) { JsonText::AppendInteger(Out, Value); }); }
	void WriteValue(uint64 Value) { WriteScalar(nullptr, false, [Value](FString& Out) { JsonText::AppendInteger(Out, Value); }); }
	void WriteValue(float Value) { WriteScalar(nullptr, false, [Value](FString& Out) { AppendFloat(Out, Value); }); }
	void WriteValue(double Value) { WriteScalar(nullptr, false, [Value](FString& Out) { AppendDouble(Out, Value); }); }
	void WriteValue(const FString& Value) { WriteScalar(nullptr, true, [&Value](FString& Out) { JsonText::AppendQuoted(Out, Value); }); }
	void WriteValue(const TCHAR* Value) { WriteValue(FString(Value)); }
	void WriteValue(const FText& Value) { WriteValue(Value.ToString()); }
	void WriteNull() { WriteScalar(nullptr, false, [](FString& Out) { Out.Append(TEXT("null")); }); }
	// Text the caller vouches for as one JSON value.
	void WriteRawJSONValue(const FString& Value) { WriteScalar(nullptr, false, [&Value](FString& Out) { Out.Append(Value); }); }

	void WriteValue(const FString& Identifier, bool Value)
	{
		WriteScalar(&Identifier, false, [Value](FString& Out) { Out.Append(Value ? TEXT("true") : TEXT("false")); });
	}
	void WriteValue(const FString& Identifier, int32 Value) { WriteValue(Identifier, static_cast<int64>(Value)); }
	void WriteValue(const FString& Identifier, uint32 Value) { WriteValue(Identifier, static_cast<uint64>(Value)); }
	void WriteValue(const FString& Identifier, int64 Value)
	{
		WriteScalar(&Identifier, false, [Value](FString& Out) { JsonText::AppendInteger(Out, Value); });
	}
	void WriteValue(const FString& Identifier, uint64 Value)
	{
		WriteScalar(&Identifier, false, [Value](FString& Out) { JsonText::AppendInteger(Out, Value); });
	}
	void WriteValue(const FString& Identifier, float Value) { WriteScalar(&Identifier, false, [Value](FString& Out) { AppendFloat(Out, Value); }); }
	void WriteValue(const FString& Identifier, double Value) { WriteScalar(&Identifier, false, [Value](FString& Out) { AppendDouble(Out, Value); }); }
	void WriteValue(const FString& Identifier, const FString& Value)
	{
		WriteScalar(&Identifier, true, [&Value](FString& Out) { JsonText::AppendQuoted(Out, Value); });
	}
	void WriteValue(const FString& Identifier, const TCHAR* Value) { WriteValue(Identifier, FString(Value)); }
	void WriteValue(const FString& Identifier, const FText& Value) { WriteValue(Identifier, Value.ToString()); }
	template <typename ElementType>
	void WriteValue(const FString& Identifier, const TArray<ElementType>& Array)
	{
		WriteArrayStart(Identifier);
		for (const ElementType& Element : Array)
		{
			WriteValue(Element);
		}
		WriteArrayEnd();
	}
	void WriteNull(const FString& Identifier) { WriteScalar(&Identifier, false, [](FString& Out) { Out.Append(TEXT("null")); }); }
	void WriteRawJSONValue(const FString& Identifier, const FString& Value)
	{
		WriteScalar(&Identifier, false, [&Value](FString& Out) { Out.Append(Value); });
	}

	// A point to come back to: RollBack(Mark) forgets everything written since, so a
	// caller can write a value and then decide to leave it out.
	struct FMark
	{
		int32 Length = 0;
		int32 Depth = 0;
		bool bTopHasElements = false;
		bool bTopBroken = false;
		bool bRootWritten = false;
	};
	FMark Mark() const
	{
		FMark M;
		M.Length = Buffer.Len();
		M.Depth = Stack.Num();
		if (!Stack.IsEmpty())
		{
			M.bTopHasElements = Stack.Last().bHasElements;
			M.bTopBroken = Stack.Last().bBroken;
		}
		M.bRootWritten = bRootWritten;
		return M;
	}
	void RollBack(const FMark& M)
	{
		if (bError || M.Depth > Stack.Num() || M.Length > Buffer.Len())
		{
			bError = true;
			return;
		}
		Buffer.RemoveAt(M.Length, Buffer.Len() - M.Length, false);
		Stack.SetNum(M.Depth, false);
		if (!Stack.IsEmpty())
		{
			Stack.Last().bHasElements = M.bTopHasElements;
			Stack.Last().bBroken = M.bTopBroken;
		}
		bRootWritten = M.bRootWritten;
	}
	// Whether the object or array being written has any member yet.
	bool CurrentScopeHasElements() const { return !Stack.IsEmpty() && Stack.Last().bHasElements; }

	bool Close()
	{
		if (Target && !bClosed)
		{
			*Target = MoveTemp(Buffer);
		}
		bClosed = true;
		return !bError && bRootWritten && Stack.IsEmpty();
	}

private:
	struct FScope
	{
		bool bObject = false;
		bool bHasElements = false;
		bool bBroken = false; // an element went on a line of its own
	};

	// JSON has no NaN or infinity: they are written as null.
	static void AppendDouble(FString& Out, double Value)
	{
		Value == Value && Value - Value == 0.0 ? JsonText::AppendNumber(Out, Value) : void(Out.Append(TEXT("null")));
	}
	static void AppendFloat(FString& Out, float Value)
	{
		Value == Value && Value - Value == 0.0f ? JsonText::AppendFloat(Out, Value) : void(Out.Append(TEXT("null")));
	}

	bool Fail()
	{
		bError = true;
		return false;
	}

	// Starts a value without identifier: the root, or an element of an array.
	bool BeginElement(bool bOwnLine)
	{
		if (bError)
		{
			return false;
		}
		if (Stack.IsEmpty())
		{
			if (bRootWritten)
			{
				return Fail();
			}
			bRootWritten = true;
			return true;
		}
		FScope& Scope = Stack.Last();
		if (Scope.bObject)
		{
			return Fail();
		}
		if (Scope.bHasElements)
		{
			Buffer.AppendChar(TEXT(','));
		}
		if (bOwnLine)
		{
			PrintPolicy::WriteLineTerminator(Buffer);
			PrintPolicy::WriteTabs(Buffer, GetIndentLevel());
			Scope.bBroken = true;
		}
		else
		{
			PrintPolicy::WriteSpace(Buffer);
		}
		Scope.bHasElements = true;
		return true;
	}

	// Starts a member of an object: the quoted key and ':'.
	bool BeginMember(const FString& Identifier)
	{
		if (bError)
		{
			return false;
		}
		if (Stack.IsEmpty() || !Stack.Last().bObject)
		{
			return Fail();
		}
		FScope& Scope = Stack.Last();
		if (Scope.bHasElements)
		{
			Buffer.AppendChar(TEXT(','));
		}
		PrintPolicy::WriteLineTerminator(Buffer);
		PrintPolicy::WriteTabs(Buffer, GetIndentLevel());
		JsonText::AppendQuoted(Buffer, Identifier);
		Buffer.AppendChar(TEXT(':'));
		Scope.bHasElements = true;
		return true;
	}

	void OpenScope(bool bObject)
	{
		Buffer.AppendChar(bObject ? TEXT('{') : TEXT('['));
		FScope Scope;
		Scope.bObject = bObject;
		Stack.Add(Scope);
	}

	void CloseScope(bool bObject)
	{
		if (bError)
		{
			return;
		}
		if (Stack.IsEmpty() || Stack.Last().bObject != bObject)
		{
			Fail();
			return;
		}
		const FScope Scope = Stack.Pop();
		if (Scope.bHasElements)
		{
			if (bObject || Scope.bBroken)
			{
				PrintPolicy::WriteLineTerminator(Buffer);
				PrintPolicy::WriteTabs(Buffer, GetIndentLevel());
			}
			else
			{
				PrintPolicy::WriteSpace(Buffer);
			}
		}
		Buffer.AppendChar(bObject ? TEXT('}') : TEXT(']'));
	}

	template <typename AppendType>
	void WriteScalar(const FString* Identifier, bool bOwnLineInArray, AppendType&& Append)
	{
		if (Identifier ? BeginMember(*Identifier) : BeginElement(bOwnLineInArray))
		{
			if (Identifier)
			{
				PrintPolicy::WriteSpace(Buffer);
			}
			Append(Buffer);
		}
	}

	FString* Target;
	int32 InitialIndent;
	FString Buffer;
	TArray<FScope> Stack;
	bool bRootWritten = false;
	bool bError = false;
	bool bClosed = false;
};

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* const Stream, int32 InitialIndentLevel = 0)
	{
		return TJsonWriter<CharType, PrintPolicy>::Create(Stream, InitialIndentLevel);
	}
};
