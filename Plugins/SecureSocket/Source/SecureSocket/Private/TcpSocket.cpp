/*
 * Runs a non-blocking TCP connection, optionally under TLS, from Tick on the game thread.
 * ConnectionState goes from Connecting to Connected and back to Disconnected, while
 * EncryptionState separately follows the TLS layer. Outgoing data, plain or encrypted, passes
 * through one queue that is flushed at once and again each tick. OpenSSL does not touch the
 * network: received bytes are written to ReadBio, and the records it produces are drained from
 * WriteBio into the queue. Listeners may change the socket inside a broadcast, so states are set
 * before broadcasting and checked again after several of them.
 */
#include "TcpSocket.h"

#include "HAL/IConsoleManager.h"
#include "HostResolution.h"
#include "SocketLibrary.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "TlsCommon.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

KESTO_IMPLEMENT_CLASS(USocket, SECURESOCKET_PACKAGE, CLASS_Abstract)
{
	// Read when an upgrade builds its TLS context, so it must be set before the upgrade starts.
	B.Property(&USocket::VerificationMethod, "VerificationMethod", UP::BlueprintReadWrite);
	B.Function<&USocket::SetCertificateVerificationMethod>("SetCertificateVerificationMethod", FUNC_BlueprintCallable, {"Method"});
}

UTcpSocket::UTcpSocket() = default;

UTcpSocket::~UTcpSocket()
{
	FreeTls();
	if (PlatformSocket != nullptr)
	{
		if (ConnectionState == ETcpConnectionState::Connected)
		{
			PlatformSocket->Close();
		}
		ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
		Subsystem->DestroySocket(PlatformSocket);
		PlatformSocket = nullptr;
	}
}

UTcpSocket* UTcpSocket::CreateTcpSocket(ETcpSocketProtocol Protocol)
{
	// The object is returned in every case. A failure leaves its PlatformSocket null, and Connect
	// later turns that into OnConnectionError.
	UTcpSocket* Socket = NewObject<UTcpSocket>(GetTransientPackage());
	if (Protocol == ETcpSocketProtocol::IPv6)
	{
		if (IConsoleVariable* DisableIPv6 = IConsoleManager::Get().FindConsoleVariable(TEXT("net.DisableIPv6")))
		{
			if (DisableIPv6->GetInt() == 1)
			{
				// Changes the setting for the whole process, not just for this socket.
				DisableIPv6->Set(0, ECVF_SetByCode);
			}
		}
	}
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (Subsystem == nullptr)
	{
		return Socket;
	}
	FSocket* Platform = Subsystem->CreateSocket(NAME_Stream, TEXT("TCP SOCKET"),
		Protocol == ETcpSocketProtocol::IPv6 ? FNetworkProtocolTypes::IPv6 : FNetworkProtocolTypes::IPv4);
	if (Platform == nullptr)
	{
		return Socket;
	}
	// Non-blocking mode is essential, because the sends and receives run inside game-thread calls
	// that must not wait for the network.
	if (!Platform->SetReuseAddr(true) || !Platform->SetLinger(false, 0) || !Platform->SetRecvErr(true) || !Platform->SetNonBlocking(true))
	{
		UE_LOG(LogSecureSocket, Error, TEXT("FTcpSocketBuilder: Failed to create the socket as configured"));
		Subsystem->DestroySocket(Platform);
		return Socket;
	}
	// Handed over after all options succeeded, so a half-configured socket is not used.
	Socket->PlatformSocket = Platform;
	return Socket;
}

void UTcpSocket::Connect(const FString& Host, int32 Port)
{
	if (PlatformSocket == nullptr)
	{
		OnConnectionError.Broadcast();
		return;
	}
	// Kept for the TLS upgrade, which needs the name as the caller wrote it and not the resolved
	// address.
	ConnectHost = Host;
	const FName Protocol = PlatformSocket->GetProtocol();
	if (TSharedPtr<FInternetAddr> Addr = SecureSocketHosts::ResolveNow(Host, Protocol))
	{
		// A known address is tried within this call, so OnConnectionError can fire before Connect
		// returns. Delegates should be bound beforehand.
		StartConnect(Addr, Port);
		return;
	}
	TWeakObjectPtr<UTcpSocket> Weak(this);
	SecureSocketHosts::ResolveAsync(this, Host, Protocol, [Weak, Port](TSharedPtr<FInternetAddr> Addr) {
		UTcpSocket* Self = Weak.Get();
		if (Self == nullptr)
		{
			return;
		}
		if (!Addr.IsValid())
		{
			Self->OnConnectionError.Broadcast();
			return;
		}
		Self->StartConnect(Addr, Port);
	});
}

