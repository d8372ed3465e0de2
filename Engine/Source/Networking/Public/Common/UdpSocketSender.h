#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/Runnable.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Templates/SharedPointer.h"

class FSocket;
class FRunnableThread;

// Sends datagrams on its own thread, in the order they were handed over. A datagram the
// system refuses (no route, a full buffer that stays full) is dropped and counted.
class FUdpSocketSender : public FRunnable
{
public:
	FUdpSocketSender(FSocket* InSocket, const TCHAR* ThreadDescription);
	// Sends what is queued already, then stops the thread.
	~FUdpSocketSender() override;

	bool Send(const TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>& Data, const FIPv4Endpoint& Recipient);

	uint32 Run() override;
	void Stop() override;

	int64 GetDroppedCount() const;
	const FRunnableThread* GetThread() const { return Thread; }

private:
	struct FPacket
	{
		TSharedRef<TArray<uint8>, ESPMode::ThreadSafe> Data;
		FIPv4Endpoint Recipient;
	};

	FSocket* Socket;
	mutable std::mutex Lock;
	std::condition_variable Wake;
	std::deque<FPacket> Queue;
	bool bStopping = false;
	int64 Dropped = 0;
	FRunnableThread* Thread = nullptr;
};
