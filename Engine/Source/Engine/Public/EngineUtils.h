#pragma once

#include "Engine/World.h"

// The actors of a world of class T (or a subclass), in spawn order, skipping
// actors that are being destroyed. The list is taken when the iterator is made:
// actors spawned meanwhile are not visited, actors destroyed meanwhile are skipped.
template <typename T = AActor>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World, UClass* InClass = T::StaticClass())
	{
		if (World != nullptr)
		{
			for (AActor* Actor : World->GetActors())
			{
				if (Actor != nullptr && Actor->IsA(InClass))
				{
					Snapshot.Add(TWeakObjectPtr<AActor>(Actor));
				}
			}
		}
		Skip();
	}

	explicit operator bool() const { return Index < Snapshot.Num(); }
	T* operator*() const { return static_cast<T*>(Snapshot[Index].Get()); }
	T* operator->() const { return **this; }
	TActorIterator& operator++()
	{
		++Index;
		Skip();
		return *this;
	}

private:
	void Skip()
	{
		while (Index < Snapshot.Num())
		{
			AActor* Actor = Snapshot[Index].Get();
			if (Actor != nullptr && !Actor->IsActorBeingDestroyed())
			{
				return;
			}
			++Index;
		}
	}

	TArray<TWeakObjectPtr<AActor>> Snapshot;
	int32 Index = 0;
};

// For range-based loops: for (AMyActor* A : TActorRange<AMyActor>(World)).
template <typename T = AActor>
class TActorRange
{
public:
	explicit TActorRange(const UWorld* World, UClass* InClass = T::StaticClass())
	{
		for (TActorIterator<T> It(World, InClass); It; ++It)
		{
			Actors.Add(*It);
		}
	}
	T* const* begin() const { return Actors.GetData(); }
	T* const* end() const { return Actors.GetData() + Actors.Num(); }

private:
	TArray<T*> Actors;
};
