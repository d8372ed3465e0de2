#pragma once

// FName: an index into a process-wide table of names plus a number. Lookup
// ignores ASCII letter case and the table keeps the spelling registered first.
// A trailing "_N" (N without a leading zero, or "0", and below 2^31-1) is split
// off as the number, stored as N + 1, so "Foo_3" is "Foo" with number 4 and
// "Foo" alone has number 0. The table lives for the whole process and is never
// destroyed, so FNames in static objects stay valid at exit.

#include <string_view>

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum EName : uint32
{
	NAME_None = 0,
};

enum EFindName
{
	// Answer NAME_None when the name is not in the table yet.
	FNAME_Find,
	// Add the name to the table when missing.
	FNAME_Add,
};

#define NAME_NO_NUMBER_INTERNAL 0
#define NAME_EXTERNAL_TO_INTERNAL(x) ((x) + 1)
#define NAME_INTERNAL_TO_EXTERNAL(x) ((x) - 1)
#define NAME_NO_NUMBER NAME_INTERNAL_TO_EXTERNAL(NAME_NO_NUMBER_INTERNAL)

inline constexpr int32 NAME_SIZE = 1024;

class FName
{
public:
	constexpr FName() = default;
	constexpr FName(EName) {}
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const ANSICHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add);
	FName(std::u16string_view Name, EFindName FindType = FNAME_Add);
	// A name with an explicit number (the internal form: 0 means none).
	FName(const TCHAR* Name, int32 InNumber);
	FName(FName Other, int32 InNumber) : ComparisonIndex(Other.ComparisonIndex), Number(InNumber) {}

	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	void AppendString(FString& Out) const { Out += ToString(); }
	FString GetPlainNameString() const;
	// The internal number: 0 for none, N + 1 for a "_N" suffix.
	int32 GetNumber() const { return Number; }
	void SetNumber(int32 InNumber) { Number = InNumber; }
	uint32 GetComparisonIndex() const { return ComparisonIndex; }
	uint32 GetDisplayIndex() const { return ComparisonIndex; }

	bool IsNone() const { return ComparisonIndex == 0 && Number == NAME_NO_NUMBER_INTERNAL; }
	bool IsValid() const;

	bool operator==(FName Other) const { return ComparisonIndex == Other.ComparisonIndex && Number == Other.Number; }
	bool operator!=(FName Other) const { return !(*this == Other); }
	bool operator==(EName) const { return IsNone(); }
	bool operator!=(EName) const { return !IsNone(); }
	// Case-insensitive equality with a text (number suffix included).
	bool operator==(const TCHAR* Other) const;
	bool operator!=(const TCHAR* Other) const { return !(*this == Other); }

	// Plain names compared case-insensitively, then the numbers ("A_2" < "A_10").
	int32 Compare(const FName& Other) const;
	bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }
	// An order that is fast but not alphabetical: by table index, then number.
	bool FastLess(const FName& Other) const
	{
		return ComparisonIndex != Other.ComparisonIndex ? ComparisonIndex < Other.ComparisonIndex : Number < Other.Number;
	}
	bool operator<(const FName& Other) const { return Compare(Other) < 0; }
	bool operator>(const FName& Other) const { return Compare(Other) > 0; }

	friend uint32 GetTypeHash(FName Name) { return Name.ComparisonIndex + static_cast<uint32>(Name.Number); }

	// Splits a trailing "_N" off Name; returns the internal number (0 when none) and shortens Len.
	static int32 ParseNumber(const TCHAR* Name, int32& InOutLen);

private:
	void Init(std::u16string_view Name, int32 InNumber, EFindName FindType);

	uint32 ComparisonIndex = 0;
	int32 Number = NAME_NO_NUMBER_INTERNAL;
};

inline FString LexToString(const FName& Name)
{
	return Name.ToString();
}

inline void LexFromString(FName& Name, const TCHAR* Str)
{
	Name = FName(Str);
}

struct FNameLexicalLess
{
	bool operator()(const FName& A, const FName& B) const { return A.LexicalLess(B); }
};

struct FNameFastLess
{
	bool operator()(const FName& A, const FName& B) const { return A.FastLess(B); }
};
