/*
 * Runs queued closures one after another on a single thread that is started by the first enqueue.
 * Callers push a command under the queue's mutex and wake the thread, which takes it out and runs
 * it with the mutex released. Flushing queues a further command that signals a fence, so it
 * returns once the work queued before it has run. The gate parks the thread inside a command until
 * it is opened, and surface reads copy pixels under the lock shared with drawing.
 */
#include "RenderingThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "Engine/Texture.h"
#include "Rendering/SlateTextureSource.h"

namespace
{
	struct FRenderQueue final : FRunnable
	{
		// Guards Commands and bStopping; Wake is waited on with it.
		std::mutex Mutex;
		std::condition_variable Wake;
		std::deque<TUniqueFunction<void(FRHICommandListImmediate&)>> Commands;
		bool bStopping = false;
		FRunnableThread* Thread = nullptr;
		// Atomic because other threads compare it with their own id. The default id matches no
		// running thread, so the comparison is false before the start and after the loop ends.
		std::atomic<std::thread::id> RenderThreadId{};
		// Serialises starting and stopping (the queue itself is under Mutex).
		std::mutex Lifecycle;

		uint32 Run() override
		{
			RenderThreadId.store(std::this_thread::get_id());
			FRHICommandListImmediate CmdList;
			for (;;)
			{
				TUniqueFunction<void(FRHICommandListImmediate&)> Command;
				{
					std::unique_lock Lock(Mutex);
					// Stopping alone does not end the loop. The break below needs an empty queue
					// as well, so commands still queued at shutdown run before the thread exits.
					Wake.wait(Lock, [this] { return bStopping || !Commands.empty(); });
					if (Commands.empty())
					{
						break;
					}
					Command = std::move(Commands.front());
					Commands.pop_front();
				}
				Command(CmdList);
				// What the command captured goes here, on the render thread, before the next runs.
				Command = nullptr;
			}
			RenderThreadId.store(std::thread::id());
			return 0;
		}

		void EnsureStarted()
		{
			std::lock_guard Guard(Lifecycle);
			if (Thread == nullptr)
			{
				{
					// An earlier Shutdown leaves the flag set, and a restarted thread would then
					// exit as soon as its queue ran empty.
					std::lock_guard Lock(Mutex);
					bStopping = false;
				}
				Thread = FRunnableThread::Create(this, TEXT("RenderThread"));
				checkf(Thread != nullptr, TEXT("The render thread could not be started"));
			}
		}

		void Stop() override
		{
			std::lock_guard Lock(Mutex);
			bStopping = true;
			Wake.notify_all();
		}

		void Shutdown()
		{
			std::lock_guard Guard(Lifecycle);
			if (Thread != nullptr)
			{
				delete Thread; // Stop, then join: the queued commands run first
				Thread = nullptr;
			}
		}
	};

	FRenderQueue& Queue()
	{
		// Never destroyed: commands may be queued from static destructors of other modules.
		static FRenderQueue* Instance = new FRenderQueue;
		return *Instance;
	}
}

void KestoRendering::Enqueue(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)> Command)
{
	(void)Name;
	FRenderQueue& Q = Queue();
	Q.EnsureStarted();
	std::lock_guard Lock(Q.Mutex);
	Q.Commands.push_back(std::move(Command));
	Q.Wake.notify_one();
}

bool IsInRenderingThread()
{
	return Queue().RenderThreadId.load() == std::this_thread::get_id();
}

void FlushRenderingCommands()
{
	checkf(!IsInRenderingThread(), TEXT("FlushRenderingCommands on the render thread waits for itself"));
	struct FFence
	{
		std::mutex Mutex;
		std::condition_variable Done;
		bool bDone = false;
	};
	// Shared ownership keeps the fence alive for the command, which may still be unlocking it when
	// the waiter has already returned.
	auto Fence = MakeShared<FFence>();
	ENQUEUE_RENDER_COMMAND(FlushFence)([Fence]() {
		std::lock_guard Lock(Fence->Mutex);
		Fence->bDone = true;
		Fence->Done.notify_all();
	});
	std::unique_lock Lock(Fence->Mutex);
	Fence->Done.wait(Lock, [&] { return Fence->bDone; });
}

void StopRenderingThread()
{
	checkf(!IsInRenderingThread(), TEXT("StopRenderingThread on the render thread"));
	Queue().Shutdown();
}

struct FRenderCommandGate::FState
{
	std::mutex Mutex;
	std::condition_variable Changed;
	bool bHeld = false;
	bool bOpen = false;
};

FRenderCommandGate::FRenderCommandGate()
	: State(MakeShared<FState>())
{
	ENQUEUE_RENDER_COMMAND(TestGate)([S = State]() {
		// The wait further down releases this mutex while blocked, so WaitUntilHeld and Open can
		// take it. If Open came first, the predicate is already true and the command passes
		// straight through.
		std::unique_lock Lock(S->Mutex);
		S->bHeld = true;
		S->Changed.notify_all();
		S->Changed.wait(Lock, [&] { return S->bOpen; });
	});
}

FRenderCommandGate::~FRenderCommandGate()
{
	// Without this, a gate dropped before being opened would block the render thread for good.
	Open();
}

bool FRenderCommandGate::WaitUntilHeld(double TimeoutSeconds)
{
	std::unique_lock Lock(State->Mutex);
	// False means the time ran out before the render thread reached the gate.
	return State->Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds), [&] { return State->bHeld; });
}

void FRenderCommandGate::Open()
{
	std::lock_guard Lock(State->Mutex);
	State->bOpen = true;
	State->Changed.notify_all();
}

void FRHICommandListImmediate::ReadSurfaceData(const FTextureResource* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags)
{
	OutData.Empty();
	// Only mip 0 of a non-cube read is served, for a non-empty rectangle inside the texture.
	// Anything else returns with OutData empty.
	if (Texture == nullptr || InFlags.GetMip() != 0 || InFlags.GetCubeFace() != CubeFace_MAX || Rect.Min.X < 0 || Rect.Min.Y < 0
		|| Rect.Width() <= 0 || Rect.Height() <= 0 || Rect.Max.X > Texture->SizeX || Rect.Max.Y > Texture->SizeY
		|| Texture->Pixels.Num() != Texture->SizeX * Texture->SizeY)
	{
		return;
	}
	// Render commands write texture pixels under this lock; drawing reads them under it too.
	FReadScopeLock Lock(ISlateTextureSource::GetPixelsLock());
	OutData.Reserve(static_cast<int32>(Rect.Area()));
	for (int32 y = Rect.Min.Y; y < Rect.Max.Y; ++y)
	{
		// Copies one row at a time. With SizeX 100 and Min (10, 2), the first row starts at pixel
		// 2 * 100 + 10 = 210.
		OutData.Append(Texture->Pixels.GetData() + int64(y) * Texture->SizeX + Rect.Min.X, Rect.Width());
	}
}
