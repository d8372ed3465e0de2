#pragma once

#include "UObject/Object.h"

// A runtime virtual texture asset (nothing renders; an object to refer to).
class URuntimeVirtualTexture : public UObject
{
	KESTO_DECLARE_CLASS(URuntimeVirtualTexture, UObject)
};
