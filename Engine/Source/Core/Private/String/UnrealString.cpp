/*
 * Implements the string class on top of a std::u16string, so lengths, positions and counts are in
 * UTF-16 code units and narrow input is read as UTF-8. Searching, comparing and replacing share
 * the small helpers at the top, which take the case rule as a parameter; the hash folds case with
 * the same helper as ignore-case equality. Transforms that return an FString leave this string
 * alone, while the inline and in-place ones change it. The later parts turn bytes into text and
 * back, and convert values, printing through Printf and parsing through FCString.
 */
#include "Containers/UnrealString.h"

#include <cmath>

#include "Containers/StringConv.h"
#include "Misc/Char.h"

namespace
{
	inline TCHAR FoldLower(TCHAR C)
	{
		return FChar::ToLower(C);
	}

	inline bool CharsEqual(TCHAR A, TCHAR B, ESearchCase SearchCase)
	{
		// Testing for the same unit first spares the folding in the usual case.
		return A == B || (SearchCase == ESearchCase::IgnoreCase && FoldLower(A) == FoldLower(B));
	}

	// Does no bounds checks: both ranges must hold at least Count units, which callers make sure
	// of first. A Count of 0 is a match.
	bool RangeEquals(const TCHAR* A, const TCHAR* B, SIZE_T Count, ESearchCase SearchCase)
	{
		for (SIZE_T I = 0; I < Count; ++I)
		{
			if (!CharsEqual(A[I], B[I], SearchCase))
			{
				return false;
			}
		}
		return true;
	}

	int32 Clamp(int32 X, int32 Min, int32 Max)
	{
		return X < Min ? Min : (X < Max ? X : Max);
	}

	// Index of the first occurrence of Find in Text at or after From; an empty Find matches at From.
	int32 FindForward(std::u16string_view Text, std::u16string_view Find, SIZE_T From, ESearchCase SearchCase)
	{
		if (Find.size() > Text.size())
		{
			return INDEX_NONE;
		}
		for (SIZE_T I = From; I + Find.size() <= Text.size(); ++I)
		{
			if (RangeEquals(Text.data() + I, Find.data(), Find.size(), SearchCase))
			{
				return static_cast<int32>(I);
			}
		}
		return INDEX_NONE;
	}
}

FString::FString(const ANSICHAR* Str)
{
	if (Str)
	{
		Data = KestoUtf::Utf8ToUtf16(Str);
	}
}

FString::FString(const UTF8CHAR* Str)
{
	if (Str)
	{
		Data = KestoUtf::Utf8ToUtf16(reinterpret_cast<const char*>(Str));
	}
}

FString::FString(int32 Count, const TCHAR* Str)
{
	if (Str && Count > 0)
	{
		int32 N = 0;
		// Takes at most Count units and stops early at a zero. Count is tested first, so Str needs
		// no terminator when it holds Count units.
		while (N < Count && Str[N])
		{
			++N;
		}
		Data.assign(Str, static_cast<SIZE_T>(N));
	}
}

FString::FString(int32 Count, const ANSICHAR* Str)
{
	if (Str && Count > 0)
	{
		int32 N = 0;
		while (N < Count && Str[N])
		{
			++N;
		}
		// Count is in bytes here, not characters. A cut inside a multi-byte sequence turns the
		// broken rest into U+FFFD: the bytes C3 A9 with a Count of 1 give one U+FFFD.
		Data = KestoUtf::Utf8ToUtf16(std::string_view(Str, static_cast<SIZE_T>(N)));
	}
}

// The array ends with a zero, so it has Len() + 1 elements, except that an empty string gives an
// array with no elements at all.
const TArray<TCHAR> FString::GetCharArray() const
{
	TArray<TCHAR> Result;
	if (!Data.empty())
	{
		Result.Reserve(Len() + 1);
		Result.Append(Data.data(), Len());
		Result.Add(0);
	}
	return Result;
}

// Copies exactly Count units without looking for a terminator, so zeros inside the range are
// copied as well. A null Str appends nothing.
FString& FString::AppendChars(const TCHAR* Str, int32 Count)
{
	check(Count >= 0);
	if (Str && Count > 0)
	{
		Data.append(Str, static_cast<SIZE_T>(Count));
	}
	return *this;
}

// Joins with one '/' when neither side brings a separator: "a" and "b" give "a/b". A StrLength of
// 0 only makes sure that a non-empty path ends in a separator. An empty string never gets a
// leading '/', so a relative path stays relative.
void FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	if (StrLength == 0)
	{
		if (!Data.empty() && Data.back() != '/' && Data.back() != '\\')
		{
			Data.push_back('/');
		}
		return;
	}
	// Reads the first unit of Str, so Str must be valid whenever StrLength is not 0.
	if (!Data.empty() && Data.back() != '/' && Data.back() != '\\' && *Str != '/')
	{
		Data.push_back('/');
	}
	Data.append(Str, static_cast<SIZE_T>(StrLength));
}

void FString::InsertAt(int32 Index, TCHAR Character)
{
	// A zero is dropped before the bounds check, so no terminator ends up inside the text.
	if (Character == 0)
	{
		return;
	}
	checkf(Index >= 0 && Index <= Len(), TEXT("String index out of bounds: Index %i from a string with a length of %i"), Index, Len());
	Data.insert(Data.begin() + Index, Character);
}

void FString::InsertAt(int32 Index, const FString& Characters)
{
	checkf(Index >= 0 && Index <= Len(), TEXT("String index out of bounds: Index %i from a string with a length of %i"), Index, Len());
	Data.insert(static_cast<SIZE_T>(Index), Characters.Data);
}

