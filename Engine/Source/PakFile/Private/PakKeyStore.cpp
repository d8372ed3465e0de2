#include "PakKeyStore.h"

#include "Misc/CoreDelegates.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
	struct FStore
	{
		std::mutex Mutex;
		std::map<FPakGuid, FPakAesKey> Keys;
	};

	FStore& Store()
	{
		// Never destroyed: keys may be asked for while other statics are torn down.
		static FStore* Instance = new FStore();
		return *Instance;
	}

	// Subscribes when the module is loaded, before any content can register a key.
	struct FListenFromStartUp
	{
		FListenFromStartUp()
		{
			FCoreDelegates::GetRegisterEncryptionKeyMulticastDelegate().AddLambda([](const FGuid& Guid, const FAES::FAESKey& Key)
			{
				FPakAesKey Bytes{};
				std::copy(std::begin(Key.Key), std::end(Key.Key), Bytes.begin());
				FPakKeyStore::RegisterKey(FPakGuid{Guid.A, Guid.B, Guid.C, Guid.D}, Bytes);
			});
		}
	} ListenFromStartUp;
}

void FPakKeyStore::RegisterKey(const FPakGuid& Guid, const FPakAesKey& Key)
{
	std::lock_guard<std::mutex> Lock(Store().Mutex);
	Store().Keys[Guid] = Key;
}

std::optional<FPakAesKey> FPakKeyStore::FindKey(const FPakGuid& Guid)
{
	std::lock_guard<std::mutex> Lock(Store().Mutex);
	const auto It = Store().Keys.find(Guid);
	if (It == Store().Keys.end()) return std::nullopt;
	return It->second;
}

FPakKeyLookup FPakKeyStore::Lookup()
{
	return [](const FPakGuid& Guid) { return FindKey(Guid); };
}
