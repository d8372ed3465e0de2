#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One section of a configuration file: keys in file order, each with one or more
// values. Keys are compared without regard to case. Every operation finds its key
// through an index (and a value of the key through the key's own index), so reading
// a file takes time in proportion to its length.
class FConfigSection
{
public:
	struct FEntry
	{
		FString Key;
		FString Value;
	};

	// The first value of the key, or none.
	const FString* Find(const FString& Key) const;

	// All values of the key, in order.
	void MultiFind(const FString& Key, TArray<FString>& OutValues) const;

	// Replaces every value of the key with this one (in the key's first place).
	void Set(const FString& Key, const FString& Value);

	// Adds a value (AddUnique: only if the key does not hold that value already).
	void Add(const FString& Key, const FString& Value);
	void AddUnique(const FString& Key, const FString& Value);

	// Removes one value of the key (its first), or every value of the key.
	void RemoveValue(const FString& Key, const FString& Value);
	void Remove(const FString& Key);

	// Every entry in file order.
	std::vector<FEntry> GetEntries() const;

private:
	struct FSlot
	{
		FEntry Entry;
		bool bAlive = true;
	};
	// Slot numbers in file order (they only grow). A list may hold slots
	// erased since, but never at its front (Slots[Head]).
	struct FSlotList
	{
		std::vector<size_t> Slots;
		size_t Head = 0;
		size_t Front() const { return Slots[Head]; }
		bool IsEmpty() const { return Head == Slots.size(); }
	};
	struct FKeyEntries
	{
		FSlotList Order;
		size_t NumAlive = 0;
	};

	const FKeyEntries* FindKey(const FString& Key) const;
	void Append(const FString& Key, const FString& Value);
	void EraseFirstWithValue(const std::u16string& Folded, const FString& Value);
	void DropErasedFront(FSlotList& List) const;
	void CompactIfSparse();

	std::vector<FSlot> Slots;
	size_t NumErased = 0;
	// Keyed by the ASCII-folded key.
	std::unordered_map<std::u16string, FKeyEntries> Keys;
	// Keyed by the folded key, a NUL and the value (compared exactly).
	std::unordered_map<std::u16string, FSlotList> KeyValues;
};

// One parsed ini file. Section names are compared without regard to case.
class FConfigFile
{
public:
	// Parses ini text: "[Section]" headers, "Key=Value" lines (replacing the key's
	// values), "+Key=Value" (add unless present), ".Key=Value" (add), "-Key=Value"
	// (remove that value), "!Key" (remove the key), ';' and '#' comment lines. Values
	// are trimmed; a value in double quotes loses its quotes and its \" and \\ escapes.
	void ProcessInputFileContents(const FString& Contents);

	// Reads a file as UTF-8 (with or without a byte-order mark) or UTF-16 with a
	// byte-order mark. False if it cannot be read.
	bool Read(const FString& Filename);

	const FConfigSection* FindSection(const FString& Section) const;
	FConfigSection& FindOrAddSection(const FString& Section);

	void GetSectionNames(TArray<FString>& OutNames) const;

private:
	struct FLess
	{
		bool operator()(const FString& A, const FString& B) const;
	};
	std::vector<FString> SectionOrder;
	std::map<FString, FConfigSection, FLess> Sections;
};

// The configuration cache. Files are named by their path; a file that is asked for and
// not in the cache yet is read from disk on first use (and remembered as missing if it
// does not exist). A lookup that finds nothing leaves the output untouched and answers
// false.
class FConfigCacheIni
{
public:
	bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename);
	bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename);
	bool GetInt64(const TCHAR* Section, const TCHAR* Key, int64& Value, const FString& Filename);
	bool GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename);
	bool GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename);
	// True for "True", "Yes", "On" (any case) or a non-zero number.
	bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename);
	// Every value of the key; answers how many.
	int32 GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& Values, const FString& Filename);

	// Changes the cached value (nothing is written to disk).
	void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename);
	void SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Filename);
	void SetBool(const TCHAR* Section, const TCHAR* Key, bool Value, const FString& Filename);
	void SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Filename);

	// (Re)reads a file into the cache. False if it cannot be read; the cache then holds
	// it as empty.
	bool LoadFile(const FString& Filename);

	// Puts ini text into the cache under a name, in place of what was there.
	void LoadFromString(const FString& Filename, const FString& Contents);

	// Forgets a file, or every file.
	void UnloadFile(const FString& Filename);
	void Clear();

	bool IsLoaded(const FString& Filename) const;

	// Reads Default<Base>.ini of the config folder for Game and Engine, and points
	// GGameIni and GEngineIni at them. The engine loop calls this at pre-initialisation.
	static void InitializeConfigSystem(const FString& ConfigDir);

private:
	// Cached file or none; reads it on first use. Caller holds Mutex.
	FConfigFile* FindLocked(const FString& Filename, bool bCreate);
	const FString* FindValueLocked(const TCHAR* Section, const TCHAR* Key, const FString& Filename);

	mutable std::mutex Mutex;
	// Keyed by the path as given (UTF-8): paths are case-sensitive here.
	std::map<std::string, std::unique_ptr<FConfigFile>> Files;
};

// Never null: the cache exists from static initialisation on.
extern FConfigCacheIni* GConfig;

// Paths of the game and engine configuration files (set at pre-initialisation).
extern FString GGameIni;
extern FString GEngineIni;
