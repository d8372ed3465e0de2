/*
 * Sends and receives UDP datagrams for game code, plain or through a DTLS client connection per
 * remote address and port. Plain payloads go straight to the sender thread once the host is
 * resolved; DTLS payloads wait in their connection until Tick has finished the handshake and
 * encrypts them. Incoming datagrams cross from the receiver thread through a locked inbox to the
 * game thread, which decrypts those from a known DTLS peer and broadcasts the result. The DTLS map
 * and the pending sends have no lock, so they must be touched on the game thread only; the inbox
 * is the shared state that has one.
 */
#include "UdpSocket.h"

#include "Async/Async.h"
#include "Common/UdpSocketReceiver.h"
#include "Common/UdpSocketSender.h"
#include "HostResolution.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "SocketLibrary.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "TlsCommon.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <deque>
#include <mutex>

#include <openssl/err.h>
#include <openssl/ssl.h>

int64 UUdpSocket::DtlsInitialTimeoutMicroseconds = 1000000;

enum class EDtlsState : uint8
{
	DtlsEstablished = 0,
	DtlsHandshaking = 1,
	DtlsFailed = 2,
};

// Between the receiver thread and the game thread: one task is posted per batch.
struct UUdpSocket::FInbox
{
	struct FDatagram
	{
		FArrayReaderPtr Data;
		FIPv4Endpoint From;
	};
	// Guards the queue, the flag and the counter below, which the receiver thread and the game
	// thread both use.
	std::mutex Lock;
	std::deque<FDatagram> Queue;
	// True from the posting of a task until that task has taken the queue; datagrams arriving in
	// between join its batch.
	bool bTaskPosted = false;
	int64 Dropped = 0;
};

// Owns the SSL and its context and frees them when the last shared pointer goes. The two BIO
// pointers are borrowed from the SSL, so they must not be freed here.
struct UUdpSocket::FDtlsConnection
{
	~FDtlsConnection()
	{
		if (Ssl != nullptr)
		{
			SSL_free(Ssl);
		}
		if (Context != nullptr)
		{
			SSL_CTX_free(Context);
		}
	}

	BIO* WriteBio = nullptr;
	BIO* ReadBio = nullptr;
	SSL* Ssl = nullptr;
	SSL_CTX* Context = nullptr;
	// Starts as failed, so a connection whose setup stops halfway is removed by the next Tick
	// without further checks.
	EDtlsState State = EDtlsState::DtlsFailed;
	// Plaintext payloads in send order, held until StepDtls encrypts them.
	TArray<TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>> Outgoing;
	FIPv4Endpoint Endpoint;
	ECertificateVerificationMethod Verification = ECertificateVerificationMethod::VERIFY_PEER;
	float IdleTime = 0.0f;
	FString Key;
	int64 DroppedWhileHandshaking = 0;
};

namespace
{
	// OpenSSL's own rule (double up to 60 s), from a first wait the engine sets.
	unsigned int DtlsTimer(SSL*, unsigned int PreviousMicroseconds)
	{
		// OpenSSL passes 0 for the first wait. With the initial value of 1000000 the waits run 1,
		// 2, 4, 8, 16, 32 and then 60 seconds, since 64 is cut to the cap. Doubling in 64 bits
		// keeps the product from wrapping before the comparison.
		if (PreviousMicroseconds == 0)
		{
			return static_cast<unsigned int>(UUdpSocket::DtlsInitialTimeoutMicroseconds);
		}
		const uint64 Doubled = uint64(PreviousMicroseconds) * 2;
		return static_cast<unsigned int>(Doubled > 60000000ull ? 60000000ull : Doubled);
	}
}

