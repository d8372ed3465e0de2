/*
 * Reads ini text into sections of ordered key and value entries and caches the files by name. A
 * query takes the cache's mutex, finds or loads the file, then looks up section and key; typed
 * getters convert the text found. Each section keeps its entries in one slot array, with two
 * indexes of slot numbers beside it, by key and by key plus value. Erasing only marks a slot dead,
 * so the indexes must be kept in step until the section is compacted. Setters change the cache in
 * memory and write nothing to disk.
 */
#include "Misc/ConfigCacheIni.h"

#include "Containers/StringConv.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

FConfigCacheIni* GConfig = new FConfigCacheIni();
FString GGameIni;
FString GEngineIni;

namespace
{
	std::u16string ToStd(const FString& S)
	{
		// Passing the length keeps embedded null characters, where a copy from the bare pointer
		// would stop at the first.
		return std::u16string(*S, static_cast<size_t>(S.Len()));
	}

	char16_t FoldAscii(char16_t C)
	{
		return (C >= u'A' && C <= u'Z') ? static_cast<char16_t>(C - u'A' + u'a') : C;
	}

	// Section and key names of the engine's ini files are ASCII; fold only that range.
	int CompareIgnoreCase(const TCHAR* A, int32 LenA, const TCHAR* B, int32 LenB)
	{
		// Compares the shared length first; if that is equal the shorter text sorts first, so "ab"
		// comes before "abc".
		const int32 Common = LenA < LenB ? LenA : LenB;
		for (int32 Index = 0; Index < Common; ++Index)
		{
			const char16_t CA = FoldAscii(A[Index]);
			const char16_t CB = FoldAscii(B[Index]);
			if (CA != CB)
			{
				return CA < CB ? -1 : 1;
			}
		}
		return LenA == LenB ? 0 : (LenA < LenB ? -1 : 1);
	}

	bool EqualsIgnoreCase(const FString& A, const FString& B)
	{
		return CompareIgnoreCase(*A, A.Len(), *B, B.Len()) == 0;
	}

	bool IsSpace(char16_t C)
	{
		return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\v' || C == u'\f';
	}

	std::u16string Trim(const std::u16string& S)
	{
		size_t Begin = 0;
		size_t End = S.size();
		while (Begin < End && IsSpace(S[Begin]))
		{
			++Begin;
		}
		while (End > Begin && IsSpace(S[End - 1]))
		{
			--End;
		}
		return S.substr(Begin, End - Begin);
	}

	std::u16string Unquote(const std::u16string& Value)
	{
		if (Value.size() < 2 || Value.front() != u'"' || Value.back() != u'"')
		{
			return Value;
		}
		std::u16string Out;
		Out.reserve(Value.size() - 2);
		for (size_t Index = 1; Index + 1 < Value.size(); ++Index)
		{
			const char16_t C = Value[Index];
			if (C == u'\\' && Index + 2 < Value.size() && (Value[Index + 1] == u'"' || Value[Index + 1] == u'\\'))
			{
				Out.push_back(Value[Index + 1]);
				++Index;
			}
			else
			{
				Out.push_back(C);
			}
		}
		return Out;
	}

	void AppendUtf8(const std::string& Bytes, size_t Start, std::u16string& Out)
	{
		Out += ToStd(FString::FromUTF8(std::string_view(Bytes).substr(Start)));
	}

	// Picks the encoding from the byte order mark: FF FE is little-endian UTF-16, FE FF
	// big-endian, anything else UTF-8. An odd last byte of UTF-16 input is dropped.
	std::u16string DecodeFileBytes(const std::string& Bytes)
	{
		std::u16string Text;
		const auto Byte = [&Bytes](size_t Index) { return static_cast<unsigned char>(Bytes[Index]); };
		if (Bytes.size() >= 2 && ((Byte(0) == 0xFF && Byte(1) == 0xFE) || (Byte(0) == 0xFE && Byte(1) == 0xFF)))
		{
			const bool bLittle = Byte(0) == 0xFF;
			for (size_t Index = 2; Index + 1 < Bytes.size(); Index += 2)
			{
				// For the little-endian bytes 41 00, Low is 0x41 and High is 0, which gives 'A'.
				const char16_t Low = Byte(bLittle ? Index : Index + 1);
				const char16_t High = Byte(bLittle ? Index + 1 : Index);
				Text.push_back(static_cast<char16_t>((High << 8) | Low));
			}
			return Text;
		}
		// Skips the UTF-8 mark so that it is not decoded as text in front of the first line.
		const size_t Start = (Bytes.size() >= 3 && Byte(0) == 0xEF && Byte(1) == 0xBB && Byte(2) == 0xBF) ? 3 : 0;
		AppendUtf8(Bytes, Start, Text);
		return Text;
	}

