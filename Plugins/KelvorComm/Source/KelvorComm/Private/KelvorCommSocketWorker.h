#pragma once

#include <atomic>

#include "CoreMinimal.h"
#include "HAL/Runnable.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FRunnableThread;
class UKelvorCommSubsystem;

// Owns one connection to the console on its own thread. The thread sleeps in poll on the
// socket and on an eventfd that a new message and the stop request signal, so a message
// leaves at once and a stop is seen within the poll, never after a time-out.
class FKelvorCommSocketWorker : public FRunnable
{
public:
	FKelvorCommSocketWorker(UKelvorCommSubsystem* InOwner, const FString& InSocketName, int64 InGeneration);
	~FKelvorCommSocketWorker() override;

	bool Init() override { return true; }
	uint32 Run() override;
	void Stop() override;
	void Exit() override {}

	// Queues the text's UTF-8 bytes when connected; any thread.
	bool EnqueueJson(const FString& Json);

	TWeakObjectPtr<UKelvorCommSubsystem> Owner;
	FString SocketName;
	int64 Generation = 0;
	FRunnableThread* Thread = nullptr;
	std::atomic<bool> bStopRequested{false};
	std::atomic<bool> bConnected{false};
	int32 SocketHandle = -1;

private:
	// A multi-producer, single-consumer list with a dummy node: a producer swaps itself in
	// as the head and links the previous head to it; the worker follows the tail.
	struct FNode
	{
		std::atomic<FNode*> Next{nullptr};
		std::string Bytes;
	};
	void Push(std::string Bytes);
	bool Pop(std::string& OutBytes);
	int32 DropQueued();

	enum class EEvent : uint8
	{
		Connected,
		Disconnected,
		Json,
		Error,
	};
	void PostToGameThread(EEvent Event, const FString& Payload = FString());
	void Wake();
	// The connection's life after a successful connect; returns when stopped or closed.
	void Serve();

	std::atomic<FNode*> Head;
	FNode* Tail;
	int WakeFd = -1;
};