void UTcpSocket::StartConnect(TSharedPtr<FInternetAddr> Addr, int32 Port)
{
	// Resolving yields just the host's address, and the port is filled in here.
	Addr->SetPort(Port);
	// Success means that the attempt is under way. Tick later decides whether it was established,
	// refused or timed out.
	if (PlatformSocket != nullptr && PlatformSocket->Connect(*Addr))
	{
		ConnectionState = ETcpConnectionState::Connecting;
		return;
	}
	OnConnectionError.Broadcast();
}

void UTcpSocket::Send(const FString& Data, bool bEncodeAsAnsi)
{
	// The terminator is sent too: "Hi" in ANSI form puts 3 bytes on the wire.
	SendBinary(USocketLibrary::ToBinary_String(Data, bEncodeAsAnsi));
}

void UTcpSocket::SendBinary(const TArray<uint8>& Data)
{
	if (ConnectionState != ETcpConnectionState::Connected || PlatformSocket == nullptr)
	{
		return;
	}
	// Plain bytes in the middle of a handshake would break the TLS stream, so data offered now is
	// dropped. Callers wait for OnUpgradeSuccess.
	if (EncryptionState == ETcpEncryptionState::Handshaking)
	{
		return;
	}
	if (EncryptionState == ETcpEncryptionState::Encrypted)
	{
		if (Data.IsEmpty() || Ssl == nullptr)
		{
			return;
		}
		// OpenSSL keeps errors in a per-thread queue, and a leftover entry could be mistaken for
		// this call's result.
		ERR_clear_error();
		const int Written = SSL_write(Ssl, Data.GetData(), Data.Num());
		if (Written <= 0)
		{
			UE_LOG(LogSecureSocket, Warning, TEXT("TcpSocket: TLS write failed: %s"), *SecureSocketTls::TakeErrorText());
			return;
		}
		// SSL_write has placed the records in WriteBio, and they reach the socket through this
		// drain.
		DrainWriteBio();
		return;
	}
	QueueRaw(Data.GetData(), Data.Num());
}

void UTcpSocket::QueueRaw(const uint8* Data, int64 Count)
{
	if (Count <= 0 || PlatformSocket == nullptr)
	{
		return;
	}
	if (GetPendingSendBytes() + Count > MaxPendingSendBytes)
	{
		// The peer does not read: fail the connection instead of cutting the stream.
		UE_LOG(LogSecureSocket, Warning, TEXT("TcpSocket: more than %lld bytes wait to be sent; closing the connection"), MaxPendingSendBytes);
		// The queued bytes are dropped and just the platform socket is closed. Listeners hear of
		// the end from Tick's connection check, not from inside the send.
		Outgoing.clear();
		OutgoingOffset = 0;
		PlatformSocket->Close();
		return;
	}
	// Sent bytes are removed once they make up at least half the buffer, so a removal moves no
	// more bytes than were already sent. With 60 of 100 sent, 40 are moved to the front. With 40
	// sent, the buffer is left as it is.
	if (OutgoingOffset > 0 && OutgoingOffset * 2 >= Outgoing.size())
	{
		Outgoing.erase(Outgoing.begin(), Outgoing.begin() + static_cast<std::ptrdiff_t>(OutgoingOffset));
		OutgoingOffset = 0;
	}
	Outgoing.insert(Outgoing.end(), Data, Data + Count);
	FlushOutgoing();
}

void UTcpSocket::FlushOutgoing()
{
	while (PlatformSocket != nullptr && OutgoingOffset < Outgoing.size())
	{
		const size_t Left = Outgoing.size() - OutgoingOffset;
		// Send takes a 32-bit count, so a larger rest goes out in pieces of at most 1 GiB.
		const int32 Chunk = Left > (1u << 30) ? (1 << 30) : static_cast<int32>(Left);
		int32 Sent = 0;
		// A full system buffer ends the loop as an error does. The rest stays queued for the next
		// tick, and a broken connection is detected by CheckConnection.
		if (!PlatformSocket->Send(Outgoing.data() + OutgoingOffset, Chunk, Sent) || Sent <= 0)
		{
			break;
		}
		OutgoingOffset += static_cast<size_t>(Sent);
	}
	if (OutgoingOffset == Outgoing.size())
	{
		Outgoing.clear();
		OutgoingOffset = 0;
	}
}