	std::u16string NumberText(const FString& Value)
	{
		return Trim(ToStd(Value));
	}

	// Leading-number parsing as the C library does it: "12abc" is 12, "abc" is 0.
	int64 ParseInt64(const FString& Value)
	{
		const std::string Utf8 = FString(NumberText(Value)).ToUTF8();
		// Base 10 is fixed, so "010" is 10 and "0x10" is 0. Values beyond the range saturate at
		// its ends.
		return std::strtoll(Utf8.c_str(), nullptr, 10);
	}

	double ParseDouble(const FString& Value)
	{
		const std::string Utf8 = FString(NumberText(Value)).ToUTF8();
		return std::strtod(Utf8.c_str(), nullptr);
	}

	bool ParseBool(const FString& Value)
	{
		const FString Trimmed(NumberText(Value));
		for (const TCHAR* Word : {u"true", u"yes", u"on"})
		{
			if (EqualsIgnoreCase(Trimmed, FString(Word)))
			{
				return true;
			}
		}
		for (const TCHAR* Word : {u"false", u"no", u"off"})
		{
			if (EqualsIgnoreCase(Trimmed, FString(Word)))
			{
				return false;
			}
		}
		// Other text counts as true when its leading whole number is not zero: "2" is true, "0.5"
		// and "maybe" are false.
		return ParseInt64(Trimmed) != 0;
	}
}

// FConfigSection

namespace
{
	// Both indexes use this folded form, so keys match in any ASCII case while the entries keep
	// the spelling they were added with.
	std::u16string FoldedKey(const FString& Key)
	{
		std::u16string Folded = ToStd(Key);
		for (char16_t& C : Folded)
		{
			C = FoldAscii(C);
		}
		return Folded;
	}

	// Joins key and value with a null character to keep the two apart: "ab" with "c" must not
	// equal "a" with "bc". The value is not folded, so values match by exact case.
	std::u16string KeyValueIndex(const std::u16string& Folded, const FString& Value)
	{
		std::u16string Index = Folded;
		Index.push_back(u'\0');
		Index.append(*Value, static_cast<size_t>(Value.Len()));
		return Index;
	}
}

const FConfigSection::FKeyEntries* FConfigSection::FindKey(const FString& Key) const
{
	const auto Found = Keys.find(FoldedKey(Key));
	return Found != Keys.end() ? &Found->second : nullptr;
}

const FString* FConfigSection::Find(const FString& Key) const
{
	const FKeyEntries* Keyed = FindKey(Key);
	// Relies on the front of a key's list being alive and on a key without living entries having
	// no index entry; the erasing methods keep both true. The pointer leads into Slots, so a
	// change to the section can invalidate it.
	return Keyed != nullptr ? &Slots[Keyed->Order.Front()].Entry.Value : nullptr;
}

void FConfigSection::MultiFind(const FString& Key, TArray<FString>& OutValues) const
{
	if (const FKeyEntries* Keyed = FindKey(Key))
	{
		for (size_t I = Keyed->Order.Head; I < Keyed->Order.Slots.size(); ++I)
		{
			const FSlot& Slot = Slots[Keyed->Order.Slots[I]];
			// Only the front is sure to be alive; entries erased further back may still be listed.
			if (Slot.bAlive)
			{
				OutValues.Add(Slot.Entry.Value);
			}
		}
	}
}

// Adds a slot at the end and enters its number in both indexes. Slot numbers grow with each
// append, so the lists stay in insertion order.
void FConfigSection::Append(const FString& Key, const FString& Value)
{
	const size_t Slot = Slots.size();
	Slots.push_back(FSlot{FEntry{Key, Value}});
	const std::u16string Folded = FoldedKey(Key);
	FKeyEntries& Keyed = Keys[Folded];
	Keyed.Order.Slots.push_back(Slot);
	++Keyed.NumAlive;
	KeyValues[KeyValueIndex(Folded, Value)].Slots.push_back(Slot);
}

