#pragma once

// The object table and the other internals shared by the module's sources.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "UObject/Detail/All.h"

namespace KestoObjects
{
	enum class ELogLevel
	{
		Warning,
		Error
	};

	void WriteLog(ELogLevel Level, const FString& Message);

	template <typename... Types>
	void LogError(const TCHAR* Fmt, Types... Args)
	{
		WriteLog(ELogLevel::Error, FString::Printf(Fmt, Args...));
	}

	template <typename... Types>
	void LogWarning(const TCHAR* Fmt, Types... Args)
	{
		WriteLog(ELogLevel::Warning, FString::Printf(Fmt, Args...));
	}

	// Allocates memory for an object, enters the construction context and
	// runs Constructor (the native part's constructor); Class may be null
	// while the reflection objects bootstrap themselves.
	UObject* AllocateObject(UClass* Class, int32 Size, int32 Alignment, FClassConstructorPtr Constructor, UObject* Outer, FName Name,
		EObjectFlags Flags);
	// Runs the destructors and frees the memory.
	void FreeObject(UObject* Object);

	bool IsAbstractForConstruction(const UClass* Class);

	// After Property was copied from Template into Object: references (also in
	// arrays) to objects directly inside Template become references to the
	// objects of the same names inside Object (none when it has no such part).
	void InstanceSubobjectReferences(const FProperty* Property, UObject* Object, const UObject* Template);
}

// The global object table: slots with object pointer, serial number and
// internal flags. Slots live in fixed chunks that never move, so a weak
// pointer can be resolved on any thread without a lock.
class FObjectTable
{
public:
	struct FItem
	{
		std::atomic<UObject*> Object{nullptr};
		std::atomic<int32> SerialNumber{0};
		std::atomic<int32> Flags{0};
	};

	static FObjectTable& Get();

	int32 Allocate(UObject* Object);
	void Free(int32 Index);
	FItem* GetItem(int32 Index) const;
	int32 Num() const { return NumSlots.load(std::memory_order_acquire); }
	int32 NumLive() const { return LiveCount.load(std::memory_order_relaxed); }

	void AddName(UObject* Object);
	void RemoveName(UObject* Object);
	UObject* FindName(const UObject* Outer, FName Name) const;
	UObject* FindFirstName(FName Name, const UClass* Class) const;

	std::recursive_mutex& GetMutex() { return Mutex; }

	// Private fields of objects, for the model's own code.
	static void SetOuter(UObject* Object, UObject* Outer) { Object->OuterPrivate = Outer; }
	static void SetName(UObject* Object, FName Name) { Object->NamePrivate = Name; }
	static void ForgetDefaultObject(UClass* Class) { Class->ClassDefaultObject.store(nullptr, std::memory_order_release); }

private:
	static constexpr int32 ChunkSize = 1 << 16;
	static constexpr int32 MaxChunks = 1 << 12;

	static uint64 NameKey(FName Name) { return (static_cast<uint64>(Name.GetComparisonIndex()) << 32) | static_cast<uint32>(Name.GetNumber()); }

	// Names are looked up inside one outer (every NewObject asks), and by name alone
	// for paths without an outer; both kinds of lookup and removal cost what one
	// object's entries do, not what every object of that name does.
	struct FOuterName
	{
		const UObject* Outer;
		uint64 Name;
		bool operator==(const FOuterName& Other) const { return Outer == Other.Outer && Name == Other.Name; }
	};
	struct FOuterNameHash
	{
		size_t operator()(const FOuterName& Key) const
		{
			return std::hash<uint64>()(Key.Name) ^ (std::hash<const UObject*>()(Key.Outer) * 0x9E3779B97F4A7C15ull);
		}
	};

	mutable std::recursive_mutex Mutex;
	std::atomic<FItem*> Chunks[MaxChunks] = {};
	std::atomic<int32> NumSlots{0};
	std::atomic<int32> LiveCount{0};
	std::vector<int32> FreeSlots;
	int32 NextSerial = 1;
	std::unordered_multimap<FOuterName, UObject*, FOuterNameHash> NamesInOuter;
	std::unordered_map<uint64, std::unordered_set<UObject*>> Names;
};