void FString::RemoveAt(int32 Index, int32 Count, bool bAllowShrinking)
{
	(void)bAllowShrinking;
	// The last test subtracts instead of adding Index and Count, whose sum could overflow. It
	// relies on the tests before it, which keep Len() - Index from going negative.
	checkf(Index >= 0 && Count >= 0 && Index <= Len() && Count <= Len() - Index,
		TEXT("String index out of bounds: Index %i, count %i from a string with a length of %i"), Index, Count, Len());
	Data.erase(static_cast<SIZE_T>(Index), static_cast<SIZE_T>(Count));
}

// ---- comparison ----

int32 FString::CompareIgnoreCase(std::u16string_view A, std::u16string_view B)
{
	// Callers should use only the sign of the result. If one string is the start of the other, the
	// next unit of the longer one decides: "abc" against "abcd" gives -100, the negated code of
	// 'd'.
	const SIZE_T N = A.size() < B.size() ? A.size() : B.size();
	for (SIZE_T I = 0; I < N; ++I)
	{
		if (const int32 Diff = FCString::CompareCharsIgnoreCase(A[I], B[I]))
		{
			return Diff;
		}
	}
	if (A.size() == B.size())
	{
		return 0;
	}
	// The shorter one meets its end (a zero) first.
	return A.size() < B.size() ? -static_cast<int32>(B[N]) : static_cast<int32>(A[N]);
}

int32 FString::CompareIgnoreCase(std::u16string_view A, const TCHAR* B)
{
	// A null B counts as an empty string.
	return CompareIgnoreCase(A, std::u16string_view(B ? B : u""));
}

uint32 FString::HashIgnoreCase(std::u16string_view A)
{
	// Four case-folded code units per multiply-and-shift step.
	constexpr uint64 Multiplier = 0x9E3779B97F4A7C15ull;
	// The length goes into the seed, so strings that differ only in trailing zero units, which
	// leave the tail word unchanged, still start from different values.
	uint64 Hash = 0xCBF29CE484222325ull ^ static_cast<uint64>(A.size());
	SIZE_T I = 0;
	for (; I + 4 <= A.size(); I += 4)
	{
		const uint64 Word = static_cast<uint64>(FoldLower(A[I])) | (static_cast<uint64>(FoldLower(A[I + 1])) << 16) |
			(static_cast<uint64>(FoldLower(A[I + 2])) << 32) | (static_cast<uint64>(FoldLower(A[I + 3])) << 48);
		Hash = (Hash ^ Word) * Multiplier;
		Hash ^= Hash >> 29;
	}
	uint64 Tail = 0;
	// Packs the last zero to three units into one word, the first in the lowest 16 bits. The
	// mixing after it runs even when nothing is left over.
	for (SIZE_T Shift = 0; I < A.size(); ++I, Shift += 16)
	{
		Tail |= static_cast<uint64>(FoldLower(A[I])) << Shift;
	}
	Hash = (Hash ^ Tail) * Multiplier;
	Hash ^= Hash >> 32;
	return static_cast<uint32>(Hash);
}

// Hashes without regard to case, so "Name" and "name" get the same value. A map whose keys compare
// with case still works, as equal keys have equal hashes.
uint32 GetTypeHash(const FString& S)
{
	return FString::HashIgnoreCase(S.Data);
}

bool FString::Equals(const FString& Other, ESearchCase SearchCase) const
{
	// Folding maps one unit to one unit, so strings of different length can never be equal. The
	// check also keeps RangeEquals below within both buffers.
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	// Same spelling is the common case for ignore-case equality too.
	if (Data == Other.Data)
	{
		return true;
	}
	return SearchCase == ESearchCase::IgnoreCase && RangeEquals(Data.data(), Other.Data.data(), Data.size(), ESearchCase::IgnoreCase);
}

int32 FString::Compare(const FString& Other, ESearchCase SearchCase) const
{
	if (SearchCase == ESearchCase::IgnoreCase)
	{
		return CompareIgnoreCase(Data, Other.Data);
	}
	// This branch compares code units and returns exactly -1, 0 or 1, unlike the ignore-case
	// branch, whose result can be any size.
	const int32 R = Data.compare(Other.Data);
	return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

// ---- substrings ----

FString FString::Left(int32 Count) const
{
	// Counts outside the string are clamped: a negative one gives an empty string and one that is
	// too large gives the whole text.
	return FString(std::u16string(Data, 0, static_cast<SIZE_T>(Clamp(Count, 0, Len()))));
}

FString FString::LeftChop(int32 Count) const
{
	// Computed in 64 bits, because subtracting a very negative Count would overflow int32. Such a
	// Count keeps the whole string.
	const int64 Keep = static_cast<int64>(Len()) - Count;
	return FString(std::u16string(Data, 0, static_cast<SIZE_T>(Keep < 0 ? 0 : (Keep > Len() ? Len() : Keep))));
}

FString FString::Right(int32 Count) const
{
	const int32 N = Clamp(Count, 0, Len());
	return FString(std::u16string(Data, static_cast<SIZE_T>(Len() - N)));
}

FString FString::RightChop(int32 Count) const
{
	return FString(std::u16string(Data, static_cast<SIZE_T>(Clamp(Count, 0, Len()))));
}

// Start is clamped to the string; Count is measured from the requested start.
FString FString::Mid(int32 Start, int32 Count) const
{
	if (Count < 0)
	{
		return FString();
	}
	const int64 Length = Len();
	const int64 RequestedStart = Start;
	const int64 ClampedStart = RequestedStart < 0 ? 0 : (RequestedStart > Length ? Length : RequestedStart);
	// The end is taken from the start as requested, before clamping, so units before the string
	// use up part of Count. On "abcdef", Mid(-2, 5) ends at 3 and returns "abc". The 64-bit sum
	// cannot overflow, even with a Count of MAX_int32.
	int64 End = RequestedStart + static_cast<int64>(Count);
	End = End < RequestedStart ? RequestedStart : (End < Length ? End : Length);
	if (End <= ClampedStart)
	{
		return FString();
	}
	return FString(std::u16string(Data, static_cast<SIZE_T>(ClampedStart), static_cast<SIZE_T>(End - ClampedStart)));
}

// ---- searching ----

int32 FString::FindView(std::u16string_view SubStr, ESearchCase SearchCase, ESearchDir SearchDir, int32 StartPosition) const
{
	const std::u16string_view Text(Data);
	if (SearchDir == ESearchDir::FromStart)
	{
		SIZE_T From = 0;
		if (StartPosition != INDEX_NONE && Len() > 0)
		{
			// A start beyond the end is pulled back to the last unit, so that unit is still
			// searched.
			From = static_cast<SIZE_T>(Clamp(StartPosition, 0, Len() - 1));
		}
		return FindForward(Text, SubStr, From, SearchCase);
	}
	// From the end: the match must end at or before StartPosition.
	int64 Limit = Len();
	if (StartPosition != INDEX_NONE && StartPosition < Len())
	{
		// With a position given, the backward search sees only the text before it. In "abcabc",
		// searching for "abc" from the end finds 3, but with StartPosition 5 it finds 0, because
		// the match at 3 would end at 6.
		Limit = StartPosition < 0 ? 0 : StartPosition;
	}
	const int64 SubLen = static_cast<int64>(SubStr.size());
	for (int64 I = Limit - (SubLen > 1 ? SubLen : 1); I >= 0; --I)
	{
		if (RangeEquals(Text.data() + I, SubStr.data(), SubStr.size(), SearchCase))
		{
			return static_cast<int32>(I);
		}
	}
	return INDEX_NONE;
}

int32 FString::Find(const TCHAR* SubStr, ESearchCase SearchCase, ESearchDir SearchDir, int32 StartPosition) const
{
	if (!SubStr)
	{
		return INDEX_NONE;
	}
	return FindView(std::u16string_view(SubStr), SearchCase, SearchDir, StartPosition);
}

bool FString::FindChar(TCHAR InChar, int32& Index) const
{
	const SIZE_T Pos = Data.find(InChar);
	// Index is written on failure too, so a caller's earlier value does not survive a failed
	// search.
	Index = Pos == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Pos);
	return Index != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR InChar, int32& Index) const
{
	const SIZE_T Pos = Data.rfind(InChar);
	Index = Pos == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Pos);
	return Index != INDEX_NONE;
}

