/*
 * Runs the socket side of one console link: the worker thread connects, then loops sending queued
 * messages and cutting received bytes into objects, while other threads only queue text and signal
 * an eventfd. Whatever happens on the socket goes back as a task on the game thread, stamped with
 * the generation the worker was built with. One thread at a time may pop from the queue: the
 * worker while it runs, the destroying thread once the worker has been joined.
 */
#include "KelvorCommSocketWorker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Async/Async.h"
#include "HAL/RunnableThread.h"
#include "KelvorCommSubsystem.h"
#include "KelvorJsonSplitter.h"
#include "Logging/LogMacros.h"

FKelvorCommSocketWorker::FKelvorCommSocketWorker(UKelvorCommSubsystem* InOwner, const FString& InSocketName, int64 InGeneration)
	: Owner(InOwner), SocketName(InSocketName), Generation(InGeneration)
{
	// Both ends start on one empty node, so Push has a previous head to link from even when
	// nothing is queued.
	FNode* Dummy = new FNode();
	Head.store(Dummy);
	Tail = Dummy;
	// Non-blocking, so neither the write in Wake nor the read in Serve can stall its thread.
	WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FKelvorCommSocketWorker::~FKelvorCommSocketWorker()
{
	bStopRequested = true;
	Wake();
	if (Thread)
	{
		Thread->WaitForCompletion();
		delete Thread;
		Thread = nullptr;
	}
	// Popping here is allowed only because the join above ended the queue's other consumer.
	if (const int32 Dropped = DropQueued())
	{
		UE_LOG(LogTemp, Warning, TEXT("KelvorComm: %d unsent message(s) dropped at disconnection"), Dropped);
	}
	// An emptied queue still holds its dummy node.
	delete Tail;
	if (WakeFd >= 0)
	{
		::close(WakeFd);
	}
}

void FKelvorCommSocketWorker::Push(std::string Bytes)
{
	FNode* Node = new FNode();
	Node->Bytes = std::move(Bytes);
	// Until the store below links the node, Pop sees a null Next and reports an empty queue; the
	// Wake that follows Push makes the worker look again.
	FNode* Previous = Head.exchange(Node, std::memory_order_acq_rel);
	Previous->Next.store(Node, std::memory_order_release);
}

bool FKelvorCommSocketWorker::Pop(std::string& OutBytes)
{
	FNode* Next = Tail->Next.load(std::memory_order_acquire);
	if (!Next)
	{
		return false;
	}
	// The popped node becomes the new dummy: with D, A, B queued, A's bytes go out, D is freed and
	// A stays as the tail.
	OutBytes = std::move(Next->Bytes);
	delete Tail;
	Tail = Next;
	return true;
}

int32 FKelvorCommSocketWorker::DropQueued()
{
	int32 Count = 0;
	std::string Ignored;
	while (Pop(Ignored))
	{
		++Count;
	}
	return Count;
}

void FKelvorCommSocketWorker::Wake()
{
	if (WakeFd >= 0)
	{
		// An eventfd takes eight-byte writes and adds them up, so several wakes before a read cost
		// the worker one pass.
		const uint64 One = 1;
		[[maybe_unused]] const ssize_t Written = ::write(WakeFd, &One, sizeof(One));
	}
}

void FKelvorCommSocketWorker::Stop()
{
	bStopRequested = true;
	Wake();
}

bool FKelvorCommSocketWorker::EnqueueJson(const FString& Json)
{
	if (!bConnected)
	{
		return false;
	}
	// Push comes before Wake; the other way round, the worker could use up the signal, find
	// nothing and sleep on a queued message.
	Push(Json.ToUTF8());
	Wake();
	return true;
}

void FKelvorCommSocketWorker::PostToGameThread(EEvent Event, const FString& Payload)
{
	// The task copies what it needs and does not capture the worker, which may be destroyed before
	// the task runs.
	AsyncTask(ENamedThreads::GameThread, [WeakOwner = Owner, EventGeneration = Generation, Event, Payload]() {
		UKelvorCommSubsystem* Subsystem = WeakOwner.Get();
		if (!Subsystem || Subsystem->GetGeneration() != EventGeneration)
		{
			return;
		}
		switch (Event)
		{
		case EEvent::Connected:
			Subsystem->OnConnected.Broadcast();
			break;
		case EEvent::Disconnected:
			Subsystem->OnDisconnected.Broadcast();
			break;
		case EEvent::Json:
			Subsystem->OnJsonReceived.Broadcast(Payload);
			break;
		case EEvent::Error:
			Subsystem->OnError.Broadcast(Payload);
			break;
		}
	});
}

// A failure up to and including connect posts a single Error and no Disconnected, since Connected
// was never announced.
uint32 FKelvorCommSocketWorker::Run()
{
	// '/' or '.' starts a path; anything else is an abstract name (a leading zero byte).
	const std::string Name = SocketName.ToUTF8();
	const bool bPath = SocketName.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) || SocketName.StartsWith(TEXT("."), ESearchCase::CaseSensitive);
	sockaddr_un Address{};
	Address.sun_family = AF_UNIX;
	// One byte is kept for the zero that ends a path or starts an abstract name; Linux has 108,
	// which leaves 107.
	const size_t Room = sizeof(Address.sun_path) - 1;
	if (Name.size() > Room)
	{
		PostToGameThread(EEvent::Error,
			FString::Printf(TEXT("KelvorComm socket name '%s' is longer than %d bytes."), *SocketName, static_cast<int32>(Room)));
		return 0;
	}
	socklen_t Length;
	if (bPath)
	{
		std::memcpy(Address.sun_path, Name.data(), Name.size());
		Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Name.size() + 1);
	}
	else
	{
		std::memcpy(Address.sun_path + 1, Name.data(), Name.size());
		// An abstract name is exactly as long as this length says, so trailing zeros must not be
		// counted: "abc" gives the offset plus 4.
		Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size());
	}
	SocketHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (SocketHandle < 0)
	{
		PostToGameThread(EEvent::Error, FString::Printf(TEXT("KelvorComm could not create a socket: %hs"), std::strerror(errno)));
		return 0;
	}
	if (::connect(SocketHandle, reinterpret_cast<const sockaddr*>(&Address), Length) != 0)
	{
		// Saved first because close may overwrite errno.
		const int Error = errno;
		::close(SocketHandle);
		SocketHandle = -1;
		PostToGameThread(EEvent::Error,
			FString::Printf(TEXT("KelvorComm could not connect to '%s': %hs"), *SocketName, std::strerror(Error)));
		return 0;
	}
	// Set before the event is posted, so a handler that sends on Connected is not refused for a
	// flag still unset.
	bConnected = true;
	PostToGameThread(EEvent::Connected);
	Serve();
	bConnected = false;
	::close(SocketHandle);
	SocketHandle = -1;
	return 0;
}

