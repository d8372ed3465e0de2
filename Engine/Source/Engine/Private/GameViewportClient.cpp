/*
 * Keeps a viewport's size and announces each change of it, while the client owns one viewport and
 * reports its size as a vector.
 */
#include "Engine/GameViewportClient.h"

FViewport::FViewportResizedEvent FViewport::ViewportResizedEvent;

void FViewport::SetSize(FIntPoint NewSize)
{
	if (NewSize == Size) return;
	Size = NewSize;
	ViewportResizedEvent.Broadcast(this, 0);
}

KESTO_IMPLEMENT_CLASS(UGameViewportClient, "/Script/Engine", CLASS_None)
{
}

void UGameViewportClient::GetViewportSize(FVector2D& OutSize) const
{
	OutSize = Viewport != nullptr ? FVector2D(Viewport->GetSizeXY().X, Viewport->GetSizeXY().Y) : FVector2D::ZeroVector;
}

void UGameViewportClient::CreateViewport(FIntPoint Size)
{
	OwnedViewport.Reset(new FViewport(Size));
	Viewport = OwnedViewport.Get();
}

void UGameViewportClient::BeginDestroy()
{
	// Viewport may point at the object that OwnedViewport frees next, so it is cleared first.
	Viewport = nullptr;
	OwnedViewport.Reset();
	Super::BeginDestroy();
}
