/*
 * Wraps socket operations as asynchronous Blueprint nodes. A static factory stores the arguments
 * in a new proxy, and Activate later binds the proxy to the socket's delegates and starts the
 * operation. The socket's events then lead to an output broadcast, after which the proxy unbinds
 * and marks itself ready to destroy. The exception is the full connection proxy, which creates its
 * own socket and stays bound after connecting, to pass on messages until the connection ends.
 * Binding must come before the operation starts, because the socket can report failure from inside
 * the call.
 */
#include "TcpProxies.h"

#include "SocketLibrary.h"
#include "TcpSocket.h"
#include "UObject/Package.h"
#include "UObject/Stack.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	void ScriptWarning(const TCHAR* Message)
	{
		FFrame::KismetExecutionMessage(Message, ELogVerbosity::Warning);
	}
}

// Stores the arguments without touching the socket. The work waits for Activate, so that the
// caller can bind the outputs first.
UTcpConnectToServerProxy* UTcpConnectToServerProxy::Connect(UTcpSocket* Socket, const FString& Host, int32 Port)
{
	UTcpConnectToServerProxy* Proxy = NewObject<UTcpConnectToServerProxy>(GetTransientPackage());
	Proxy->Socket = Socket;
	Proxy->Host = Host;
	Proxy->Port = Port;
	return Proxy;
}

void UTcpConnectToServerProxy::Activate()
{
	// Ends here without Finish, which would dereference the null Socket.
	if (Socket == nullptr)
	{
		ScriptWarning(TEXT("TcpSocket: Connect To Server: Socket is nullptr."));
		FailedToConnect.Broadcast();
		SetReadyToDestroy();
		return;
	}
	// Bound before Connect, which may broadcast OnConnectionError before it returns, for example
	// when the socket object has no platform socket.
	Socket->OnConnected.AddDynamic(this, &UTcpConnectToServerProxy::InternalOnConnected);
	Socket->OnConnectionError.AddDynamic(this, &UTcpConnectToServerProxy::InternalOnConnectionError);
	Socket->Connect(Host, Port);
}

void UTcpConnectToServerProxy::Finish(bool bConnected)
{
	// Unbound before the outputs run, so a listener that uses the same socket again does not
	// trigger this proxy a second time.
	Socket->OnConnected.RemoveDynamic(this, &UTcpConnectToServerProxy::InternalOnConnected);
	Socket->OnConnectionError.RemoveDynamic(this, &UTcpConnectToServerProxy::InternalOnConnectionError);
	(bConnected ? Connected : FailedToConnect).Broadcast();
	// Last, because the engine is free to collect the proxy once it is released.
	SetReadyToDestroy();
}

void UTcpConnectToServerProxy::InternalOnConnected()
{
	Finish(true);
}

void UTcpConnectToServerProxy::InternalOnConnectionError()
{
	Finish(false);
}

UTcpConnectToServerSslProxy* UTcpConnectToServerSslProxy::Connect(UTcpSocket* Socket, const FString& Host, int32 Port)
{
	UTcpConnectToServerSslProxy* Proxy = NewObject<UTcpConnectToServerSslProxy>(GetTransientPackage());
	Proxy->Socket = Socket;
	Proxy->Host = Host;
	Proxy->Port = Port;
	return Proxy;
}

void UTcpConnectToServerSslProxy::Activate()
{
	if (Socket == nullptr)
	{
		ScriptWarning(TEXT("TcpSocket: Node \"Connect To Server (SSL/TLS)\": Socket is nullptr."));
		FailedToConnect.Broadcast();
		SetReadyToDestroy();
		return;
	}
	// Two stages are watched: the first pair reports the TCP connection, the second the TLS
	// handshake that InternalOnConnected starts. Connected is broadcast after the second stage.
	Socket->OnConnected.AddDynamic(this, &UTcpConnectToServerSslProxy::InternalOnConnected);
	Socket->OnConnectionError.AddDynamic(this, &UTcpConnectToServerSslProxy::InternalOnConnectionError);
	Socket->OnUpgradeSuccess.AddDynamic(this, &UTcpConnectToServerSslProxy::InternalOnHandshakeSuccess);
	Socket->OnUpgradeFailed.AddDynamic(this, &UTcpConnectToServerSslProxy::InternalOnHandshakeFailed);
	Socket->Connect(Host, Port);
}

