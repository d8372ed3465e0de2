/*
 * Follows a byte stream through a small state machine that survives between calls, so an object
 * may span many reads. Bytes gather in Pending from the opening brace until the depth returns to
 * zero, then the JSON reader decides whether the text is passed on or reported.
 */
#include "KelvorJsonSplitter.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

void FKelvorJsonSplitter::Finish(const TFunction<void(const FString&)>& OnObject, const TFunction<void(const FString&)>& OnError)
{
	// Converted only when complete, so a UTF-8 character cut between two reads is whole again.
	const FString Text = FString::FromUTF8(Pending);
	Pending.clear();
	TSharedPtr<FJsonObject> Object;
	if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) && Object.IsValid())
	{
		OnObject(Text);
	}
	else
	{
		OnError(TEXT("KelvorComm received invalid JSON; skipped to the next line."));
		bSkipToNewline = true;
	}
}

bool FKelvorJsonSplitter::Feed(const uint8* Data, int32 Length, const TFunction<void(const FString&)>& OnObject,
	const TFunction<void(const FString&)>& OnError)
{
	for (int32 I = 0; I < Length; ++I)
	{
		const char Byte = static_cast<char>(Data[I]);
		if (bSkipToNewline)
		{
			bSkipToNewline = Byte != '\n';
			continue;
		}
		if (Depth == 0)
		{
			if (Byte == ' ' || Byte == '\t' || Byte == '\r' || Byte == '\n')
			{
				continue;
			}
			if (Byte != '{')
			{
				OnError(TEXT("KelvorComm received data that is not a JSON object; skipped to the next line."));
				// If the bad byte ended the line itself, there is nothing left to skip.
				bSkipToNewline = Byte != '\n';
				continue;
			}
		}
		Pending.push_back(Byte);
		if (static_cast<int64>(Pending.size()) > Limit)
		{
			Pending.clear();
			OnError(FString::Printf(TEXT("KelvorComm received a message larger than %d bytes; disconnecting."), Limit));
			return false;
		}
		if (bInString)
		{
			if (bEscape)
			{
				bEscape = false;
			}
			else if (Byte == '\\')
			{
				bEscape = true;
			}
			else if (Byte == '"')
			{
				bInString = false;
			}
			continue;
		}
		if (Byte == '"')
		{
			bInString = true;
		}
		else if (Byte == '{' || Byte == '[')
		{
			// Braces and brackets share one counter; a mismatched pair such as {] also reaches
			// zero and is left for the reader to refuse.
			++Depth;
		}
		else if (Byte == '}' || Byte == ']')
		{
			if (--Depth == 0)
			{
				Finish(OnObject, OnError);
			}
		}
	}
	return true;
}
