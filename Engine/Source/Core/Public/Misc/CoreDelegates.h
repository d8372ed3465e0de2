#pragma once

// Process-wide engine events that modules subscribe to at start-up.

#include "CoreTypes.h"
#include "Misc/AES.h"
#include "Misc/Guid.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

struct FDelegateHandle
{
	uint64 Id = 0;
	bool IsValid() const { return Id != 0; }
	friend bool operator==(const FDelegateHandle& X, const FDelegateHandle& Y) { return X.Id == Y.Id; }
};

// A list of callbacks called in the order they were added; Broadcast calls a copy of the
// list, so a callback may add or remove others.
template <typename... ArgTypes>
class TCoreMulticastDelegate
{
public:
	using FCallback = std::function<void(ArgTypes...)>;

	FDelegateHandle AddLambda(FCallback Callback)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		const FDelegateHandle Handle{++LastId};
		Callbacks.emplace_back(Handle.Id, std::move(Callback));
		return Handle;
	}
	FDelegateHandle AddStatic(void (*Function)(ArgTypes...)) { return AddLambda(Function); }
	bool Remove(FDelegateHandle Handle)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (auto It = Callbacks.begin(); It != Callbacks.end(); ++It)
		{
			if (It->first == Handle.Id)
			{
				Callbacks.erase(It);
				return true;
			}
		}
		return false;
	}
	void Broadcast(ArgTypes... Args) const
	{
		std::vector<std::pair<uint64, FCallback>> Copy;
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Copy = Callbacks;
		}
		for (auto& Entry : Copy) Entry.second(Args...);
	}
	// For the fatal paths (a failed check, a fatal signal): no copy, no allocation, and
	// only a try of the lock, because the failing thread may hold it. A callback must not
	// add or remove callbacks from here. Answers false when the lock was held.
	bool BroadcastOnFatalPath(ArgTypes... Args) const
	{
		std::unique_lock<std::mutex> Lock(Mutex, std::try_to_lock);
		if (!Lock.owns_lock())
		{
			return false;
		}
		for (const auto& Entry : Callbacks) Entry.second(Args...);
		return true;
	}
	bool IsBound() const
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return !Callbacks.empty();
	}

private:
	mutable std::mutex Mutex;
	std::vector<std::pair<uint64, FCallback>> Callbacks;
	uint64 LastId = 0;
};

using FSimpleMulticastDelegate = TCoreMulticastDelegate<>;

class FCoreDelegates
{
public:
	// The engine is handling a fatal error (a failed check, a Fatal log line, a fatal
	// signal): broadcast once per process, on the failing thread, by
	// FPlatformMisc::HandleSystemError. Callbacks must not allocate or take locks that
	// another thread may hold.
	static FSimpleMulticastDelegate& OnHandleSystemError;

	// The application goes to the background / has come back (mobile platforms; nothing
	// broadcasts them on Linux, but listeners subscribe the same way).
	static FSimpleMulticastDelegate& ApplicationWillEnterBackgroundDelegate;
	static FSimpleMulticastDelegate& ApplicationHasEnteredForegroundDelegate;

	// (key GUID, AES-256 key): a key for encrypted packages; the pak layer's key store listens.
	using FRegisterEncryptionKeyMulticastDelegate = TCoreMulticastDelegate<const FGuid&, const FAES::FAESKey&>;
	static FRegisterEncryptionKeyMulticastDelegate& GetRegisterEncryptionKeyMulticastDelegate();
};