void UTcpConnectToServerSslProxy::Finish(bool bConnected)
{
	// All four are removed whichever stage ended the attempt. If the connection drops during the
	// handshake, the socket reports the failed handshake first, and its later connection event no
	// longer reaches this proxy, so the outputs fire once.
	Socket->OnConnected.RemoveDynamic(this, &UTcpConnectToServerSslProxy::InternalOnConnected);
	Socket->OnConnectionError.RemoveDynamic(this, &UTcpConnectToServerSslProxy::InternalOnConnectionError);
	Socket->OnUpgradeSuccess.RemoveDynamic(this, &UTcpConnectToServerSslProxy::InternalOnHandshakeSuccess);
	Socket->OnUpgradeFailed.RemoveDynamic(this, &UTcpConnectToServerSslProxy::InternalOnHandshakeFailed);
	(bConnected ? Connected : FailedToConnect).Broadcast();
	SetReadyToDestroy();
}

void UTcpConnectToServerSslProxy::InternalOnConnected()
{
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
	Socket->Blueprints_UpgradeToSsl(Branch);
	// Success here means that the handshake has started, and its result arrives through the
	// upgrade delegates. A failed start broadcasts nothing on the socket, so the proxy has to
	// finish by itself or it would wait forever.
	if (Branch != EGeneralSuccessFailBranchingPath::Success)
	{
		Finish(false);
	}
}

void UTcpConnectToServerSslProxy::InternalOnConnectionError()
{
	Finish(false);
}

void UTcpConnectToServerSslProxy::InternalOnHandshakeSuccess()
{
	Finish(true);
}

void UTcpConnectToServerSslProxy::InternalOnHandshakeFailed(const FString& Error)
{
	(void)Error;
	// FailedToConnect carries no text, so the reason is dropped. The proxy does not close the
	// socket, which remains the caller's to close or reuse.
	Finish(false);
}

UTcpFullConnectToServerProxy* UTcpFullConnectToServerProxy::Connect(const FString& Host, int32 Port, bool bSsl)
{
	UTcpFullConnectToServerProxy* Proxy = NewObject<UTcpFullConnectToServerProxy>(GetTransientPackage());
	Proxy->Host = Host;
	Proxy->Port = Port;
	Proxy->bUseSsl = bSsl;
	return Proxy;
}

void UTcpFullConnectToServerProxy::Activate()
{
	// CreateTcpSocket returns an object even when no platform socket could be made. Connect then
	// reports OnConnectionError, so that case ends in InternalOnConnectionError and needs no check
	// here.
	Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
	Socket->OnClosed.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnClosed);
	Socket->OnConnected.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnConnected);
	Socket->OnConnectionError.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnConnectionError);
	Socket->OnMessage.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnMessage);
	Socket->OnUpgradeFailed.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnHandshakeFailed);
	Socket->OnUpgradeSuccess.AddDynamic(this, &UTcpFullConnectToServerProxy::InternalOnHandshakeSuccess);
	Socket->Connect(Host, Port);
}

// Ends the proxy's interest in the socket but broadcasts nothing, because the callers report
// different outputs. They call it first and then broadcast with a null socket.
void UTcpFullConnectToServerProxy::Finish()
{
	Socket->OnClosed.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnClosed);
	Socket->OnConnected.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnConnected);
	Socket->OnConnectionError.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnConnectionError);
	Socket->OnMessage.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnMessage);
	Socket->OnUpgradeFailed.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnHandshakeFailed);
	Socket->OnUpgradeSuccess.RemoveDynamic(this, &UTcpFullConnectToServerProxy::InternalOnHandshakeSuccess);
	SetReadyToDestroy();
}

void UTcpFullConnectToServerProxy::InternalOnConnected()
{
	// Without TLS the connection is usable now. The proxy stays bound, since messages and the
	// closing event still have to be passed on.
	if (!bUseSsl)
	{
		Connected.Broadcast(Socket, TArray<uint8>());
		return;
	}
	// With TLS, Connected waits for InternalOnHandshakeSuccess. The branch tells whether the
	// handshake could start, and a failed start has no event of its own, so it is reported here.
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
	Socket->Blueprints_UpgradeToSsl(Branch);
	if (Branch != EGeneralSuccessFailBranchingPath::Success)
	{
		Finish();
		FailedToConnect.Broadcast(nullptr, TArray<uint8>());
	}
}

void UTcpFullConnectToServerProxy::InternalOnConnectionError()
{
	// The socket raises this event also when an established connection ends with an error, so
	// FailedToConnect can follow an earlier Connected.
	Finish();
	FailedToConnect.Broadcast(nullptr, TArray<uint8>());
}

void UTcpFullConnectToServerProxy::InternalOnHandshakeSuccess()
{
	// The proxy is not finished here, for the same reason as in the plain case: it goes on
	// relaying messages.
	Connected.Broadcast(Socket, TArray<uint8>());
}