void FKelvorCommSocketWorker::Serve()
{
	FKelvorJsonSplitter Splitter;
	std::string Outgoing;
	size_t Sent = 0;
	uint8 Buffer[16384];
	const TFunction<void(const FString&)> OnObject = [this](const FString& Text) { PostToGameThread(EEvent::Json, Text); };
	const TFunction<void(const FString&)> OnError = [this](const FString& Text) { PostToGameThread(EEvent::Error, Text); };
	// The flag falls before the events go out, so handlers already see the link as down. An empty
	// reason means that no further error is due.
	auto Close = [this](const FString& Why) {
		bConnected = false;
		if (!Why.IsEmpty())
		{
			PostToGameThread(EEvent::Error, Why);
		}
		PostToGameThread(EEvent::Disconnected);
		if (const int32 Dropped = DropQueued())
		{
			UE_LOG(LogTemp, Warning, TEXT("KelvorComm: %d unsent message(s) dropped at disconnection"), Dropped);
		}
	};

	while (!bStopRequested)
	{
		// Everything queued goes into the outgoing bytes, each message followed by a newline.
		std::string Message;
		while (Pop(Message))
		{
			Outgoing += Message;
			Outgoing += '\n';
		}
		if (Sent < Outgoing.size())
		{
			// MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
			// would end the process.
			const ssize_t Wrote = ::send(SocketHandle, Outgoing.data() + Sent, Outgoing.size() - Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
			if (Wrote > 0)
			{
				Sent += static_cast<size_t>(Wrote);
			}
			else if (Wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
			{
				Close(FString::Printf(TEXT("KelvorComm could not write to '%s': %hs"), *SocketName, std::strerror(errno)));
				return;
			}
			if (Sent == Outgoing.size())
			{
				Outgoing.clear();
				Sent = 0;
			}
		}

		// POLLOUT is asked for only while bytes remain; an idle socket is nearly always writable
		// and would keep poll from sleeping.
		pollfd Polls[2] = {{SocketHandle, static_cast<short>(POLLIN | (Sent < Outgoing.size() ? POLLOUT : 0)), 0}, {WakeFd, POLLIN, 0}};
		if (::poll(Polls, 2, -1) < 0 && errno != EINTR)
		{
			Close(FString::Printf(TEXT("KelvorComm could not wait on '%s': %hs"), *SocketName, std::strerror(errno)));
			return;
		}
		if (Polls[1].revents & POLLIN)
		{
			// Reading resets the counter; left set, it would make each later poll return at once.
			uint64 Count = 0;
			[[maybe_unused]] const ssize_t Read = ::read(WakeFd, &Count, sizeof(Count));
		}
		// Hang-ups and errors also go through recv, which yields the remaining data, zero or the
		// errno to report.
		if (Polls[0].revents & (POLLIN | POLLHUP | POLLERR))
		{
			const ssize_t Got = ::recv(SocketHandle, Buffer, sizeof(Buffer), MSG_DONTWAIT);
			if (Got == 0)
			{
				Close(FString());
				return;
			}
			if (Got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
			{
				Close(FString::Printf(TEXT("KelvorComm could not read from '%s': %hs"), *SocketName, std::strerror(errno)));
				return;
			}
			// On overflow the splitter has already reported the error, so Close gets no text.
			if (Got > 0 && !Splitter.Feed(Buffer, static_cast<int32>(Got), OnObject, OnError))
			{
				Close(FString());
				return;
			}
		}
	}
}
