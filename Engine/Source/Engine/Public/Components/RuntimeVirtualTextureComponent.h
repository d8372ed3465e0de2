#pragma once

#include "Components/SceneComponent.h"

class URuntimeVirtualTexture;
class UVirtualTextureBuilder;

// Places a runtime virtual texture over the volume of its transform (a unit box
// scaled by it).
class URuntimeVirtualTextureComponent : public USceneComponent
{
	KESTO_DECLARE_CLASS(URuntimeVirtualTextureComponent, USceneComponent)

public:
	// Refreshes the render state.
	void SetVirtualTexture(URuntimeVirtualTexture* InVirtualTexture);
	URuntimeVirtualTexture* GetVirtualTexture() const { return VirtualTexture; }
	UVirtualTextureBuilder* GetStreamingTexture() const { return StreamingTexture; }

	UVirtualTextureBuilder* StreamingTexture = nullptr;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

private:
	URuntimeVirtualTexture* VirtualTexture = nullptr;
};