void UTcpFullConnectToServerProxy::InternalOnHandshakeFailed(const FString& Error)
{
	Finish();
	// The reason travels in the byte array as two-byte units, low byte first, with a two-byte
	// terminator. ToString_Binary with a wide encoding reads it back, and an empty reason gives an
	// empty array.
	FailedToConnect.Broadcast(nullptr, USocketLibrary::ToBinary_String(Error, false));
}

void UTcpFullConnectToServerProxy::InternalOnMessage(const TArray<uint8>& Message)
{
	OnMessage.Broadcast(Socket, Message);
}

void UTcpFullConnectToServerProxy::InternalOnClosed()
{
	// Reached for an ending without an error. A close during the handshake arrives as a failed
	// handshake instead, and the unbinding done there keeps Closed from following it.
	Finish();
	Closed.Broadcast(nullptr, TArray<uint8>());
}

// Works on a socket that is already connected. Its state is checked in Activate, not here, since
// it may change in between.
UTcpUpgradeConnectionProxy* UTcpUpgradeConnectionProxy::UpgradeTcpConnectionSsl(UTcpSocket* TcpSocket, ECertificateVerificationMethod VerificationMethod)
{
	UTcpUpgradeConnectionProxy* Proxy = NewObject<UTcpUpgradeConnectionProxy>(GetTransientPackage());
	Proxy->Socket = TcpSocket;
	Proxy->Verification = VerificationMethod;
	return Proxy;
}

void UTcpUpgradeConnectionProxy::Activate()
{
	if (Socket == nullptr)
	{
		ScriptWarning(TEXT("Upgrade TCP socket to SSL/TLS: nullptr socket provided."));
		// Fail alone is right at these two early exits: nothing is bound yet, and Unbind would
		// dereference Socket.
		Fail(TEXT("Invalid Socket."));
		return;
	}
	if (Socket->GetConnectionState() != ETcpConnectionState::Connected)
	{
		ScriptWarning(TEXT("Upgrade TCP socket to SSL/TLS: Socket is not connected."));
		Fail(TEXT("Socket not connected."));
		return;
	}
	// Must precede the upgrade, which reads the method when it builds the TLS context. The setting
	// stays on the socket afterwards.
	Socket->SetCertificateVerificationMethod(Verification);
	Socket->OnUpgradeFailed.AddDynamic(this, &UTcpUpgradeConnectionProxy::OnUpgradeErrorInternal);
	Socket->OnUpgradeSuccess.AddDynamic(this, &UTcpUpgradeConnectionProxy::OnConnectionUpgradedInternal);
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
	Socket->Blueprints_UpgradeToSsl(Branch);
	// The start fails, for instance, when the socket is already encrypted or in a handshake. No
	// delegate fires then, so the proxy unbinds and reports by itself.
	if (Branch != EGeneralSuccessFailBranchingPath::Success)
	{
		Unbind();
		Fail(TEXT("Failed to create SSL prerequisites."));
	}
}

// Kept apart from Fail so that Fail can also serve the cases where nothing was bound. It needs a
// non-null Socket.
void UTcpUpgradeConnectionProxy::Unbind()
{
	Socket->OnUpgradeFailed.RemoveDynamic(this, &UTcpUpgradeConnectionProxy::OnUpgradeErrorInternal);
	Socket->OnUpgradeSuccess.RemoveDynamic(this, &UTcpUpgradeConnectionProxy::OnConnectionUpgradedInternal);
}

void UTcpUpgradeConnectionProxy::Fail(const FString& Error)
{
	OnConnectionFailedToUpgrade.Broadcast(Error);
	SetReadyToDestroy();
}

void UTcpUpgradeConnectionProxy::OnConnectionUpgradedInternal()
{
	// Unbound first, so a listener may downgrade and upgrade the same socket again without waking
	// this proxy.
	Unbind();
	// Both outputs carry a text, and success passes an empty one.
	OnConnectionUpgraded.Broadcast(FString());
	SetReadyToDestroy();
}

void UTcpUpgradeConnectionProxy::OnUpgradeErrorInternal(const FString& Error)
{
	Unbind();
	Fail(Error);
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnConnectEvent, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FTcpFullConnectEvent, SECURESOCKET_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnUpgradeResponse, SECURESOCKET_PACKAGE)

namespace
{
	// Factories are callable from Blueprint. Handlers are private to the graph but must still be
	// registered, because dynamic delegates find their target function by name. A handler bound
	// with AddDynamic therefore needs an entry below under its exact name.
	constexpr EFunctionFlags Factory = EFunctionFlags(FUNC_BlueprintCallable);
	constexpr EFunctionFlags Handler = EFunctionFlags(FUNC_Native | FUNC_Private);
}

