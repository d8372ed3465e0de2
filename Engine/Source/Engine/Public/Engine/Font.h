#pragma once

// A font asset: its typefaces by name, each a font file. "/Engine/EngineFonts/Roboto" is
// the Roboto family of fonts-roboto-unhinted (Regular, Bold, Italic, BoldItalic, Light,
// Medium, ...), made when first looked up.

#include "CoreMinimal.h"
#include "UObject/Object.h"

struct FTypefaceEntry
{
	FName Name;
	FString FontFilename;
};

class UFont : public UObject
{
	KESTO_DECLARE_CLASS(UFont, UObject)

public:
	TArray<FTypefaceEntry> Typefaces;
	// The entry of that name (ignoring case), else none.
	const FTypefaceEntry* FindTypeface(FName Name) const;
};
