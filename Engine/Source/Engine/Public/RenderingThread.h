#pragma once

// The render thread: one thread ("RenderThread") that runs queued render commands one at a
// time, in the order they were queued, from whichever thread queued them. There is no GPU:
// commands work on CPU copies of texture pixels. Commands never run inline on the caller,
// so the lock and wait rules between game, worker and render thread hold as they would with
// a real renderer.

#include <type_traits>
#include <utility>

#include "CoreMinimal.h"
#include "Math/IntRect.h"
#include "Templates/Function.h"

class FTextureResource;
struct FColor;

enum ERangeCompressionMode : uint8
{
	RCM_UNorm,
	RCM_SNorm,
	RCM_MinMaxNorm,
	RCM_MinMax,
};

enum ECubeFace : uint8
{
	CubeFace_PosX,
	CubeFace_NegX,
	CubeFace_PosY,
	CubeFace_NegY,
	CubeFace_PosZ,
	CubeFace_NegZ,
	CubeFace_MAX,
};

// How a read-back converts. Texture pixels here are 8-bit already, so the range and the
// linear-to-gamma choice change nothing; a cube face or a mip other than 0 reads nothing.
class FReadSurfaceDataFlags
{
public:
	explicit FReadSurfaceDataFlags(ERangeCompressionMode InCompressionMode = RCM_UNorm, ECubeFace InCubeFace = CubeFace_MAX)
		: CompressionMode(InCompressionMode), CubeFace(InCubeFace)
	{
	}
	void SetLinearToGamma(bool bValue) { bLinearToGamma = bValue; }
	bool GetLinearToGamma() const { return bLinearToGamma; }
	void SetMip(uint8 InMip) { Mip = InMip; }
	uint8 GetMip() const { return Mip; }
	ECubeFace GetCubeFace() const { return CubeFace; }
	ERangeCompressionMode GetCompressionMode() const { return CompressionMode; }

private:
	ERangeCompressionMode CompressionMode;
	ECubeFace CubeFace;
	bool bLinearToGamma = true;
	uint8 Mip = 0;
};

// What a command receives.
class FRHICommandListImmediate
{
public:
	// The rectangle's pixels of a texture resource, B, G, R, A, rows top first (render thread).
	// Nothing (an empty array) for no resource or a rectangle outside it.
	void ReadSurfaceData(const FTextureResource* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags);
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
