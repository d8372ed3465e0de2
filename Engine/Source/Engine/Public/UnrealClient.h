#pragma once

// The game's drawing surface: its size in pixels, and the process-wide event every
// resize broadcasts (listeners bound to an object are skipped once it is gone).

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"
#include "Math/IntPoint.h"
#include "Misc/CoreDelegates.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class FViewport
{
public:
	explicit FViewport(FIntPoint InSize = FIntPoint(1920, 1080)) : Size(InSize) {}
	virtual ~FViewport() = default;

	FIntPoint GetSizeXY() const { return Size; }
	// Width divided by height (1 for an empty viewport).
	float GetDesiredAspectRatio() const { return Size.Y > 0 && Size.X > 0 ? float(Size.X) / float(Size.Y) : 1.0f; }
	// Changes the size and broadcasts ViewportResizedEvent (only on a real change).
	void SetSize(FIntPoint NewSize);

	class FViewportResizedEvent
	{
	public:
		// The handler runs only while the object lives.
		template <typename UserClass>
		FDelegateHandle AddUObject(UserClass* Object, void (UserClass::*Method)(FViewport*, uint32))
		{
			TWeakObjectPtr<UObject> Weak(Object);
			return Delegate.AddLambda([Weak, Object, Method](FViewport* Viewport, uint32 Param) {
				if (Weak.IsValid()) (Object->*Method)(Viewport, Param);
			});
		}
		FDelegateHandle AddLambda(TFunction<void(FViewport*, uint32)> Callback) { return Delegate.AddLambda(MoveTemp(Callback)); }
		bool Remove(FDelegateHandle Handle) { return Delegate.Remove(Handle); }
		void Broadcast(FViewport* Viewport, uint32 Param) const { Delegate.Broadcast(Viewport, Param); }

	private:
		TCoreMulticastDelegate<FViewport*, uint32> Delegate;
	};
	static FViewportResizedEvent ViewportResizedEvent;

private:
	FIntPoint Size;
};

// What holds the viewport on screen (the game window): it can be resized and change
// its window mode; the viewport follows.
class FViewportFrame
{
public:
	virtual ~FViewportFrame() = default;
	virtual FViewport* GetViewport() = 0;
	virtual void ResizeFrame(uint32 NewSizeX, uint32 NewSizeY, EWindowMode::Type NewWindowMode) = 0;
};
