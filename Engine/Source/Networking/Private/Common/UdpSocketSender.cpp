/*
 * Sends datagrams from a thread of its own, so callers only queue them. Send and Stop change the
 * shared state under one lock and wake the thread, which sends in queue order and counts what it
 * had to give up.
 */
#include "Common/UdpSocketSender.h"

#include "HAL/RunnableThread.h"
#include "IPAddress.h"
#include "Sockets.h"

FUdpSocketSender::FUdpSocketSender(FSocket* InSocket, const TCHAR* ThreadDescription) : Socket(InSocket)
{
	Thread = FRunnableThread::Create(this, ThreadDescription, 128 * 1024, TPri_AboveNormal);
}

FUdpSocketSender::~FUdpSocketSender()
{
	if (Thread != nullptr)
	{
		Thread->Kill(true);
		delete Thread;
	}
}

bool FUdpSocketSender::Send(const TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>& Data, const FIPv4Endpoint& Recipient)
{
	{
		std::lock_guard<std::mutex> Guard(Lock);
		if (bStopping || Thread == nullptr)
		{
			// False means the packet was not queued; true promises only queuing, not delivery.
			return false;
		}
		Queue.push_back(FPacket{Data, Recipient});
	}
	Wake.notify_one();
	return true;
}

void FUdpSocketSender::Stop()
{
	{
		std::lock_guard<std::mutex> Guard(Lock);
		bStopping = true;
	}
	Wake.notify_one();
}

int64 FUdpSocketSender::GetDroppedCount() const
{
	std::lock_guard<std::mutex> Guard(Lock);
	return Dropped;
}

uint32 FUdpSocketSender::Run()
{
	for (;;)
	{
		std::unique_lock<std::mutex> Guard(Lock);
		Wake.wait(Guard, [this] { return bStopping || !Queue.empty(); });
		// The wait ends with an empty queue only when stopping, so packets queued before Stop are
		// still tried.
		if (Queue.empty())
		{
			return 0;
		}
		FPacket Packet = Queue.front();
		Queue.pop_front();
		// Sending happens unlocked so that callers of Send do not wait for the network.
		Guard.unlock();

		const TSharedRef<FInternetAddr> Destination = Packet.Recipient.ToInternetAddr();
		int32 Sent = 0;
		bool bSent = Socket != nullptr && Socket->SendTo(Packet.Data->GetData(), Packet.Data->Num(), Sent, *Destination);
		// A full buffer drains quickly; give it a moment before giving the datagram up.
		for (int32 Retry = 0; !bSent && Retry < 100 && Socket != nullptr && Socket->GetNativeSocket() >= 0; ++Retry)
		{
			if (!Socket->Wait(ESocketWaitConditions::WaitForWrite, FTimespan::FromMilliseconds(1)))
			{
				// Up to 100 waits of 1 ms, so a stuck socket holds up the queue for about 0.1 s
				// per packet.
				continue;
			}
			bSent = Socket->SendTo(Packet.Data->GetData(), Packet.Data->Num(), Sent, *Destination);
			if (!bSent)
			{
				// The socket was writable yet refused the datagram, so a full buffer is not the
				// reason.
				break;
			}
		}
		if (!bSent)
		{
			Guard.lock();
			++Dropped;
		}
	}
}
