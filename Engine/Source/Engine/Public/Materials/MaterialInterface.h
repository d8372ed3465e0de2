#pragma once

// Base of materials and material instances. Drawing on the CPU calls a material's
// SlateShading (set by the content that makes the material) for each pixel of the
// custom-vertex triangles it is the resource of; without one the vertex colour shows.

#include "CoreMinimal.h"
#include "Rendering/SlateTextureSource.h"
#include "Templates/Function.h"
#include "UObject/Object.h"

class UMaterialInterface : public UObject, public ISlateMaterialShader
{
	KESTO_DECLARE_CLASS(UMaterialInterface, UObject)

public:
	TFunction<bool(const FSlateShadingInput&, FLinearColor&)> SlateShading;

	bool ShadeSlatePixel(const FSlateShadingInput& In, FLinearColor& OutColor) const override
	{
		return SlateShading ? SlateShading(In, OutColor) : false;
	}
};
