/*
 * Gives game content its side of the console link: it checks names and JSON, owns at most one
 * worker and reports failures through OnError. Connect replaces the current worker, SendJson hands
 * it validated text, and the worker's events come back as game-thread tasks that are delivered
 * only while their generation equals the subsystem's. Taking a worker down raises that generation
 * and joins the thread before the object is freed.
 */
#include "KelvorCommSubsystem.h"

#include "Dom/JsonObject.h"
#include "HAL/RunnableThread.h"
#include "KelvorCommSocketWorker.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, KelvorComm)

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FKelvorCommConnectedSignature, "/Script/KelvorComm")
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FKelvorCommDisconnectedSignature, "/Script/KelvorComm")
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FKelvorCommJsonReceivedSignature, "/Script/KelvorComm")
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FKelvorCommErrorSignature, "/Script/KelvorComm")

KESTO_IMPLEMENT_CLASS(UKelvorCommSubsystem, "/Script/KelvorComm", CLASS_None)
{
	B.Config("Engine");
	using S = UKelvorCommSubsystem;
	B.Property(&S::OnConnected, "OnConnected", UP::BlueprintAssignable);
	B.Property(&S::OnDisconnected, "OnDisconnected", UP::BlueprintAssignable);
	B.Property(&S::OnJsonReceived, "OnJsonReceived", UP::BlueprintAssignable);
	B.Property(&S::OnError, "OnError", UP::BlueprintAssignable);
	B.Function<&S::Connect>("Connect", FUNC_BlueprintCallable, {"SocketName"});
	B.Function<&S::Disconnect>("Disconnect", FUNC_BlueprintCallable, {});
	B.Function<&S::IsConnected>("IsConnected", static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const), {});
	B.Function<&S::SendJson>("SendJson", FUNC_BlueprintCallable, {"Json"});
}

UKelvorCommSubsystem::UKelvorCommSubsystem() = default;

// A subsystem freed without Deinitialize still stops its worker (the worker's destructor joins).
UKelvorCommSubsystem::~UKelvorCommSubsystem() = default;

void UKelvorCommSubsystem::DisconnectWorker(bool bRaiseDisconnected)
{
	if (!Worker)
	{
		return;
	}
	// Read before Stop, because the worker clears the flag on its way out.
	const bool bWasConnected = Worker->bConnected;
	// Makes events the worker has already queued stale, so none arrives after this call.
	++Generation;
	Worker->Stop();
	if (Worker->Thread)
	{
		Worker->Thread->WaitForCompletion();
		delete Worker->Thread;
		Worker->Thread = nullptr;
	}
	Worker.Reset();
	if (bRaiseDisconnected && bWasConnected)
	{
		// Raised directly, since the worker's own events are now stale, and last, so a handler may
		// call Connect again.
		OnDisconnected.Broadcast();
	}
}

bool UKelvorCommSubsystem::Connect(const FString& SocketName)
{
	// The old link ends without OnDisconnected, even if the new name then proves blank.
	DisconnectWorker(false);
	const FString Name = SocketName.TrimStartAndEnd();
	if (Name.IsEmpty())
	{
		OnError.Broadcast(TEXT("Socket name is empty."));
		return false;
	}
	// Must precede the worker's creation, which stamps this number on its events.
	++Generation;
	Worker = MakeUnique<FKelvorCommSocketWorker>(this, Name, Generation);
	Worker->Thread = FRunnableThread::Create(Worker.Get(), TEXT("KelvorCommSocketWorker"), 0, TPri_Normal);
	if (Worker->Thread)
	{
		return true;
	}
	Worker.Reset();
	OnError.Broadcast(TEXT("Could not start KelvorComm socket worker thread."));
	return false;
}

void UKelvorCommSubsystem::Disconnect()
{
	DisconnectWorker(true);
}

bool UKelvorCommSubsystem::IsConnected() const
{
	return Worker && Worker->bConnected;
}

bool UKelvorCommSubsystem::SendJson(const FString& Json)
{
	const FString Text = Json.TrimStartAndEnd();
	if (Text.IsEmpty())
	{
		OnError.Broadcast(TEXT("Cannot send empty JSON."));
		return false;
	}
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
	{
		OnError.Broadcast(TEXT("SendJson received invalid JSON or a non-object JSON value."));
		return false;
	}
	// The trimmed text is sent as written; the parsed object served only as a check.
	if (!Worker || !Worker->EnqueueJson(Text))
	{
		OnError.Broadcast(TEXT("Kelvor socket is not connected."));
		return false;
	}
	return true;
}

void UKelvorCommSubsystem::Deinitialize()
{
	DisconnectWorker(false);
	Super::Deinitialize();
}