// Moves Head past dead slots, so that the front is alive or the list is empty.
void FConfigSection::DropErasedFront(FSlotList& List) const
{
	while (!List.IsEmpty() && !Slots[List.Front()].bAlive)
	{
		++List.Head;
	}
	// Release what the front has passed once it is most of the list.
	if (List.Head > 16 && List.Head * 2 > List.Slots.size())
	{
		// Erasing only after Head passes 16 and half the list keeps the cost of shifting low: with
		// Head at 17, a list of 33 is trimmed and one of 34 is not.
		List.Slots.erase(List.Slots.begin(), List.Slots.begin() + static_cast<std::ptrdiff_t>(List.Head));
		List.Head = 0;
	}
}

// Erases the earliest entry with this key and value and leaves later duplicates. The key must
// already be folded.
void FConfigSection::EraseFirstWithValue(const std::u16string& Folded, const FString& Value)
{
	const auto SameValue = KeyValues.find(KeyValueIndex(Folded, Value));
	if (SameValue == KeyValues.end())
	{
		return;
	}
	// The front is alive here: this method advances the list after each erasure, and Set and
	// Remove discard whole lists.
	Slots[SameValue->second.Front()].bAlive = false;
	++NumErased;
	DropErasedFront(SameValue->second);
	if (SameValue->second.IsEmpty())
	{
		KeyValues.erase(SameValue);
	}
	// Needs no check for a miss, because a pair found in KeyValues has a living entry and
	// therefore its key is in Keys.
	const auto Found = Keys.find(Folded);
	FKeyEntries& Keyed = Found->second;
	if (--Keyed.NumAlive == 0)
	{
		Keys.erase(Found);
		return;
	}
	DropErasedFront(Keyed.Order);
	// Erased slots in the middle of the key's list: sweep them once they outnumber the living.
	if (Keyed.Order.Slots.size() - Keyed.Order.Head > 2 * Keyed.NumAlive)
	{
		// Slots before Head are dead too, so the sweep removes them as well and Head can go back
		// to 0.
		std::erase_if(Keyed.Order.Slots, [this](size_t Slot) { return !Slots[Slot].bAlive; });
		Keyed.Order.Head = 0;
	}
}

// Rebuilds the section without its dead slots once there are at least 64 and they make up about
// half. This renumbers the slots, so callers run it last, when they no longer use slot numbers or
// index entries.
void FConfigSection::CompactIfSparse()
{
	if (NumErased < 64 || NumErased < Slots.size() / 2)
	{
		return;
	}
	std::vector<FSlot> Old;
	Old.swap(Slots);
	// The old slot numbers mean nothing in the new array; Append refills both indexes in the
	// original order.
	Keys.clear();
	KeyValues.clear();
	NumErased = 0;
	for (FSlot& Slot : Old)
	{
		if (Slot.bAlive)
		{
			Append(Slot.Entry.Key, Slot.Entry.Value);
		}
	}
}

// Leaves the key with exactly one value. An existing key keeps its position and the spelling of
// its first entry.
void FConfigSection::Set(const FString& Key, const FString& Value)
{
	const std::u16string Folded = FoldedKey(Key);
	const auto Found = Keys.find(Folded);
	if (Found == Keys.end())
	{
		Append(Key, Value);
		return;
	}
	// Keep the key's first place, drop its other values.
	FKeyEntries& Keyed = Found->second;
	const size_t First = Keyed.Order.Front();
	for (size_t I = Keyed.Order.Head; I < Keyed.Order.Slots.size(); ++I)
	{
		FSlot& Slot = Slots[Keyed.Order.Slots[I]];
		if (Slot.bAlive)
		{
			// Drops the old pair for the surviving slot too, since its value is about to change.
			KeyValues.erase(KeyValueIndex(Folded, Slot.Entry.Value));
			if (Keyed.Order.Slots[I] != First)
			{
				Slot.bAlive = false;
				++NumErased;
			}
		}
	}
	Keyed.Order.Slots.assign(1, First);
	Keyed.Order.Head = 0;
	Keyed.NumAlive = 1;
	Slots[First].Entry.Value = Value;
	KeyValues[KeyValueIndex(Folded, Value)].Slots.assign(1, First);
	CompactIfSparse();
}

