// The process-wide store of AES keys for encrypted packages, by key GUID. It listens to the
// engine's register-encryption-key delegate from the moment this module is loaded, so a key
// registered before any pak layer exists is kept.
#pragma once

#include "PakEntry.h"
#include "PakReader.h"

#include <optional>

class FPakKeyStore
{
public:
	// A later key for the same GUID replaces the earlier one.
	static void RegisterKey(const FPakGuid& Guid, const FPakAesKey& Key);
	static std::optional<FPakAesKey> FindKey(const FPakGuid& Guid);
	// For FPakReader: finds keys in this store.
	static FPakKeyLookup Lookup();
};
