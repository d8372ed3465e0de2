#pragma once

// The render thread: one thread ("RenderThread") that runs queued render commands one at a
// time, in the order they were queued, from whichever thread queued them. There is no GPU:
// commands work on CPU copies of texture pixels. Commands never run inline on the caller,
// so the lock and wait rules between game, worker and render thread hold as they would with
// a real renderer.

#include <type_traits>
#include <utility>

#include "CoreMinimal.h"
#include "Templates/Function.h"

// What a command receives; nothing is recorded in it here.
class FRHICommandListImmediate
{
};

namespace KestoRendering
{
	void Enqueue(const TCHAR* Name, TUniqueFunction<void(FRHICommandListImmediate&)> Command);

	struct FEnqueuer
	{
		const TCHAR* Name;

		template <typename Lambda>
		void operator()(Lambda&& Command) const
		{
			if constexpr (std::is_invocable_v<Lambda&, FRHICommandListImmediate&>)
			{
				Enqueue(Name, TUniqueFunction<void(FRHICommandListImmediate&)>(std::forward<Lambda>(Command)));
			}
			else
			{
				Enqueue(Name, [C = std::forward<Lambda>(Command)](FRHICommandListImmediate&) mutable { C(); });
			}
		}
	};
}

// ENQUEUE_RENDER_COMMAND(Name)([captures](FRHICommandListImmediate& RHICmdList) { ... });
#define ENQUEUE_RENDER_COMMAND(Type) ::KestoRendering::FEnqueuer{TEXT(#Type)}

// Waits until every command queued before the call has run. From the render thread itself it
// would wait for itself: that stops the program.
void FlushRenderingCommands();

bool IsInRenderingThread();

// Runs the queued commands and ends the thread (the engine loop's exit; tests). A later
// command starts it again.
void StopRenderingThread();

// For tests: holds the render thread before the next command queued after it, until Open or
// destruction, so commands pile up behind it while the test changes what they refer to.
class FRenderCommandGate
{
public:
	FRenderCommandGate();
	~FRenderCommandGate();
	FRenderCommandGate(const FRenderCommandGate&) = delete;
	FRenderCommandGate& operator=(const FRenderCommandGate&) = delete;

	// Waits (at most the time given) until the render thread stands at the gate.
	bool WaitUntilHeld(double TimeoutSeconds = 30.0);
	void Open();

private:
	struct FState;
	TSharedPtr<FState> State;
};
