#pragma once

// How both socket kinds turn host text into an address: numeric text or the host-name
// cache at once, otherwise an asynchronous query whose result reaches the game thread.

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "Templates/Function.h"

class UObject;

namespace SecureSocketHosts
{
	// Numeric text, else the cache; null when neither knows the host.
	TSharedPtr<FInternetAddr> ResolveNow(const FString& Host, FName ProtocolType);

	// Resolves on a worker (storing the first address in the cache) and calls Done on the
	// game thread with it, or with null, if Owner still exists then. Owner is in the root
	// set while the query runs.
	void ResolveAsync(UObject* Owner, const FString& Host, FName ProtocolType, TFunction<void(TSharedPtr<FInternetAddr>)> Done);

	// Resolves on a worker and stores the first address in the cache.
	void CacheInBackground(const FString& Host);
}
