#pragma once

#include "Engine/StaticMesh.h"
#include "UObject/Package.h"

// A scene's stand-in mesh asset: its bounds are all a mesh is here. Found again by
// name in the transient package, so that building a scene twice reuses it.
inline UStaticMesh* MakeStandInMesh(const TCHAR* Name, const FBox& Box)
{
	UStaticMesh* Mesh = FindObject<UStaticMesh>(GetTransientPackage(), Name);
	if (Mesh == nullptr)
	{
		Mesh = NewObject<UStaticMesh>(GetTransientPackage(), Name);
	}
	Mesh->SetBoundingBox(Box);
	return Mesh;
}
