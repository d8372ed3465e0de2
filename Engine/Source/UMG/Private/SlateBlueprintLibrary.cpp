/*
 * Converts a point in a widget's local space to window pixels and to viewport units free of DPI
 * scale, and registers the conversion for Blueprint.
 */
#include "Blueprint/SlateBlueprintLibrary.h"

#include "GameWindow.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(USlateBlueprintLibrary, "/Script/UMG", CLASS_None)
{
	B.Function<&USlateBlueprintLibrary::LocalToViewport>("LocalToViewport", FUNC_BlueprintCallable | FUNC_BlueprintPure,
		{"WorldContextObject", "Geometry", "LocalCoordinate", "PixelPosition", "ViewportPosition"})
		.Meta("WorldContext", "WorldContextObject");
}

void USlateBlueprintLibrary::LocalToViewport(UObject* WorldContextObject, const FGeometry& Geometry, FVector2D LocalCoordinate,
	FVector2D& PixelPosition, FVector2D& ViewportPosition)
{
	// Set first, so the early return leaves both outputs defined.
	PixelPosition = FVector2D::ZeroVector;
	ViewportPosition = FVector2D::ZeroVector;
	if (WorldContextObject == nullptr || WorldContextObject->GetWorld() == nullptr || !FGameWindow::Exists())
	{
		return;
	}
	const FGameWindow& GameWindow = FGameWindow::Get();
	const FVector2f Absolute =
		Geometry.GetAccumulatedRenderTransform().TransformPoint(FVector2f(float(LocalCoordinate.X), float(LocalCoordinate.Y)));
	PixelPosition = FVector2D(Absolute.X, Absolute.Y) - GameWindow.GetViewportOrigin();
	const float Scale = GameWindow.GetWindow()->GetDPIScaleFactor();
	// An absolute X of 500 with the origin at 100 gives pixel 400, and at scale 2 viewport
	// position 200. A scale that is not positive leaves the pixels undivided.
	ViewportPosition = Scale > 0.0f ? PixelPosition / double(Scale) : PixelPosition;
}