KESTO_IMPLEMENT_CLASS(UTcpConnectToServerProxy, SECURESOCKET_PACKAGE, CLASS_None)
{
	B.Property(&UTcpConnectToServerProxy::Connected, "Connected", UP::BlueprintAssignable);
	B.Property(&UTcpConnectToServerProxy::FailedToConnect, "FailedToConnect", UP::BlueprintAssignable);
	// Registered without access flags: the entry lets the garbage collector see the reference but
	// gives Blueprint no access to it.
	B.Property(&UTcpConnectToServerProxy::Socket, "Socket", CPF_None);
	B.Function<&UTcpConnectToServerProxy::Connect>("Connect", Factory, {"Socket", "Host", "Port"});
	B.Function<&UTcpConnectToServerProxy::InternalOnConnected>("InternalOnConnected", Handler, {});
	B.Function<&UTcpConnectToServerProxy::InternalOnConnectionError>("InternalOnConnectionError", Handler, {});
}

KESTO_IMPLEMENT_CLASS(UTcpConnectToServerSslProxy, SECURESOCKET_PACKAGE, CLASS_None)
{
	B.Property(&UTcpConnectToServerSslProxy::Connected, "Connected", UP::BlueprintAssignable);
	B.Property(&UTcpConnectToServerSslProxy::FailedToConnect, "FailedToConnect", UP::BlueprintAssignable);
	B.Property(&UTcpConnectToServerSslProxy::Socket, "Socket", CPF_None);
	B.Function<&UTcpConnectToServerSslProxy::Connect>("Connect", Factory, {"Socket", "Host", "Port"});
	B.Function<&UTcpConnectToServerSslProxy::InternalOnConnected>("InternalOnConnected", Handler, {});
	B.Function<&UTcpConnectToServerSslProxy::InternalOnConnectionError>("InternalOnConnectionError", Handler, {});
	B.Function<&UTcpConnectToServerSslProxy::InternalOnHandshakeSuccess>("InternalOnHandshakeSuccess", Handler, {});
	B.Function<&UTcpConnectToServerSslProxy::InternalOnHandshakeFailed>("InternalOnHandshakeFailed", Handler, {"Error"});
}

KESTO_IMPLEMENT_CLASS(UTcpFullConnectToServerProxy, SECURESOCKET_PACKAGE, CLASS_None)
{
	B.Property(&UTcpFullConnectToServerProxy::Connected, "Connected", UP::BlueprintAssignable);
	B.Property(&UTcpFullConnectToServerProxy::FailedToConnect, "FailedToConnect", UP::BlueprintAssignable);
	B.Property(&UTcpFullConnectToServerProxy::Closed, "Closed", UP::BlueprintAssignable);
	B.Property(&UTcpFullConnectToServerProxy::OnMessage, "OnMessage", UP::BlueprintAssignable);
	// The proxy creates this socket itself, so this reference keeps it from being collected while
	// the proxy lives. A listener that wants it longer must store the pointer passed with
	// Connected.
	B.Property(&UTcpFullConnectToServerProxy::Socket, "Socket", CPF_None);
	B.Function<&UTcpFullConnectToServerProxy::Connect>("Connect", Factory, {"Host", "Port", "bSsl"});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnConnected>("InternalOnConnected", Handler, {});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnConnectionError>("InternalOnConnectionError", Handler, {});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnHandshakeSuccess>("InternalOnHandshakeSuccess", Handler, {});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnHandshakeFailed>("InternalOnHandshakeFailed", Handler, {"Error"});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnMessage>("InternalOnMessage", Handler, {"Message"});
	B.Function<&UTcpFullConnectToServerProxy::InternalOnClosed>("InternalOnClosed", Handler, {});
}

KESTO_IMPLEMENT_CLASS(UTcpUpgradeConnectionProxy, SECURESOCKET_PACKAGE, CLASS_None)
{
	B.Property(&UTcpUpgradeConnectionProxy::OnConnectionUpgraded, "OnConnectionUpgraded", UP::BlueprintAssignable);
	B.Property(&UTcpUpgradeConnectionProxy::OnConnectionFailedToUpgrade, "OnConnectionFailedToUpgrade", UP::BlueprintAssignable);
	B.Property(&UTcpUpgradeConnectionProxy::Socket, "Socket", CPF_None);
	// The names in braces follow the C++ parameter order, here as in the other registrations.
	B.Function<&UTcpUpgradeConnectionProxy::UpgradeTcpConnectionSsl>("UpgradeTcpConnectionSsl", Factory, {"TcpSocket", "VerificationMethod"});
	B.Function<&UTcpUpgradeConnectionProxy::OnConnectionUpgradedInternal>("OnConnectionUpgradedInternal", Handler, {});
	B.Function<&UTcpUpgradeConnectionProxy::OnUpgradeErrorInternal>("OnUpgradeErrorInternal", Handler, {"Error"});
}
