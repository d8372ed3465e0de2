#pragma once

// The rich-text style set "CompactRichTextSlateStyle": made and registered at module
// start-up and filled from the style asset that the Game configuration names
// (StyleConfigFilePath in "/Script/GraphicTextPro.GraphicTextProSettings").

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Styling/SlateStyle.h"

class UGraphicTextProConfig;

class FGraphicTextProModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
	bool IsGameModule() const override { return true; }

	// The process's set (made, and registered, once).
	static TSharedPtr<FSlateStyleSet> RichTextStyleSet;
	static void MakeStyleSet();
	// Makes the set, loads the asset at the path and adds its styles; false when nothing
	// loads (the set stays as it is).
	static bool LoadStyles(const FString& Path);
	// Every entry of the asset as a style of the set: text, then hyperlink, then image
	// styles, so a name in two maps keeps the later kind.
	static void AddStyles(FSlateStyleSet& Set, const UGraphicTextProConfig& Config);
	static const ISlateStyle* GetStyleSet();
};
