/*
 * Reads JSON text one token at a time. Each successful ReadNext reports the token's kind in
 * Notation and leaves its data in Identifier, StringValue, NumberValue or BoolValue, which later
 * calls may overwrite. Stack holds one level per open object or array, and the State of the last
 * level tells whether a comma is due. The first error is final: Fail records it with its position,
 * and later reads answer Error. ReadNext also returns false at a clean end, so callers must look
 * at Notation to tell the two apart.
 */
#include "Serialization/JsonReader.h"

#include <charconv>
#include <cstdlib>
#include <string>

// Returns false so that callers can fail and return in one statement. Only the first message is
// kept, with the position where reading stopped.
bool TJsonReader<TCHAR>::Fail(const TCHAR* What)
{
	if (!bError)
	{
		bError = true;
		ErrorMessage = FString::Printf(TEXT("%s at line %d, column %d"), What, Line, GetCharacterNumber());
	}
	return false;
}

void TJsonReader<TCHAR>::SkipWhiteSpace()
{
	const int32 Len = Text.Len();
	while (Pos < Len)
	{
		const TCHAR C = Text[Pos];
		// Lines are counted only here. That is enough because ReadString rejects raw control
		// characters, so a newline can only be passed as white space.
		if (C == TEXT('\n'))
		{
			++Line;
			LineStart = Pos + 1;
		}
		else if (C != TEXT(' ') && C != TEXT('\t') && C != TEXT('\r'))
		{
			return;
		}
		++Pos;
	}
}

bool TJsonReader<TCHAR>::ReadNext(EJsonNotation& Notation)
{
	if (bError)
	{
		Notation = EJsonNotation::Error;
		return false;
	}
	bool bRead = false;
	SkipWhiteSpace();
	const int32 Len = Text.Len();
	if (Stack.IsEmpty())
	{
		// After the root value only white space may follow: "{} x" fails here, while a clean end
		// leaves bRead false with no error set.
		if (bRootDone)
		{
			if (Pos < Len)
			{
				Fail(TEXT("Unexpected text after the end of the document"));
			}
		}
		else if (Pos >= Len)
		{
			Fail(TEXT("The text holds no JSON value"));
		}
		else
		{
			Identifier.Reset();
			bRead = ReadValue(Notation);
		}
	}
	else
	{
		const bool bObject = Stack.Last().bObject;
		const TCHAR Closer = bObject ? TEXT('}') : TEXT(']');
		if (Pos >= Len)
		{
			Fail(bObject ? TEXT("Unterminated object") : TEXT("Unterminated array"));
		}
		else if (Stack.Last().State != EState::AfterComma && Text[Pos] == Closer)
		{
			++Pos;
			Stack.Pop();
			Identifier.Reset();
			Notation = bObject ? EJsonNotation::ObjectEnd : EJsonNotation::ArrayEnd;
			bRootDone = Stack.IsEmpty();
			bRead = true;
		}
		else
		{
			bool bOk = true;
			if (Stack.Last().State == EState::AfterValue)
			{
				if (Text[Pos] != TEXT(','))
				{
					bOk = Fail(bObject ? TEXT("Expected ',' or '}'") : TEXT("Expected ',' or ']'"));
				}
				else
				{
					++Pos;
					Stack.Last().State = EState::AfterComma;
					SkipWhiteSpace();
				}
			}
			if (bOk && bObject)
			{
				// A trailing comma in an object ends up here: in {"a":1,} the next character is
				// '}' and not a quote.
				if (Pos >= Len || Text[Pos] != TEXT('"'))
				{
					bOk = Fail(TEXT("Expected a string key"));
				}
				else
				{
					++Pos;
					bOk = ReadString(Identifier);
					if (bOk)
					{
						SkipWhiteSpace();
						if (Pos >= Len || Text[Pos] != TEXT(':'))
						{
							bOk = Fail(TEXT("Expected ':' after a key"));
						}
						else
						{
							++Pos;
						}
					}
				}
			}
			else if (bOk)
			{
				// Array elements have no name, so a key left from an earlier member must not show
				// through.
				Identifier.Reset();
			}
			if (bOk)
			{
				// Must be set before ReadValue, which may push a new level; after that
				// Stack.Last() would be the child, and the parent would never expect its comma.
				Stack.Last().State = EState::AfterValue;
				bRead = ReadValue(Notation);
			}
		}
	}
	// Overrides whatever Notation ReadValue set before it failed, for instance String for an
	// unterminated string.
	if (bError)
	{
		Notation = EJsonNotation::Error;
		return false;
	}
	return bRead;
}