// Unsent data is discarded. No event is raised and ConnectionState is not changed here, as that is
// left to the next tick.
void UTcpSocket::CloseConnection()
{
	if (PlatformSocket != nullptr)
	{
		PlatformSocket->Close();
	}
	Outgoing.clear();
	OutgoingOffset = 0;
}

void UTcpSocket::SetTcpNoDelay(bool bNoDelay)
{
	if (PlatformSocket != nullptr)
	{
		PlatformSocket->SetNoDelay(bNoDelay);
	}
}

void UTcpSocket::Blueprints_SetSendBufferSize(int32 NewBufferSize, EGeneralSuccessFailBranchingPath& Branch)
{
	int32 Booked = 0;
	// Success requires the system to grant exactly the requested size. If 65536 is asked for and
	// 131072 is granted, the branch is Failed although the size did change.
	Branch = PlatformSocket != nullptr && PlatformSocket->SetSendBufferSize(NewBufferSize, Booked) && Booked == NewBufferSize
		? EGeneralSuccessFailBranchingPath::Success
		: EGeneralSuccessFailBranchingPath::Failed;
}

void UTcpSocket::Blueprints_SetReceiveBufferSize(int32 NewBufferSize, EGeneralSuccessFailBranchingPath& Branch)
{
	int32 Booked = 0;
	Branch = PlatformSocket != nullptr && PlatformSocket->SetReceiveBufferSize(NewBufferSize, Booked) && Booked == NewBufferSize
		? EGeneralSuccessFailBranchingPath::Success
		: EGeneralSuccessFailBranchingPath::Failed;
}

void UTcpSocket::Blueprints_UpgradeToSsl(EGeneralSuccessFailBranchingPath& Branch)
{
	Branch = EGeneralSuccessFailBranchingPath::Failed;
	if (EncryptionState != ETcpEncryptionState::Plain || ConnectionState != ETcpConnectionState::Connected)
	{
		return;
	}
	ERR_clear_error();
	SslContext = SecureSocketTls::NewClientContext(TLS_client_method(), VerificationMethod);
	if (SslContext == nullptr)
	{
		return;
	}
	Ssl = SecureSocketTls::NewConnection(SslContext, ReadBio, WriteBio);
	if (Ssl == nullptr)
	{
		FreeTls();
		return;
	}
	// Must come before SSL_connect, which writes the first handshake message.
	SecureSocketTls::SetPeerName(Ssl, ConnectHost, VerificationMethod);
	const int Result = SSL_connect(Ssl);
	// The server's answer cannot be there yet, so -1 is the normal result. Whether the handshake
	// really fails is judged in TlsStep.
	if (Result < -1)
	{
		FreeTls();
		return;
	}
	ERR_clear_error();
	EncryptionState = ETcpEncryptionState::Handshaking;
	HandshakeElapsed = 0.0f;
	Branch = EGeneralSuccessFailBranchingPath::Success;
	// The first flight leaves now rather than a frame later.
	DrainWriteBio();
}

void UTcpSocket::Blueprints_DowngradeFromSsl(EGeneralSuccessFailBranchingPath& Branch)
{
	if (EncryptionState == ETcpEncryptionState::Plain)
	{
		Branch = EGeneralSuccessFailBranchingPath::Failed;
		return;
	}
	// The peer is not told: no TLS closing message is sent, and both sides must have agreed to go
	// on in plain text.
	FreeTls();
	Branch = EGeneralSuccessFailBranchingPath::Success;
}

// May be called at any stage of the setup, and again afterwards, because each pointer is checked
// or cleared.
void UTcpSocket::FreeTls()
{
	EncryptionState = ETcpEncryptionState::Plain;
	if (Ssl != nullptr)
	{
		SSL_free(Ssl);
	}
	if (SslContext != nullptr)
	{
		SSL_CTX_free(SslContext);
	}
	// SSL_free also releases the BIOs attached to the connection, so those two pointers are just
	// cleared.
	Ssl = nullptr;
	SslContext = nullptr;
	ReadBio = nullptr;
	WriteBio = nullptr;
}