UUdpSocket::UUdpSocket()
{
	// The class default object is only a template, so it gets no socket and no threads.
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		return;
	}
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (Subsystem == nullptr)
	{
		return;
	}
	FSocket* Socket = Subsystem->CreateSocket(NAME_DGram, TEXT("UDP SOCKET"), FNetworkProtocolTypes::IPv4);
	if (Socket == nullptr)
	{
		return;
	}
	Socket->SetNonBlocking(true);
	PlatformSocket = TSharedPtr<FSocket>(Socket);
	Inbox = MakeShared<FInbox, ESPMode::ThreadSafe>();

	Receiver = new FUdpSocketReceiver(Socket, FTimespan(167), TEXT("UDP_RECEIVER_THREAD"));
	Sender = new FUdpSocketSender(Socket, TEXT("UDP_SENDER_THREAD"));
	TWeakObjectPtr<UUdpSocket> Weak(this);
	TSharedPtr<FInbox, ESPMode::ThreadSafe> Shared = Inbox;
	// Runs on the receiver thread. It captures the inbox by shared pointer and the socket by weak
	// pointer, so a task still queued on the game thread stays valid after the socket object is
	// gone.
	Receiver->OnDataReceived().BindLambda([Weak, Shared](const FArrayReaderPtr& Data, const FIPv4Endpoint& From) {
		{
			std::lock_guard<std::mutex> Guard(Shared->Lock);
			// A full queue drops the newest datagram and counts it, which bounds memory while the
			// game thread is stalled.
			if (static_cast<int32>(Shared->Queue.size()) >= MaxQueuedDatagrams)
			{
				++Shared->Dropped;
				return;
			}
			Shared->Queue.push_back(FInbox::FDatagram{Data, From});
			if (Shared->bTaskPosted)
			{
				return;
			}
			Shared->bTaskPosted = true;
		}
		AsyncTask(ENamedThreads::GameThread, [Weak, Shared] {
			std::deque<FInbox::FDatagram> Batch;
			{
				std::lock_guard<std::mutex> Guard(Shared->Lock);
				// The swap and the clearing of the flag share one lock, so a datagram pushed
				// afterwards posts a new task and none is stranded. Handlers then run without the
				// lock and don't hold up the receiver.
				Batch.swap(Shared->Queue);
				Shared->bTaskPosted = false;
			}
			for (const FInbox::FDatagram& Datagram : Batch)
			{
				// Looked up per datagram: a handler may let the socket go.
				UUdpSocket* Self = Weak.Get();
				if (Self == nullptr)
				{
					return;
				}
				Self->HandleDatagram(*Datagram.Data, Datagram.From);
			}
		});
	});
	Receiver->Start(128 * 1024, TPri_AboveNormal);
}

UUdpSocket::~UUdpSocket()
{
	DtlsConnections.Empty();
	PendingSends.Empty();
	// Receiver and sender were built on the raw socket pointer, so both must be gone before the
	// last line releases the socket.
	delete Receiver;
	Receiver = nullptr;
	delete Sender;
	Sender = nullptr;
	PlatformSocket.Reset();
}

UUdpSocket* UUdpSocket::CreateUdpSocket()
{
	return NewObject<UUdpSocket>(GetTransientPackage());
}

int64 UUdpSocket::GetDroppedDatagrams() const
{
	// The inbox is missing when the constructor returned before a socket existed.
	if (!Inbox.IsValid())
	{
		return 0;
	}
	std::lock_guard<std::mutex> Guard(Inbox->Lock);
	return Inbox->Dropped;
}

void UUdpSocket::Blueprints_SetListeningPort(int32 Port, EGeneralSuccessFailBranchingPath& Branch)
{
	// Set first, so that each early return reports failure.
	Branch = EGeneralSuccessFailBranchingPath::Failed;
	ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (!PlatformSocket.IsValid() || Subsystem == nullptr)
	{
		return;
	}
	TSharedRef<FInternetAddr> Addr = Subsystem->CreateInternetAddr();
	Addr->SetPort(Port);
	if (PlatformSocket->Bind(*Addr))
	{
		Branch = EGeneralSuccessFailBranchingPath::Success;
	}
}

void UUdpSocket::Send(const FString& Host, int32 Port, const FString& Data, bool bIsAnsi, bool bUseDtls)
{
	SendBytes(Host, Port, MakeShared<TArray<uint8>, ESPMode::ThreadSafe>(USocketLibrary::ToBinary_String(Data, bIsAnsi)), bUseDtls);
}