bool TJsonReader<TCHAR>::ReadValue(EJsonNotation& Notation)
{
	SkipWhiteSpace();
	if (Pos >= Text.Len())
	{
		return Fail(TEXT("Expected a value"));
	}
	const TCHAR C = Text[Pos];
	if (C == TEXT('{') || C == TEXT('['))
	{
		// Limits the levels open at once: with a MaxDepth of 2, "[[" is accepted and a third '['
		// fails.
		if (Stack.Num() >= MaxDepth)
		{
			return Fail(TEXT("Nested deeper than the reader's depth limit"));
		}
		++Pos;
		FLevel Level;
		Level.bObject = C == TEXT('{');
		Level.State = EState::First;
		Stack.Add(Level);
		Notation = Level.bObject ? EJsonNotation::ObjectStart : EJsonNotation::ArrayStart;
		return true;
	}
	bool bOk = false;
	if (C == TEXT('"'))
	{
		++Pos;
		bOk = ReadString(StringValue);
		Notation = EJsonNotation::String;
	}
	else if (C == TEXT('t') || C == TEXT('f'))
	{
		// The first letter settles the value, but ReadLiteral must still match the whole word, so
		// "tru" fails.
		BoolValue = C == TEXT('t');
		bOk = ReadLiteral(BoolValue ? TEXT("true") : TEXT("false"));
		Notation = EJsonNotation::Boolean;
	}
	else if (C == TEXT('n'))
	{
		bOk = ReadLiteral(TEXT("null"));
		Notation = EJsonNotation::Null;
	}
	else if (C == TEXT('-') || (C >= TEXT('0') && C <= TEXT('9')))
	{
		bOk = ReadNumber();
		Notation = EJsonNotation::Number;
	}
	else
	{
		return Fail(TEXT("Unexpected character where a value should be"));
	}
	// Containers have returned above, so this marks the end only for a scalar root such as "3". A
	// container root is done when its closer empties Stack.
	if (bOk && Stack.IsEmpty())
	{
		bRootDone = true;
	}
	return bOk;
}

// Pos stops on the first character that differs, which is the position the error reports. What
// follows the word is left to the next ReadNext call.
bool TJsonReader<TCHAR>::ReadLiteral(const TCHAR* Word)
{
	const int32 Len = Text.Len();
	for (const TCHAR* W = Word; *W; ++W)
	{
		if (Pos >= Len || Text[Pos] != *W)
		{
			return Fail(TEXT("Invalid literal"));
		}
		++Pos;
	}
	return true;
}

namespace
{
	int32 HexValue(TCHAR C)
	{
		if (C >= TEXT('0') && C <= TEXT('9'))
		{
			return C - TEXT('0');
		}
		if (C >= TEXT('a') && C <= TEXT('f'))
		{
			return C - TEXT('a') + 10;
		}
		if (C >= TEXT('A') && C <= TEXT('F'))
		{
			return C - TEXT('A') + 10;
		}
		return -1;
	}
}

