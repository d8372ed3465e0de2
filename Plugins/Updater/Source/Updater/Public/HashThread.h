#pragma once

#include <atomic>

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "HAL/Runnable.h"

class FRunnableThread;

// Hashes one whole file (its MD5, as 32 uppercase hexadecimal characters) on a thread
// of its own at below-normal priority. There is at most one in the process
// (Instance); the game thread starts it, polls it and destroys it through
// AHashThreadActor. The worker publishes its result by setting bFinished (release)
// after Md5Hash and FileSize; readers look at them only once bFinished is seen
// (acquire). A file that cannot be read also ends the work, with an empty Md5Hash
// and FileSize 0, so a caller waiting for IsThreadFinished is never left waiting.
class FHashThread : public FRunnable
{
public:
	explicit FHashThread(const FString& InFileName);
	// Deletes the thread, which waits without a time limit until Run has returned.
	~FHashThread() override;

	bool Init() override { return true; }
	uint32 Run() override;
	// A running hash always completes.
	void Stop() override {}
	void Exit() override {}
	FSingleThreadRunnable* GetSingleThreadInterface() override { return nullptr; }

	bool IsFinished() const { return bFinished.load(std::memory_order_acquire); }

	// The one worker of the process; touched by the game thread only.
	static FHashThread* Instance;

	FRunnableThread* Thread = nullptr;
	const FString FileName;
	FString Md5Hash;
	int32 FileSize = 0;
	std::atomic<bool> bFinished{false};
};

// Content's handle on the process-wide hash worker. Every instance reaches the same
// worker; destroying an actor leaves the worker running.
class AHashThreadActor : public AActor
{
	KESTO_DECLARE_CLASS(AHashThreadActor, AActor)

public:
	AHashThreadActor();

	// Starts the worker for filename unless one exists (then nothing changes: the
	// earlier worker keeps its file and results). True when a worker exists afterwards.
	bool InitThread(FString filename);
	// The worker's bFinished; false without a worker.
	bool IsThreadFinished();
	// The worker's hash once it has finished, empty before; "THREAD KILLED" without a worker.
	FString GetMD5Hash();
	// The worker's byte count once it has finished, 0 before and without a worker.
	int32 GetFilesize();
	// Destroys the worker, waiting until a running hash is complete.
	void DeactivateThread();
};
