/*
 * Gives the wrapper structure a text form that reflection can export and import. Import finds
 * where the leading JSON object stops, parses just that slice and returns the position after it,
 * so a caller can read on from there. Export serializes JsonObject and does not look at
 * JsonString.
 */
#include "JsonObjectWrapper.h"

#include "Serialization/JsonSerializer.h"

namespace
{
	void ExportWrapper(FString& Out, const void* Value)
	{
		const FJsonObjectWrapper& Wrapper = *static_cast<const FJsonObjectWrapper*>(Value);
		FString Json;
		Out += Wrapper.JsonObjectToString(Json) ? Json : FString(TEXT("{}"));
	}

	// Where the JSON object at Buffer ends (strings and escapes respected), or null.
	const TCHAR* ObjectEnd(const TCHAR* Buffer)
	{
		// Braces and brackets share one counter, so "{]" counts as closed here; refusing it is
		// left to the parser that ImportWrapper runs next.
		int32 Depth = 0;
		bool bInString = false;
		for (const TCHAR* P = Buffer; *P; ++P)
		{
			if (bInString)
			{
				// Steps over the escaped character so that \" does not end the string; the P[1]
				// test keeps a trailing backslash from skipping the terminator.
				if (*P == TEXT('\\') && P[1])
				{
					++P;
				}
				else if (*P == TEXT('"'))
				{
					bInString = false;
				}
			}
			else if (*P == TEXT('"'))
			{
				bInString = true;
			}
			else if (*P == TEXT('{') || *P == TEXT('['))
			{
				++Depth;
			}
			else if ((*P == TEXT('}') || *P == TEXT(']')) && --Depth == 0)
			{
				return P + 1;
			}
		}
		return nullptr;
	}

	const TCHAR* ImportWrapper(const TCHAR* Buffer, void* Value)
	{
		const TCHAR* Start = Buffer;
		while (*Start == TEXT(' ') || *Start == TEXT('\t') || *Start == TEXT('\r') || *Start == TEXT('\n'))
		{
			++Start;
		}
		if (*Start != TEXT('{'))
		{
			return nullptr;
		}
		const TCHAR* End = ObjectEnd(Start);
		if (!End)
		{
			return nullptr;
		}
		FJsonObjectWrapper& Wrapper = *static_cast<FJsonObjectWrapper*>(Value);
		const FString Text(std::u16string_view(Start, static_cast<size_t>(End - Start)));
		if (!Wrapper.JsonObjectFromString(Text))
		{
			return nullptr;
		}
		// Set only after a successful parse, so a failed import leaves both fields as they were.
		Wrapper.JsonString = Text;
		return End;
	}
}

KESTO_IMPLEMENT_STRUCT(FJsonObjectWrapper, "/Script/JsonUtilities")
{
	B.Property(&FJsonObjectWrapper::JsonString, "JsonString", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.TextForm(&ExportWrapper, &ImportWrapper);
}

bool FJsonObjectWrapper::JsonObjectToString(FString& OutJsonString) const
{
	if (!JsonObject.IsValid())
	{
		return false;
	}
	FString Json;
	// Writes into a local first, so a failed serialization leaves OutJsonString alone.
	if (!FJsonSerializer::Serialize(JsonObject.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Json)))
	{
		return false;
	}
	OutJsonString = MoveTemp(Json);
	return true;
}

bool FJsonObjectWrapper::JsonObjectFromString(const FString& InJsonString)
{
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(InJsonString), Object))
	{
		return false;
	}
	JsonObject = MoveTemp(Object);
	return true;
}
