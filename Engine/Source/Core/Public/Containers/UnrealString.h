#pragma once

// FString: UTF-16 code units (Len() counts code units, a character beyond the
// BMP is two). ==, <, and GetTypeHash ignore ASCII letter case, so FString keys
// in TMap/TSet are case-insensitive; Equals and Compare default to
// case-sensitive, Find/Contains/StartsWith/EndsWith/Replace/Split to
// case-insensitive, as the engine's do. Only ASCII letters fold.
// Construction from const char* reads UTF-8; ToUTF8()/TCHAR_TO_UTF8 go back.

#include <string>
#include <string_view>
#include <type_traits>

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Misc/CString.h"
#include "Misc/FormatArgs.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

class FString
{
public:
	using ElementType = TCHAR;

	FString() = default;
	FString(const FString&) = default;
	FString(FString&&) noexcept = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&&) noexcept = default;

	FString(const TCHAR* Str) { if (Str) { Data.assign(Str); } }
	// UTF-8 (ASCII literals read the same).
	FString(const ANSICHAR* Str);
	FString(const UTF8CHAR* Str);
	explicit FString(std::u16string InData) : Data(MoveTemp(InData)) {}
	explicit FString(std::u16string_view InData) : Data(InData) {}
	// The first Count code units of Str (fewer when Str ends earlier).
	FString(int32 Count, const TCHAR* Str);
	FString(int32 Count, const ANSICHAR* Str);

	FString& operator=(const TCHAR* Str)
	{
		if (Str) { Data.assign(Str); } else { Data.clear(); }
		return *this;
	}

	// ---- access ----
	const TCHAR* operator*() const { return Data.c_str(); }
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }

	TCHAR& operator[](int32 Index)
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: Index %i from a string with a length of %i"), Index, Len());
		return Data[static_cast<SIZE_T>(Index)];
	}

	const TCHAR& operator[](int32 Index) const
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: Index %i from a string with a length of %i"), Index, Len());
		return Data[static_cast<SIZE_T>(Index)];
	}

	// The code units as the standard string (for the engine layer's own code).
	const std::u16string& GetStdString() const { return Data; }
	std::u16string_view GetView() const { return Data; }
	// A read-only copy of the code units with the terminating zero (empty for an
	// empty string), laid out as the engine's character array. Changing the
	// string goes through the FString API, never through this copy.
	const TArray<TCHAR> GetCharArray() const;

	void Empty(int32 Slack = 0)
	{
		Data.clear();
		if (Slack > 0) { Data.reserve(static_cast<SIZE_T>(Slack)); } else { Data.shrink_to_fit(); }
	}
	void Reset(int32 NewReservedSize = 0)
	{
		Data.clear();
		if (NewReservedSize > 0) { Data.reserve(static_cast<SIZE_T>(NewReservedSize)); }
	}
	void Reserve(int32 CharacterCount) { if (CharacterCount > 0) { Data.reserve(static_cast<SIZE_T>(CharacterCount)); } }
	void Shrink() { Data.shrink_to_fit(); }

	// ---- appending ----
	// A NUL character is not appended.
	FString& AppendChar(TCHAR InChar)
	{
		if (InChar != 0) { Data.push_back(InChar); }
		return *this;
	}
	FString& AppendChars(const TCHAR* Str, int32 Count);
	FString& Append(const FString& Text) { Data.append(Text.Data); return *this; }
	FString& Append(const TCHAR* Text) { if (Text) { Data.append(Text); } return *this; }
	FString& Append(const TCHAR* Text, int32 Count) { return AppendChars(Text, Count); }
	FString& operator+=(const FString& Str) { return Append(Str); }
	FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FString& operator+=(const ANSICHAR* Str) { return Append(FString(Str)); }
	FString& operator+=(TCHAR Char) { return AppendChar(Char); }
	FString& operator+=(ANSICHAR Char) { return AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(Char))); }

	// Appends a path part with a single '/' between (the engine's PathAppend).
	void PathAppend(const TCHAR* Str, int32 StrLength);
	FString& operator/=(const FString& Str) { PathAppend(*Str, Str.Len()); return *this; }
	FString& operator/=(const TCHAR* Str) { PathAppend(Str, FCString::Strlen(Str)); return *this; }

	template <typename... Types>
	FString& Appendf(const TCHAR* Fmt, Types... Args)
	{
		return Append(Printf(Fmt, Args...));
	}

	void InsertAt(int32 Index, TCHAR Character);
	void InsertAt(int32 Index, const FString& Characters);
	void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true);

	// ---- comparison ----
	bool Equals(const FString& Other, ESearchCase SearchCase = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase SearchCase = ESearchCase::CaseSensitive) const;

	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	friend bool operator==(const FString& A, const TCHAR* B) { return FString::CompareIgnoreCase(A.GetView(), B) == 0; }
	friend bool operator==(const TCHAR* A, const FString& B) { return FString::CompareIgnoreCase(B.GetView(), A) == 0; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	friend bool operator!=(const TCHAR* A, const FString& B) { return !(A == B); }
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }
	friend bool operator<=(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) <= 0; }
	friend bool operator>(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) > 0; }
	friend bool operator>=(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) >= 0; }

	// ---- substrings (arguments are clamped to the string) ----
	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = MAX_int32) const;
	void LeftInline(int32 Count) { *this = Left(Count); }
	void LeftChopInline(int32 Count) { *this = LeftChop(Count); }
	void RightInline(int32 Count) { *this = Right(Count); }
	void RightChopInline(int32 Count) { *this = RightChop(Count); }
	void MidInline(int32 Start, int32 Count = MAX_int32) { *this = Mid(Start, Count); }

	// ---- searching ----
	int32 Find(const TCHAR* SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
		ESearchDir SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	int32 Find(const FString& SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
		ESearchDir SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return FindView(SubStr.GetView(), SearchCase, SearchDir, StartPosition);
	}
	bool Contains(const TCHAR* SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase, ESearchDir SearchDir = ESearchDir::FromStart) const
	{
		return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}
	bool Contains(const FString& SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase, ESearchDir SearchDir = ESearchDir::FromStart) const
	{
		return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}
	bool FindChar(TCHAR InChar, int32& Index) const;
	bool FindLastChar(TCHAR InChar, int32& Index) const;
	template <typename PredicateType>
	int32 FindLastCharByPredicate(PredicateType Pred, int32 Count) const
	{
		check(Count >= 0 && Count <= Len());
		for (int32 I = Count - 1; I >= 0; --I)
		{
			if (Pred(Data[static_cast<SIZE_T>(I)])) { return I; }
		}
		return INDEX_NONE;
	}
	template <typename PredicateType>
	int32 FindLastCharByPredicate(PredicateType Pred) const { return FindLastCharByPredicate(Pred, Len()); }

	bool StartsWith(const TCHAR* InPrefix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
	bool StartsWith(const FString& InPrefix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const TCHAR* InSuffix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& InSuffix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
	bool RemoveFromStart(const FString& InPrefix, ESearchCase SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const FString& InSuffix, ESearchCase SearchCase = ESearchCase::IgnoreCase);
	// '*' matches any run, '?' any one code unit.
	bool MatchesWildcard(const FString& Wildcard, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;

	// ---- replacing and splitting ----
	// Left to right, non-overlapping; replaced text is not searched again.
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase SearchCase = ESearchCase::IgnoreCase);
	void ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase SearchCase = ESearchCase::IgnoreCase);

	// Splits at the first (or last) InS; false when InS does not occur. Either out pointer may be null.
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase SearchCase = ESearchCase::IgnoreCase,
		ESearchDir SearchDir = ESearchDir::FromStart) const;

	// Splits at every occurrence of the delimiter (case-sensitive). An empty
	// string or an empty delimiter gives no parts.
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool InCullEmpty = true) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty = true) const;
	int32 ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim = nullptr, bool InCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty = true) const;

	// ---- case and trimming ----
	FString ToUpper() const;
	FString ToLower() const;
	void ToUpperInline();
	void ToLowerInline();
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	FString TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved = nullptr) const;
	FString LeftPad(int32 ChCount) const;
	FString RightPad(int32 ChCount) const;
	FString Reverse() const;
	void ReverseString();

	// ---- numbers ----
	// An optional sign, digits and at most one '.' ("-" and "." count as numeric).
	bool IsNumeric() const;
	bool ToBool() const { return FCString::ToBool(**this); }

	static FString FromInt(int32 Num);
	// "%f" with the trailing zeros removed, keeping at least MinFractionalDigits.
	static FString SanitizeFloat(double InFloat, int32 InMinFractionalDigits = 1);
	// Groups thousands with ','.
	static FString FormatAsNumber(int32 InNumber);

	// ---- building ----
	// printf over TCHAR: %s takes const TCHAR*, %hs/%S a UTF-8 const char*, %c a
	// character; numbers as the C library formats them.
	// Arguments keep their types: %lld given an int32, or %d given an int64,
	// format the value the conversion asks for.
	template <typename... Types>
	static FString Printf(const TCHAR* Fmt, Types... Args)
	{
		static_assert((TIsFormatArgType<Types> && ...), "Printf takes numbers, characters and pointers; pass *Str for an FString");
		const FFormatArg Packed[sizeof...(Types) + 1] = {FFormatArg::Make(Args)..., FFormatArg::Make(0)};
		return PrintfArgs(Fmt, Packed, static_cast<int32>(sizeof...(Types)));
	}
	static FString PrintfArgs(const TCHAR* Fmt, const FFormatArg* Args, int32 NumArgs);
	// C variadic form: the arguments must match the conversions exactly.
	static FString PrintfImpl(const TCHAR* Fmt, ...);

	// "{0}" / "{Name}" replaced by the arguments; unknown ones stay as written; "`" escapes the next character.
	static FString Format(const TCHAR* InFormatString, const TArray<struct FStringFormatArg>& InOrderedArguments);
	template <typename MapType, typename = decltype(std::declval<const MapType&>().Find(std::declval<const FString&>()))>
	static FString Format(const TCHAR* InFormatString, const MapType& InNamedArguments);

	static FString Chr(TCHAR Ch);
	static FString ChrN(int32 NumCharacters, TCHAR Char);
	template <typename RangeType>
	static FString Join(const RangeType& Range, const TCHAR* Separator)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Element : Range)
		{
			if (!bFirst) { Result += Separator; }
			Result += Element;
			bFirst = false;
		}
		return Result;
	}

	// Bytes as three decimal digits each, and back.
	static FString FromBlob(const uint8* SrcBuffer, uint32 SrcSize);
	static bool ToBlob(const FString& Source, uint8* DestBuffer, uint32 DestSize);
	// Bytes as two upper-case hex digits each ("%02X"), and back.
	static FString FromHexBlob(const uint8* SrcBuffer, uint32 SrcSize);
	static bool ToHexBlob(const FString& Source, uint8* DestBuffer, uint32 DestSize);

	// ---- UTF-8 (invalid input becomes U+FFFD) ----
	std::string ToUTF8() const;
	static FString FromUTF8(std::string_view Utf8);
	static FString FromUTF8(const char* Utf8, int32 Length) { return FromUTF8(std::string_view(Utf8, static_cast<SIZE_T>(Length))); }

	friend uint32 GetTypeHash(const FString& S);

	// ---- internal helpers shared with FName and FCString users ----
	static int32 CompareIgnoreCase(std::u16string_view A, std::u16string_view B);
	static int32 CompareIgnoreCase(std::u16string_view A, const TCHAR* B);
	static uint32 HashIgnoreCase(std::u16string_view A);
	int32 FindView(std::u16string_view SubStr, ESearchCase SearchCase, ESearchDir SearchDir, int32 StartPosition) const;

	// Lets std::string-style code iterate the code units.
	auto begin() { return Data.begin(); }
	auto end() { return Data.end(); }
	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

