// Textures with CPU pixels, render targets and the canvas that draws into them.
#include "Engine/Canvas.h"
#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Kismet/KismetRenderingLibrary.h"

#include "Logging/LogMacros.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogTexture, Log, All)

KESTO_IMPLEMENT_ENUM(ETextureRenderTargetFormat, "/Script/Engine")
{
	B.Value(RTF_R8, "RTF_R8");
	B.Value(RTF_RG8, "RTF_RG8");
	B.Value(RTF_RGBA8, "RTF_RGBA8");
	B.Value(RTF_RGBA8_SRGB, "RTF_RGBA8_SRGB");
	B.Value(RTF_R16f, "RTF_R16f");
	B.Value(RTF_RG16f, "RTF_RG16f");
	B.Value(RTF_RGBA16f, "RTF_RGBA16f");
	B.Value(RTF_R32f, "RTF_R32f");
	B.Value(RTF_RG32f, "RTF_RG32f");
	B.Value(RTF_RGBA32f, "RTF_RGBA32f");
	B.Value(RTF_RGB10A2, "RTF_RGB10A2");
}
KESTO_IMPLEMENT_CLASS(UTexture, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UTexture2D, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UTextureRenderTarget2D, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UCanvas, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_STRUCT(FDrawToRenderTargetContext, "/Script/Engine") {}
KESTO_IMPLEMENT_CLASS(UKismetRenderingLibrary, "/Script/Engine", CLASS_None)
{
	// The parameter names follow the order of the C++ signature.
	B.Function<&UKismetRenderingLibrary::CreateRenderTarget2D>("CreateRenderTarget2D", FUNC_BlueprintCallable,
		{"WorldContextObject", "Width", "Height", "Format", "ClearColor", "bAutoGenerateMips", "bSupportUAVs"})
		.Meta("WorldContext", "WorldContextObject");
	B.Function<&UKismetRenderingLibrary::ClearRenderTarget2D>("ClearRenderTarget2D", FUNC_BlueprintCallable,
		{"WorldContextObject", "TextureRenderTarget", "ClearColor"})
		.Meta("WorldContext", "WorldContextObject");
	B.Function<&UKismetRenderingLibrary::ReadRenderTarget>("ReadRenderTarget", FUNC_BlueprintCallable,
		{"WorldContextObject", "TextureRenderTarget", "OutSamples", "bNormalize"})
		.Meta("WorldContext", "WorldContextObject");
}

namespace
{
	// Both ends are included: a side of 1 or of MaxTextureSize passes, while 0 and negative sides
	// fail.
	bool IsValidSide(int64 Side) { return Side >= 1 && Side <= UTexture2D::MaxTextureSize; }

	// The linear colour of a stored byte colour.
	FLinearColor Decode(const FColor& C, bool bSRGB)
	{
		// Without sRGB the bytes are only scaled, so 51 becomes 0.2.
		return bSRGB ? FLinearColor(C) : FLinearColor(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, C.A / 255.0f);
	}
}

// ---- textures ----
bool UTexture::GetSlateTexturePixels(FSlateTexturePixels& Out) const
{
	const FTextureResource* Res = Resource.Get();
	// The pixel count has to match the size, because readers index by width and height without
	// checking the array again.
	if (Res == nullptr || Res->SizeX <= 0 || Res->SizeY <= 0 || Res->Pixels.Num() != Res->SizeX * Res->SizeY)
	{
		return false;
	}
	Out.Width = Res->SizeX;
	Out.Height = Res->SizeY;
	// This points into the resource's own array, so the resource must stay alive and unchanged
	// while Out is in use.
	Out.Pixels = Res->Pixels.GetData();
	Out.bSRGB = Res->bSRGB;
	return true;
}

// Readers and writers share one flag, so a second lock of either kind gets null until Unlock.
// Flags that ask for neither reading nor writing also get null, and leave the data unlocked.
void* FByteBulkData::Lock(uint32 LockFlags)
{
	if (bLocked || (LockFlags & (LOCK_READ_ONLY | LOCK_READ_WRITE)) == 0)
	{
		return nullptr;
	}
	bLocked = true;
	return Bytes.data();
}

const void* FByteBulkData::LockReadOnly() const
{
	if (bLocked)
	{
		return nullptr;
	}
	bLocked = true;
	return Bytes.data();
}

void FByteBulkData::Unlock() const
{
	bLocked = false;
}

// Works only under a lock. Existing bytes are kept up to the new size and added ones are zero. The
// storage may move, so a pointer from an earlier Lock must be replaced by the one returned here.
void* FByteBulkData::Realloc(int64 NumBytes)
{
	if (!bLocked || NumBytes < 0)
	{
		return nullptr;
	}
	Bytes.resize(size_t(NumBytes), 0);
	return Bytes.data();
}

// Builds a texture with a single zero-filled mip. It does not build the resource that drawing
// reads: the caller fills the mip and then calls UpdateResource.
UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, const FName InName)
{
	const int32 BytesPerPixel = GetPixelFormatBytes(InFormat);
	if (!IsValidSide(InSizeX) || !IsValidSide(InSizeY) || BytesPerPixel == 0)
	{
		UE_LOG(LogTexture, Warning, TEXT("Invalid parameters specified for UTexture2D::CreateTransient(): %d x %d, format %d"), InSizeX,
			InSizeY, int32(InFormat));
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackage(), UTexture2D::StaticClass(), InName, RF_Transient);
	if (Texture == nullptr)
	{
		return nullptr;
	}
	Texture->PlatformData = MakeUnique<FTexturePlatformData>();
	Texture->PlatformData->SizeX = InSizeX;
	Texture->PlatformData->SizeY = InSizeY;
	Texture->PlatformData->PixelFormat = InFormat;
	TUniquePtr<FTexture2DMipMap> Mip = MakeUnique<FTexture2DMipMap>();
	Mip->SizeX = InSizeX;
	Mip->SizeY = InSizeY;
	Mip->BulkData.Lock(LOCK_READ_WRITE);
	// Widening the first factor makes the whole product 64-bit. At 4 bytes per pixel, 256 x 128
	// asks for 131072 bytes.
	Mip->BulkData.Realloc(int64(InSizeX) * InSizeY * BytesPerPixel);
	Mip->BulkData.Unlock();
	Texture->PlatformData->Mips.Add(MoveTemp(Mip));
	return Texture;
}