void UUdpSocket::SendBinary(const FString& Host, int32 Port, const TArray<uint8>& Data, bool bUseDtls)
{
	SendBytes(Host, Port, MakeShared<TArray<uint8>, ESPMode::ThreadSafe>(Data), bUseDtls);
}

void UUdpSocket::SendBytes(const FString& Host, int32 Port, TSharedRef<TArray<uint8>, ESPMode::ThreadSafe> Data, bool bUseDtls)
{
	if (Port < 0 || Port > 65534 || !PlatformSocket.IsValid())
	{
		return;
	}
	const FPendingSend Pending{Data, static_cast<uint16>(Port), bUseDtls};
	// An address available at once is delivered within this call; otherwise the payload waits for
	// the asynchronous lookup.
	if (TSharedPtr<FInternetAddr> Addr = SecureSocketHosts::ResolveNow(Host, FNetworkProtocolTypes::IPv4))
	{
		Deliver(Host, Addr, Pending);
		return;
	}
	// Waiting payloads are grouped by host alone, and each keeps its own port and DTLS choice. Two
	// sends to one host on ports 5000 and 6000 therefore share a single lookup.
	PendingSends.FindOrAdd(Host).Add(Pending);
	if (ResolvingHosts.Contains(Host))
	{
		return;
	}
	ResolvingHosts.Add(Host);
	TWeakObjectPtr<UUdpSocket> Weak(this);
	SecureSocketHosts::ResolveAsync(this, Host, FNetworkProtocolTypes::IPv4, [Weak, Host](TSharedPtr<FInternetAddr> Addr) {
		UUdpSocket* Self = Weak.Get();
		if (Self == nullptr)
		{
			return;
		}
		TArray<FPendingSend> Waiting;
		if (TArray<FPendingSend>* Found = Self->PendingSends.Find(Host))
		{
			// The list is moved out and both entries are removed before anything is delivered,
			// also when the lookup failed. A failed lookup discards the waiting payloads, and the
			// next send to that host starts a new one.
			Waiting = MoveTemp(*Found);
		}
		Self->PendingSends.Remove(Host);
		Self->ResolvingHosts.Remove(Host);
		if (!Addr.IsValid())
		{
			return;
		}
		for (const FPendingSend& Pending : Waiting)
		{
			// Deliver writes the port into the address, so each payload gets its own clone.
			Self->Deliver(Host, Addr->Clone(), Pending);
		}
	});
}

// Hands a plain payload to the sender thread at once, but only queues a DTLS one; encryption
// happens in StepDtls on a later Tick.
void UUdpSocket::Deliver(const FString& Host, TSharedPtr<FInternetAddr> Addr, const FPendingSend& Pending)
{
	Addr->SetPort(Pending.Port);
	if (!Pending.bUseDtls)
	{
		if (Sender != nullptr)
		{
			Sender->Send(Pending.Data, FIPv4Endpoint(Addr));
		}
		return;
	}
	TSharedPtr<FDtlsConnection> Connection = FindOrCreateDtls(Addr->ToString(true), Host);
	// The limit applies during the handshake only, as an established connection empties its queue
	// on each step. The counter lets the first drop log and keeps later ones quiet.
	if (Connection->State == EDtlsState::DtlsHandshaking && Connection->Outgoing.Num() >= MaxHandshakeQueue)
	{
		if (Connection->DroppedWhileHandshaking++ == 0)
		{
			UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: the DTLS handshake with %s is still running; further payloads are dropped"),
				*Connection->Key);
		}
		return;
	}
	Connection->Outgoing.Add(Pending.Data);
}