bool FString::StartsWith(const TCHAR* InPrefix, ESearchCase SearchCase) const
{
	// An empty or null prefix counts as no match, although in theory every string starts with it.
	// EndsWith follows the same rule.
	if (!InPrefix || !*InPrefix)
	{
		return false;
	}
	const std::u16string_view Prefix(InPrefix);
	return Prefix.size() <= Data.size() && RangeEquals(Data.data(), Prefix.data(), Prefix.size(), SearchCase);
}

bool FString::StartsWith(const FString& InPrefix, ESearchCase SearchCase) const
{
	return StartsWith(*InPrefix, SearchCase);
}

bool FString::EndsWith(const TCHAR* InSuffix, ESearchCase SearchCase) const
{
	if (!InSuffix || !*InSuffix)
	{
		return false;
	}
	const std::u16string_view Suffix(InSuffix);
	// The size test must come first, as the subtraction that finds the start of the tail would
	// wrap around for a longer suffix.
	return Suffix.size() <= Data.size() && RangeEquals(Data.data() + Data.size() - Suffix.size(), Suffix.data(), Suffix.size(), SearchCase);
}

bool FString::EndsWith(const FString& InSuffix, ESearchCase SearchCase) const
{
	return EndsWith(*InSuffix, SearchCase);
}

bool FString::RemoveFromStart(const FString& InPrefix, ESearchCase SearchCase)
{
	if (InPrefix.IsEmpty() || !StartsWith(InPrefix, SearchCase))
	{
		return false;
	}
	// Matching goes unit by unit, so the matched part has the length of InPrefix even when the
	// case differs.
	Data.erase(0, InPrefix.Data.size());
	return true;
}

bool FString::RemoveFromEnd(const FString& InSuffix, ESearchCase SearchCase)
{
	if (InSuffix.IsEmpty() || !EndsWith(InSuffix, SearchCase))
	{
		return false;
	}
	Data.erase(Data.size() - InSuffix.Data.size());
	return true;
}

bool FString::MatchesWildcard(const FString& Wildcard, ESearchCase SearchCase) const
{
	// Greedy matching with backtracking to the last '*': linear in practice, no recursion.
	const std::u16string& Text = Data;
	const std::u16string& Pattern = Wildcard.Data;
	SIZE_T T = 0, P = 0;
	SIZE_T StarP = std::u16string::npos, StarT = 0;
	// With text "abcbd" and pattern "a*bd", 'b' first matches at 1 but 'd' fails at 2. The star
	// then takes one more unit each time, until "bd" matches at 3.
	while (T < Text.size())
	{
		if (P < Pattern.size() && Pattern[P] == '*')
		{
			// Remembers the star and lets it match nothing at first. A later star replaces an
			// earlier one, which never needs to be tried again.
			StarP = P++;
			StarT = T;
		}
		else if (P < Pattern.size() && (Pattern[P] == '?' || CharsEqual(Pattern[P], Text[T], SearchCase)))
		{
			++P;
			++T;
		}
		else if (StarP != std::u16string::npos)
		{
			// Goes back to just after the star and lets it swallow one more unit of text. StarT
			// only grows, so the loop ends.
			P = StarP + 1;
			T = ++StarT;
		}
		else
		{
			return false;
		}
	}
	// The text is used up, so what is left of the pattern may only be stars, which match nothing.
	while (P < Pattern.size() && Pattern[P] == '*')
	{
		++P;
	}
	return P == Pattern.size();
}

// ---- replacing and splitting ----