void UTexture2D::UpdateResource()
{
	if (!PlatformData || PlatformData->Mips.Num() == 0 || !PlatformData->Mips[0])
	{
		return;
	}
	const FTexture2DMipMap& Mip = *PlatformData->Mips[0];
	const int32 BytesPerPixel = GetPixelFormatBytes(PlatformData->PixelFormat);
	const int64 Count = int64(Mip.SizeX) * Mip.SizeY;
	// The mip must hold every pixel the loop will read: 4 x 4 at 4 bytes needs 64. As Count is
	// positive here, the data is not empty, so a null from LockReadOnly below can only mean that
	// it is locked.
	if (BytesPerPixel == 0 || Count <= 0 || Mip.BulkData.GetBulkDataSize() < Count * BytesPerPixel)
	{
		return;
	}
	const uint8* Src = static_cast<const uint8*>(Mip.BulkData.LockReadOnly());
	if (Src == nullptr)
	{
		UE_LOG(LogTexture, Warning, TEXT("%s: mip 0 is locked, the resource is not updated"), *GetName());
		return;
	}
	// The pixels are converted into a separate resource that replaces the old one only when
	// complete, so an early return leaves the previous picture in place.
	TSharedPtr<FTextureResource> NewResource = MakeShared<FTextureResource>();
	NewResource->SizeX = Mip.SizeX;
	NewResource->SizeY = Mip.SizeY;
	NewResource->bSRGB = SRGB;
	NewResource->Pixels.SetNumUninitialized(int32(Count));
	FColor* Dst = NewResource->Pixels.GetData();
	for (int64 I = 0; I < Count; ++I)
	{
		const uint8* P = Src + I * BytesPerPixel;
		switch (PlatformData->PixelFormat)
		{
		// FColor takes red first while this format stores blue first: bytes 10, 20, 30, 255 become
		// red 30, green 20, blue 10, alpha 255.
		case PF_B8G8R8A8: Dst[I] = FColor(P[2], P[1], P[0], P[3]); break;
		case PF_R8G8B8A8: Dst[I] = FColor(P[0], P[1], P[2], P[3]); break;
		// For other formats the first byte of each pixel becomes an opaque grey: 128 gives 128,
		// 128, 128, 255.
		default: Dst[I] = FColor(P[0], P[0], P[0], 255); break;
		}
	}
	Mip.BulkData.Unlock();
	Resource = MoveTemp(NewResource);
	++ResourceUpdates;
}