private:
	std::u16string Data;
};

// One argument of FString::Format.
struct FStringFormatArg
{
	FString StringValue;

	FStringFormatArg(const FString& Value) : StringValue(Value) {}
	FStringFormatArg(FString&& Value) : StringValue(MoveTemp(Value)) {}
	FStringFormatArg(const TCHAR* Value) : StringValue(Value) {}
	FStringFormatArg(const ANSICHAR* Value) : StringValue(Value) {}
	FStringFormatArg(int32 Value);
	FStringFormatArg(uint32 Value);
	FStringFormatArg(int64 Value);
	FStringFormatArg(uint64 Value);
	FStringFormatArg(long long Value);
	FStringFormatArg(unsigned long long Value);
	FStringFormatArg(float Value);
	FStringFormatArg(double Value);
};

using FStringFormatOrderedArguments = TArray<FStringFormatArg>;

namespace KestoStringFormat
{
	// Calls Lookup(Name) for every "{Name}"; a null answer keeps the placeholder.
	FString Expand(const TCHAR* InFormatString, const void* Context, const FString* (*Lookup)(const void*, const FString&));
}

template <typename MapType, typename>
FString FString::Format(const TCHAR* InFormatString, const MapType& InNamedArguments)
{
	return KestoStringFormat::Expand(InFormatString, &InNamedArguments, [](const void* Context, const FString& Name) -> const FString* {
		const auto* Found = static_cast<const MapType*>(Context)->Find(Name);
		return Found ? &Found->StringValue : nullptr;
	});
}

