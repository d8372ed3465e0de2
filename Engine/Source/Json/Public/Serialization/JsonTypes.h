#pragma once

// Kinds of JSON values and reader notations, and the number and string forms that
// the writer and the values share.

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum class EJson
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object
};

enum class EJsonNotation
{
	ObjectStart,
	ObjectEnd,
	ArrayStart,
	ArrayEnd,
	Boolean,
	String,
	Number,
	Null,
	Error
};

namespace JsonText
{
	// The number's text: integral values below 1e21 in magnitude with every digit
	// ("9007199254740993" stays exact when it came from a 64-bit integer's double),
	// others in the shortest form that reads back to the same double. Non-finite values
	// give "nan", "inf" or "-inf"; the writer writes those as null, since JSON has none.
	FString NumberToString(double Value);
	// A float in the shortest form that reads back to the same float.
	FString FloatToString(float Value);
	// The same forms appended to Out without a temporary string.
	void AppendNumber(FString& Out, double Value);
	void AppendFloat(FString& Out, float Value);
	void AppendInteger(FString& Out, int64 Value);
	void AppendInteger(FString& Out, uint64 Value);

	// Whether Text is one JSON number token (RFC 8259 grammar, nothing around it).
	bool IsNumberToken(const FString& Text);

	// Scans a number token from InOutPos: true with InOutPos after it, or false with
	// InOutPos where the grammar broke and OutError saying how.
	bool ScanNumberToken(const FString& Text, int32& InOutPos, const TCHAR*& OutError);

	// Reads a number from text as a string value holds it: optional white space around
	// one decimal number (JSON's form, also a leading '+' or '.'). False and 0 otherwise.
	bool ParseNumber(const FString& Text, double& OutValue);

	// Appends Value as a quoted JSON string: '"', '\\', the short escapes, \u00XX for
	// other control characters and \uXXXX for unpaired surrogates (so the text survives
	// conversion to UTF-8); everything else as it stands.
	void AppendQuoted(FString& Out, const FString& Value);
}