// ---- render targets ----
bool FTextureRenderTargetResource::ReadPixels(TArray<FColor>& OutData) const
{
	// On failure OutData keeps whatever the caller had in it.
	if (SizeX <= 0 || SizeY <= 0 || Pixels.Num() != SizeX * SizeY)
	{
		return false;
	}
	OutData = Pixels;
	return true;
}

void UTextureRenderTarget2D::InitAutoFormat(uint32 InSizeX, uint32 InSizeY)
{
	// Limiting the value before the cast keeps a huge unsigned size from turning negative:
	// 4294967295 becomes 2147483647. Whether the size is supported is decided in
	// UpdateResourceImmediate.
	SizeX = int32(FMath::Min(InSizeX, uint32(MAX_int32)));
	SizeY = int32(FMath::Min(InSizeY, uint32(MAX_int32)));
	RenderTargetFormat = RTF_RGBA16f;
	UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::InitCustomFormat(uint32 InSizeX, uint32 InSizeY, EPixelFormat InOverrideFormat, bool bInForceLinearGamma)
{
	SizeX = int32(FMath::Min(InSizeX, uint32(MAX_int32)));
	SizeY = int32(FMath::Min(InSizeY, uint32(MAX_int32)));
	OverrideFormat = InOverrideFormat;
	bForceLinearGamma = bInForceLinearGamma;
	const bool bEightBitColour = InOverrideFormat == PF_B8G8R8A8 || InOverrideFormat == PF_R8G8B8A8;
	// The two 8-bit colour formats become sRGB unless linear gamma is forced; any other override
	// is recorded as RTF_RGBA16f.
	RenderTargetFormat = bEightBitColour ? (bInForceLinearGamma ? RTF_RGBA8 : RTF_RGBA8_SRGB) : RTF_RGBA16f;
	UpdateResourceImmediate(true);
}

void UTextureRenderTarget2D::UpdateResourceImmediate(bool bClearRenderTarget)
{
	// Must be refreshed first, since the test for keeping the old pixels compares against it and a
	// new resource copies it.
	SRGB = IsSRGB();
	if (!IsValidSide(SizeX) || !IsValidSide(SizeY))
	{
		UE_LOG(LogTexture, Warning, TEXT("%s: render target size %d x %d is not supported"), *GetName(), SizeX, SizeY);
		Resource.Reset();
		return;
	}
	FTextureRenderTargetResource* Old = GameThread_GetRenderTargetResource();
	// Old pixels survive only if no clear was asked for and both size and gamma are unchanged.
	// Going from 256 x 256 to 256 x 128 therefore starts again from the clear colour.
	const bool bKeep = !bClearRenderTarget && Old != nullptr && Old->SizeX == SizeX && Old->SizeY == SizeY && Old->bSRGB == SRGB;
	if (!bKeep)
	{
		TSharedPtr<FTextureRenderTargetResource> NewResource = MakeShared<FTextureRenderTargetResource>();
		NewResource->SizeX = SizeX;
		NewResource->SizeY = SizeY;
		NewResource->bSRGB = SRGB;
		NewResource->Pixels.SetNumUninitialized(SizeX * SizeY);
		// Has to be in place before Clear, which finds the pixels through the current resource.
		// Clear then gives the uninitialised array its first values.
		Resource = MoveTemp(NewResource);
		Clear(ClearColor);
	}
	++ResourceUpdates;
}

void UTextureRenderTarget2D::Clear(const FLinearColor& Color)
{
	if (FTextureRenderTargetResource* Res = GameThread_GetRenderTargetResource())
	{
		// Encoded once, with the gamma of the resource rather than of the texture object, so the
		// stored bytes match the way they are decoded later.
		const FColor Encoded = Color.ToFColor(Res->bSRGB);
		for (FColor& P : Res->Pixels)
		{
			P = Encoded;
		}
	}
}

// ---- canvas ----
namespace
{
	// Combines two linear colours. Modes differ in whether they use source alpha and whether they
	// change the target's alpha.
	FLinearColor Blend(EBlendMode Mode, const FLinearColor& Src, const FLinearColor& Dst)
	{
		const float Sa = FMath::Clamp(Src.A, 0.0f, 1.0f);
		switch (Mode)
		{
		case BLEND_Opaque: return FLinearColor(Src.R, Src.G, Src.B, 1.0f);
		// Coverage is all or nothing: alpha 0.3 leaves the target as it was, alpha 0.4 replaces it
		// with an opaque colour.
		case BLEND_Masked: return Sa >= 1.0f / 3.0f ? FLinearColor(Src.R, Src.G, Src.B, 1.0f) : Dst;
		// Source alpha scales what is added and target alpha stays: 0.2 plus 0.5 at alpha 0.4
		// gives 0.4.
		case BLEND_Additive: return FLinearColor(Dst.R + Src.R * Sa, Dst.G + Src.G * Sa, Dst.B + Src.B * Sa, Dst.A);
		case BLEND_Modulate: return FLinearColor(Dst.R * Src.R, Dst.G * Src.G, Dst.B * Src.B, Dst.A);
		case BLEND_AlphaComposite:
			// The source colour is added unscaled, so it is expected to be already multiplied by
			// its alpha.
			return FLinearColor(Src.R + Dst.R * (1.0f - Sa), Src.G + Dst.G * (1.0f - Sa), Src.B + Dst.B * (1.0f - Sa), Sa + Dst.A * (1.0f - Sa));
		// Only alpha changes: a target alpha of 1 under a source alpha of 0.25 drops to 0.75.
		case BLEND_AlphaHoldout: return FLinearColor(Dst.R, Dst.G, Dst.B, Dst.A * (1.0f - Sa));
		case BLEND_Translucent:
		default:
		{
			// "Over" on straight alpha: the colour is the coverage-weighted mix.
			const float Da = FMath::Clamp(Dst.A, 0.0f, 1.0f);
			const float OutA = Sa + Da * (1.0f - Sa);
			// Both sides are fully transparent, and the weights below would divide by zero.
			if (OutA <= 0.0f)
			{
				return FLinearColor::Transparent;
			}
			// The two weights add up to one. With both alphas at 0.5, OutA is 0.75, Ws is two
			// thirds and Wd is one third.
			const float Ws = Sa / OutA;
			const float Wd = Da * (1.0f - Sa) / OutA;
			return FLinearColor(Src.R * Ws + Dst.R * Wd, Src.G * Ws + Dst.G * Wd, Src.B * Ws + Dst.B * Wd, OutA);
		}
		}
	}
}

// Draws by walking the target pixels inside the bounding box of the rotated rectangle and mapping
// each back to a texture coordinate. Going from target to source leaves no holes, whatever the
// rotation or scale.
void UCanvas::K2_DrawTexture(UTexture* RenderTexture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
	FVector2D CoordinateSize, FLinearColor RenderColor, EBlendMode BlendMode, float Rotation, FVector2D PivotPoint)
{
	FTextureRenderTargetResource* Res = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
	// Taken before the source is looked up and held until the function returns, because Source
	// only borrows the texture's pixels.
	FReadScopeLock PixelsLock(ISlateTextureSource::GetPixelsLock());
	FSlateTexturePixels Source;
	// Written as a negated comparison so that a NaN size is refused along with zero and negative
	// ones.
	if (Res == nullptr || RenderTexture == nullptr || !RenderTexture->GetSlateTexturePixels(Source) || !(ScreenSize.X > 0.0) ||
		!(ScreenSize.Y > 0.0) || ScreenPosition.ContainsNaN() ||
		ScreenSize.ContainsNaN() || CoordinatePosition.ContainsNaN() || CoordinateSize.ContainsNaN() || !FMath::IsFinite(Rotation))
	{
		return;
	}
	// Pixel centres are mapped back into the unrotated rectangle.
	const double Radians = FMath::DegreesToRadians(double(Rotation));
	const double Cos = std::cos(Radians);
	const double Sin = std::sin(Radians);
	// PivotPoint is a fraction of the size: 0.5, 0.5 on a 100 x 50 rectangle at 10, 20 puts the
	// pivot at 60, 45.
	const FVector2D Pivot = ScreenPosition + ScreenSize * PivotPoint;
	const FVector2D Corners[4] = {ScreenPosition, ScreenPosition + FVector2D(ScreenSize.X, 0.0), ScreenPosition + ScreenSize,
		ScreenPosition + FVector2D(0.0, ScreenSize.Y)};
	// The limits start inside out, so the first corner replaces all four.
	double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
	for (const FVector2D& Corner : Corners)
	{
		const FVector2D D = Corner - Pivot;
		// At 90 degrees a corner offset of 50, 0 from the pivot turns into 0, 50.
		const FVector2D R(Pivot.X + D.X * Cos - D.Y * Sin, Pivot.Y + D.X * Sin + D.Y * Cos);
		MinX = FMath::Min(MinX, R.X);
		MinY = FMath::Min(MinY, R.Y);
		MaxX = FMath::Max(MaxX, R.X);
		MaxY = FMath::Max(MaxY, R.Y);
	}
	// Clamping happens in double because a far-off box could exceed int32 in the cast. Upper
	// bounds are exclusive: a box from 10.2 to 19.5 covers pixels 10 to 19. A box wholly outside
	// the target gives equal bounds, and the loops do nothing.
	const int32 X0 = int32(FMath::Clamp(std::floor(MinX), 0.0, double(Res->SizeX)));
	const int32 X1 = int32(FMath::Clamp(std::ceil(MaxX), 0.0, double(Res->SizeX)));
	const int32 Y0 = int32(FMath::Clamp(std::floor(MinY), 0.0, double(Res->SizeY)));
	const int32 Y1 = int32(FMath::Clamp(std::ceil(MaxY), 0.0, double(Res->SizeY)));
	FColor* Pixels = Res->GetPixelData();
	for (int32 Y = Y0; Y < Y1; ++Y)
	{
		for (int32 X = X0; X < X1; ++X)
		{
			const FVector2D D = FVector2D(X + 0.5, Y + 0.5) - Pivot;
			// This is the opposite rotation to the one used for the corners, so at 90 degrees 0,
			// 50 goes back to 50, 0. Adding the pivot and taking off ScreenPosition makes the
			// result relative to the rectangle's top left.
			const FVector2D Local = FVector2D(D.X * Cos + D.Y * Sin, -D.X * Sin + D.Y * Cos) + Pivot - ScreenPosition;
			const double Fx = Local.X / ScreenSize.X;
			const double Fy = Local.Y / ScreenSize.Y;
			// Skips the parts of the bounding box that the rotated rectangle does not cover. The
			// far edges are excluded, so two rectangles that share an unrotated edge do not both
			// draw a pixel centred on it.
			if (Fx < 0.0 || Fx >= 1.0 || Fy < 0.0 || Fy >= 1.0)
			{
				continue;
			}
			// The fraction is mapped into the chosen part of the texture: start 0.25, size 0.5 and
			// Fx 0.5 sample at 0.5.
			const FLinearColor Texel = Source.SampleBilinear(CoordinatePosition.X + Fx * CoordinateSize.X, CoordinatePosition.Y + Fy * CoordinateSize.Y);
			FColor& Out = Pixels[int64(Y) * Res->SizeX + X];
			// The stored colour is decoded, blended in linear space and encoded again with the
			// same gamma flag; blending the sRGB bytes directly would give different mixes.
			Out = Blend(BlendMode, Texel * RenderColor, Decode(Out, Res->bSRGB)).ToFColor(Res->bSRGB);
		}
	}
}

// ---- the rendering library ----
namespace
{
	// The callers here use the result only as a gate; the name passed in tells the log which of
	// them was refused.
	UWorld* WorldOf(const UObject* WorldContextObject, const TCHAR* Function)
	{
		UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
		if (World == nullptr)
		{
			UE_LOG(LogTexture, Warning, TEXT("%s: no world context"), Function);
		}
		return World;
	}
}

UTextureRenderTarget2D* UKismetRenderingLibrary::CreateRenderTarget2D(UObject* WorldContextObject, int32 Width, int32 Height,
	ETextureRenderTargetFormat Format, FLinearColor ClearColor, bool bAutoGenerateMips, bool bSupportUAVs)
{
	if (WorldOf(WorldContextObject, TEXT("CreateRenderTarget2D")) == nullptr)
	{
		return nullptr;
	}
	// Checked before the object is created, so a bad size leaves no half-built target behind.
	if (!IsValidSide(Width) || !IsValidSide(Height))
	{
		UE_LOG(LogTexture, Warning, TEXT("CreateRenderTarget2D: size %d x %d is not supported"), Width, Height);
		return nullptr;
	}
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(WorldContextObject);
	if (Target == nullptr)
	{
		return nullptr;
	}
	// The clear colour and size must be set before UpdateResourceImmediate, which allocates and
	// fills the pixels from them.
	Target->RenderTargetFormat = Format;
	Target->ClearColor = ClearColor;
	Target->bAutoGenerateMips = bAutoGenerateMips;
	Target->bCanCreateUAV = bSupportUAVs;
	Target->SizeX = Width;
	Target->SizeY = Height;
	Target->UpdateResourceImmediate(true);
	return Target;
}

void UKismetRenderingLibrary::ClearRenderTarget2D(UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget, FLinearColor ClearColor)
{
	if (TextureRenderTarget != nullptr && WorldOf(WorldContextObject, TEXT("ClearRenderTarget2D")) != nullptr)
	{
		TextureRenderTarget->Clear(ClearColor);
	}
}

void UKismetRenderingLibrary::BeginDrawCanvasToRenderTarget(UObject* WorldContextObject, UTextureRenderTarget2D* TextureRenderTarget,
	UCanvas*& Canvas, FVector2D& Size, FDrawToRenderTargetContext& Context)
{
	// The outputs are reset before any check, so each early return hands back a null canvas and a
	// zero size instead of the caller's old values.
	Canvas = nullptr;
	Size = FVector2D::ZeroVector;
	Context = FDrawToRenderTargetContext();
	if (WorldOf(WorldContextObject, TEXT("BeginDrawCanvasToRenderTarget")) == nullptr)
	{
		return;
	}
	if (TextureRenderTarget == nullptr || TextureRenderTarget->GameThread_GetRenderTargetResource() == nullptr)
	{
		UE_LOG(LogTexture, Warning, TEXT("BeginDrawCanvasToRenderTarget: no render target with pixels"));
		return;
	}
	Canvas = NewObject<UCanvas>(GetTransientPackage(), UCanvas::StaticClass(), NAME_None, RF_Transient);
	if (Canvas == nullptr)
	{
		return;
	}
	// This link is what K2_DrawTexture draws through, straight into the target's pixels, so ending
	// the drawing has nothing left to copy.
	Canvas->Target = TextureRenderTarget;
	Canvas->SizeX = TextureRenderTarget->SizeX;
	Canvas->SizeY = TextureRenderTarget->SizeY;
	Size = FVector2D(Canvas->SizeX, Canvas->SizeY);
	Context.RenderTarget = TextureRenderTarget;
	Context.Canvas = Canvas;
}

void UKismetRenderingLibrary::EndDrawCanvasToRenderTarget(UObject* /*WorldContextObject*/, const FDrawToRenderTargetContext& Context)
{
	if (Context.Canvas != nullptr)
	{
		// Cutting the link makes later draws through a kept canvas pointer return without touching
		// the target.
		Context.Canvas->Target = nullptr;
		Context.Canvas->MarkAsGarbage();
	}
}

bool UKismetRenderingLibrary::ReadRenderTarget(UObject* /*WorldContextObject*/, UTextureRenderTarget2D* TextureRenderTarget,
	TArray<FColor>& OutSamples, bool /*bNormalize*/)
{
	// The samples are the stored 8-bit colours, row by row, with pixel X, Y at Y * SizeX + X. They
	// keep the target's own gamma, and the normalise argument has no effect.
	const FTextureRenderTargetResource* Res = TextureRenderTarget ? TextureRenderTarget->GameThread_GetRenderTargetResource() : nullptr;
	return Res != nullptr && Res->ReadPixels(OutSamples);
}
