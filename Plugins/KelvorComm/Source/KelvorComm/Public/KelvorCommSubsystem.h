#pragma once

#include "CoreMinimal.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/ScriptDelegates.h"

class FKelvorCommSocketWorker;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FKelvorCommConnectedSignature);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FKelvorCommDisconnectedSignature);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FKelvorCommJsonReceivedSignature, const FString&, Json);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FKelvorCommErrorSignature, const FString&, ErrorMessage);

// The link to the equipment console: JSON objects over a Unix-domain stream socket, one
// worker thread per connection. A name starting with '/' or '.' is a path in the file
// system; any other name is an abstract socket name. Every local process may serve an
// abstract name (and any process allowed to a path's folder may serve that path): the
// console is not authenticated. Events reach content on the game thread; events of a
// worker that was replaced or disconnected meanwhile are dropped.
class UKelvorCommSubsystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UKelvorCommSubsystem, UGameInstanceSubsystem)

public:
	UKelvorCommSubsystem();
	~UKelvorCommSubsystem() override;

	FKelvorCommConnectedSignature OnConnected;
	FKelvorCommDisconnectedSignature OnDisconnected;
	FKelvorCommJsonReceivedSignature OnJsonReceived;
	FKelvorCommErrorSignature OnError;

	// True when the worker thread started; the connection is reported by OnConnected or OnError.
	bool Connect(const FString& SocketName);
	void Disconnect();
	bool IsConnected() const;
	// True when the object text was queued (not yet written).
	bool SendJson(const FString& Json);

	void Deinitialize() override;

	// The generation the worker's events must carry to be delivered (game thread).
	int64 GetGeneration() const { return Generation; }

private:
	void DisconnectWorker(bool bRaiseDisconnected);

	TUniquePtr<FKelvorCommSocketWorker> Worker;
	int64 Generation = 0;
};