TSharedPtr<UUdpSocket::FDtlsConnection> UUdpSocket::FindOrCreateDtls(const FString& Key, const FString& Host)
{
	if (TSharedPtr<FDtlsConnection>* Found = DtlsConnections.Find(Key))
	{
		return *Found;
	}
	TSharedPtr<FDtlsConnection> Connection = MakeShared<FDtlsConnection>();
	Connection->Key = Key;
	Connection->Verification = VerificationMethod;

	int32 Colon = INDEX_NONE;
	Key.FindLastChar(TEXT(':'), Colon);
	const FString HostText = Colon == INDEX_NONE ? Key : Key.Left(Colon);
	const FString PortText = Colon == INDEX_NONE ? FString() : Key.Mid(Colon + 1);
	Connection->Endpoint.Port = static_cast<uint16>(FCString::Atoi(*PortText));

	// Old errors on this thread would otherwise be mistaken for the outcome of the setup.
	ERR_clear_error();
	Connection->Context = SecureSocketTls::NewClientContext(DTLS_client_method(), VerificationMethod);
	if (Connection->Context != nullptr)
	{
		Connection->Ssl = SecureSocketTls::NewConnection(Connection->Context, Connection->ReadBio, Connection->WriteBio);
		if (Connection->Ssl == nullptr)
		{
			SSL_CTX_free(Connection->Context);
			Connection->Context = nullptr;
		}
	}
	FIPv4Address Address;
	if (Connection->Ssl != nullptr && FIPv4Address::Parse(HostText, Address))
	{
		SSL_set_mode(Connection->Ssl, SSL_MODE_AUTO_RETRY);
		DTLS_set_timer_cb(Connection->Ssl, &DtlsTimer);
		SecureSocketTls::SetPeerName(Connection->Ssl, Host, VerificationMethod);
		Connection->Endpoint.Address = Address;
		Connection->State = EDtlsState::DtlsHandshaking;
	}
	// Added even when setup failed, so callers get a valid pointer; the next Tick removes the
	// entry along with its queued payloads.
	DtlsConnections.Add(Key, Connection);
	return Connection;
}

// Moves whatever OpenSSL has put in the write BIO to the sender as one buffer. It has to follow
// each call that can produce records, or they would stay in memory.
void UUdpSocket::SendDtlsRecords(FDtlsConnection& Connection)
{
	TArray<uint8> Records;
	SecureSocketTls::DrainBio(Connection.WriteBio, Records);
	if (Records.Num() > 0 && Sender != nullptr)
	{
		Sender->Send(MakeShared<TArray<uint8>, ESPMode::ThreadSafe>(MoveTemp(Records)), Connection.Endpoint);
	}
}

