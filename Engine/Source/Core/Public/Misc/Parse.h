#pragma once

#include "CoreTypes.h"

struct FParse
{
	// True when Stream holds the switch Param: a whitespace-separated word "-Param" or
	// "/Param", letter case ignored.
	static bool Param(const TCHAR* Stream, const TCHAR* Param);
};
