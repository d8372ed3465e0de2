/*
 * Wraps one socket descriptor and turns the system calls on it into true or false answers and a
 * connection state. Descriptor is -1 once closed, and methods check for that before they use it.
 * Hard failures of Send and Recv, and errors GetConnectionState takes from the kernel, go through
 * NoteError into StickyError, which from then on holds the state at SCS_ConnectionError. A
 * non-blocking client calls Connect and then polls GetConnectionState; a server calls Bind,
 * Listen, WaitForPendingConnection and Accept in that order.
 */
#include "Sockets.h"

#include "IPAddress.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Takes ownership of InDescriptor. InProtocol must match the family it was created with, since
// Family() uses it to choose the address form and the option level.
FSocket::FSocket(int InDescriptor, ESocketType InType, const FString& InDescription, FName InProtocol)
	: Descriptor(InDescriptor), SocketType(InType), Description(InDescription), Protocol(InProtocol)
{
}

FSocket::~FSocket()
{
	Close();
}

bool FSocket::Close()
{
	if (Descriptor < 0)
	{
		return false;
	}
	const int Old = Descriptor;
	// Cleared before the close and not restored if that fails: Linux has released the number by
	// then, and a second close could hit a descriptor opened since.
	Descriptor = -1;
	return ::close(Old) == 0;
}

int FSocket::Family() const
{
	return Protocol == FNetworkProtocolTypes::IPv6 ? AF_INET6 : AF_INET;
}

// Keeps the first hard error and ignores those that only mean "try again". After EAGAIN,
// ECONNRESET, EPIPE the field holds ECONNRESET. Nothing sets it back to 0, not even Close.
void FSocket::NoteError(int Error)
{
	if (StickyError == 0 && Error != 0 && Error != EAGAIN && Error != EWOULDBLOCK && Error != EINTR)
	{
		StickyError = Error;
	}
}

bool FSocket::Bind(const FInternetAddr& Addr)
{
	sockaddr_storage Native;
	const socklen_t Length = Addr.ToNative(Native, Family());
	// Length is 0 when the address has no form for this family, such as an IPv6 address on an IPv4
	// socket, and bind is then not called.
	return Descriptor >= 0 && Length > 0 && ::bind(Descriptor, reinterpret_cast<sockaddr*>(&Native), Length) == 0;
}

bool FSocket::Connect(const FInternetAddr& Addr)
{
	sockaddr_storage Native;
	const socklen_t Length = Addr.ToNative(Native, Family());
	if (Descriptor < 0 || Length == 0)
	{
		return false;
	}
	// Linux answers 0 once to a connect after a non-blocking one completed; a socket
	// with a peer is connected already (EISCONN).
	sockaddr_storage Peer;
	socklen_t PeerLength = sizeof(Peer);
	if (::getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) == 0)
	{
		return false;
	}
	const int Result = ::connect(Descriptor, reinterpret_cast<sockaddr*>(&Native), Length);
	// EINPROGRESS is the normal answer of a non-blocking connect; its outcome shows later in
	// GetConnectionState. Calling again while it is under way gives EALREADY and so false.
	return Result == 0 || errno == EINPROGRESS;
}

bool FSocket::Listen(int32 MaxBacklog)
{
	return Descriptor >= 0 && ::listen(Descriptor, MaxBacklog) == 0;
}

// The caller owns the new socket, which takes its type and protocol from the listener. On Linux it
// does not inherit non-blocking mode, so that has to be set on it separately.
FSocket* FSocket::Accept(const FString& InSocketDescription)
{
	if (Descriptor < 0)
	{
		return nullptr;
	}
	const int NewDescriptor = ::accept4(Descriptor, nullptr, nullptr, SOCK_CLOEXEC);
	return NewDescriptor < 0 ? nullptr : new FSocket(NewDescriptor, SocketType, InSocketDescription, Protocol);
}

// A time-out is no failure: it answers true with bHasPendingConnection false. The wait is for
// plain readability, so it serves a connected stream as well as a listener.
bool FSocket::WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime)
{
	bHasPendingConnection = false;
	if (Descriptor < 0 || GetConnectionState() == SCS_ConnectionError)
	{
		return false;
	}
	bHasPendingConnection = Wait(ESocketWaitConditions::WaitForRead, WaitTime);
	return true;
}

bool FSocket::HasPendingData(uint32& PendingDataSize)
{
	PendingDataSize = 0;
	int Count = 0;
	if (Descriptor < 0 || ::ioctl(Descriptor, FIONREAD, &Count) != 0)
	{
		return false;
	}
	PendingDataSize = static_cast<uint32>(Count > 0 ? Count : 0);
	// The end of a stream and an empty datagram both count 0 bytes and answer false, although Wait
	// reports the socket readable.
	return PendingDataSize > 0;
}

