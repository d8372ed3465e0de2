/*
 * Keeps each distinct name text once in a shared table and reduces a name to an index into it plus
 * a number. Constructors given only text split off a trailing "_digits" with ParseNumber, then
 * Init finds or adds what is left. ToString puts the two parts together again, and comparison with
 * raw text parses that text the same way first. The table only grows, so an index once handed out
 * keeps its meaning.
 */
#include "UObject/NameTypes.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>


namespace
{
	// Hash and equality that ignore ASCII case, usable with string views
	// (lookups of existing names allocate nothing).
	struct FCaseInsensitiveHash
	{
		using is_transparent = void;
		SIZE_T operator()(std::u16string_view Name) const { return FString::HashIgnoreCase(Name); }
	};

	struct FCaseInsensitiveEqual
	{
		using is_transparent = void;
		bool operator()(std::u16string_view A, std::u16string_view B) const
		{
			return A.size() == B.size() && FString::CompareIgnoreCase(A, B) == 0;
		}
	};

	class FNameTable
	{
	public:
		FNameTable()
		{
			// Index 0 is "None"; the empty text maps to it as well.
			Entries.emplace_back(u"None");
			Lookup.emplace(u"None", 0);
			Lookup.emplace(std::u16string(), 0);
		}

		// Returns false when FindOnly and the name is missing.
		bool FindOrAdd(std::u16string_view Name, bool bFindOnly, uint32& OutIndex)
		{
			{
				std::shared_lock Lock(Mutex);
				const auto It = Lookup.find(Name);
				if (It != Lookup.end())
				{
					OutIndex = It->second;
					return true;
				}
			}
			if (bFindOnly)
			{
				return false;
			}
			std::unique_lock Lock(Mutex);
			// Another thread may have added the name between the two locks; emplace then keeps
			// that entry and its index is returned. The first spelling wins: "Foo" followed by
			// "FOO" gives one index that reads back as "Foo".
			const auto [It, bInserted] = Lookup.emplace(std::u16string(Name), static_cast<uint32>(Entries.size()));
			if (bInserted)
			{
				Entries.emplace_back(Name);
			}
			OutIndex = It->second;
			return true;
		}

		std::u16string Get(uint32 Index) const
		{
			std::shared_lock Lock(Mutex);
			// Returns a copy, so the caller holds no reference into the table once the lock is
			// released.
			return Index < Entries.size() ? Entries[Index] : std::u16string(u"None");
		}

		bool IsValidIndex(uint32 Index) const
		{
			std::shared_lock Lock(Mutex);
			return Index < Entries.size();
		}

	private:
		mutable std::shared_mutex Mutex;
		std::deque<std::u16string> Entries;
		std::unordered_map<std::u16string, uint32, FCaseInsensitiveHash, FCaseInsensitiveEqual> Lookup;
	};

	// Created on first use and never destroyed: names stay usable in static
	// destructors and in initialisers of other translation units.
	FNameTable& GetNameTable()
	{
		static FNameTable* Table = new FNameTable();
		return *Table;
	}
}

// InOutLen must be above 0. "Rocket_4" has one digit, so the length drops from 8 to 6 and 4 is
// returned in internal form; text that does not split leaves the length alone. "_5" leaves length
// 0, which the table maps to "None".
int32 FName::ParseNumber(const TCHAR* Name, int32& InOutLen)
{
	const int32 Len = InOutLen;
	int32 Digits = 0;
	for (const TCHAR* It = Name + Len - 1; It >= Name && *It >= '0' && *It <= '9'; --It)
	{
		++Digits;
	}
	const TCHAR* FirstDigit = Name + Len - Digits;
	static constexpr int32 MaxDigitsInt32 = 10;
	if (Digits && Digits < Len && *(FirstDigit - 1) == '_' && Digits <= MaxDigitsInt32)
	{
		// "Rocket_04" keeps its text: a number never starts with 0 unless it is 0.
		if (Digits == 1 || *FirstDigit != '0')
		{
			int64 Number = 0;
			for (int32 I = 0; I < Digits; ++I)
			{
				Number = Number * 10 + (FirstDigit[I] - '0');
			}
			// Ten digits fit in int64, so the range is tested after summing: "A_2147483646"
			// splits, "A_2147483647" stays whole.
			if (Number < MAX_int32)
			{
				InOutLen -= 1 + Digits;
				return static_cast<int32>(NAME_EXTERNAL_TO_INTERNAL(Number));
			}
		}
	}
	return NAME_NO_NUMBER_INTERNAL;
}

