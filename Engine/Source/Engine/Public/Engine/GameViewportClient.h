#pragma once

// The engine's game viewport: the viewport (its size and resize event) that the game
// draws into. The UI layer (UMG) owns the window and the widgets shown in it.

#include "CoreMinimal.h"
#include "UnrealClient.h"
#include "UObject/Object.h"

class UGameViewportClient : public UObject
{
	KESTO_DECLARE_CLASS(UGameViewportClient, UObject)

public:
	FViewport* Viewport = nullptr;
	// The game window while it exists (the UI layer sets it).
	FViewportFrame* ViewportFrame = nullptr;

	FViewport* GetGameViewport() const { return Viewport; }
	void GetViewportSize(FVector2D& OutSize) const;
	// Makes the viewport at a size (the UI layer does this when it makes the game window).
	void CreateViewport(FIntPoint Size);
	void BeginDestroy() override;

private:
	TUniquePtr<FViewport> OwnedViewport;
};