namespace
{
	// Left to right, non-overlapping; the replacement text is not searched again.
	std::u16string ReplaceAll(const std::u16string& Source, std::u16string_view From, std::u16string_view To, ESearchCase SearchCase, int32& OutCount)
	{
		// From must not be empty: it would match at Travel without moving it, and the loop would
		// never end. Both callers turn that case away. Replacing "aa" by "b" in "aaa" gives "ba",
		// because the search resumes after the first match.
		std::u16string Result;
		OutCount = 0;
		SIZE_T Travel = 0;
		for (;;)
		{
			const int32 Found = FindForward(Source, From, Travel, SearchCase);
			if (Found == INDEX_NONE)
			{
				break;
			}
			Result.append(Source, Travel, static_cast<SIZE_T>(Found) - Travel);
			Result.append(To);
			Travel = static_cast<SIZE_T>(Found) + From.size();
			++OutCount;
		}
		Result.append(Source, Travel);
		return Result;
	}
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase) const
{
	check(To != nullptr);
	// With nothing to search in or for, the result is an unchanged copy. A null To is caught by
	// the check even then.
	if (IsEmpty() || !From || !*From)
	{
		return *this;
	}
	int32 Count = 0;
	return FString(ReplaceAll(Data, From, To, SearchCase, Count));
}

int32 FString::ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase SearchCase)
{
	check(ReplacementText != nullptr);
	if (IsEmpty() || !SearchText || !*SearchText)
	{
		return 0;
	}
	int32 Count = 0;
	// The result is built in a buffer of its own, so ReplacementText may point into this string.
	// Data is replaced only if something was found.
	std::u16string Result = ReplaceAll(Data, SearchText, ReplacementText, SearchCase, Count);
	if (Count > 0)
	{
		Data = MoveTemp(Result);
	}
	return Count;
}

void FString::ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase SearchCase)
{
	for (TCHAR& C : Data)
	{
		if (CharsEqual(C, SearchChar, SearchCase))
		{
			C = ReplacementChar;
		}
	}
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase SearchCase, ESearchDir SearchDir) const
{
	// Both parts cannot go to one string, since the right part would overwrite the left. Passing
	// null for either or both is allowed.
	check(LeftS != RightS || LeftS == nullptr);
	const int32 InPos = Find(InS, SearchCase, SearchDir);
	// When the separator is missing, neither output is touched. With "a.b.c" and ".", a search
	// from the start gives "a" and "b.c", and one from the end gives "a.b" and "c".
	if (InPos < 0)
	{
		return false;
	}
	// Compute both parts first: an out pointer may point at this string.
	FString LeftPart = Left(InPos);
	FString RightPart = Mid(InPos + InS.Len());
	if (LeftS)
	{
		*LeftS = MoveTemp(LeftPart);
	}
	if (RightS)
	{
		*RightS = MoveTemp(RightPart);
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool InCullEmpty) const
{
	check(Delimiter != nullptr);
	OutArray.Reset();
	const std::u16string_view Delim(Delimiter);
	// An empty string or delimiter gives no elements, even when empty pieces are kept. An empty
	// delimiter would otherwise match in place forever.
	if (Data.empty() || Delim.empty())
	{
		return 0;
	}
	SIZE_T Start = 0;
	for (;;)
	{
		const SIZE_T At = Data.find(Delim, Start);
		if (At == std::u16string::npos)
		{
			break;
		}
		// At equals Start when two delimiters meet or the text begins with one. "a,,b" gives "a"
		// and "b" when culling, and "a", "" and "b" when not.
		if (!InCullEmpty || At > Start)
		{
			OutArray.Emplace(std::u16string(Data, Start, At - Start));
		}
		Start = At + Delim.size();
	}
	// The piece after the last delimiter. Without culling, "a," ends with an empty element, so
	// there is always one element more than there are delimiters.
	if (!InCullEmpty || Start < Data.size())
	{
		OutArray.Emplace(std::u16string(Data, Start));
	}
	return OutArray.Num();
}

// At each position the first delimiter of the list that matches is taken.
int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty) const
{
	OutArray.Reset();
	if (Data.empty())
	{
		return 0;
	}
	SIZE_T SubstringBegin = 0;
	SIZE_T I = 0;
	while (I < Data.size())
	{
		SIZE_T DelimLen = 0;
		for (int32 D = 0; D < NumDelims; ++D)
		{
			const std::u16string_view Delim(DelimArray[D]);
			// compare stops at the end of Data, so a delimiter longer than the remaining text just
			// does not match. Empty list entries are skipped because they would match everywhere.
			// Since the first match wins, a delimiter that begins with another one must come
			// before it in the list.
			if (!Delim.empty() && Data.compare(I, Delim.size(), Delim) == 0)
			{
				DelimLen = Delim.size();
				break;
			}
		}
		if (DelimLen > 0)
		{
			if (!InCullEmpty || I > SubstringBegin)
			{
				OutArray.Emplace(std::u16string(Data, SubstringBegin, I - SubstringBegin));
			}
			I += DelimLen;
			SubstringBegin = I;
		}
		else
		{
			++I;
		}
	}
	if (!InCullEmpty || SubstringBegin < Data.size())
	{
		OutArray.Emplace(std::u16string(Data, SubstringBegin));
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim, bool InCullEmpty) const
{
	const TCHAR* WhiteSpace[] = {TEXT(" "), TEXT("\t"), TEXT("\r"), TEXT("\n"), TEXT("")};
	const int32 NumWhiteSpaces = 4;
	if (ExtraDelim && *ExtraDelim)
	{
		// The fifth slot is filled, and counted, only when there is an extra delimiter. ExtraDelim
		// is matched as one whole string, not as a set of characters, and after the whitespace
		// entries.
		WhiteSpace[4] = ExtraDelim;
		return ParseIntoArray(OutArray, WhiteSpace, 5, InCullEmpty);
	}
	return ParseIntoArray(OutArray, WhiteSpace, NumWhiteSpaces, InCullEmpty);
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty) const
{
	// CR LF first so that it counts as one line break.
	const TCHAR* LineEndings[] = {TEXT("\r\n"), TEXT("\r"), TEXT("\n")};
	// Blank lines become empty elements unless they are culled: "a\n\nb" gives "a", "" and "b".
	return ParseIntoArray(OutArray, LineEndings, 3, InCullEmpty);
}

// ---- case and trimming ----

FString FString::ToUpper() const
{
	FString Result(*this);
	Result.ToUpperInline();
	return Result;
}

FString FString::ToLower() const
{
	FString Result(*this);
	Result.ToLowerInline();
	return Result;
}

// Each unit is replaced by exactly one unit, so the length never changes. The same holds for
// ToLowerInline.
void FString::ToUpperInline()
{
	for (TCHAR& C : Data)
	{
		C = FChar::ToUpper(C);
	}
}

void FString::ToLowerInline()
{
	for (TCHAR& C : Data)
	{
		C = FChar::ToLower(C);
	}
}

FString FString::TrimStart() const
{
	SIZE_T Pos = 0;
	while (Pos < Data.size() && FChar::IsWhitespace(Data[Pos]))
	{
		++Pos;
	}
	return FString(std::u16string(Data, Pos));
}

FString FString::TrimEnd() const
{
	SIZE_T End = Data.size();
	// End is tested first, so a string made only of whitespace stops at 0 and gives an empty
	// result.
	while (End > 0 && FChar::IsWhitespace(Data[End - 1]))
	{
		--End;
	}
	return FString(std::u16string(Data, 0, End));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	return TrimChar('"', bQuotesRemoved);
}

FString FString::TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved) const
{
	bool bRemoved = false;
	SIZE_T Start = 0;
	SIZE_T Count = Data.size();
	// Removes at most one character from each end, so two quotes on each side leave one on each
	// side.
	if (Count > 0 && Data[0] == CharacterToTrim)
	{
		++Start;
		--Count;
		bRemoved = true;
	}
	// Count has already dropped to 0 if the string was a single such character, which keeps that
	// character from being removed twice and Count from wrapping around.
	if (Count > 0 && Data[Data.size() - 1] == CharacterToTrim)
	{
		--Count;
		bRemoved = true;
	}
	if (bCharRemoved)
	{
		*bCharRemoved = bRemoved;
	}
	return FString(std::u16string(Data, Start, Count));
}