bool FSocket::Send(const uint8* Data, int32 Count, int32& BytesSent)
{
	BytesSent = 0;
	if (Descriptor < 0 || Count < 0)
	{
		return false;
	}
	// MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which NoteError keeps. A stream may
	// take fewer than Count bytes and still answer true, so callers go on from BytesSent.
	const ssize_t Result = ::send(Descriptor, Data, static_cast<size_t>(Count), MSG_NOSIGNAL);
	if (Result < 0)
	{
		NoteError(errno);
		return false;
	}
	BytesSent = static_cast<int32>(Result);
	return true;
}

bool FSocket::SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination)
{
	BytesSent = 0;
	sockaddr_storage Native;
	const socklen_t Length = Destination.ToNative(Native, Family());
	if (Descriptor < 0 || Count < 0 || Length == 0)
	{
		return false;
	}
	const ssize_t Result = ::sendto(Descriptor, Data, static_cast<size_t>(Count), MSG_NOSIGNAL,
		reinterpret_cast<sockaddr*>(&Native), Length);
	if (Result < 0)
	{
		return false;
	}
	BytesSent = static_cast<int32>(Result);
	return true;
}

namespace
{
	int NativeFlags(ESocketReceiveFlags::Type Flags)
	{
		int Native = 0;
		if (Flags & ESocketReceiveFlags::Peek)
		{
			Native |= MSG_PEEK;
		}
		if (Flags & ESocketReceiveFlags::WaitAll)
		{
			Native |= MSG_WAITALL;
		}
		return Native;
	}
}

bool FSocket::Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (Descriptor < 0 || BufferSize < 0)
	{
		return false;
	}
	const ssize_t Result = ::recv(Descriptor, Data, static_cast<size_t>(BufferSize), NativeFlags(Flags) | MSG_NOSIGNAL);
	if (Result < 0)
	{
		NoteError(errno);
		return false;
	}
	BytesRead = static_cast<int32>(Result);
	return true;
}

bool FSocket::RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (Descriptor < 0 || BufferSize < 0)
	{
		return false;
	}
	// Zeroed because the system may fill in no source address, as on a connected stream;
	// FromNative then reads zeros, not leftover stack bytes.
	sockaddr_storage Native{};
	socklen_t Length = sizeof(Native);
	// A datagram longer than BufferSize is cut to fit, and BytesRead counts only the copied part.
	// Without Peek the rest is lost.
	const ssize_t Result = ::recvfrom(Descriptor, Data, static_cast<size_t>(BufferSize), NativeFlags(Flags),
		reinterpret_cast<sockaddr*>(&Native), &Length);
	if (Result < 0)
	{
		return false;
	}
	Source.FromNative(Native);
	BytesRead = static_cast<int32>(Result);
	return true;
}

bool FSocket::Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime)
{
	if (Descriptor < 0)
	{
		return false;
	}
	pollfd Poll{Descriptor, 0, 0};
	// The two tests are written as "not the other one", so WaitForReadOrWrite passes both and asks
	// for both events.
	if (Condition != ESocketWaitConditions::WaitForWrite)
	{
		Poll.events |= POLLIN;
	}
	if (Condition != ESocketWaitConditions::WaitForRead)
	{
		Poll.events |= POLLOUT;
	}
	const int64 Ticks = WaitTime.GetTicks() > 0 ? WaitTime.GetTicks() : 0;
	// A tick is 100 ns. 50 microseconds are 500 ticks, giving 0 s and 50000 ns; 1.5 s are 15000000
	// ticks, giving 1 s and 500000000 ns. A negative wait was raised to 0, which polls once
	// without waiting.
	timespec Timeout{static_cast<time_t>(Ticks / 10000000), static_cast<long>((Ticks % 10000000) * 100)};
	int Result;
	do
	{
		Result = ::ppoll(&Poll, 1, &Timeout, nullptr);
	} while (Result < 0 && errno == EINTR);
	// POLLHUP ends any wait with true, also one for writing, since poll reports it unasked.
	// POLLERR on its own answers false.
	return Result > 0 && (Poll.revents & (Poll.events | POLLHUP)) != 0 && (Poll.revents & POLLNVAL) == 0;
}

