/*
 * Pairs a UTcpSocket with a recorder so that a test can act on the socket and then check the
 * history. FTcpClient creates both, binds them before any connect, and pumps frames until a word
 * for the outcome turns up in Events. The waits search the whole history, so a client suits one
 * connection: an old "connected" would end a later wait at once.
 */
#pragma once

#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "TcpSocket.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

// Stands in for a content graph: binds every event of a socket and records them in order.
class UTcpEvents : public UObject
{
	KESTO_DECLARE_CLASS(UTcpEvents, UObject)

public:
	void HandleMessage(const TArray<uint8>& Data);
	void HandleConnected() { Events.push_back("connected"); }
	void HandleConnectionError() { Events.push_back("error"); }
	void HandleClosed() { Events.push_back("closed"); }
	void HandleUpgradeSuccess() { Events.push_back("upgraded"); }
	void HandleUpgradeFailed(const FString& Error)
	{
		Events.push_back("upgrade failed");
		LastError = Error.ToUTF8();
	}

	void Listen(UTcpSocket* Socket);
	bool Has(const std::string& Event) const;
	// The events with consecutive messages folded into one "message".
	std::vector<std::string> Folded() const;

	std::vector<std::string> Events;
	std::vector<std::string> Messages;
	// All payloads joined, for checks that do not depend on how the stream was split into
	// messages.
	std::string Received;
	std::string LastError;
};

namespace SocketTest
{
	inline TArray<uint8> Bytes(const std::string& Text)
	{
		return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
	}

	// A socket with its recorder; both go with the client.
	struct FTcpClient
	{
		explicit FTcpClient(ETcpSocketProtocol Protocol = ETcpSocketProtocol::IPv4)
		{
			Socket = UTcpSocket::CreateTcpSocket(Protocol);
			Events = NewObject<UTcpEvents>();
			Events->Listen(Socket);
		}
		~FTcpClient()
		{
			// Both are marked before the one collection, so neither is left for a later test.
			Socket->MarkAsGarbage();
			Events->MarkAsGarbage();
			CollectGarbage();
		}
		FTcpClient(const FTcpClient&) = delete;
		FTcpClient& operator=(const FTcpClient&) = delete;

		bool ConnectTo(int Port, const TCHAR* Host = TEXT("127.0.0.1"))
		{
			Socket->Connect(Host, Port);
			// Waiting for either outcome lets a refused connection return early and not after the
			// full time limit.
			return PumpUntil([&] { return Events->Has("connected") || Events->Has("error"); }) && Events->Has("connected");
		}
		// Connects and starts the handshake; true when it started.
		bool ConnectAndUpgrade(const TCHAR* Host, int Port, ECertificateVerificationMethod Method = ECertificateVerificationMethod::VERIFY_PEER)
		{
			Socket->SetCertificateVerificationMethod(Method);
			if (!ConnectTo(Port, Host))
			{
				return false;
			}
			// Starts as Failed, so a call that leaves it untouched does not count as success.
			EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
			Socket->Blueprints_UpgradeToSsl(Branch);
			return Branch == EGeneralSuccessFailBranchingPath::Success;
		}
		bool WaitForHandshake()
		{
			// True for success and failure alike; the caller has to ask which one came.
			return PumpUntil([&] { return Events->Has("upgraded") || Events->Has("upgrade failed"); }, 20.0);
		}

		UTcpSocket* Socket = nullptr;
		UTcpEvents* Events = nullptr;
	};
}
