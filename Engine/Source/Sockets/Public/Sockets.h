#pragma once

// A BSD socket. Every call answers false (or an error state) rather than raising a
// signal or blocking where the socket is non-blocking; sends never raise SIGPIPE.

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"
#include "SocketTypes.h"

class FInternetAddr;

class FSocket
{
public:
	FSocket(int InDescriptor, ESocketType InType, const FString& InDescription, FName InProtocol);
	virtual ~FSocket();
	FSocket(const FSocket&) = delete;
	FSocket& operator=(const FSocket&) = delete;

	// Closes the descriptor and forgets it (later calls see no descriptor, so a number
	// the system hands out again is never touched). False when it was closed already.
	bool Close();
	bool Bind(const FInternetAddr& Addr);
	// True when the connection is made or under way (a non-blocking connect);
	// false when it cannot start (already connecting or connected, closed, refused at once).
	bool Connect(const FInternetAddr& Addr);
	bool Listen(int32 MaxBacklog);
	// A connected socket from the listen queue, or null.
	FSocket* Accept(const FString& InSocketDescription);

	// Readability within WaitTime. False when the socket has an error or no descriptor.
	bool WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime);
	// Bytes waiting to be read (FIONREAD); false when there are none or no descriptor.
	bool HasPendingData(uint32& PendingDataSize);

	// False with BytesSent 0 when nothing could be sent now (a full buffer) or on error.
	bool Send(const uint8* Data, int32 Count, int32& BytesSent);
	bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination);
	// False with BytesRead 0 when nothing is waiting (non-blocking) or on error; a stream's
	// end reads as true with 0 bytes.
	bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None);
	bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None);
	// Waits (to the microsecond) for the condition; false on time-out or error.
	bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime);

	// Error: no descriptor, a pending or earlier socket error (kept once seen, since the
	// system clears it when read). Connected: the stream has a peer (also after the peer's
	// end of stream, which shows as readable with nothing pending), or a datagram socket
	// is open. Not connected: a connect still under way, or none made.
	ESocketConnectionState GetConnectionState();

	void GetAddress(FInternetAddr& OutAddr);
	bool GetPeerAddress(FInternetAddr& OutAddr);
	int32 GetPortNo();

	bool SetNonBlocking(bool bIsNonBlocking = true);
	bool SetBroadcast(bool bAllowBroadcast = true);
	bool SetNoDelay(bool bIsNoDelay = true);
	bool SetReuseAddr(bool bAllowReuse = true);
	bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0);
	bool SetRecvErr(bool bUseErrorQueue = true);
	// NewSize is the size the system booked for the caller's data. Linux books twice what
	// is asked (half of it for its own bookkeeping) and reports that; NewSize is the half,
	// so it equals Size unless the system clamped the request.
	bool SetSendBufferSize(int32 Size, int32& NewSize);
	bool SetReceiveBufferSize(int32 Size, int32& NewSize);

	ESocketType GetSocketType() const { return SocketType; }
	const FString& GetDescription() const { return Description; }
	FName GetProtocol() const { return Protocol; }
	int GetNativeSocket() const { return Descriptor; }

private:
	bool SetOption(int Level, int Name, int Value);
	bool SetBufferSize(int Name, int32 Size, int32& NewSize);
	int Family() const;
	void NoteError(int Error);

	int Descriptor = -1;
	ESocketType SocketType = SOCKTYPE_Unknown;
	FString Description;
	FName Protocol;
	// The first hard error seen (SO_ERROR, a failed send or receive); 0 when none.
	int StickyError = 0;
};