void UTcpSocket::DrainWriteBio()
{
	TArray<uint8> Records;
	SecureSocketTls::DrainBio(WriteBio, Records);
	QueueRaw(Records.GetData(), Records.Num());
}

void UTcpSocket::HandshakeDone()
{
	// Set before the broadcast, so a listener can send encrypted data straight away.
	EncryptionState = ETcpEncryptionState::Encrypted;
	if (VerificationMethod != ECertificateVerificationMethod::VERIFY_PEER)
	{
		SecureSocketTls::WarnUnverified(ConnectHost);
	}
	OnUpgradeSuccess.Broadcast();
}

void UTcpSocket::FailHandshake(const FString& Error)
{
	// TLS is gone before listeners hear of it, so they find the socket in plain state and may
	// start another upgrade.
	FreeTls();
	OnUpgradeFailed.Broadcast(Error);
}

void UTcpSocket::TlsStep(float DeltaTime)
{
	if (EncryptionState == ETcpEncryptionState::Handshaking)
	{
		ERR_clear_error();
		const int Result = SSL_connect(Ssl);
		if (Result == 1)
		{
			// The last handshake records are queued before listeners learn of the success and
			// begin to send.
			DrainWriteBio();
			HandshakeDone();
			// A listener may have downgraded the connection during the broadcast, which frees the
			// TLS objects used below.
			if (EncryptionState != ETcpEncryptionState::Encrypted)
			{
				return;
			}
		}
		else if (Result != -1 || SecureSocketTls::IsFatal(SSL_get_error(Ssl, Result)))
		{
			FailHandshake(SecureSocketTls::TakeErrorText());
			return;
		}
		else
		{
			// The handshake is just waiting for more data. This counter is separate from the one
			// for connecting, though both are held to ConnectionTimeout.
			HandshakeElapsed += DeltaTime;
			if (HandshakeElapsed > ConnectionTimeout)
			{
				FailHandshake(TEXT("TLS handshake timed out"));
				return;
			}
		}
	}
	DrainWriteBio();
	if (EncryptionState == ETcpEncryptionState::Encrypted)
	{
		TArray<uint8> Decrypted;
		ReadDecrypted(Decrypted);
		if (Decrypted.Num() > 0)
		{
			OnMessage.Broadcast(Decrypted);
		}
	}
}

void UTcpSocket::ReadDecrypted(TArray<uint8>& Out)
{
	uint8 Chunk[16384];
	// Reads until OpenSSL has no more, since one network read can hold several records. SSL_read
	// also moves an unfinished handshake forward, so a call can change the handshake's state
	// without yielding data.
	while (Ssl != nullptr)
	{
		ERR_clear_error();
		const int Read = SSL_read(Ssl, Chunk, sizeof(Chunk));
		if (Read > 0)
		{
			Out.Append(Chunk, Read);
			continue;
		}
		// Needing more input is the usual end of the loop and leaves everything untouched. Just
		// the two errors tested below end the TLS session.
		const int Error = SSL_get_error(Ssl, Read);
		if (Error == SSL_ERROR_SSL || Error == SSL_ERROR_SYSCALL)
		{
			// Records that do not decrypt: nothing after them can be trusted.
			if (EncryptionState == ETcpEncryptionState::Handshaking)
			{
				FailHandshake(SecureSocketTls::TakeErrorText());
			}
			else
			{
				UE_LOG(LogSecureSocket, Warning, TEXT("TcpSocket: TLS stream broken (%s); closing the connection"),
					*SecureSocketTls::TakeErrorText());
				FreeTls();
				if (PlatformSocket != nullptr)
				{
					PlatformSocket->Close();
				}
			}
		}
		return;
	}
}

void UTcpSocket::ReceiveEncrypted(const uint8* Data, int32 Count)
{
	if (BIO_write(ReadBio, Data, Count) <= 0)
	{
		return;
	}
	// Noted before the read, which can finish the handshake or, on failure, reset the state to
	// Plain.
	const bool bWasHandshaking = EncryptionState == ETcpEncryptionState::Handshaking;
	bool bDelivers = !bWasHandshaking;
	TArray<uint8> Decrypted;
	ReadDecrypted(Decrypted);
	if (bWasHandshaking && Ssl != nullptr && SSL_is_init_finished(Ssl))
	{
		// The handshake ended inside the read: announce it before its first data.
		DrainWriteBio();
		HandshakeDone();
		// If a success listener downgraded the connection, the decrypted data is no longer
		// delivered.
		bDelivers = EncryptionState == ETcpEncryptionState::Encrypted;
	}
	else if (Ssl != nullptr)
	{
		// Answers the handshake owes the peer (or a key update) leave at once.
		DrainWriteBio();
	}
	// What decrypted before a broken record is still the peer's data.
	if (bDelivers && Decrypted.Num() > 0)
	{
		OnMessage.Broadcast(Decrypted);
	}
}

