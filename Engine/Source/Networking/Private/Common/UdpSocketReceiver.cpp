/*
 * Receives datagrams on a thread of its own and hands each to a delegate. The thread sleeps in
 * poll on two descriptors, the socket and an eventfd that Stop writes to, so it can be woken
 * without traffic. The socket is not closed here and must outlive the thread.
 */
#include "Common/UdpSocketReceiver.h"

#include "HAL/RunnableThread.h"
#include "IPAddress.h"
#include "Sockets.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

FUdpSocketReceiver::FUdpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName)
	: Socket(InSocket), WaitTime(InWaitTime), ThreadName(InThreadName)
{
	WakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FUdpSocketReceiver::~FUdpSocketReceiver()
{
	if (Thread != nullptr)
	{
		// The thread must have ended before the wake descriptor it polls is closed.
		Thread->Kill(true);
		delete Thread;
		Thread = nullptr;
	}
	if (WakeDescriptor >= 0)
	{
		::close(WakeDescriptor);
	}
}

void FUdpSocketReceiver::Start(uint32 StackSize, EThreadPriority Priority)
{
	if (Thread == nullptr)
	{
		Thread = FRunnableThread::Create(this, *ThreadName, StackSize, Priority);
	}
}

void FUdpSocketReceiver::Stop()
{
	// Set before the write, so the woken thread finds the flag already true.
	bStopping.store(true);
	const uint64 One = 1;
	if (WakeDescriptor >= 0)
	{
		// Nothing reads the eventfd back, so it stays readable and a Stop that comes just before
		// the poll still wakes it.
		[[maybe_unused]] ssize_t Written = ::write(WakeDescriptor, &One, sizeof(One));
	}
}

uint32 FUdpSocketReceiver::Run()
{
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized(static_cast<int32>(MaxReadBuffer));
	while (!bStopping.load())
	{
		const int Descriptor = Socket ? Socket->GetNativeSocket() : -1;
		if (Descriptor < 0)
		{
			break;
		}
		pollfd Polls[2] = {{Descriptor, POLLIN, 0}, {WakeDescriptor, POLLIN, 0}};
		// Only a datagram or Stop wakes the thread, so an idle receiver costs nothing.
		const int Ready = ::ppoll(Polls, 2, nullptr, nullptr);
		if (Ready < 0 && errno != EINTR)
		{
			break;
		}
		if (Ready <= 0 || bStopping.load())
		{
			continue;
		}
		if (Polls[0].revents & POLLNVAL)
		{
			break;
		}
		if (Polls[0].revents & POLLERR)
		{
			// A queued socket error (an ICMP answer) is read and forgotten, or poll would
			// report it forever.
			int Error = 0;
			socklen_t Length = sizeof(Error);
			::getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &Error, &Length);
		}
		// Takes all waiting datagrams before polling again; RecvFrom fails once a non-blocking
		// socket has none left.
		while (!bStopping.load())
		{
			FInternetAddr Source;
			int32 Read = 0;
			if (!Socket->RecvFrom(Buffer.GetData(), Buffer.Num(), Read, Source))
			{
				break;
			}
			// Each datagram gets its own copy because Buffer is overwritten by the next read.
			FArrayReaderPtr Datagram = MakeShared<FArrayReader, ESPMode::ThreadSafe>();
			Datagram->Append(Buffer.GetData(), Read);
			// The delegate runs on this receiver thread, not on the game thread.
			DataReceivedDelegate.ExecuteIfBound(Datagram, FIPv4Endpoint(Source));
		}
	}
	return 0;
}
