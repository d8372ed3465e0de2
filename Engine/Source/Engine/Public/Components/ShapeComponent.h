#pragma once

#include "Components/PrimitiveComponent.h"

// A simple collision shape (box, sphere, capsule): queries see the exact shape.
// Shapes start as "OverlapAllDynamic" (query only, object type WorldDynamic).
class UShapeComponent : public UPrimitiveComponent
{
	KESTO_DECLARE_CLASS(UShapeComponent, UPrimitiveComponent)

public:
	UShapeComponent();

	FColor ShapeColor = FColor(223, 149, 157, 255);
	bool bDrawOnlyIfSelected = false;
};