// Never blocks: poll runs with a zero time-out. Errors are tested before readiness because a
// failed stream also polls as readable and writable.
ESocketConnectionState FSocket::GetConnectionState()
{
	if (Descriptor < 0 || StickyError != 0)
	{
		return SCS_ConnectionError;
	}
	pollfd Poll{Descriptor, POLLIN | POLLOUT, 0};
	if (::poll(&Poll, 1, 0) < 0 || (Poll.revents & POLLNVAL) != 0)
	{
		return SCS_ConnectionError;
	}
	// A pending error shows as POLLERR; reading it clears it, so it is kept.
	if ((Poll.revents & POLLERR) != 0)
	{
		int Error = 0;
		socklen_t Length = sizeof(Error);
		::getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &Error, &Length);
		// If SO_ERROR yields 0, ECONNRESET is noted in its place; NoteError ignores 0, and the
		// error would not outlast this call.
		NoteError(Error != 0 ? Error : ECONNRESET);
		return SCS_ConnectionError;
	}
	if (SocketType != SOCKTYPE_Streaming)
	{
		return SCS_Connected;
	}
	// On Linux a stream that was never connected polls as writable together with POLLHUP, so
	// readiness counts only without a hang-up. Otherwise the peer lookup below decides.
	if ((Poll.revents & (POLLIN | POLLOUT)) != 0 && (Poll.revents & POLLHUP) == 0)
	{
		return SCS_Connected;
	}
	// Neither readable nor writable: a connect under way, or a peer whose reader is slow (a
	// full send buffer is no close). A peer makes the stream connected.
	sockaddr_storage Peer;
	socklen_t PeerLength = sizeof(Peer);
	return ::getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) == 0 ? SCS_Connected : SCS_NotConnected;
}

// Leaves OutAddr unchanged when the socket is closed or the query fails.
void FSocket::GetAddress(FInternetAddr& OutAddr)
{
	sockaddr_storage Native{};
	socklen_t Length = sizeof(Native);
	if (Descriptor >= 0 && ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Native), &Length) == 0)
	{
		OutAddr.FromNative(Native);
	}
}

bool FSocket::GetPeerAddress(FInternetAddr& OutAddr)
{
	sockaddr_storage Native{};
	socklen_t Length = sizeof(Native);
	if (Descriptor < 0 || ::getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Native), &Length) != 0)
	{
		return false;
	}
	OutAddr.FromNative(Native);
	return true;
}

int32 FSocket::GetPortNo()
{
	FInternetAddr Addr;
	GetAddress(Addr);
	return Addr.GetPort();
}

bool FSocket::SetOption(int Level, int Name, int Value)
{
	return Descriptor >= 0 && ::setsockopt(Descriptor, Level, Name, &Value, sizeof(Value)) == 0;
}

bool FSocket::SetNonBlocking(bool bIsNonBlocking)
{
	if (Descriptor < 0)
	{
		return false;
	}
	const int Flags = ::fcntl(Descriptor, F_GETFL, 0);
	// The flags are read first so that only O_NONBLOCK changes and the other status flags survive.
	return Flags >= 0 && ::fcntl(Descriptor, F_SETFL, bIsNonBlocking ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK)) == 0;
}

bool FSocket::SetBroadcast(bool bAllowBroadcast)
{
	return SetOption(SOL_SOCKET, SO_BROADCAST, bAllowBroadcast ? 1 : 0);
}

bool FSocket::SetNoDelay(bool bIsNoDelay)
{
	return SocketType == SOCKTYPE_Streaming && SetOption(IPPROTO_TCP, TCP_NODELAY, bIsNoDelay ? 1 : 0);
}

bool FSocket::SetReuseAddr(bool bAllowReuse)
{
	return SetOption(SOL_SOCKET, SO_REUSEADDR, bAllowReuse ? 1 : 0);
}

bool FSocket::SetLinger(bool bShouldLinger, int32 Timeout)
{
	// Timeout is in seconds. On with 0, the default arguments, makes close drop unsent data and
	// reset a TCP connection.
	const linger Value{bShouldLinger ? 1 : 0, Timeout};
	return Descriptor >= 0 && ::setsockopt(Descriptor, SOL_SOCKET, SO_LINGER, &Value, sizeof(Value)) == 0;
}

bool FSocket::SetRecvErr(bool bUseErrorQueue)
{
	return Family() == AF_INET6 ? SetOption(IPPROTO_IPV6, IPV6_RECVERR, bUseErrorQueue ? 1 : 0)
								: SetOption(IPPROTO_IP, IP_RECVERR, bUseErrorQueue ? 1 : 0);
}

bool FSocket::SetBufferSize(int Name, int32 Size, int32& NewSize)
{
	NewSize = 0;
	if (!SetOption(SOL_SOCKET, Name, Size))
	{
		return false;
	}
	int Booked = 0;
	socklen_t Length = sizeof(Booked);
	if (::getsockopt(Descriptor, SOL_SOCKET, Name, &Booked, &Length) != 0)
	{
		return false;
	}
	// Asking for 10000 makes Linux book 20000, and the half is 10000 again. On either failure
	// NewSize stays 0.
	NewSize = Booked / 2;
	return true;
}

bool FSocket::SetSendBufferSize(int32 Size, int32& NewSize)
{
	return SetBufferSize(SO_SNDBUF, Size, NewSize);
}

bool FSocket::SetReceiveBufferSize(int32 Size, int32& NewSize)
{
	return SetBufferSize(SO_RCVBUF, Size, NewSize);
}
