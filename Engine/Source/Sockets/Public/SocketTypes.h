#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

enum ESocketType
{
	SOCKTYPE_Unknown,
	SOCKTYPE_Datagram,
	SOCKTYPE_Streaming,
};

enum ESocketConnectionState
{
	SCS_NotConnected,
	SCS_Connected,
	SCS_ConnectionError,
};

namespace ESocketWaitConditions
{
	enum Type
	{
		WaitForRead,
		WaitForWrite,
		WaitForReadOrWrite,
	};
}

namespace ESocketReceiveFlags
{
	enum Type
	{
		None = 0,
		Peek = 2,
		WaitAll = 0x100,
	};
}

// Socket kinds asked of CreateSocket.
extern const FName NAME_Stream;
extern const FName NAME_DGram;

// The engine's network protocol type names.
struct FNetworkProtocolTypes
{
	static const FName IPv4;
	static const FName IPv6;
};

// The name of this platform's socket subsystem.
#define PLATFORM_SOCKETSUBSYSTEM FName(TEXT("LINUX"))