void UTcpSocket::Receive(uint32 PendingBytes)
{
	TArray<uint8> Message;
	Message.SetNumUninitialized(static_cast<int32>(PendingBytes));
	int32 Filled = 0;
	// One Recv may return less than was pending, so it is repeated until the buffer is full or
	// nothing more comes. The buffer is then cut to what arrived.
	while (Filled < Message.Num())
	{
		int32 Read = 0;
		if (!PlatformSocket->Recv(Message.GetData() + Filled, Message.Num() - Filled, Read) || Read <= 0)
		{
			break;
		}
		Filled += Read;
	}
	Message.SetNum(Filled);
	if (Filled == 0)
	{
		return;
	}
	if (EncryptionState == ETcpEncryptionState::Plain)
	{
		OnMessage.Broadcast(Message);
		return;
	}
	ReceiveEncrypted(Message.GetData(), Message.Num());
}

UTcpSocket::ECheck UTcpSocket::CheckConnection()
{
	const ESocketConnectionState State = PlatformSocket->GetConnectionState();
	if (State == SCS_Connected && ConnectionState == ETcpConnectionState::Connected)
	{
		bool bReadable = false;
		if (!PlatformSocket->WaitForPendingConnection(bReadable, FTimespan(0)))
		{
			return ECheck::Disconnected;
		}
		uint32 Pending = 0;
		// A socket that is readable but has no pending bytes means that the peer has closed. The
		// zero wait above makes this a poll that does not hold up the frame.
		if (bReadable && !PlatformSocket->HasPendingData(Pending))
		{
			return ECheck::Disconnected;
		}
		return ECheck::Connected;
	}
	if (State == SCS_Connected)
	{
		return ECheck::Connected;
	}
	// During connecting, Disconnected just means not yet established, and Tick goes on waiting. On
	// an established connection the same value ends it.
	return State == SCS_ConnectionError ? ECheck::Error : ECheck::Disconnected;
}

void UTcpSocket::EndConnection(bool bError)
{
	// Set before the broadcasts below, so their listeners see a closed connection and can call
	// Connect again.
	ConnectionState = ETcpConnectionState::Disconnected;
	ConnectionElapsed = 0.0f;
	Outgoing.clear();
	OutgoingOffset = 0;
	if (EncryptionState == ETcpEncryptionState::Handshaking)
	{
		// A handshake always ends, and before the connection's own end.
		FailHandshake(TEXT("Connection closed during the TLS handshake"));
	}
	if (bError)
	{
		OnConnectionError.Broadcast();
	}
	else
	{
		OnClosed.Broadcast();
	}
}

bool UTcpSocket::IsTickable() const
{
	// While a host name is being resolved the state is not yet Connecting, so that time does not
	// count towards ConnectionTimeout.
	return IsValid(this) && (ConnectionState == ETcpConnectionState::Connected || ConnectionState == ETcpConnectionState::Connecting);
}

