/*
 * Turns the events of a UTcpSocket into the outputs of latent script nodes: plain connect, connect
 * with TLS, a full connect that also delivers messages, and a TLS upgrade of a connected socket. A
 * static function makes the node, the caller binds to its outputs, and Activate starts the work.
 * The outputs must be bound before Activate, because a null socket is reported from inside that
 * call.
 */
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintAsyncActionBase.h"
#include "SecureSocketTypes.h"
#include "UObject/ScriptDelegates.h"

class UTcpSocket;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnConnectEvent);
// One signature serves the four outputs of the full node, so a handler must expect a null Socket
// on failure and on close. After a refused handshake Message holds the reason as UTF-16LE text and
// two zero bytes.
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FTcpFullConnectEvent, UTcpSocket*, Socket, const TArray<uint8>&, Message);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnUpgradeResponse, const FString&, ErrorMessage);

// Latent connect nodes. Each binds its handlers to the socket when activated and removes them
// when it reaches its final output, so a finished node never fires again.

class UTcpConnectToServerProxy : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UTcpConnectToServerProxy, UBlueprintAsyncActionBase)

public:
	FOnConnectEvent Connected;
	FOnConnectEvent FailedToConnect;

	static UTcpConnectToServerProxy* Connect(UTcpSocket* Socket, const FString& Host, int32 Port);
	void Activate() override;

	void InternalOnConnected();
	void InternalOnConnectionError();

	UTcpSocket* Socket = nullptr;

private:
	void Finish(bool bConnected);
	FString Host;
	int32 Port = 0;
};

class UTcpConnectToServerSslProxy : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UTcpConnectToServerSslProxy, UBlueprintAsyncActionBase)

public:
	FOnConnectEvent Connected;
	FOnConnectEvent FailedToConnect;

	static UTcpConnectToServerSslProxy* Connect(UTcpSocket* Socket, const FString& Host, int32 Port);
	void Activate() override;

	void InternalOnConnected();
	void InternalOnConnectionError();
	// An open TCP connection is only half way here: Connected waits for the handshake, so the
	// socket is already encrypted when that output fires.
	void InternalOnHandshakeSuccess();
	void InternalOnHandshakeFailed(const FString& Error);

	UTcpSocket* Socket = nullptr;

private:
	void Finish(bool bConnected);
	FString Host;
	int32 Port = 0;
};

class UTcpFullConnectToServerProxy : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UTcpFullConnectToServerProxy, UBlueprintAsyncActionBase)

public:
	FTcpFullConnectEvent Connected;
	FTcpFullConnectEvent FailedToConnect;
	FTcpFullConnectEvent Closed;
	FTcpFullConnectEvent OnMessage;

	static UTcpFullConnectToServerProxy* Connect(const FString& Host, int32 Port, bool bSsl);
	void Activate() override;

	void InternalOnConnected();
	void InternalOnConnectionError();
	void InternalOnHandshakeSuccess();
	void InternalOnHandshakeFailed(const FString& Error);
	void InternalOnMessage(const TArray<uint8>& Message);
	void InternalOnClosed();

	// Connect takes no socket, so the node supplies this one, and callers reach it here even when
	// an output carried null.
	UTcpSocket* Socket = nullptr;

private:
	void Finish();
	FString Host;
	int32 Port = 0;
	bool bUseSsl = false;
};

class UTcpUpgradeConnectionProxy : public UBlueprintAsyncActionBase
{
	KESTO_DECLARE_CLASS(UTcpUpgradeConnectionProxy, UBlueprintAsyncActionBase)

public:
	FOnUpgradeResponse OnConnectionUpgraded;
	FOnUpgradeResponse OnConnectionFailedToUpgrade;

	static UTcpUpgradeConnectionProxy* UpgradeTcpConnectionSsl(UTcpSocket* TcpSocket, ECertificateVerificationMethod VerificationMethod);
	void Activate() override;

	void OnConnectionUpgradedInternal();
	void OnUpgradeErrorInternal(const FString& Error);

	UTcpSocket* Socket = nullptr;

private:
	void Fail(const FString& Error);
	void Unbind();
	ECertificateVerificationMethod Verification = ECertificateVerificationMethod::VERIFY_PEER;
};
