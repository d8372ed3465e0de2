/*
 * Turns the builder's settings into a ready UDP socket. Options are applied one at a time, and the
 * first failure logs a warning, destroys the half-configured socket and answers null, so a caller
 * gets either a fully configured socket or none.
 */
#include "Common/UdpSocketBuilder.h"

#include "Logging/LogMacros.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

DEFINE_LOG_CATEGORY_STATIC(LogUdpSocketBuilder, Log, All)

FSocket* FUdpSocketBuilder::Build() const
{
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	FSocket* Socket = Subsystem ? Subsystem->CreateSocket(NAME_DGram, Description, FNetworkProtocolTypes::IPv4) : nullptr;
	if (Socket == nullptr)
	{
		UE_LOG(LogUdpSocketBuilder, Warning, TEXT("FUdpSocketBuilder: Failed to create the socket %s as configured"), *Description);
		return nullptr;
	}
	const auto Fail = [&](const TCHAR* Step) -> FSocket*
	{
		UE_LOG(LogUdpSocketBuilder, Warning, TEXT("FUdpSocketBuilder: Failed to %s for the socket %s"), Step, *Description);
		Subsystem->DestroySocket(Socket);
		return nullptr;
	};
	if (!Socket->SetNonBlocking(!bBlocking))
	{
		return Fail(TEXT("set the blocking mode"));
	}
	if (bReusable && !Socket->SetReuseAddr(true))
	{
		return Fail(TEXT("make the address reusable"));
	}
	if (bBroadcast && !Socket->SetBroadcast(true))
	{
		return Fail(TEXT("allow broadcasts"));
	}
	int32 Booked = 0;
	// A size of zero or less leaves the system's default buffer in place.
	if (ReceiveBufferSize > 0 && !Socket->SetReceiveBufferSize(ReceiveBufferSize, Booked))
	{
		return Fail(TEXT("size the receive buffer"));
	}
	if (SendBufferSize > 0 && !Socket->SetSendBufferSize(SendBufferSize, Booked))
	{
		return Fail(TEXT("size the send buffer"));
	}
	// Binding comes last because address reuse must be set before the bind to have an effect on
	// it.
	if (bBound && !Socket->Bind(*BoundEndpoint.ToInternetAddr()))
	{
		UE_LOG(LogUdpSocketBuilder, Warning, TEXT("FUdpSocketBuilder: Failed to bind the socket %s to %s"), *Description,
			*BoundEndpoint.ToString());
		Subsystem->DestroySocket(Socket);
		return nullptr;
	}
	// From here on the caller is responsible for destroying the socket.
	return Socket;
}