FString FString::LeftPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	// ChCount is the total length wanted, not the number of spaces to add. A string that is
	// already long enough comes back unchanged.
	return Pad > 0 ? ChrN(Pad, ' ') + *this : *this;
}

FString FString::RightPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	return Pad > 0 ? *this + ChrN(Pad, ' ') : *this;
}

FString FString::Reverse() const
{
	FString Result(*this);
	Result.ReverseString();
	return Result;
}

// Reverses code units, as the engine does (a surrogate pair comes out swapped).
void FString::ReverseString()
{
	std::u16string Reversed(Data.rbegin(), Data.rend());
	Data = MoveTemp(Reversed);
}

// ---- numbers ----

bool FString::IsNumeric() const
{
	return !IsEmpty() && FCString::IsNumeric(Data.c_str());
}

FString FString::FromInt(int32 Num)
{
	return Printf(TEXT("%d"), Num);
}

FString FString::SanitizeFloat(double InFloat, int32 InMinFractionalDigits)
{
	// No negative zero.
	if (InFloat == 0.0)
	{
		InFloat = 0.0;
	}
	FString TempString = Printf(TEXT("%f"), InFloat);
	if (!TempString.IsNumeric())
	{
		// Not a plain decimal number (inf, nan): leave it as formatted.
		return TempString;
	}

	// Strip the trailing zeros of the fraction, and the '.' when nothing is left after it.
	int32 TrailingZeroIndex = INDEX_NONE;
	int32 DecimalSeparatorIndex = INDEX_NONE;
	// Walks back from the end to the '.'. For "1.500000" the last digit other than 0 is at 2, so
	// the cut is at 3 and leaves "1.5". For "2.000000" there is no such digit before the '.', so
	// the cut falls on the '.' itself and leaves "2".
	for (int32 CharIndex = TempString.Len() - 1; CharIndex >= 0; --CharIndex)
	{
		const TCHAR Char = TempString[CharIndex];
		if (Char == '.')
		{
			DecimalSeparatorIndex = CharIndex;
			TrailingZeroIndex = TrailingZeroIndex > DecimalSeparatorIndex ? TrailingZeroIndex : DecimalSeparatorIndex;
			break;
		}
		if (TrailingZeroIndex == INDEX_NONE && Char != '0')
		{
			TrailingZeroIndex = CharIndex + 1;
		}
	}
	if (TrailingZeroIndex != INDEX_NONE)
	{
		TempString.LeftInline(TrailingZeroIndex);
	}

	if (InMinFractionalDigits > 0)
	{
		// The '.' was cut off above, or never existed, so it has to be put back before any zeros
		// are added. With a minimum of 2 digits, "2" becomes "2." and then "2.00", while "1.5"
		// only gains one zero.
		if (TrailingZeroIndex == DecimalSeparatorIndex || DecimalSeparatorIndex == INDEX_NONE)
		{
			TempString.AppendChar('.');
			DecimalSeparatorIndex = TempString.Len() - 1;
		}
		const int32 NumFractionalDigits = (TempString.Len() - DecimalSeparatorIndex) - 1;
		for (int32 I = NumFractionalDigits; I < InMinFractionalDigits; ++I)
		{
			TempString.AppendChar('0');
		}
	}
	return TempString;
}

