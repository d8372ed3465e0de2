#pragma once

// A texture: settings, and the render resource (the pixels drawing reads). Loaded assets
// from content packages hold no pixels; transient textures and render targets do.

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Rendering/SlateTextureSource.h"
#include "UObject/Object.h"

enum TextureFilter : uint8
{
	TF_Nearest,
	TF_Bilinear,
	TF_Trilinear,
	TF_Default,
};

enum TextureAddress : uint8
{
	TA_Wrap,
	TA_Clamp,
	TA_Mirror,
};

enum TextureGroup : uint8
{
	TEXTUREGROUP_World,
	TEXTUREGROUP_WorldNormalMap,
	TEXTUREGROUP_WorldSpecular,
	TEXTUREGROUP_Character,
	TEXTUREGROUP_CharacterNormalMap,
	TEXTUREGROUP_CharacterSpecular,
	TEXTUREGROUP_Weapon,
	TEXTUREGROUP_WeaponNormalMap,
	TEXTUREGROUP_WeaponSpecular,
	TEXTUREGROUP_Vehicle,
	TEXTUREGROUP_VehicleNormalMap,
	TEXTUREGROUP_VehicleSpecular,
	TEXTUREGROUP_Cinematic,
	TEXTUREGROUP_Effects,
	TEXTUREGROUP_EffectsNotFiltered,
	TEXTUREGROUP_Skybox,
	TEXTUREGROUP_UI,
};

enum class ETextureMipLoadOptions : uint8
{
	Default,
	AllMips,
	OnlyFirstMip,
};

// What drawing reads: a snapshot of the pixels, made by UpdateResource (B, G, R, A, rows
// top first, straight alpha; encoded when bSRGB).
class FTextureResource
{
public:
	int32 SizeX = 0;
	int32 SizeY = 0;
	bool bSRGB = true;
	TArray<FColor> Pixels;

	uint32 GetSizeX() const { return uint32(SizeX); }
	uint32 GetSizeY() const { return uint32(SizeY); }
};

enum TextureCompressionSettings : uint8
{
	TC_Default,
	TC_Normalmap,
	TC_Masks,
	TC_Grayscale,
	TC_Displacementmap,
	TC_VectorDisplacementmap,
	TC_HDR,
	TC_EditorIcon,
	TC_Alpha,
	TC_DistanceFieldFont,
	TC_HDR_Compressed,
	TC_BC7,
};

class UTexture : public UObject, public ISlateTextureSource
{
	KESTO_DECLARE_CLASS(UTexture, UObject)

public:
	// Bytes are sRGB-encoded colour (decoded before filtering and blending) or linear data.
	bool SRGB = true;
	bool NeverStream = false;
	TextureFilter Filter = TF_Default;
	TextureAddress AddressX = TA_Wrap;
	TextureAddress AddressY = TA_Wrap;
	TextureGroup LODGroup = TEXTUREGROUP_World;
	ETextureMipLoadOptions MipLoadOptions = ETextureMipLoadOptions::Default;
	TextureCompressionSettings CompressionSettings = TC_Default;

	// Makes the render resource again from the source data (the pixels drawing sees).
	virtual void UpdateResource() {}
	// None until the first UpdateResource.
	FTextureResource* GetResource() const { return Resource.Get(); }
	// For render commands: a queued command keeps the resource it works on alive, whatever
	// happens to the texture meanwhile.
	TSharedPtr<FTextureResource> GetSharedResource() const { return Resource; }
	// How many times the resource was made.
	uint32 GetResourceUpdateCount() const { return ResourceUpdates; }

	bool GetSlateTexturePixels(FSlateTexturePixels& Out) const override;

protected:
	TSharedPtr<FTextureResource> Resource;
	uint32 ResourceUpdates = 0;
};
