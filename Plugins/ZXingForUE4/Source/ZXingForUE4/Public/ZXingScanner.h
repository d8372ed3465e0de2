#pragma once

// Reading barcodes from textures and drawing them into new ones, over zxing-cpp.

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Math/IntPoint.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

class UTexture;
class UTexture2D;

// Value n (1..17) is the zxing-cpp format whose flag is 1 << (n - 1).
enum class EZXingFormat : uint8
{
	None = 0,
	Aztec,
	Codabar,
	Code39,
	Code93,
	Code128,
	DataBar,
	DataBarExpanded,
	DataMatrix,
	EAN8,
	EAN13,
	ITF,
	MaxiCode,
	PDF417,
	QRCode,
	UPCA,
	UPCE,
	MicroQRCode,
};
KESTO_DECLARE_ENUM(EZXingFormat)

struct FZXingScanResult
{
	KESTO_DECLARE_STRUCT(FZXingScanResult)

	EZXingFormat Format = EZXingFormat::None;
	FText Text;
	// Corners in pixels of the scanned rectangle: top-left, bottom-left, bottom-right, top-right.
	TArray<FVector2D> Points;
};

namespace ZXingForUE4
{
	// How the four bytes of each pixel are laid out.
	enum class EPixelLayout : uint8
	{
		BGRX,
		RGBX,
	};

	// Reads every code in Width x Height pixels of four bytes (row stride 4 x Width). A light
	// code on a dark ground is read too: when the picture shows nothing, its inverse is read.
	bool DecodePixels(const uint8* Pixels, int32 Width, int32 Height, EPixelLayout Layout, TArray<FZXingScanResult>& OutResults);

	// The code's modules, one byte each (0 dark, 255 light), rows top first, at the writer's
	// own size. False with the writer's (or our) message.
	bool EncodeModules(const FString& Text, EZXingFormat Format, FIntPoint Size, int32 Margin, TArray<uint8>& OutModules,
		FIntPoint& OutGridSize, FString& OutError);

	// The largest side asked of the writer and of the texture it fills.
	constexpr int32 MaxSize = 16384;
}

class UZXingScanner : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UZXingScanner, UBlueprintFunctionLibrary)

public:
	// Public for native callers and tests; reflected as private, as content knows them.
	// InRect: left, top, right, bottom (exclusive), all 0 for the whole texture.
	static bool Decode(UTexture* InTexture, TArray<FZXingScanResult>& OutResults, const FVector4& InRect);
	static UTexture2D* Encode(const FString& Text, EZXingFormat Format, FIntPoint Size, int32 Margin, FText& OutErrorMsg);
};
