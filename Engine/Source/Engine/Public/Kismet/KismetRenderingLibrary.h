#pragma once

// Render targets from content: made, cleared, drawn with a canvas and read back on the
// game thread (the CPU layer draws at once, so nothing waits).

#include "CoreMinimal.h"
#include "Engine/Canvas.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Kismet/BlueprintFunctionLibrary.h"

struct FDrawToRenderTargetContext
{
	KESTO_DECLARE_STRUCT(FDrawToRenderTargetContext)

	UTextureRenderTarget2D* RenderTarget = nullptr;
	UCanvas* Canvas = nullptr;
};

class UKismetRenderingLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UKismetRenderingLibrary, UBlueprintFunctionLibrary)

public:
	// A new render target inside the world context object, cleared to ClearColor; none
	// (with a warning) without a world or with a side outside 1..16384.
	static UTextureRenderTarget2D* CreateRenderTarget2D(UObject* WorldContextObject, int32 Width = 256, int32 Height = 256,
		ETextureRenderTargetFormat Format = RTF_RGBA16f, FLinearColor ClearColor = FLinearColor::Black,
		bool bAutoGenerateMips = false, bool bSupportUAVs = false);
	static void ClearRenderTarget2D(UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget,
		FLinearColor ClearColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
	// Canvas is none (with a warning) without a world or a render target with pixels.
	static void BeginDrawCanvasToRenderTarget(UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget,
		UCanvas*& Canvas, FVector2D& Size, FDrawToRenderTargetContext& Context);
	static void EndDrawCanvasToRenderTarget(UObject* WorldContextObject, const FDrawToRenderTargetContext& Context);
	// The pixels as they are stored (bNormalize changes nothing for 8-bit targets); false
	// without a render target with pixels.
	static bool ReadRenderTarget(UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget, TArray<FColor>& OutSamples,
		bool bNormalize = true);
};