void FConfigSection::Add(const FString& Key, const FString& Value)
{
	Append(Key, Value);
}

void FConfigSection::AddUnique(const FString& Key, const FString& Value)
{
	// Only an exact repeat of the value under this key is skipped; a value differing in case is
	// added.
	if (!KeyValues.contains(KeyValueIndex(FoldedKey(Key), Value)))
	{
		Append(Key, Value);
	}
}

void FConfigSection::RemoveValue(const FString& Key, const FString& Value)
{
	EraseFirstWithValue(FoldedKey(Key), Value);
	CompactIfSparse();
}

void FConfigSection::Remove(const FString& Key)
{
	const std::u16string Folded = FoldedKey(Key);
	const auto Found = Keys.find(Folded);
	if (Found == Keys.end())
	{
		return;
	}
	// Refers into the Keys entry, so that entry may be erased only after the loop.
	const FSlotList& Order = Found->second.Order;
	for (size_t I = Order.Head; I < Order.Slots.size(); ++I)
	{
		FSlot& Slot = Slots[Order.Slots[I]];
		if (Slot.bAlive)
		{
			KeyValues.erase(KeyValueIndex(Folded, Slot.Entry.Value));
			Slot.bAlive = false;
			++NumErased;
		}
	}
	Keys.erase(Found);
	CompactIfSparse();
}

std::vector<FConfigSection::FEntry> FConfigSection::GetEntries() const
{
	std::vector<FEntry> Result;
	Result.reserve(Slots.size() - NumErased);
	for (const FSlot& Slot : Slots)
	{
		if (Slot.bAlive)
		{
			Result.push_back(Slot.Entry);
		}
	}
	return Result;
}

// FConfigFile

bool FConfigFile::FLess::operator()(const FString& A, const FString& B) const
{
	// Orders section names without regard to ASCII case, so [Core] and [core] are one section.
	return CompareIgnoreCase(*A, A.Len(), *B, B.Len()) < 0;
}

// Applies the lines in order to whatever sections already exist, so a second call layers its text
// over the first.
void FConfigFile::ProcessInputFileContents(const FString& Contents)
{
	const std::u16string Text = ToStd(Contents);
	FConfigSection* Current = nullptr;
	size_t LineStart = 0;
	// The end of the text is allowed as a start; LineStart then becomes size + 1 and the loop
	// ends. A "\r\n" pair just gives an extra empty line, which is skipped.
	while (LineStart <= Text.size())
	{
		size_t LineEnd = Text.find_first_of(u"\r\n", LineStart);
		if (LineEnd == std::u16string::npos)
		{
			LineEnd = Text.size();
		}
		const std::u16string Line = Trim(Text.substr(LineStart, LineEnd - LineStart));
		LineStart = LineEnd + 1;

		if (Line.empty() || Line[0] == u';' || Line[0] == u'#')
		{
			continue;
		}
		if (Line[0] == u'[')
		{
			// Takes the last bracket, so a name may contain ']'. A header without a closing
			// bracket or with "[]" is ignored, and the current section stays in force.
			const size_t Close = Line.rfind(u']');
			if (Close != std::u16string::npos && Close > 1)
			{
				Current = &FindOrAddSection(FString(Trim(Line.substr(1, Close - 1))));
			}
			continue;
		}
		// Entries before the first section header belong nowhere and are dropped.
		if (Current == nullptr)
		{
			continue;
		}

		char16_t Op = 0;
		std::u16string Rest = Line;
		if (Rest[0] == u'+' || Rest[0] == u'-' || Rest[0] == u'.' || Rest[0] == u'!')
		{
			Op = Rest[0];
			Rest = Rest.substr(1);
		}
		const size_t Equals = Rest.find(u'=');
		// Without '=' the whole rest is the key, a form that only '!' accepts.
		const FString Key(Trim(Rest.substr(0, Equals)));
		if (Key.IsEmpty())
		{
			continue;
		}
		if (Op == u'!')
		{
			Current->Remove(Key);
			continue;
		}
		if (Equals == std::u16string::npos)
		{
			continue;
		}
		// Splits at the first '=', so "A=B=C" gives key A and value "B=C". Trimming comes before
		// unquoting, so spaces inside quotes survive.
		const FString Value(Unquote(Trim(Rest.substr(Equals + 1))));
		// For example, K=1, +K=1, +K=2 and .K=1 leave the values 1, 2, 1; a following -K=1 removes
		// the first and leaves 2, 1.
		switch (Op)
		{
		case u'+': Current->AddUnique(Key, Value); break;
		case u'.': Current->Add(Key, Value); break;
		case u'-': Current->RemoveValue(Key, Value); break;
		default: Current->Set(Key, Value); break;
		}
	}
}

