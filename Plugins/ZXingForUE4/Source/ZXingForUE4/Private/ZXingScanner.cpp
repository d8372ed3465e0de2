/*
 * Lets textures be scanned for barcodes and made from them, and registers the types for that with
 * the reflection system. Decode checks the texture and the area, has the render thread read the
 * pixels back, waits for it and passes them to DecodePixels. Encode gets a grid from EncodeModules
 * and copies it into a new one-channel texture. Failure shows as false with no results from
 * Decode, and as a null texture with a message from Encode.
 */
#include "ZXingScanner.h"

#include <cstring>

#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "RenderingThread.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_ENUM(EZXingFormat, "/Script/ZXingForUE4")
{
	B.Value(EZXingFormat::None, "None");
	B.Value(EZXingFormat::Aztec, "Aztec");
	B.Value(EZXingFormat::Codabar, "Codabar");
	B.Value(EZXingFormat::Code39, "Code39");
	B.Value(EZXingFormat::Code93, "Code93");
	B.Value(EZXingFormat::Code128, "Code128");
	B.Value(EZXingFormat::DataBar, "DataBar");
	B.Value(EZXingFormat::DataBarExpanded, "DataBarExpanded");
	B.Value(EZXingFormat::DataMatrix, "DataMatrix");
	B.Value(EZXingFormat::EAN8, "EAN8");
	B.Value(EZXingFormat::EAN13, "EAN13");
	B.Value(EZXingFormat::ITF, "ITF");
	B.Value(EZXingFormat::MaxiCode, "MaxiCode");
	B.Value(EZXingFormat::PDF417, "PDF417");
	B.Value(EZXingFormat::QRCode, "QRCode");
	B.Value(EZXingFormat::UPCA, "UPCA");
	B.Value(EZXingFormat::UPCE, "UPCE");
	B.Value(EZXingFormat::MicroQRCode, "MicroQRCode");
}

KESTO_IMPLEMENT_STRUCT(FZXingScanResult, "/Script/ZXingForUE4")
{
	const auto Flags = static_cast<EPropertyFlags>(UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FZXingScanResult::Format, "Format", Flags);
	B.Property(&FZXingScanResult::Text, "Text", Flags);
	B.Property(&FZXingScanResult::Points, "Points", Flags);
}

KESTO_IMPLEMENT_CLASS(UZXingScanner, "/Script/ZXingForUE4", CLASS_None)
{
	B.Config("Engine");
	const auto Private = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Private);
	// The names follow the order of the method's parameters, so a change to the signature has to
	// be repeated here.
	B.Function<&UZXingScanner::Decode>("Decode", Private, {"InTexture", "OutResults", "InRect"});
	B.Function<&UZXingScanner::Encode>("Encode", Private, {"Text", "Format", "Size", "Margin", "OutErrorMsg"});
}