// Expects Pos just after the opening quote and leaves it just after the closing one. Plain
// characters are copied in runs starting at RunStart, and a run is flushed at each backslash and
// at the closing quote: ab\ncd is appended as "ab", a newline, then "cd".
bool TJsonReader<TCHAR>::ReadString(FString& Out)
{
	Out.Reset();
	const int32 Len = Text.Len();
	int32 RunStart = Pos;
	while (Pos < Len)
	{
		const TCHAR C = Text[Pos];
		if (C == TEXT('"'))
		{
			Out.AppendChars(*Text + RunStart, Pos - RunStart);
			++Pos;
			return true;
		}
		if (C < 0x20)
		{
			return Fail(TEXT("Control character inside a string"));
		}
		if (C != TEXT('\\'))
		{
			++Pos;
			continue;
		}
		Out.AppendChars(*Text + RunStart, Pos - RunStart);
		++Pos;
		// A backslash as the last character of the text leaves the loop and is reported as an
		// unterminated string.
		if (Pos >= Len)
		{
			break;
		}
		const TCHAR E = Text[Pos++];
		switch (E)
		{
		case TEXT('"'): Out.AppendChar(TEXT('"')); break;
		case TEXT('\\'): Out.AppendChar(TEXT('\\')); break;
		case TEXT('/'): Out.AppendChar(TEXT('/')); break;
		case TEXT('b'): Out.AppendChar(TEXT('\b')); break;
		case TEXT('f'): Out.AppendChar(TEXT('\f')); break;
		case TEXT('n'): Out.AppendChar(TEXT('\n')); break;
		case TEXT('r'): Out.AppendChar(TEXT('\r')); break;
		case TEXT('t'): Out.AppendChar(TEXT('\t')); break;
		case TEXT('u'):
		{
			int32 Unit = 0;
			for (int32 I = 0; I < 4; ++I)
			{
				const int32 Digit = Pos < Len ? HexValue(Text[Pos]) : -1;
				if (Digit < 0)
				{
					return Fail(TEXT("Invalid \\u escape"));
				}
				Unit = Unit * 16 + Digit;
				++Pos;
			}
			Out.AppendChar(static_cast<TCHAR>(Unit));
			break;
		}
		default:
			// Steps back so that the reported column is that of the bad escape character.
			--Pos;
			return Fail(TEXT("Invalid escape in a string"));
		}
		RunStart = Pos;
	}
	return Fail(TEXT("Unterminated string"));
}

bool TJsonReader<TCHAR>::ReadNumber()
{
	const int32 Start = Pos;
	const TCHAR* Error = nullptr;
	if (!JsonText::ScanNumberToken(Text, Pos, Error))
	{
		return Fail(Error);
	}
	// The token's own text is kept beside the double, so a caller can still get digits that the
	// conversion rounds away.
	StringValue = Text.Mid(Start, Pos - Start);
	// The token is ASCII; short ones (every double needs at most a few dozen digits) convert on the stack.
	const int32 Length = Pos - Start;
	char Small[64];
	std::string Large;
	char* Ascii = Small;
	// The comparison is >= because the terminator needs a byte too: 63 characters fit in Small, 64
	// go to Large.
	if (Length >= static_cast<int32>(sizeof(Small)))
	{
		Large.resize(static_cast<size_t>(Length) + 1);
		Ascii = Large.data();
	}
	for (int32 I = 0; I < Length; ++I)
	{
		Ascii[I] = static_cast<char>(Text[Start + I]);
	}
	// from_chars works from the end pointer, but the strtod fallback needs the terminator.
	Ascii[Length] = '\0';
	const std::from_chars_result Result = std::from_chars(Ascii, Ascii + Length, NumberValue);
	if (Result.ec == std::errc::result_out_of_range)
	{
		// Beyond the double range: the infinity (or zero) strtod gives.
		NumberValue = std::strtod(Ascii, nullptr);
	}
	return true;
}

// Works only while the innermost open container is of the given kind, as it is right after its
// start token. Target is the depth once that container has closed, so closers of nested ones,
// which leave Stack deeper, do not end the loop. The closing token is consumed as well.
bool TJsonReader<TCHAR>::SkipContainer(bool bObject)
{
	if (Stack.IsEmpty() || Stack.Last().bObject != bObject)
	{
		return false;
	}
	const int32 Target = Stack.Num() - 1;
	EJsonNotation Notation = EJsonNotation::Null;
	while (ReadNext(Notation))
	{
		if (Stack.Num() == Target && (Notation == EJsonNotation::ObjectEnd || Notation == EJsonNotation::ArrayEnd))
		{
			return true;
		}
	}
	return false;
}

bool TJsonReader<TCHAR>::SkipObject() { return SkipContainer(true); }
bool TJsonReader<TCHAR>::SkipArray() { return SkipContainer(false); }
