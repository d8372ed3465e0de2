/*
 * Converts numbers to and from text and writes quoted JSON strings. Numbers are written with
 * to_chars, which is independent of the locale. Reading has two levels: ScanNumberToken follows
 * the JSON number grammar and reports where it stopped, while ParseNumber is looser and also takes
 * surrounding space, a leading plus and forms such as ".5". The Append functions add to the
 * caller's string, and the ToString functions wrap them with a new one.
 */
#include "Serialization/JsonTypes.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	bool IsDigit(TCHAR C) { return C >= TEXT('0') && C <= TEXT('9'); }

	bool IsSpace(TCHAR C) { return C == TEXT(' ') || C == TEXT('\t') || C == TEXT('\n') || C == TEXT('\r'); }
}

namespace JsonText
{
	namespace
	{
		// Widens at most 64 characters, which covers the largest buffer used by the callers below.
		void AppendAscii(FString& Out, const char* Begin, const char* End)
		{
			TCHAR Wide[64];
			int32 Count = 0;
			for (const char* P = Begin; P < End && Count < 64; ++P)
			{
				Wide[Count++] = static_cast<TCHAR>(*P);
			}
			Out.AppendChars(Wide, Count);
		}

		// Kept generic so that a float is shortened as a float: 0.1f gives "0.1", where widening
		// it first would give "0.10000000149011612".
		template <typename T>
		void AppendShortest(FString& Out, T Value)
		{
			// The words written for NaN and the infinities are not JSON numbers, so IsNumberToken
			// rejects them.
			if (std::isnan(Value))
			{
				Out.Append(TEXT("nan"));
				return;
			}
			if (std::isinf(Value))
			{
				Out.Append(Value < 0 ? TEXT("-inf") : TEXT("inf"));
				return;
			}
			char Buffer[64];
			std::to_chars_result Result;
			// Below the limit integral values are written without an exponent: 1e20 gives all 21
			// digits, 1e21 gives "1e+21". At most 21 digits and a sign are needed, so Buffer is
			// large enough. Negative zero gives "-0".
			if (Value == std::trunc(Value) && std::fabs(Value) < T(1e21))
			{
				// Every digit of an integral value (a 64-bit integer's double stays exact).
				Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), static_cast<double>(Value), std::chars_format::fixed, 0);
			}
			else
			{
				Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
			}
			AppendAscii(Out, Buffer, Result.ptr);
		}
	}

	void AppendNumber(FString& Out, double Value) { AppendShortest(Out, Value); }
	void AppendFloat(FString& Out, float Value) { AppendShortest(Out, Value); }

	void AppendInteger(FString& Out, int64 Value)
	{
		// A 64-bit integer needs at most 20 characters, sign included.
		char Buffer[32];
		const std::to_chars_result Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
		AppendAscii(Out, Buffer, Result.ptr);
	}

	void AppendInteger(FString& Out, uint64 Value)
	{
		char Buffer[32];
		const std::to_chars_result Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
		AppendAscii(Out, Buffer, Result.ptr);
	}

	FString NumberToString(double Value)
	{
		FString Out;
		AppendNumber(Out, Value);
		return Out;
	}

	FString FloatToString(float Value)
	{
		FString Out;
		AppendFloat(Out, Value);
		return Out;
	}

	// Starts at Pos and moves it past the number. On failure Pos stays at the character that broke
	// the grammar, which lets the reader report the right column. Text after the number is not an
	// error here: "12abc" succeeds with Pos at 2.
	bool ScanNumberToken(const FString& Text, int32& Pos, const TCHAR*& OutError)
	{
		const int32 Len = Text.Len();
		auto SkipDigits = [&]()
		{
			while (Pos < Len && IsDigit(Text[Pos]))
			{
				++Pos;
			}
		};
		if (Pos < Len && Text[Pos] == TEXT('-'))
		{
			++Pos;
		}
		// A leading zero stands alone: for "012" only "0" is taken, and the caller meets the "12"
		// that is left.
		if (Pos < Len && Text[Pos] == TEXT('0'))
		{
			++Pos;
		}
		else if (Pos < Len && Text[Pos] >= TEXT('1') && Text[Pos] <= TEXT('9'))
		{
			SkipDigits();
		}
		else
		{
			OutError = TEXT("Invalid number");
			return false;
		}
		if (Pos < Len && Text[Pos] == TEXT('.'))
		{
			++Pos;
			if (Pos >= Len || !IsDigit(Text[Pos]))
			{
				OutError = TEXT("Invalid number: digits must follow '.'");
				return false;
			}
			SkipDigits();
		}
		if (Pos < Len && (Text[Pos] == TEXT('e') || Text[Pos] == TEXT('E')))
		{
			++Pos;
			if (Pos < Len && (Text[Pos] == TEXT('+') || Text[Pos] == TEXT('-')))
			{
				++Pos;
			}
			if (Pos >= Len || !IsDigit(Text[Pos]))
			{
				OutError = TEXT("Invalid number: digits must follow the exponent");
				return false;
			}
			SkipDigits();
		}
		return true;
	}

	bool IsNumberToken(const FString& Text)
	{
		int32 Pos = 0;
		const TCHAR* Error = nullptr;
		// Requiring the scan to reach the end turns the prefix match into a match of the whole
		// text.
		return ScanNumberToken(Text, Pos, Error) && Pos == Text.Len();
	}

	bool ParseNumber(const FString& Text, double& OutValue)
	{
		OutValue = 0.0;
		int32 Begin = 0;
		int32 End = Text.Len();
		while (Begin < End && IsSpace(Text[Begin]))
		{
			++Begin;
		}
		while (End > Begin && IsSpace(Text[End - 1]))
		{
			--End;
		}
		std::string Ascii;
		Ascii.reserve(static_cast<size_t>(End - Begin));
		for (int32 I = Begin; I < End; ++I)
		{
			const TCHAR C = Text[I];
			// Keeps out words such as "inf" and "nan", which from_chars would accept, and makes
			// the narrowing to char lossless.
			const bool bNumberChar = IsDigit(C) || C == TEXT('-') || C == TEXT('+') || C == TEXT('.') || C == TEXT('e') || C == TEXT('E');
			if (!bNumberChar)
			{
				return false;
			}
			Ascii.push_back(static_cast<char>(C));
		}
		size_t Start = 0;
		// from_chars does not accept a leading plus, so one is skipped; a second one, as in "++1",
		// is refused below.
		if (!Ascii.empty() && Ascii[0] == '+')
		{
			Start = 1;
		}
		if (Start >= Ascii.size() || Ascii[Start] == '+')
		{
			return false;
		}
		double Value = 0.0;
		const char* First = Ascii.data() + Start;
		const char* Last = Ascii.data() + Ascii.size();
		const std::from_chars_result Result = std::from_chars(First, Last, Value);
		// The whole text must be used up: "1-2" stops at the second sign and fails. A number out
		// of range still has its end here, so it goes on to the next test.
		if (Result.ptr != Last)
		{
			return false;
		}
		if (Result.ec == std::errc::result_out_of_range)
		{
			// Overflow gives the infinity, underflow zero or the nearest tiny value.
			Value = std::strtod(First, nullptr);
		}
		else if (Result.ec != std::errc())
		{
			return false;
		}
		OutValue = Value;
		return true;
	}

	void AppendQuoted(FString& Out, const FString& Value)
	{
		static const TCHAR* Hex = TEXT("0123456789abcdef");
		const int32 Len = Value.Len();
		// Room for the text and its two quotes; escapes make the string grow beyond this.
		Out.Reserve(Out.Len() + Len + 2);
		Out.AppendChar(TEXT('"'));
		for (int32 I = 0; I < Len; ++I)
		{
			const TCHAR C = Value[I];
			switch (C)
			{
			// In these cases continue moves on to the next character of the loop, so the general
			// escape code below is skipped.
			case TEXT('"'): Out.Append(TEXT("\\\"")); continue;
			case TEXT('\\'): Out.Append(TEXT("\\\\")); continue;
			case TEXT('\b'): Out.Append(TEXT("\\b")); continue;
			case TEXT('\f'): Out.Append(TEXT("\\f")); continue;
			case TEXT('\n'): Out.Append(TEXT("\\n")); continue;
			case TEXT('\r'): Out.Append(TEXT("\\r")); continue;
			case TEXT('\t'): Out.Append(TEXT("\\t")); continue;
			default: break;
			}
			bool bEscape = C < 0x20;
			if (C >= 0xD800 && C <= 0xDBFF)
			{
				if (I + 1 < Len && Value[I + 1] >= 0xDC00 && Value[I + 1] <= 0xDFFF)
				{
					Out.AppendChar(C);
					Out.AppendChar(Value[++I]);
					continue;
				}
				bEscape = true;
			}
			else if (C >= 0xDC00 && C <= 0xDFFF)
			{
				bEscape = true;
			}
			if (bEscape)
			{
				Out.Append(TEXT("\\u"));
				Out.AppendChar(Hex[(C >> 12) & 0xF]);
				Out.AppendChar(Hex[(C >> 8) & 0xF]);
				Out.AppendChar(Hex[(C >> 4) & 0xF]);
				Out.AppendChar(Hex[C & 0xF]);
			}
			else
			{
				Out.AppendChar(C);
			}
		}
		Out.AppendChar(TEXT('"'));
	}
}
