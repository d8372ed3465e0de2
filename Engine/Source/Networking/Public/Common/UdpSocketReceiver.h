#pragma once

#include <atomic>

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/PlatformAffinity.h"
#include "HAL/Runnable.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Misc/Timespan.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

class FSocket;
class FRunnableThread;

// One received datagram; shared between threads without copies.
class FArrayReader : public TArray<uint8>
{
};
using FArrayReaderPtr = TSharedPtr<FArrayReader, ESPMode::ThreadSafe>;

// Called on the receiver's thread once per datagram.
class FOnSocketDataReceived
{
public:
	template <typename F>
	void BindLambda(F&& Function) { Callback = TFunction<void(const FArrayReaderPtr&, const FIPv4Endpoint&)>(std::forward<F>(Function)); }
	void Unbind() { Callback = nullptr; }
	bool IsBound() const { return static_cast<bool>(Callback); }
	void ExecuteIfBound(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender) const
	{
		if (Callback)
		{
			Callback(Data, Sender);
		}
	}

private:
	TFunction<void(const FArrayReaderPtr&, const FIPv4Endpoint&)> Callback;
};

// Reads a UDP socket on its own thread and reports each datagram (at most 65507 bytes)
// with its sender. The thread sleeps until a datagram arrives or Stop is called, so an
// idle receiver costs nothing whatever wait time it was given (the wait time is kept for
// callers; Stop needs no polling). Bind before Start; the callback must not be changed
// while running.
class FUdpSocketReceiver : public FRunnable
{
public:
	static constexpr int32 MaxReadBufferSize = 65507;

	FUdpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName);
	~FUdpSocketReceiver() override;

	FOnSocketDataReceived& OnDataReceived() { return DataReceivedDelegate; }
	void SetMaxReadBufferSize(uint32 InSize) { MaxReadBuffer = InSize; }

	// Starts the thread (once).
	void Start(uint32 StackSize = 128 * 1024, EThreadPriority Priority = TPri_AboveNormal);
	uint32 Run() override;
	// Asks the thread to end; the destructor joins it, after which no callback runs.
	void Stop() override;

	const FRunnableThread* GetThread() const { return Thread; }
	const FTimespan& GetWaitTime() const { return WaitTime; }

private:
	FSocket* Socket;
	FTimespan WaitTime;
	FString ThreadName;
	uint32 MaxReadBuffer = MaxReadBufferSize;
	FOnSocketDataReceived DataReceivedDelegate;
	FRunnableThread* Thread = nullptr;
	std::atomic<bool> bStopping{false};
	int WakeDescriptor = -1;
};
