/*
 * Builds a tree of FJsonValue nodes from the reader's tokens. ReadDocument does the work, and the
 * Deserialize overloads differ in which kind of root they accept and how they hand it over. The
 * caller's output is written only after the whole text has been read, so a failed call leaves it
 * unchanged. The reader is used up on the way, and strings are moved out of it.
 */
#include "Serialization/JsonSerializer.h"

namespace
{
	// Relies on the reader having checked the token already, so looking for a fraction or exponent
	// is enough: "-12" passes, "1.0" and "1e3" do not.
	bool IsIntegerToken(const FString& Token)
	{
		for (const TCHAR C : Token)
		{
			if (C == TEXT('.') || C == TEXT('e') || C == TEXT('E'))
			{
				return false;
			}
		}
		return true;
	}
}

// Builds the document with an explicit stack, so the depth of the text costs no native
// stack (the reader bounds it anyway).
bool FJsonSerializer::ReadDocument(TJsonReader<TCHAR>& Reader, TSharedPtr<FJsonValue>& OutRoot)
{
	// A container still being filled. Identifier is its key in the parent, kept here because the
	// reader's own Identifier changes with every member inside.
	struct FOpen
	{
		bool bObject = false;
		FString Identifier;
		TSharedPtr<FJsonObject> Object;
		TArray<TSharedPtr<FJsonValue>> Elements;
	};
	TArray<FOpen> Stack;
	TSharedPtr<FJsonValue> Root;
	EJsonNotation Notation = EJsonNotation::Null;
	while (Reader.ReadNext(Notation))
	{
		TSharedPtr<FJsonValue> Value;
		FString Identifier = MoveTemp(Reader.Identifier);
		switch (Notation)
		{
		case EJsonNotation::ObjectStart:
		case EJsonNotation::ArrayStart:
		{
			FOpen Open;
			Open.bObject = Notation == EJsonNotation::ObjectStart;
			Open.Identifier = MoveTemp(Identifier);
			if (Open.bObject)
			{
				Open.Object = MakeShared<FJsonObject>();
			}
			Stack.Add(MoveTemp(Open));
			// Skips the attach step below: a container joins its parent only at its end token,
			// when it is complete.
			continue;
		}
		case EJsonNotation::ObjectEnd:
		case EJsonNotation::ArrayEnd:
		{
			FOpen Open = Stack.Pop();
			// The end token carries no name, so the key saved at the start token is restored for
			// the attach step.
			Identifier = MoveTemp(Open.Identifier);
			if (Open.bObject)
			{
				Value = MakeShared<FJsonValueObject>(MoveTemp(Open.Object));
			}
			else
			{
				Value = MakeShared<FJsonValueArray>(MoveTemp(Open.Elements));
			}
			break;
		}
		case EJsonNotation::String:
			Value = MakeShared<FJsonValueString>(MoveTemp(Reader.StringValue));
			break;
		case EJsonNotation::Number:
		{
			// Integers a double cannot hold exactly keep their digits.
			const double Number = Reader.GetValueAsNumber();
			const FString& Token = Reader.GetValueAsNumberString();
			// The limit is 2^53 and includes the limit itself: 9007199254740993 is rounded to
			// 9007199254740992 as a double, so only >= catches it.
			const bool bBeyondDouble = Number >= 9007199254740992.0 || Number <= -9007199254740992.0;
			if (bBeyondDouble && IsIntegerToken(Token))
			{
				Value = MakeShared<FJsonValueNumberString>(Token);
			}
			else
			{
				Value = MakeShared<FJsonValueNumber>(Number);
			}
			break;
		}
		case EJsonNotation::Boolean:
			Value = MakeShared<FJsonValueBoolean>(Reader.GetValueAsBoolean());
			break;
		case EJsonNotation::Null:
			Value = MakeShared<FJsonValueNull>();
			break;
		case EJsonNotation::Error:
			return false;
		}
		if (Stack.IsEmpty())
		{
			Root = MoveTemp(Value);
		}
		else if (Stack.Last().bObject)
		{
			// A repeated key replaces the earlier value: {"a":1,"a":2} gives one field holding 2.
			Stack.Last().Object->Values.Add(MoveTemp(Identifier), MoveTemp(Value));
		}
		else
		{
			Stack.Last().Elements.Add(MoveTemp(Value));
		}
	}
	// The loop ends the same way at a clean end and on an error, so Notation decides.
	if (Notation == EJsonNotation::Error || !Root.IsValid() || !Stack.IsEmpty())
	{
		return false;
	}
	OutRoot = MoveTemp(Root);
	return true;
}

bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonObject>& OutObject)
{
	TSharedPtr<FJsonValue> Root;
	// The order matters: Root may be read only after ReadDocument succeeded, which guarantees that
	// it is not null.
	if (!ReadDocument(*Reader, Root) || Root->Type != EJson::Object)
	{
		return false;
	}
	OutObject = Root->AsObject();
	return true;
}

bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray)
{
	TSharedPtr<FJsonValue> Root;
	if (!ReadDocument(*Reader, Root) || Root->Type != EJson::Array)
	{
		return false;
	}
	OutArray = Root->AsArray();
	return true;
}

bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<TCHAR>>& Reader, TSharedPtr<FJsonValue>& OutValue)
{
	// Accepts any kind of root, a bare scalar such as "3" included.
	return ReadDocument(*Reader, OutValue);
}
