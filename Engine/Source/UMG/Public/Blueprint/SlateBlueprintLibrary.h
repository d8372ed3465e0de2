#pragma once

// Geometry conversions content calls.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Layout/Geometry.h"

class USlateBlueprintLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(USlateBlueprintLibrary, UBlueprintFunctionLibrary)

public:
	// PixelPosition: the local point's absolute position minus the game viewport's origin
	// (window pixels); ViewportPosition: that divided by the game window's DPI scale. Both
	// zero without a world along the context object's outers or without a game window.
	static void LocalToViewport(UObject* WorldContextObject, const FGeometry& Geometry, FVector2D LocalCoordinate, FVector2D& PixelPosition,
		FVector2D& ViewportPosition);
};