// Advances one connection and returns false when Tick should remove it. A handshake that completes
// here falls through, so queued payloads leave in the same tick.
bool UUdpSocket::StepDtls(FDtlsConnection& Connection, float DeltaTime)
{
	if (Connection.State == EDtlsState::DtlsFailed || Connection.Ssl == nullptr)
	{
		return false;
	}
	if (Connection.State == EDtlsState::DtlsHandshaking)
	{
		// SSL_get_error also looks at the thread's error queue, so leftovers from another
		// connection must be cleared first.
		ERR_clear_error();
		// Retransmits the last flight once its timer ran out.
		DTLSv1_handle_timeout(Connection.Ssl);
		// Never blocks: while the peer's reply is outstanding it returns -1 with a non-fatal
		// error, and the next step tries again after HandleDatagram has fed the read BIO.
		const int Result = SSL_connect(Connection.Ssl);
		if (Result == 1)
		{
			bool bVerified = true;
			if (Connection.Verification == ECertificateVerificationMethod::VERIFY_PEER)
			{
				X509* Peer = SSL_get1_peer_certificate(Connection.Ssl);
				// The null test matters because OpenSSL reports X509_V_OK when the peer presented
				// no certificate at all. The get1 call returns a counted reference, hence the free
				// below.
				bVerified = Peer != nullptr && SSL_get_verify_result(Connection.Ssl) == X509_V_OK;
				X509_free(Peer);
			}
			else
			{
				SecureSocketTls::WarnUnverified(Connection.Key);
			}
			if (!bVerified)
			{
				UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: DTLS handshake with %s failed: the peer's certificate did not verify"), *Connection.Key);
				Connection.State = EDtlsState::DtlsFailed;
				return false;
			}
			Connection.State = EDtlsState::DtlsEstablished;
			SendDtlsRecords(Connection);
		}
		else
		{
			const int Error = SSL_get_error(Connection.Ssl, Result);
			// A result of 0 means the handshake was shut down, so it counts as failure whatever
			// the error code says.
			if (Result != -1 || SecureSocketTls::IsFatal(Error))
			{
				UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: DTLS handshake with %s failed: %s"), *Connection.Key,
					*SecureSocketTls::TakeErrorText());
				Connection.State = EDtlsState::DtlsFailed;
				return false;
			}
			SendDtlsRecords(Connection);
			return true;
		}
	}

	if (Connection.Outgoing.Num() > 0)
	{
		// Taking the list first leaves the member empty. Each payload then gets its own SSL_write
		// and its own send, which keeps message boundaries intact.
		TArray<TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>> Payloads = MoveTemp(Connection.Outgoing);
		Connection.Outgoing.Reset();
		for (const TSharedRef<TArray<uint8>, ESPMode::ThreadSafe>& Payload : Payloads)
		{
			if (Payload->Num() > MaxDtlsPayload)
			{
				UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: a payload of %d bytes to %s exceeds the DTLS record limit of %d bytes; dropped"),
					Payload->Num(), *Connection.Key, MaxDtlsPayload);
				continue;
			}
			ERR_clear_error();
			if (SSL_write(Connection.Ssl, Payload->GetData(), Payload->Num()) <= 0)
			{
				UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: DTLS write to %s failed: %s"), *Connection.Key,
					*SecureSocketTls::TakeErrorText());
				Connection.State = EDtlsState::DtlsHandshaking;
				continue;
			}
			SendDtlsRecords(Connection);
		}
		Connection.IdleTime = 0.0f;
		return true;
	}
	// A negative delay turns automatic closing off. Otherwise idle time adds up per tick and is
	// reset by queued payloads and incoming datagrams: with a delay of 5 and ticks of 0.5 seconds,
	// the tenth idle tick reaches 5.0 and returns false. Steps that end still handshaking return
	// earlier and add nothing.
	if (DtlsConnectionAutoCloseDelay < 0.0f)
	{
		return true;
	}
	Connection.IdleTime += DeltaTime;
	return Connection.IdleTime < DtlsConnectionAutoCloseDelay;
}

void UUdpSocket::Tick(float DeltaTime)
{
	// Keys are gathered during the walk and removed afterwards; the SSL objects are freed once the
	// copied pointers go as well.
	TArray<FString> Gone;
	// A copy: a step may log, and nothing may change the map under the walk.
	TArray<TSharedPtr<FDtlsConnection>> Connections;
	for (const auto& Pair : DtlsConnections)
	{
		Connections.Add(Pair.Value);
	}
	for (const TSharedPtr<FDtlsConnection>& Connection : Connections)
	{
		if (!StepDtls(*Connection, DeltaTime))
		{
			Gone.Add(Connection->Key);
		}
	}
	for (const FString& Key : Gone)
	{
		DtlsConnections.Remove(Key);
	}
}

// The key must have the same address:port form that Deliver uses.
bool UUdpSocket::IsDtlsEstablished(const FString& Key) const
{
	const TSharedPtr<FDtlsConnection>* Found = DtlsConnections.Find(Key);
	return Found != nullptr && (*Found)->State == EDtlsState::DtlsEstablished;
}

bool UUdpSocket::IsTickable() const
{
	// Ticking serves DTLS alone; plain traffic works without it.
	return IsValid(this) && DtlsConnections.Num() > 0;
}