inline FString operator+(const FString& Lhs, const FString& Rhs)
{
	FString Result(Lhs);
	Result += Rhs;
	return Result;
}
inline FString operator+(FString&& Lhs, const FString& Rhs)
{
	Lhs += Rhs;
	return MoveTemp(Lhs);
}
inline FString operator+(const FString& Lhs, const TCHAR* Rhs)
{
	FString Result(Lhs);
	Result += Rhs;
	return Result;
}
inline FString operator+(FString&& Lhs, const TCHAR* Rhs)
{
	Lhs += Rhs;
	return MoveTemp(Lhs);
}
inline FString operator+(const TCHAR* Lhs, const FString& Rhs)
{
	FString Result(Lhs);
	Result += Rhs;
	return Result;
}
inline FString operator+(const FString& Lhs, TCHAR Rhs)
{
	FString Result(Lhs);
	Result.AppendChar(Rhs);
	return Result;
}
inline FString operator+(FString&& Lhs, TCHAR Rhs)
{
	Lhs.AppendChar(Rhs);
	return MoveTemp(Lhs);
}
inline FString operator+(TCHAR Lhs, const FString& Rhs)
{
	FString Result = FString::Chr(Lhs);
	Result += Rhs;
	return Result;
}

// Path joining: "a" / "b" == "a/b".
inline FString operator/(const FString& Lhs, const FString& Rhs)
{
	FString Result(Lhs);
	Result /= Rhs;
	return Result;
}
inline FString operator/(const FString& Lhs, const TCHAR* Rhs)
{
	FString Result(Lhs);
	Result /= Rhs;
	return Result;
}
inline FString operator/(const TCHAR* Lhs, const FString& Rhs)
{
	FString Result(Lhs);
	Result /= Rhs;
	return Result;
}

