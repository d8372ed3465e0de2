#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding).

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FBase64
{
	static FString Encode(const uint8* Source, uint32 Length);
	static FString Encode(const TArray<uint8>& Source);
	// Strict: a length that is a multiple of four, only the standard alphabet, padding only
	// at the end. False (Dest emptied) otherwise. An empty text decodes to no bytes.
	static bool Decode(const FString& Source, TArray<uint8>& Dest);
};
