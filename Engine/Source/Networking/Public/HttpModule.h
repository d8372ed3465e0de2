#pragma once

#include "CoreMinimal.h"
#include "HttpFwd.h"

// The entry point of HTTP: creates requests and holds the defaults they start with.
// All transfers of the process share one worker thread. Settings are read when a
// request starts; change them on the game thread.
class FHttpModule
{
public:
	static FHttpModule& Get();

	FHttpRequestRef CreateRequest();

	// Default longest duration of a whole request, in seconds; 0 means none (the default,
	// so that a large download may take as long as it needs while data keeps coming).
	float GetHttpTimeout() const { return HttpTimeout; }
	void SetHttpTimeout(float Seconds) { HttpTimeout = Seconds; }
	// Longest wait for a connection, in seconds (default 30).
	float GetHttpConnectionTimeout() const { return HttpConnectionTimeout; }
	void SetHttpConnectionTimeout(float Seconds) { HttpConnectionTimeout = Seconds; }
	// Longest time a running request may go without a byte moving, in seconds
	// (default 30): a stalled server ends the request instead of holding it forever.
	float GetHttpActivityTimeout() const { return HttpActivityTimeout; }
	void SetHttpActivityTimeout(float Seconds) { HttpActivityTimeout = Seconds; }
	// "host:port" of an HTTP proxy; empty (the default) means a direct connection.
	// Proxies named in the environment are not used.
	const FString& GetProxyAddress() const { return ProxyAddress; }
	void SetProxyAddress(const FString& Address) { ProxyAddress = Address; }

private:
	float HttpTimeout = 0.0f;
	float HttpConnectionTimeout = 30.0f;
	float HttpActivityTimeout = 30.0f;
	FString ProxyAddress;
};