void FName::Init(std::u16string_view Name, int32 InNumber, EFindName FindType)
{
	// The limit applies to the text left after the number is split off. The replacement passes
	// through Init again, so it must itself be shorter than NAME_SIZE.
	if (Name.size() >= static_cast<SIZE_T>(NAME_SIZE))
	{
		std::fprintf(stderr, "FName's %d max length exceeded. Got %d characters excluding null-terminator.\n",
			NAME_SIZE - 1, static_cast<int>(Name.size()));
		*this = FName(u"ERROR_NAME_SIZE_EXCEEDED");
		return;
	}
	uint32 Index = 0;
	if (!GetNameTable().FindOrAdd(Name, FindType == FNAME_Find, Index))
	{
		// A failed find gives "None" and drops the parsed number.
		ComparisonIndex = 0;
		Number = NAME_NO_NUMBER_INTERNAL;
		return;
	}
	ComparisonIndex = Index;
	Number = InNumber;
}

FName::FName(std::u16string_view Name, EFindName FindType)
{
	int32 Len = static_cast<int32>(Name.size() > static_cast<SIZE_T>(MAX_int32) ? MAX_int32 : Name.size());
	const int32 InternalNumber = Len > 0 ? ParseNumber(Name.data(), Len) : NAME_NO_NUMBER_INTERNAL;
	Init(Name.substr(0, static_cast<SIZE_T>(Len)), InternalNumber, FindType);
}

FName::FName(const TCHAR* Name, EFindName FindType)
	: FName(std::u16string_view(Name ? Name : u""), FindType)
{
}

FName::FName(const ANSICHAR* Name, EFindName FindType)
	: FName(FString(Name).GetView(), FindType)
{
}

FName::FName(const FString& Name, EFindName FindType)
	: FName(Name.GetView(), FindType)
{
}

// The number is taken in internal form and the text is not parsed, so "Rocket_4" stays whole here.
FName::FName(const TCHAR* Name, int32 InNumber)
{
	Init(std::u16string_view(Name ? Name : u""), InNumber, FNAME_Add);
}

FString FName::GetPlainNameString() const
{
	return FString(GetNameTable().Get(ComparisonIndex));
}

FString FName::ToString() const
{
	FString Out = GetPlainNameString();
	if (Number != NAME_NO_NUMBER_INTERNAL)
	{
		Out += FString::Printf(TEXT("_%d"), NAME_INTERNAL_TO_EXTERNAL(Number));
	}
	return Out;
}

bool FName::IsValid() const
{
	return GetNameTable().IsValidIndex(ComparisonIndex);
}

// Looks up without adding, so comparing never grows the table. Null counts as empty text and
// matches "None" without a number.
bool FName::operator==(const TCHAR* Other) const
{
	const std::u16string_view Text(Other ? Other : u"");
	int32 Len = static_cast<int32>(Text.size());
	const int32 OtherNumber = Len > 0 ? ParseNumber(Text.data(), Len) : NAME_NO_NUMBER_INTERNAL;
	uint32 OtherIndex = 0;
	// A text that is not in the table cannot equal any name.
	if (!GetNameTable().FindOrAdd(Text.substr(0, static_cast<SIZE_T>(Len)), true, OtherIndex))
	{
		return false;
	}
	return ComparisonIndex == OtherIndex && Number == OtherNumber;
}

// Equal texts order by number; otherwise the text decides, ignoring case, and the numbers play no
// part. Index order is only insertion order.
int32 FName::Compare(const FName& Other) const
{
	if (ComparisonIndex == Other.ComparisonIndex)
	{
		return Number < Other.Number ? -1 : (Number > Other.Number ? 1 : 0);
	}
	return FString::CompareIgnoreCase(GetNameTable().Get(ComparisonIndex), GetNameTable().Get(Other.ComparisonIndex));
}
