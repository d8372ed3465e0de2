#pragma once

// Whole documents: values and objects to text through a TJsonWriter, and text to
// values through a TJsonReader. Writing refuses (false) values nested deeper than
// MaxWriteDepth, which is how a value that contains itself ends instead of
// overflowing the stack; reading is bounded by the reader's depth limit.

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"
#include "Templates/SharedPointer.h"

class FJsonSerializer
{
public:
	static constexpr int32 MaxWriteDepth = 1024;

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		Writer->WriteObjectStart();
		bool bOk = WriteFields(*Object, *Writer, 1);
		Writer->WriteObjectEnd();
		return Finish(bOk, *Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		return Object.IsValid() && Serialize(Object.ToSharedRef(), Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		Writer->WriteArrayStart();
		bool bOk = WriteElements(Array, *Writer, 1);
		Writer->WriteArrayEnd();
		return Finish(bOk, *Writer, bCloseWriter);
	}

	// One value; Identifier names it when the writer stands inside an object (empty otherwise).
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const FString& Identifier,
		const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		const bool bOk = WriteOne(Value.Get(), Identifier.IsEmpty() ? nullptr : &Identifier, *Writer, 0);
		return Finish(bOk, *Writer, bCloseWriter);
	}

	// One member of the object the writer stands in (the identifier may be empty: "" is a key).
	template <class CharType, class PrintPolicy>
	static bool SerializeField(const FString& Identifier, const TSharedPtr<FJsonValue>& Value,
		const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer)
	{
		return WriteOne(Value.Get(), &Identifier, *Writer, 0) && !Writer->HasError();
	}

	// The document must be an object (an array for the array form); false on bad syntax,
	// another kind of root, or nesting beyond the reader's limit. The output is left
	// alone on failure.
	static bool Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonObject>& OutObject);
	static bool Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray);
	static bool Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonValue>& OutValue);

private:
	static bool ReadDocument(TJsonReader<TCHAR>& Reader, TSharedPtr<FJsonValue>& OutRoot);

	template <class WriterType>
	static bool Finish(bool bOk, WriterType& Writer, bool bCloseWriter)
	{
		if (bCloseWriter)
		{
			const bool bClosed = Writer.Close();
			return bOk && bClosed;
		}
		return bOk && !Writer.HasError();
	}

	template <class WriterType>
	static bool WriteFields(const FJsonObject& Object, WriterType& Writer, int32 Depth)
	{
		for (const auto& Pair : Object.Values)
		{
			if (!WriteOne(Pair.Value.Get(), &Pair.Key, Writer, Depth))
			{
				return false;
			}
		}
		return true;
	}

	template <class WriterType>
	static bool WriteElements(const TArray<TSharedPtr<FJsonValue>>& Array, WriterType& Writer, int32 Depth)
	{
		for (const TSharedPtr<FJsonValue>& Element : Array)
		{
			if (!WriteOne(Element.Get(), nullptr, Writer, Depth))
			{
				return false;
			}
		}
		return true;
	}

	// A missing value (null pointer) is written as null.
	template <class WriterType>
	static bool WriteOne(const FJsonValue* Value, const FString* Identifier, WriterType& Writer, int32 Depth)
	{
		const EJson Type = Value ? Value->Type : EJson::Null;
		switch (Type)
		{
		case EJson::String:
		{
			const FString* Held = Value->GetHeldText();
			const FString Copy = Held ? FString() : Value->AsString();
			const FString& Text = Held ? *Held : Copy;
			Identifier ? Writer.WriteValue(*Identifier, Text) : Writer.WriteValue(Text);
			return true;
		}
		case EJson::Number:
		{
			// A number kept as its text is written as it stands when it is a JSON number.
			const FString* Text = Value->GetHeldText();
			if (!Text || !JsonText::IsNumberToken(*Text))
			{
				Identifier ? Writer.WriteValue(*Identifier, Value->AsNumber()) : Writer.WriteValue(Value->AsNumber());
				return true;
			}
			Identifier ? Writer.WriteRawJSONValue(*Identifier, *Text) : Writer.WriteRawJSONValue(*Text);
			return true;
		}
		case EJson::Boolean:
			Identifier ? Writer.WriteValue(*Identifier, Value->AsBool()) : Writer.WriteValue(Value->AsBool());
			return true;
		case EJson::Array:
		{
			if (Depth >= MaxWriteDepth)
			{
				return false;
			}
			Identifier ? Writer.WriteArrayStart(*Identifier) : Writer.WriteArrayStart();
			const bool bOk = WriteElements(Value->AsArray(), Writer, Depth + 1);
			Writer.WriteArrayEnd();
			return bOk;
		}
		case EJson::Object:
		{
			if (Depth >= MaxWriteDepth)
			{
				return false;
			}
			Identifier ? Writer.WriteObjectStart(*Identifier) : Writer.WriteObjectStart();
			const TSharedPtr<FJsonObject>& Object = Value->AsObject();
			const bool bOk = !Object.IsValid() || WriteFields(*Object, Writer, Depth + 1);
			Writer.WriteObjectEnd();
			return bOk;
		}
		default:
			Identifier ? Writer.WriteNull(*Identifier) : Writer.WriteNull();
			return true;
		}
	}
};