FString FString::FormatAsNumber(int32 InNumber)
{
	// Works on the printed digits instead of negating the number, which would overflow for
	// MIN_int32.
	const FString Digits = Printf(TEXT("%d"), InNumber);
	const bool bNegative = InNumber < 0;
	const int32 FirstDigit = bNegative ? 1 : 0;
	FString Result;
	if (bNegative)
	{
		Result.AppendChar('-');
	}
	const int32 NumDigits = Digits.Len() - FirstDigit;
	for (int32 I = 0; I < NumDigits; ++I)
	{
		// A comma goes in wherever a multiple of three digits remains, but never before the first
		// digit. 1234567 has 7 digits, so commas come before the digits at 1 and 4, giving
		// "1,234,567".
		if (I > 0 && (NumDigits - I) % 3 == 0)
		{
			Result.AppendChar(',');
		}
		Result.AppendChar(Digits[FirstDigit + I]);
	}
	return Result;
}

// ---- building ----

FStringFormatArg::FStringFormatArg(int32 Value) : StringValue(LexToString(Value)) {}
// Every argument is turned into text at once, so Format later needs to deal only with strings.
// int64 and long long have separate overloads because they are distinct types here.
FStringFormatArg::FStringFormatArg(uint32 Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(int64 Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(uint64 Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(long long Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(unsigned long long Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(float Value) : StringValue(LexToString(Value)) {}
FStringFormatArg::FStringFormatArg(double Value) : StringValue(LexToString(Value)) {}

// Replaces each "{name}" with the string that Lookup returns for the name. Inserted values are not
// scanned again, so braces inside them stay as they are. Lookup is a plain function pointer with a
// context pointer, and a null result means that the name is unknown.
FString KestoStringFormat::Expand(const TCHAR* InFormatString, const void* Context, const FString* (*Lookup)(const void*, const FString&))
{
	FString Out;
	if (!InFormatString)
	{
		return Out;
	}
	const std::u16string_view Source(InFormatString);
	for (SIZE_T I = 0; I < Source.size();)
	{
		const TCHAR C = Source[I];
		// A backquote makes the next character literal, so "`{0}" prints "{0}". At the very end of
		// the format it has nothing to escape and is printed itself.
		if (C == '`' && I + 1 < Source.size())
		{
			Out.AppendChar(Source[I + 1]);
			I += 2;
			continue;
		}
		if (C == '{')
		{
			const SIZE_T Close = Source.find('}', I + 1);
			// A '{' that is never closed falls through and is printed like any other character.
			if (Close != std::u16string_view::npos)
			{
				const FString Name(Source.substr(I + 1, Close - I - 1));
				if (const FString* Value = Lookup(Context, Name))
				{
					Out += *Value;
				}
				else
				{
					// Unknown names stay in the output with their braces.
					Out += FString(Source.substr(I, Close - I + 1));
				}
				I = Close + 1;
				continue;
			}
		}
		Out.AppendChar(C);
		++I;
	}
	return Out;
}

FString FString::Format(const TCHAR* InFormatString, const TArray<FStringFormatArg>& InOrderedArguments)
{
	// The lambda captures nothing, as it must convert to a function pointer, so the argument array
	// travels through Context.
	return KestoStringFormat::Expand(InFormatString, &InOrderedArguments, [](const void* Context, const FString& Name) -> const FString* {
		const TArray<FStringFormatArg>& Args = *static_cast<const TArray<FStringFormatArg>*>(Context);
		int32 Index = 0;
		// Only an index within the array counts. All other names return null, and Expand then
		// leaves the placeholder as written.
		if (Name.IsEmpty() || !LexTryParseString(Index, *Name) || !FCString::IsNumeric(*Name) || Index < 0 || Index >= Args.Num())
		{
			return nullptr;
		}
		return &Args[Index].StringValue;
	});
}

FString FString::Chr(TCHAR Ch)
{
	FString Result;
	Result.AppendChar(Ch);
	return Result;
}

FString FString::ChrN(int32 NumCharacters, TCHAR Char)
{
	FString Result;
	// A zero character or a count below 1 gives an empty string.
	if (NumCharacters > 0 && Char != 0)
	{
		Result.Data.assign(static_cast<SIZE_T>(NumCharacters), Char);
	}
	return Result;
}

FString FString::FromBlob(const uint8* SrcBuffer, uint32 SrcSize)
{
	FString Result;
	Result.Reserve(static_cast<int32>(SrcSize * 3));
	for (uint32 Count = 0; Count < SrcSize; Count++)
	{
		// Three digits per byte, with leading zeros, let ToBlob cut the text without separators:
		// the bytes 7 and 255 become "007255".
		Result += Printf(TEXT("%03d"), SrcBuffer[Count]);
	}
	return Result;
}

bool FString::ToBlob(const FString& Source, uint8* DestBuffer, uint32 DestSize)
{
	// The length must be a multiple of 3 and DestSize must cover one byte per group. Both are
	// checked before anything is written, so a false result leaves DestBuffer untouched.
	if (DestSize >= static_cast<uint32>(Source.Len() / 3) && (Source.Len() % 3) == 0)
	{
		TCHAR ConvBuffer[4];
		// The fixed terminator makes each group a string of its own for Atoi. Only the first three
		// slots change in the loop.
		ConvBuffer[3] = 0;
		int32 WriteIndex = 0;
		for (int32 Index = 0; Index < Source.Len(); Index += 3, WriteIndex++)
		{
			ConvBuffer[0] = Source[Index];
			ConvBuffer[1] = Source[Index + 1];
			ConvBuffer[2] = Source[Index + 2];
			DestBuffer[WriteIndex] = static_cast<uint8>(FCString::Atoi(ConvBuffer));
		}
		return true;
	}
	return false;
}

FString FString::FromHexBlob(const uint8* SrcBuffer, uint32 SrcSize)
{
	return BytesToHex(SrcBuffer, static_cast<int32>(SrcSize));
}

bool FString::ToHexBlob(const FString& Source, uint8* DestBuffer, uint32 DestSize)
{
	// The same checks as in ToBlob, with two digits per byte: "0AFF" needs a DestSize of at least
	// 2 and gives 0A and FF. An empty string succeeds and writes nothing.
	if (DestSize >= static_cast<uint32>(Source.Len() / 2) && (Source.Len() % 2) == 0)
	{
		TCHAR ConvBuffer[3];
		ConvBuffer[2] = 0;
		int32 WriteIndex = 0;
		for (int32 Index = 0; Index < Source.Len(); Index += 2, WriteIndex++)
		{
			ConvBuffer[0] = Source[Index];
			ConvBuffer[1] = Source[Index + 1];
			DestBuffer[WriteIndex] = static_cast<uint8>(FCString::Strtoi(ConvBuffer, nullptr, 16));
		}
		return true;
	}
	return false;
}

std::string FString::ToUTF8() const
{
	return KestoUtf::Utf16ToUtf8(Data);
}

FString FString::FromUTF8(std::string_view Utf8)
{
	return FString(KestoUtf::Utf8ToUtf16(Utf8));
}

// ---- bytes carried in strings ----

FString BytesToString(const uint8* In, int32 Count)
{
	FString Result;
	Result.Reserve(Count);
	for (int32 I = 0; I < Count; ++I)
	{
		// Adding 1 keeps a zero byte from becoming a terminator: 0 is stored as 1 and 255 as
		// 0x100. StringToBytes subtracts it again.
		Result.AppendChar(static_cast<TCHAR>(static_cast<int16>(In[I]) + 1));
	}
	return Result;
}

int32 StringToBytes(const FString& String, uint8* OutBytes, int32 MaxBufferSize)
{
	int32 NumBytes = 0;
	const TCHAR* CharPos = *String;
	// Stops at the terminator or when the buffer is full, so a result equal to MaxBufferSize may
	// mean that text was left over.
	while (*CharPos && NumBytes < MaxBufferSize)
	{
		OutBytes[NumBytes] = static_cast<uint8>(*CharPos - 1);
		CharPos++;
		++NumBytes;
	}
	return NumBytes;
}

TCHAR NibbleToTChar(uint8 Num)
{
	// Num must be 0 to 15; ByteToHex makes sure of that by shifting and masking. Letters come out
	// in upper case.
	return Num > 9 ? static_cast<TCHAR>('A' + (Num - 10)) : static_cast<TCHAR>('0' + Num);
}

void ByteToHex(uint8 In, FString& Result)
{
	// High half first, so 0x3F is appended as "3F".
	Result.AppendChar(NibbleToTChar(In >> 4));
	Result.AppendChar(NibbleToTChar(In & 15));
}

FString BytesToHex(const uint8* Bytes, int32 NumBytes)
{
	FString Result;
	Result.Reserve(NumBytes * 2);
	for (int32 I = 0; I < NumBytes; ++I)
	{
		ByteToHex(Bytes[I], Result);
	}
	return Result;
}

FString BytesToHexLower(const uint8* Bytes, int32 NumBytes)
{
	return BytesToHex(Bytes, NumBytes).ToLower();
}

bool CheckTCharIsHex(TCHAR Char)
{
	return FChar::IsHexDigit(Char);
}

uint8 TCharToNibble(TCHAR Hex)
{
	if (Hex >= '0' && Hex <= '9')
	{
		return static_cast<uint8>(Hex - '0');
	}
	if (Hex >= 'A' && Hex <= 'F')
	{
		return static_cast<uint8>(Hex - 'A' + 10);
	}
	if (Hex >= 'a' && Hex <= 'f')
	{
		return static_cast<uint8>(Hex - 'a' + 10);
	}
	// A character that is no hex digit reads as 0, the same as '0'. Callers who must tell them
	// apart can ask CheckTCharIsHex first.
	return 0;
}

// An odd count of digits reads as if a leading '0' were there.
int32 HexToBytes(const FString& HexString, uint8* OutBytes)
{
	// The caller must provide room for half the digits, rounded up, since OutBytes comes without a
	// size.
	int32 NumBytes = 0;
	const bool bPadNibble = (HexString.Len() % 2) == 1;
	const TCHAR* CharPos = *HexString;
	if (bPadNibble)
	{
		// The first digit of an odd count becomes a byte of its own: "ABC" gives 0A and BC. It
		// also leaves an even number of digits, which the loop needs because it reads two per
		// pass.
		OutBytes[NumBytes++] = TCharToNibble(*CharPos++);
	}
	while (*CharPos)
	{
		OutBytes[NumBytes] = static_cast<uint8>(TCharToNibble(*CharPos++) << 4);
		OutBytes[NumBytes] = static_cast<uint8>(OutBytes[NumBytes] + TCharToNibble(*CharPos++));
		++NumBytes;
	}
	return NumBytes;
}

// ---- Lex conversions ----

FString LexToString(int8 Value) { return FString::Printf(TEXT("%d"), static_cast<int>(Value)); }
// Widened to unsigned so that the value prints as a number, not as a character.
FString LexToString(uint8 Value) { return FString::Printf(TEXT("%u"), static_cast<unsigned>(Value)); }
FString LexToString(int16 Value) { return FString::Printf(TEXT("%d"), static_cast<int>(Value)); }
FString LexToString(uint16 Value) { return FString::Printf(TEXT("%u"), static_cast<unsigned>(Value)); }
FString LexToString(int32 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(uint32 Value) { return FString::Printf(TEXT("%u"), Value); }
// The cast makes the argument the exact type that "%lld" reads, because int64 is not the same type
// as long long here.
FString LexToString(int64 Value) { return FString::Printf(TEXT("%lld"), static_cast<long long>(Value)); }
FString LexToString(uint64 Value) { return FString::Printf(TEXT("%llu"), static_cast<unsigned long long>(Value)); }
FString LexToString(long long Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(unsigned long long Value) { return FString::Printf(TEXT("%llu"), Value); }
FString LexToString(float Value) { return FString::Printf(TEXT("%f"), static_cast<double>(Value)); }
// Always prints six decimals, so 0.5 gives "0.500000"; LexToSanitizedString gives "0.5".
FString LexToString(double Value) { return FString::Printf(TEXT("%f"), Value); }
FString LexToString(bool Value) { return Value ? FString(TEXT("true")) : FString(TEXT("false")); }
FString LexToSanitizedString(float Value) { return FString::SanitizeFloat(Value); }
FString LexToSanitizedString(double Value) { return FString::SanitizeFloat(Value); }

// These overloads report no failure. Where bad input has to be noticed, LexTryParseString is the
// one to use.
void LexFromString(int8& OutValue, const TCHAR* Buffer) { OutValue = static_cast<int8>(FCString::Atoi(Buffer)); }
void LexFromString(uint8& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint8>(FCString::Atoi(Buffer)); }
void LexFromString(int16& OutValue, const TCHAR* Buffer) { OutValue = static_cast<int16>(FCString::Atoi(Buffer)); }
void LexFromString(uint16& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint16>(FCString::Atoi(Buffer)); }
void LexFromString(int32& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi(Buffer); }
// Goes through 64 bits because Atoi yields an int32, which cannot hold values such as 4000000000.
void LexFromString(uint32& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint32>(FCString::Strtoui64(Buffer, nullptr, 10)); }
void LexFromString(int64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi64(Buffer); }
void LexFromString(uint64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Strtoui64(Buffer, nullptr, 10); }
void LexFromString(float& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atof(Buffer); }
void LexFromString(double& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atod(Buffer); }
void LexFromString(bool& OutValue, const TCHAR* Buffer) { OutValue = FCString::ToBool(Buffer); }
void LexFromString(FString& OutValue, const TCHAR* Buffer) { OutValue = Buffer; }

namespace
{
	// An empty rest also counts, so text that ends right after the number is accepted.
	bool OnlyWhitespaceFrom(const TCHAR* P)
	{
		for (; *P; ++P)
		{
			if (!FChar::IsWhitespace(*P))
			{
				return false;
			}
		}
		return true;
	}

	bool HasDigit(const TCHAR* Begin, const TCHAR* End)
	{
		for (const TCHAR* P = Begin; P < End; ++P)
		{
			if (FChar::IsDigit(*P))
			{
				return true;
			}
		}
		return false;
	}
}

bool LexTryParseString(int64& OutValue, const TCHAR* Buffer)
{
	if (!Buffer)
	{
		return false;
	}
	TCHAR* End = nullptr;
	const int64 V = FCString::Strtoi64(Buffer, &End, 10);
	// The whole text must be one number: something was read, it holds a digit, and only whitespace
	// follows. "12 " is accepted, "12x" is not. OutValue is written only on success, which holds
	// for all these overloads.
	if (End == Buffer || !HasDigit(Buffer, End) || !OnlyWhitespaceFrom(End))
	{
		return false;
	}
	OutValue = V;
	return true;
}

bool LexTryParseString(int32& OutValue, const TCHAR* Buffer)
{
	int64 V = 0;
	// Parses in 64 bits first so that a value out of range is refused instead of wrapped:
	// 2147483648 fails.
	if (!LexTryParseString(V, Buffer) || V < MIN_int32 || V > MAX_int32)
	{
		return false;
	}
	OutValue = static_cast<int32>(V);
	return true;
}

bool LexTryParseString(uint64& OutValue, const TCHAR* Buffer)
{
	if (!Buffer)
	{
		return false;
	}
	const TCHAR* P = Buffer;
	while (FChar::IsWhitespace(*P))
	{
		++P;
	}
	// C-style unsigned parsing accepts a minus sign and wraps the value around, so "-1" would come
	// out as the largest uint64. It is refused here, after any leading whitespace.
	if (*P == '-')
	{
		return false;
	}
	TCHAR* End = nullptr;
	const uint64 V = FCString::Strtoui64(Buffer, &End, 10);
	if (End == Buffer || !HasDigit(Buffer, End) || !OnlyWhitespaceFrom(End))
	{
		return false;
	}
	OutValue = V;
	return true;
}

bool LexTryParseString(uint32& OutValue, const TCHAR* Buffer)
{
	uint64 V = 0;
	// The 64-bit overload has already refused negative input, so only the upper limit is left to
	// check.
	if (!LexTryParseString(V, Buffer) || V > MAX_uint32)
	{
		return false;
	}
	OutValue = static_cast<uint32>(V);
	return true;
}

bool LexTryParseString(double& OutValue, const TCHAR* Buffer)
{
	if (!Buffer)
	{
		return false;
	}
	TCHAR* End = nullptr;
	const double V = FCString::Strtod(Buffer, &End);
	// No digit is asked for here, unlike with the integers, so words such as "inf" are not refused
	// when Strtod reads them.
	if (End == Buffer || !OnlyWhitespaceFrom(End))
	{
		return false;
	}
	OutValue = V;
	return true;
}

bool LexTryParseString(float& OutValue, const TCHAR* Buffer)
{
	double V = 0;
	if (!LexTryParseString(V, Buffer))
	{
		return false;
	}
	OutValue = static_cast<float>(V);
	return true;
}

bool LexTryParseString(bool& OutValue, const TCHAR* Buffer)
{
	if (!Buffer)
	{
		return false;
	}
	// Trimmed because the words below are compared with the whole text.
	const FString Text = FString(Buffer).TrimStartAndEnd();
	if (Text == TEXT("true") || Text == TEXT("yes") || Text == TEXT("on"))
	{
		OutValue = true;
		return true;
	}
	if (Text == TEXT("false") || Text == TEXT("no") || Text == TEXT("off"))
	{
		OutValue = false;
		return true;
	}
	int64 Number = 0;
	// Any integer will do as well: "0" gives false and "2" gives true. Other text fails and leaves
	// OutValue as it was.
	if (LexTryParseString(Number, *Text))
	{
		OutValue = Number != 0;
		return true;
	}
	return false;
}
