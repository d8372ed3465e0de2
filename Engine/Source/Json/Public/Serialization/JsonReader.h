#pragma once

// A streaming JSON reader over UTF-16 text (RFC 8259, strict: no comments, no
// trailing commas, no NaN). ReadNext gives one notation at a time; a member of an
// object carries its key in GetIdentifier(). It answers false at the end of the
// document, or on an error (the notation is then Error and GetErrorMessage() says
// what and where). Text after the document other than white space is an error.
// Nesting deeper than the depth limit is an error too, so that no consumer recurses
// without bound.

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Serialization/JsonTypes.h"
#include "Templates/SharedPointer.h"

template <class CharType = TCHAR>
class TJsonReader;

template <>
class TJsonReader<TCHAR>
{
public:
	static constexpr int32 DefaultMaxDepth = 512;

	explicit TJsonReader(const FString& InText) : Text(InText) {}
	static TSharedRef<TJsonReader<TCHAR>> Create(const FString& InText) { return MakeShared<TJsonReader<TCHAR>>(InText); }

	bool ReadNext(EJsonNotation& Notation);
	// Skips the rest of the object or array whose start was just read.
	bool SkipObject();
	bool SkipArray();

	const FString& GetIdentifier() const { return Identifier; }
	const FString& GetValueAsString() const { return StringValue; }
	double GetValueAsNumber() const { return NumberValue; }
	// The number token as it stood in the text.
	const FString& GetValueAsNumberString() const { return StringValue; }
	bool GetValueAsBoolean() const { return BoolValue; }
	const FString& GetErrorMessage() const { return ErrorMessage; }
	// Where reading stands: 1-based line, 1-based column in UTF-16 units.
	int32 GetLineNumber() const { return Line; }
	int32 GetCharacterNumber() const { return Pos - LineStart + 1; }

	void SetMaxDepth(int32 InMaxDepth) { MaxDepth = InMaxDepth < 1 ? 1 : InMaxDepth; }
	int32 GetMaxDepth() const { return MaxDepth; }

private:
	// Builds documents from the reader's strings without copying them.
	friend class FJsonSerializer;

	enum class EState : uint8
	{
		First,
		AfterValue,
		AfterComma
	};
	struct FLevel
	{
		bool bObject;
		EState State;
	};

	bool Fail(const TCHAR* What);
	void SkipWhiteSpace();
	bool ReadValue(EJsonNotation& Notation);
	bool ReadString(FString& Out);
	bool ReadNumber();
	bool ReadLiteral(const TCHAR* Word);
	bool SkipContainer(bool bObject);

	FString Text;
	int32 Pos = 0;
	int32 Line = 1;
	int32 LineStart = 0;
	TArray<FLevel> Stack;
	bool bRootDone = false;
	bool bError = false;
	int32 MaxDepth = DefaultMaxDepth;

	FString Identifier;
	FString StringValue;
	double NumberValue = 0.0;
	bool BoolValue = false;
	FString ErrorMessage;
};

template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<TCHAR>> Create(const FString& JsonString) { return TJsonReader<TCHAR>::Create(JsonString); }
};