bool FConfigFile::Read(const FString& Filename)
{
	std::ifstream Stream(KestoUtf::Utf16ToPathBytes(Filename.GetView()), std::ios::binary);
	if (!Stream)
	{
		return false;
	}
	const std::string Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
	if (Stream.bad())
	{
		return false;
	}
	// Parsing starts only after the whole file has been read, so a failed read leaves this object
	// unchanged.
	ProcessInputFileContents(FString(DecodeFileBytes(Bytes)));
	return true;
}

const FConfigSection* FConfigFile::FindSection(const FString& Section) const
{
	const auto Found = Sections.find(Section);
	return Found != Sections.end() ? &Found->second : nullptr;
}

FConfigSection& FConfigFile::FindOrAddSection(const FString& Section)
{
	auto Found = Sections.find(Section);
	if (Found == Sections.end())
	{
		// Names are recorded once, in order of first appearance and with that spelling.
		SectionOrder.push_back(Section);
		Found = Sections.emplace(Section, FConfigSection()).first;
	}
	return Found->second;
}

void FConfigFile::GetSectionNames(TArray<FString>& OutNames) const
{
	for (const FString& Name : SectionOrder)
	{
		OutNames.Add(Name);
	}
}

// FConfigCacheIni

FConfigFile* FConfigCacheIni::FindLocked(const FString& Filename, bool bCreate)
{
	// The caller must hold Mutex, here and for as long as it uses the returned pointer.
	const std::string Key = Filename.ToUTF8();
	auto Found = Files.find(Key);
	if (Found != Files.end())
	{
		return Found->second.get();
	}
	std::unique_ptr<FConfigFile> File = std::make_unique<FConfigFile>();
	// A missing file is cached as empty, so it is not looked for again at every query.
	const bool bRead = !Filename.IsEmpty() && File->Read(Filename);
	if (!bRead && !bCreate)
	{
		// The null entry marks a file that could not be read. Later lookups return it without
		// touching the disk, until a load or a set replaces it or it is unloaded.
		Files.emplace(Key, nullptr);
		return nullptr;
	}
	FConfigFile* Result = File.get();
	Files.emplace(Key, std::move(File));
	return Result;
}

const FString* FConfigCacheIni::FindValueLocked(const TCHAR* Section, const TCHAR* Key, const FString& Filename)
{
	if (Section == nullptr || Key == nullptr)
	{
		return nullptr;
	}
	const FConfigFile* File = FindLocked(Filename, false);
	const FConfigSection* Found = File != nullptr ? File->FindSection(FString(Section)) : nullptr;
	return Found != nullptr ? Found->Find(FString(Key)) : nullptr;
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	const FString* Found = FindValueLocked(Section, Key, Filename);
	if (Found == nullptr)
	{
		return false;
	}
	// Copied while the lock is held, because Found points into a section that another thread may
	// change afterwards.
	Value = *Found;
	return true;
}

namespace
{
	// Looks the text up and converts it; the output changes only on a hit.
	template <typename ValueType, typename ConvertType>
	bool GetConverted(FConfigCacheIni& Config, const TCHAR* Section, const TCHAR* Key, ValueType& Value, const FString& Filename, ConvertType Convert)
	{
		FString Text;
		// GetString takes and releases the lock itself, so the conversion runs outside it.
		if (!Config.GetString(Section, Key, Text, Filename))
		{
			return false;
		}
		Value = static_cast<ValueType>(Convert(Text));
		return true;
	}
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename)
{
	// Out of range clamps, as FCString::Atoi does.
	return GetConverted(*this, Section, Key, Value, Filename,
		[](const FString& Text) { return std::clamp<int64>(ParseInt64(Text), MIN_int32, MAX_int32); });
}

