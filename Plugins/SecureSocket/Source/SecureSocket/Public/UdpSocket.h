#pragma once

#include "CoreMinimal.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "SecureSocket.h"
#include "Tickable.h"
#include "UObject/ScriptDelegates.h"

class FSocket;
class FUdpSocketReceiver;
class FUdpSocketSender;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FOnUdpSocketMessage, const FString&, Host, int32, Port, const TArray<uint8>&, Data);

// One UDP socket: datagrams to any host, optionally through a DTLS client connection per
// endpoint, and datagrams received on a listening port. A receiver thread hands datagrams to
// the game thread in batches (one OnMessage per datagram, in order); a sender thread sends.
class UUdpSocket : public USocket, public FTickableGameObject
{
	KESTO_DECLARE_CLASS(UUdpSocket, USocket)

public:
	UUdpSocket();
	~UUdpSocket() override;

	FOnUdpSocketMessage OnMessage;
	// Seconds an established DTLS connection may stay idle; negative: forever.
	float DtlsConnectionAutoCloseDelay = 10.0f;

	static UUdpSocket* CreateUdpSocket();

	void Blueprints_SetListeningPort(int32 Port, EGeneralSuccessFailBranchingPath& Branch);
	// Ports 0 to 65534 (65535 is refused, as content expects); the text by the rule of
	// ToBinary_String, terminator included.
	void Send(const FString& Host, int32 Port, const FString& Data, bool bIsAnsi, bool bUseDtls);
	void SendBinary(const FString& Host, int32 Port, const TArray<uint8>& Data, bool bUseDtls);
	void Blueprints_ForgetDtlsConnection(const FString& Host, int32 Port, EGeneralSuccessFailBranchingPath& Branch);
	void SetDtlsConnectionAutoCloseDelay(float Delay) { DtlsConnectionAutoCloseDelay = Delay; }

	void Tick(float DeltaTime) override;
	bool IsTickable() const override;

	// Datagrams a flood left no room for between the threads (dropped, counted).
	int64 GetDroppedDatagrams() const;
	int32 NumDtlsConnections() const { return DtlsConnections.Num(); }
	bool HasDtlsConnection(const FString& Key) const { return DtlsConnections.Contains(Key); }
	// Key: "a.b.c.d:port".
	bool IsDtlsEstablished(const FString& Key) const;
	FSocket* GetPlatformSocket() const { return PlatformSocket.Get(); }

	// Received datagrams waiting for the game thread at most; more are dropped and counted.
	static constexpr int32 MaxQueuedDatagrams = 8192;
	// Payloads a DTLS connection keeps while its handshake runs.
	static constexpr int32 MaxHandshakeQueue = 256;
	// The largest plaintext one DTLS record carries.
	static constexpr int32 MaxDtlsPayload = 16384;
	// The first DTLS retransmission wait; it doubles up to 60 s (OpenSSL gives up after
	// twelve waits). Tests shorten it.
	static int64 DtlsInitialTimeoutMicroseconds;

	struct FInbox;
	struct FDtlsConnection;

private:
	struct FPendingSend
	{
		TSharedRef<TArray<uint8>, ESPMode::ThreadSafe> Data;
		uint16 Port = 0;
		bool bUseDtls = false;
	};

	void SendBytes(const FString& Host, int32 Port, TSharedRef<TArray<uint8>, ESPMode::ThreadSafe> Data, bool bUseDtls);
	void Deliver(const FString& Host, TSharedPtr<FInternetAddr> Addr, const FPendingSend& Pending);
	TSharedPtr<FDtlsConnection> FindOrCreateDtls(const FString& Key, const FString& Host);
	// False when the connection is to go.
	bool StepDtls(FDtlsConnection& Connection, float DeltaTime);
	void SendDtlsRecords(FDtlsConnection& Connection);
	void HandleDatagram(const TArray<uint8>& Data, const FIPv4Endpoint& From);

	TMap<FString, TArray<FPendingSend>> PendingSends;
	TSet<FString> ResolvingHosts;
	TMap<FString, TSharedPtr<FDtlsConnection>> DtlsConnections;
	TSharedPtr<FSocket> PlatformSocket;
	FUdpSocketSender* Sender = nullptr;
	FUdpSocketReceiver* Receiver = nullptr;
	TSharedPtr<FInbox, ESPMode::ThreadSafe> Inbox;

	friend struct FUdpSocketTestAccess;
};