void UTcpSocket::Tick(float DeltaTime)
{
	if (PlatformSocket == nullptr)
	{
		ConnectionState = ETcpConnectionState::Disconnected;
		return;
	}
	if (EncryptionState != ETcpEncryptionState::Plain && ConnectionState == ETcpConnectionState::Connected)
	{
		TlsStep(DeltaTime);
	}
	if (ConnectionState == ETcpConnectionState::Connected)
	{
		// What earlier calls could not send goes first. Received data is then delivered before the
		// connection check, so a peer's last bytes arrive ahead of OnClosed.
		FlushOutgoing();
		uint32 Pending = 0;
		if (PlatformSocket->HasPendingData(Pending))
		{
			Receive(Pending);
		}
		// A message listener may have changed the connection during the broadcast.
		if (ConnectionState != ETcpConnectionState::Connected)
		{
			return;
		}
		switch (CheckConnection())
		{
		case ECheck::Disconnected:
			EndConnection(false);
			break;
		case ECheck::Error:
			EndConnection(true);
			break;
		case ECheck::Connected:
			break;
		}
		return;
	}
	if (ConnectionState == ETcpConnectionState::Connecting)
	{
		switch (CheckConnection())
		{
		case ECheck::Connected:
			// Set before OnConnected, because SendBinary and the TLS upgrade both refuse to work
			// in any other state.
			ConnectionState = ETcpConnectionState::Connected;
			ConnectionElapsed = 0.0f;
			OnConnected.Broadcast();
			return;
		case ECheck::Error:
			ConnectionState = ETcpConnectionState::Disconnected;
			ConnectionElapsed = 0.0f;
			OnConnectionError.Broadcast();
			return;
		case ECheck::Disconnected:
			break;
		}
		ConnectionElapsed += DeltaTime;
		if (ConnectionElapsed > ConnectionTimeout)
		{
			// Gives up on the attempt, which is reported as a connection error in the same way as
			// a refusal.
			PlatformSocket->Close();
			ConnectionElapsed = 0.0f;
			ConnectionState = ETcpConnectionState::Disconnected;
			OnConnectionError.Broadcast();
		}
	}
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketMessage, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketConnected, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketConnectionError, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketClosed, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketUpgradeSuccess, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnTcpSocketUpgradeFailed, SECURESOCKET_PACKAGE)

KESTO_IMPLEMENT_CLASS(UTcpSocket, SECURESOCKET_PACKAGE, CLASS_None)
{
	constexpr EFunctionFlags Call = FUNC_BlueprintCallable;
	constexpr EFunctionFlags Pure = EFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Property(&UTcpSocket::OnMessage, "OnMessage", UP::BlueprintAssignable);
	B.Property(&UTcpSocket::OnConnected, "OnConnected", UP::BlueprintAssignable);
	B.Property(&UTcpSocket::OnConnectionError, "OnConnectionError", UP::BlueprintAssignable);
	B.Property(&UTcpSocket::OnClosed, "OnClosed", UP::BlueprintAssignable);
	B.Property(&UTcpSocket::OnUpgradeSuccess, "OnUpgradeSuccess", UP::BlueprintAssignable);
	B.Property(&UTcpSocket::OnUpgradeFailed, "OnUpgradeFailed", UP::BlueprintAssignable);
	// In seconds, as it is compared with summed tick times. It limits connecting and the TLS
	// handshake separately, so both together may take up to about twice this value.
	B.Property(&UTcpSocket::ConnectionTimeout, "ConnectionTimeout", UP::BlueprintReadWrite);
	B.Function<&UTcpSocket::CreateTcpSocket>("CreateTcpSocket", Pure, {"Protocol"});
	B.Function<&UTcpSocket::Connect>("Connect", Call, {"Host", "Port"});
	B.Function<&UTcpSocket::Send>("Send", Call, {"Data", "bEncodeAsAnsi"});
	B.Function<&UTcpSocket::SendBinary>("SendBinary", Call, {"Data"});
	B.Function<&UTcpSocket::CloseConnection>("CloseConnection", Call, {});
	B.Function<&UTcpSocket::IsConnected>("IsConnected", Pure, {});
	B.Function<&UTcpSocket::SetConnectionTimeout>("SetConnectionTimeout", Call, {"TimeoutInSeconds"});
	B.Function<&UTcpSocket::SetTcpNoDelay>("SetTcpNoDelay", Call, {"bNoDelay"});
	B.Function<&UTcpSocket::Blueprints_SetSendBufferSize>("Blueprints_SetSendBufferSize", Call, {"NewBufferSize", "Branch"});
	B.Function<&UTcpSocket::Blueprints_SetReceiveBufferSize>("Blueprints_SetReceiveBufferSize", Call, {"NewBufferSize", "Branch"});
	B.Function<&UTcpSocket::IsEncrypted>("IsEncrypted", Pure, {});
	B.Function<&UTcpSocket::Blueprints_UpgradeToSsl>("Blueprints_UpgradeToSsl", Call, {"Branch"});
	B.Function<&UTcpSocket::Blueprints_DowngradeFromSsl>("Blueprints_DowngradeFromSsl", Call, {"Branch"});
}