// A sender that matches a DTLS connection has its data treated as records; data from any other
// sender is broadcast unchanged.
void UUdpSocket::HandleDatagram(const TArray<uint8>& Data, const FIPv4Endpoint& From)
{
	if (DtlsConnections.Num() > 0)
	{
		if (TSharedPtr<FDtlsConnection>* Found = DtlsConnections.Find(From.ToString()))
		{
			// An own reference keeps the connection alive even if a message handler removes it
			// from the map.
			TSharedPtr<FDtlsConnection> Connection = *Found;
			// A record for a connection that never got its OpenSSL objects is dropped.
			if (Connection->Ssl == nullptr)
			{
				return;
			}
			if (BIO_write(Connection->ReadBio, Data.GetData(), Data.Num()) <= 0)
			{
				Connection->State = EDtlsState::DtlsHandshaking;
				return;
			}
			TArray<uint8> Decrypted;
			uint8 Chunk[MaxDtlsPayload];
			// One datagram can carry several records, so reading goes on until OpenSSL has no
			// more. Their plaintext is joined and broadcast as one message.
			for (;;)
			{
				ERR_clear_error();
				const int Read = SSL_read(Connection->Ssl, Chunk, sizeof(Chunk));
				if (Read <= 0)
				{
					// The handshake runs inside the read too: a failure there ends it with its reason.
					if (Connection->State == EDtlsState::DtlsHandshaking && SSL_get_error(Connection->Ssl, Read) == SSL_ERROR_SSL
						&& ERR_peek_error() != 0)
					{
						UE_LOG(LogSecureSocket, Warning, TEXT("UdpSocket: DTLS handshake with %s failed: %s"), *Connection->Key,
							*SecureSocketTls::TakeErrorText());
						Connection->State = EDtlsState::DtlsFailed;
					}
					break;
				}
				Decrypted.Append(Chunk, Read);
			}
			ERR_clear_error();
			// What the read owes the peer (a handshake flight) leaves now.
			SendDtlsRecords(*Connection);
			Connection->IdleTime = 0.0f;
			// Handshake records yield no plaintext, so they raise no message.
			if (Decrypted.Num() > 0)
			{
				OnMessage.Broadcast(From.Address.ToString(), int32(From.Port), Decrypted);
			}
			return;
		}
	}
	OnMessage.Broadcast(From.Address.ToString(), int32(From.Port), Data);
}

void UUdpSocket::Blueprints_ForgetDtlsConnection(const FString& Host, int32 Port, EGeneralSuccessFailBranchingPath& Branch)
{
	Branch = DtlsConnections.Remove(FString::Printf(TEXT("%s:%d"), *Host, Port)) > 0 ? EGeneralSuccessFailBranchingPath::Success
																						: EGeneralSuccessFailBranchingPath::Failed;
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnUdpSocketMessage, SECURESOCKET_PACKAGE)

KESTO_IMPLEMENT_CLASS(UUdpSocket, SECURESOCKET_PACKAGE, CLASS_None)
{
	// Parameter names are listed as text in signature order, so a changed signature needs its list
	// changed too.
	constexpr EFunctionFlags Call = FUNC_BlueprintCallable;
	B.Property(&UUdpSocket::OnMessage, "OnMessage", UP::BlueprintAssignable);
	B.Property(&UUdpSocket::DtlsConnectionAutoCloseDelay, "DtlsConnectionAutoCloseDelay", UP::BlueprintReadWrite);
	B.Function<&UUdpSocket::CreateUdpSocket>("CreateUdpSocket", EFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintPure), {});
	B.Function<&UUdpSocket::Blueprints_SetListeningPort>("Blueprints_SetListeningPort", Call, {"Port", "Branch"});
	B.Function<&UUdpSocket::Send>("Send", Call, {"Host", "Port", "Data", "bIsAnsi", "bUseDtls"});
	B.Function<&UUdpSocket::SendBinary>("SendBinary", Call, {"Host", "Port", "Data", "bUseDtls"});
	B.Function<&UUdpSocket::Blueprints_ForgetDtlsConnection>("Blueprints_ForgetDtlsConnection", Call, {"Host", "Port", "Branch"});
	B.Function<&UUdpSocket::SetDtlsConnectionAutoCloseDelay>("SetDtlsConnectionAutoCloseDelay", Call, {"Delay"});
}
