// The plug-in's content: "/UMGSpline/Materials/M_Spline_AntiAliasing", the material the
// spline widget's strip is drawn with. It turns the strip's vertex data into coverage: U
// runs 0 to 1 across the strip, so the pixel's distance from the centre line is
// |U - 0.5| over U's change per pixel; the line's core is the thickness (at least one
// pixel) wide, with a one-pixel linear edge.

#include "Materials/Material.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

namespace
{
	const TCHAR* const PackagePath = TEXT("/UMGSpline/Materials/M_Spline_AntiAliasing");
	const TCHAR* const MaterialName = TEXT("M_Spline_AntiAliasing");

	bool ShadeAntiAliased(const FSlateShadingInput& In, FLinearColor& Out)
	{
		const float U = In.TexCoords[0];
		const float Thickness = In.TexCoords[2];
		const float Step = std::sqrt(In.TexCoordsDdx[0] * In.TexCoordsDdx[0] + In.TexCoordsDdy[0] * In.TexCoordsDdy[0]);
		float Coverage = 1.0f;
		if (Step > 0.0f)
		{
			const float Distance = std::abs(U - 0.5f) / Step;
			Coverage = FMath::Clamp(0.5f * FMath::Max(Thickness, 1.0f) + 0.5f - Distance, 0.0f, 1.0f);
		}
		Out = FLinearColor(In.Color.R, In.Color.G, In.Color.B, In.Color.A * Coverage);
		return true;
	}

	UObject* LoadSplineMaterial(const UClass* Class, const FString& Path)
	{
		const FString Full = FString(PackagePath) + TEXT(".") + MaterialName;
		if ((Path != PackagePath && Path != Full) || (Class != nullptr && !UMaterial::StaticClass()->IsChildOf(Class)))
		{
			return nullptr;
		}
		UPackage* Package = CreatePackage(PackagePath);
		if (Package == nullptr)
		{
			return nullptr;
		}
		if (UMaterial* Existing = FindObject<UMaterial>(Package, MaterialName))
		{
			return Existing;
		}
		UMaterial* Material = NewObject<UMaterial>(Package, UMaterial::StaticClass(), FName(MaterialName), RF_Public | RF_Standalone);
		if (Material != nullptr)
		{
			Material->SlateShading = &ShadeAntiAliased;
			Material->AddToRoot();
		}
		return Material;
	}

	[[maybe_unused]] const int32 SplineMaterialLoader = AddObjectLoader(&LoadSplineMaterial);
}
