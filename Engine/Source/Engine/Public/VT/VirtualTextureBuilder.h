#pragma once

#include "UObject/Object.h"

// The streamed low mips of a runtime virtual texture (an object to refer to).
class UVirtualTextureBuilder : public UObject
{
	KESTO_DECLARE_CLASS(UVirtualTextureBuilder, UObject)
};
