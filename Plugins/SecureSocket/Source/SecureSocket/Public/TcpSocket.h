#pragma once

#include <vector>

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "SecureSocket.h"
#include "Tickable.h"
#include "UObject/ScriptDelegates.h"

class FSocket;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnTcpSocketMessage, const TArray<uint8>&, Data);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnTcpSocketConnected);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnTcpSocketConnectionError);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnTcpSocketClosed);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnTcpSocketUpgradeSuccess);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnTcpSocketUpgradeFailed, const FString&, Error);

enum class ETcpConnectionState : uint8
{
	Disconnected = 0,
	Connected = 1,
	Connecting = 2,
};

enum class ETcpEncryptionState : uint8
{
	Plain = 0,
	Handshaking = 1,
	Encrypted = 2,
};

// A non-blocking TCP client ticked on the game thread, optionally upgraded to TLS. Each tick
// delivers what arrived since the last one as one OnMessage (no framing).
class UTcpSocket : public USocket, public FTickableGameObject
{
	KESTO_DECLARE_CLASS(UTcpSocket, USocket)

public:
	UTcpSocket();
	~UTcpSocket() override;

	FOnTcpSocketMessage OnMessage;
	FOnTcpSocketConnected OnConnected;
	FOnTcpSocketConnectionError OnConnectionError;
	FOnTcpSocketClosed OnClosed;
	FOnTcpSocketUpgradeSuccess OnUpgradeSuccess;
	FOnTcpSocketUpgradeFailed OnUpgradeFailed;

	// Seconds a connect (and, once upgrading, a TLS handshake) may take.
	float ConnectionTimeout = 5.0f;

	static UTcpSocket* CreateTcpSocket(ETcpSocketProtocol Protocol);

	void Connect(const FString& Host, int32 Port);
	// The text by the rule of ToBinary_String, terminator included.
	void Send(const FString& Data, bool bEncodeAsAnsi);
	// Nothing is sent unless connected (and, with TLS, once the handshake is done). What the
	// system does not take at once goes out on later ticks, in order; past
	// GetMaxPendingSendBytes the connection fails (OnConnectionError) rather than lose bytes.
	void SendBinary(const TArray<uint8>& Data);
	// Closes the socket; the next tick reports OnConnectionError. The object cannot connect again.
	void CloseConnection();
	bool IsConnected() const { return ConnectionState == ETcpConnectionState::Connected; }
	void SetConnectionTimeout(float TimeoutInSeconds) { ConnectionTimeout = TimeoutInSeconds; }
	void SetTcpNoDelay(bool bNoDelay);
	// Success when the size asked for was booked for the caller's data.
	void Blueprints_SetSendBufferSize(int32 NewBufferSize, EGeneralSuccessFailBranchingPath& Branch);
	void Blueprints_SetReceiveBufferSize(int32 NewBufferSize, EGeneralSuccessFailBranchingPath& Branch);

	bool IsEncrypted() const { return EncryptionState == ETcpEncryptionState::Encrypted; }
	// Starts a client handshake on the connected socket. Failed when not connected or
	// already upgrading or upgraded. A handshake always ends: OnUpgradeSuccess, or
	// OnUpgradeFailed (also on silence past ConnectionTimeout, or a close mid-handshake,
	// reported before OnClosed/OnConnectionError).
	void Blueprints_UpgradeToSsl(EGeneralSuccessFailBranchingPath& Branch);
	// Drops TLS without telling the peer; later sends are plain.
	void Blueprints_DowngradeFromSsl(EGeneralSuccessFailBranchingPath& Branch);

	void Tick(float DeltaTime) override;
	bool IsTickable() const override;

	ETcpConnectionState GetConnectionState() const { return ConnectionState; }
	ETcpEncryptionState GetEncryptionState() const { return EncryptionState; }
	FSocket* GetPlatformSocket() const { return PlatformSocket; }
	int64 GetPendingSendBytes() const { return static_cast<int64>(Outgoing.size() - OutgoingOffset); }
	int64 GetMaxPendingSendBytes() const { return MaxPendingSendBytes; }
	void SetMaxPendingSendBytes(int64 Bytes) { MaxPendingSendBytes = Bytes; }

	static constexpr int64 DefaultMaxPendingSendBytes = 128ll << 20;

private:
	enum class ECheck : uint8
	{
		Connected,
		Disconnected,
		Error,
	};

	void StartConnect(TSharedPtr<FInternetAddr> Addr, int32 Port);
	ECheck CheckConnection();
	void Receive(uint32 PendingBytes);
	void ReceiveEncrypted(const uint8* Data, int32 Count);
	// Decrypted bytes waiting in OpenSSL, read until it has none.
	void ReadDecrypted(TArray<uint8>& Out);
	void TlsStep(float DeltaTime);
	void HandshakeDone();
	void FailHandshake(const FString& Error);
	void FreeTls();
	void DrainWriteBio();
	void QueueRaw(const uint8* Data, int64 Count);
	void FlushOutgoing();
	void EndConnection(bool bError);

	FSocket* PlatformSocket = nullptr;
	float ConnectionElapsed = 0.0f;
	float HandshakeElapsed = 0.0f;
	ETcpConnectionState ConnectionState = ETcpConnectionState::Disconnected;
	ETcpEncryptionState EncryptionState = ETcpEncryptionState::Plain;
	BIO* WriteBio = nullptr;
	BIO* ReadBio = nullptr;
	SSL* Ssl = nullptr;
	SSL_CTX* SslContext = nullptr;
	// The host as given to Connect: the name (or address) the certificate must carry.
	FString ConnectHost;
	// Bytes the system has not taken yet, from OutgoingOffset on.
	std::vector<uint8> Outgoing;
	size_t OutgoingOffset = 0;
	int64 MaxPendingSendBytes = DefaultMaxPendingSendBytes;
};