bool FConfigCacheIni::GetInt64(const TCHAR* Section, const TCHAR* Key, int64& Value, const FString& Filename)
{
	return GetConverted(*this, Section, Key, Value, Filename, ParseInt64);
}

bool FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename)
{
	return GetConverted(*this, Section, Key, Value, Filename, ParseDouble);
}

bool FConfigCacheIni::GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename)
{
	return GetConverted(*this, Section, Key, Value, Filename, ParseDouble);
}

bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename)
{
	return GetConverted(*this, Section, Key, Value, Filename, ParseBool);
}

int32 FConfigCacheIni::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Values, const FString& Filename)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// Unlike the single-value getters, this clears the output even when nothing is found, and then
	// returns 0.
	Values.Reset();
	const FConfigFile* File = (Section != nullptr && Key != nullptr) ? FindLocked(Filename, false) : nullptr;
	const FConfigSection* Found = File != nullptr ? File->FindSection(FString(Section)) : nullptr;
	if (Found != nullptr)
	{
		Found->MultiFind(FString(Key), Values);
	}
	return Values.Num();
}

void FConfigCacheIni::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename)
{
	if (Section == nullptr || Key == nullptr)
	{
		return;
	}
	std::lock_guard<std::mutex> Lock(Mutex);
	const std::string PathKey = Filename.ToUTF8();
	// The slot is null both for an unknown name and for a file marked unreadable; either one gets
	// an empty file in memory, without a read from disk.
	std::unique_ptr<FConfigFile>& Slot = Files[PathKey];
	if (Slot == nullptr)
	{
		Slot = std::make_unique<FConfigFile>();
	}
	Slot->FindOrAddSection(FString(Section)).Set(FString(Key), FString(Value != nullptr ? Value : u""));
}

void FConfigCacheIni::SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Filename)
{
	SetString(Section, Key, *FString::FromInt(Value), Filename);
}

void FConfigCacheIni::SetBool(const TCHAR* Section, const TCHAR* Key, bool Value, const FString& Filename)
{
	// ParseBool ignores case, so these words read back as the same value.
	SetString(Section, Key, Value ? u"True" : u"False", Filename);
}

void FConfigCacheIni::SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Filename)
{
	SetString(Section, Key, *FString::SanitizeFloat(Value), Filename);
}

bool FConfigCacheIni::LoadFile(const FString& Filename)
{
	std::unique_ptr<FConfigFile> File = std::make_unique<FConfigFile>();
	// Reads before taking the lock, so slow file access does not hold up other threads' queries.
	const bool bRead = File->Read(Filename);
	std::lock_guard<std::mutex> Lock(Mutex);
	// Replaces the cached file even when the read failed; the entry is then empty and IsLoaded
	// reports true.
	Files[Filename.ToUTF8()] = std::move(File);
	return bRead;
}

void FConfigCacheIni::LoadFromString(const FString& Filename, const FString& Contents)
{
	std::unique_ptr<FConfigFile> File = std::make_unique<FConfigFile>();
	File->ProcessInputFileContents(Contents);
	std::lock_guard<std::mutex> Lock(Mutex);
	Files[Filename.ToUTF8()] = std::move(File);
}

void FConfigCacheIni::UnloadFile(const FString& Filename)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// Also forgets an unreadable mark and values set in memory; the next query tries the disk
	// again.
	Files.erase(Filename.ToUTF8());
}

void FConfigCacheIni::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Files.clear();
}

bool FConfigCacheIni::IsLoaded(const FString& Filename) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	const auto Found = Files.find(Filename.ToUTF8());
	// A null entry is only the mark of a failed lookup and does not count as loaded.
	return Found != Files.end() && Found->second != nullptr;
}

void FConfigCacheIni::InitializeConfigSystem(const FString& ConfigDir)
{
	FString Dir = ConfigDir;
	// "Config" becomes "Config/", giving "Config/DefaultGame.ini"; an empty directory stays empty,
	// so the names are relative to the working directory.
	if (!Dir.IsEmpty() && !Dir.EndsWith(TEXT("/")))
	{
		Dir += TEXT("/");
	}
	GGameIni = Dir + TEXT("DefaultGame.ini");
	GEngineIni = Dir + TEXT("DefaultEngine.ini");
	GConfig->LoadFile(GGameIni);
	GConfig->LoadFile(GEngineIni);
}
