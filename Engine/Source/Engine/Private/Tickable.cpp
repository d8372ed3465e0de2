/*
 * Keeps one process-wide list of tickable objects and ticks them in the order they were
 * constructed. Constructors append to the list; destructors take the object out, or only null its
 * entry while a pass is running.
 */
#include "Tickable.h"

#include "Async/Async.h"
#include "Misc/AssertionMacros.h"

#include <vector>

namespace
{
	struct FTickableList
	{
		// Null where an object left during a pass; compacted after the pass.
		std::vector<FTickableGameObject*> Objects;
		int32 PassDepth = 0;
	};

	FTickableList& List()
	{
		// Never deleted, so destructors that run at program exit still find the list.
		static FTickableList* Instance = new FTickableList();
		return *Instance;
	}
}

FTickableGameObject::FTickableGameObject()
{
	List().Objects.push_back(this);
}

FTickableGameObject::~FTickableGameObject()
{
	FTickableList& L = List();
	for (FTickableGameObject*& Entry : L.Objects)
	{
		if (Entry == this)
		{
			Entry = nullptr;
		}
	}
	if (L.PassDepth == 0)
	{
		std::erase(L.Objects, nullptr);
	}
}

void FTickableGameObject::TickObjects(UWorld* World, float DeltaSeconds)
{
	(void)World;
	checkf(IsInGameThread(), TEXT("FTickableGameObject::TickObjects runs on the game thread"));
	FTickableList& L = List();
	++L.PassDepth;
	// Fixed before the walk: objects constructed by a Tick land beyond it.
	const size_t Count = L.Objects.size();
	for (size_t I = 0; I < Count; ++I)
	{
		FTickableGameObject* Object = L.Objects[I];
		if (Object != nullptr && Object->IsTickable())
		{
			Object->Tick(DeltaSeconds);
		}
	}
	// An outer pass still walks by index, so only the outermost one compacts.
	if (--L.PassDepth == 0)
	{
		std::erase(L.Objects, nullptr);
	}
}

int32 FTickableGameObject::NumRegistered()
{
	int32 Count = 0;
	for (FTickableGameObject* Object : List().Objects)
	{
		Count += Object != nullptr ? 1 : 0;
	}
	return Count;
}