inline const TCHAR* ToCStr(const FString& Str)
{
	return *Str;
}

// ---- bytes carried in strings ----
// Each byte b becomes the character b + 1 (so no byte becomes a NUL).
FString BytesToString(const uint8* In, int32 Count);
// Each character c becomes the byte (c - 1) & 0xFF; stops at MaxBufferSize.
int32 StringToBytes(const FString& String, uint8* OutBytes, int32 MaxBufferSize);
FString BytesToHex(const uint8* Bytes, int32 NumBytes);
FString BytesToHexLower(const uint8* Bytes, int32 NumBytes);
int32 HexToBytes(const FString& HexString, uint8* OutBytes);
TCHAR NibbleToTChar(uint8 Num);
void ByteToHex(uint8 In, FString& Result);
bool CheckTCharIsHex(TCHAR Char);
uint8 TCharToNibble(TCHAR Hex);

// ---- Lex conversions ----
FString LexToString(int8 Value);
FString LexToString(uint8 Value);
FString LexToString(int16 Value);
FString LexToString(uint16 Value);
FString LexToString(int32 Value);
FString LexToString(uint32 Value);
FString LexToString(int64 Value);
FString LexToString(uint64 Value);
FString LexToString(long long Value);
FString LexToString(unsigned long long Value);
FString LexToString(float Value);
FString LexToString(double Value);
FString LexToString(bool Value);
inline FString LexToString(const FString& Value) { return Value; }
inline FString LexToString(const TCHAR* Value) { return FString(Value); }
FString LexToSanitizedString(float Value);
FString LexToSanitizedString(double Value);

void LexFromString(int8& OutValue, const TCHAR* Buffer);
void LexFromString(uint8& OutValue, const TCHAR* Buffer);
void LexFromString(int16& OutValue, const TCHAR* Buffer);
void LexFromString(uint16& OutValue, const TCHAR* Buffer);
void LexFromString(int32& OutValue, const TCHAR* Buffer);
void LexFromString(uint32& OutValue, const TCHAR* Buffer);
void LexFromString(int64& OutValue, const TCHAR* Buffer);
void LexFromString(uint64& OutValue, const TCHAR* Buffer);
void LexFromString(float& OutValue, const TCHAR* Buffer);
void LexFromString(double& OutValue, const TCHAR* Buffer);
void LexFromString(bool& OutValue, const TCHAR* Buffer);
void LexFromString(FString& OutValue, const TCHAR* Buffer);

// True only when the whole string is a number of the type (surrounding white space allowed).
bool LexTryParseString(int32& OutValue, const TCHAR* Buffer);
bool LexTryParseString(int64& OutValue, const TCHAR* Buffer);
bool LexTryParseString(uint32& OutValue, const TCHAR* Buffer);
bool LexTryParseString(uint64& OutValue, const TCHAR* Buffer);
bool LexTryParseString(float& OutValue, const TCHAR* Buffer);
bool LexTryParseString(double& OutValue, const TCHAR* Buffer);
bool LexTryParseString(bool& OutValue, const TCHAR* Buffer);

#include "Containers/StringConv.h"