bool UZXingScanner::Decode(UTexture* InTexture, TArray<FZXingScanResult>& OutResults, const FVector4& InRect)
{
	OutResults.Empty();
	if (InTexture == nullptr)
	{
		return false;
	}
	// Stays unknown for any other kind of texture, which the switch below then refuses.
	EPixelFormat Format = PF_Unknown;
	if (const UTextureRenderTarget2D* Target = Cast<UTextureRenderTarget2D>(InTexture))
	{
		// A render target's override format wins over its general format when one is set.
		Format = Target->OverrideFormat != PF_Unknown ? Target->OverrideFormat : Target->GetFormat();
	}
	else if (const UTexture2D* Texture = Cast<UTexture2D>(InTexture))
	{
		Format = Texture->GetPixelFormat();
	}
	switch (Format)
	{
	case PF_B8G8R8A8:
	case PF_G8:
	case PF_FloatRGBA:
	case PF_R16F:
	// The read-back is B, G, R, A whatever the texture holds, so R8G8B8A8 is read as BGRX too.
	case PF_R8G8B8A8:
		break;
	default:
		return false;
	}
	// The command below captures this shared pointer by value, so the resource stays alive until
	// the read has run.
	const TSharedPtr<FTextureResource> Resource = InTexture->GetSharedResource();
	if (!Resource.IsValid())
	{
		return false;
	}
	// The vector holds two corners, not a corner and a size: (10, 20, 110, 70) is an area of 100 x
	// 50. Fractions are cut off.
	FIntRect Rect(int32(InRect.X), int32(InRect.Y), int32(InRect.Z), int32(InRect.W));
	// All zeros stand for the whole texture.
	if (Rect == FIntRect(0, 0, 0, 0))
	{
		Rect = FIntRect(0, 0, Resource->SizeX, Resource->SizeY);
	}
	// An area that is empty, turned round or partly outside is refused rather than trimmed.
	if (Rect.Width() <= 0 || Rect.Height() <= 0 || Rect.Min.X < 0 || Rect.Min.Y < 0 || Rect.Max.X > Resource->SizeX
		|| Rect.Max.Y > Resource->SizeY)
	{
		return false;
	}
	TArray<FColor> Pixels;
	// Pixels is captured by reference, which works only because the flush below waits for the
	// command before this function can return.
	ENQUEUE_RENDER_COMMAND(ReadBarcodePixels)([Resource, Rect, &Pixels](FRHICommandListImmediate& RHICmdList) {
		FReadSurfaceDataFlags Flags(RCM_UNorm, CubeFace_MAX);
		Flags.SetLinearToGamma(false);
		Flags.SetMip(0);
		RHICmdList.ReadSurfaceData(Resource.Get(), Rect, Pixels, Flags);
	});
	FlushRenderingCommands();
	// A read that failed or came back short is caught here, before the decoder walks over Width *
	// Height pixels.
	if (Pixels.Num() != Rect.Area())
	{
		return false;
	}
	static_assert(sizeof(FColor) == 4, "pixels are four bytes");
	// The decoder sees only the area read, so the points in the results count from its corner.
	// With an area starting at (10, 20), a point (5, 5) lies at (15, 25) in the texture.
	return ZXingForUE4::DecodePixels(reinterpret_cast<const uint8*>(Pixels.GetData()), Rect.Width(), Rect.Height(),
		ZXingForUE4::EPixelLayout::BGRX, OutResults);
}

UTexture2D* UZXingScanner::Encode(const FString& Text, EZXingFormat Format, FIntPoint Size, int32 Margin, FText& OutErrorMsg)
{
	OutErrorMsg = FText::GetEmpty();
	TArray<uint8> Modules;
	FIntPoint Grid;
	FString Error;
	if (!ZXingForUE4::EncodeModules(Text, Format, Size, Margin, Modules, Grid, Error))
	{
		OutErrorMsg = FText::FromString(Error);
		return nullptr;
	}
	// The texture takes the size of the grid, which can be larger than Size. Its format has one
	// byte per pixel, the same as the modules, so they can be copied without conversion.
	UTexture2D* Texture = UTexture2D::CreateTransient(Grid.X, Grid.Y, PF_G8);
	if (Texture == nullptr)
	{
		OutErrorMsg = FText::FromString(FString::Printf(TEXT("No texture of %d x %d could be made"), Grid.X, Grid.Y));
		return nullptr;
	}
	Texture->CompressionSettings = TC_Grayscale;
	FTexture2DMipMap& Mip = *Texture->GetPlatformData()->Mips[0];
	if (void* Data = Mip.BulkData.Lock(LOCK_READ_WRITE))
	{
		std::memcpy(Data, Modules.GetData(), static_cast<size_t>(Modules.Num()));
		Mip.BulkData.Unlock();
	}
	// Comes after the copy and the unlock, because the render resource is built from the mip data
	// as it stands now.
	Texture->UpdateResource();
	return Texture;
}
