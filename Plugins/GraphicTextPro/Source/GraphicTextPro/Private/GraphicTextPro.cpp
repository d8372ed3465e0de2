/*
 * Owns the Slate style set that rich-text boxes take their named styles from, and fills it from a
 * data asset. At start-up the module reads the asset's path from the Game configuration into the
 * manager object, makes and registers the set, then loads the asset and turns its entries into
 * text, hyperlink and inline image styles. The set is a static shared by the whole process, and
 * MakeStyleSet runs before each use of it here, so a box can ask for it whether or not an asset
 * was configured.
 */
#include "GraphicTextPro.h"

#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "GraphicTextProTypes.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define GRAPHICTEXTPRO_PACKAGE "/Script/GraphicTextPro"

namespace
{
	constexpr auto EditRW = UP::EditAnywhere | UP::BlueprintReadWrite;
	const TCHAR* const StyleSetName = TEXT("CompactRichTextSlateStyle");
	// StartupModule reads the value by section and key and not through a UGraphicTextProSettings
	// object, so this text has to match the path of that class.
	const TCHAR* const SettingsSection = TEXT("/Script/GraphicTextPro.GraphicTextProSettings");

	FTextBlockStyle MakeTextStyle(const FSlateFontInfo& Font, const FLinearColor& Color)
	{
		FTextBlockStyle Style = FTextBlockStyle::GetDefault();
		// With a zero offset the shadow has no displacement, so its opaque black colour does not
		// show behind the text.
		Style.SetFont(Font).SetColorAndOpacity(FSlateColor(Color)).SetShadowOffset(FVector2D::ZeroVector).SetShadowColorAndOpacity(
			FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
		return Style;
	}
}

KESTO_IMPLEMENT_STRUCT(FGraphicTextProFontStyle, GRAPHICTEXTPRO_PACKAGE)
{
	B.Super<FTableRowBase>();
	B.Property(&FGraphicTextProFontStyle::Color, "Color", EditRW);
	B.Property(&FGraphicTextProFontStyle::Font, "Font", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FGraphicTextProHyperLinkStyle, GRAPHICTEXTPRO_PACKAGE)
{
	B.Super<FTableRowBase>();
	B.Property(&FGraphicTextProHyperLinkStyle::Color, "Color", EditRW);
	B.Property(&FGraphicTextProHyperLinkStyle::Font, "Font", EditRW);
	B.Property(&FGraphicTextProHyperLinkStyle::WithUnderLine, "WithUnderLine", EditRW | UP::AdvancedDisplay);
	B.Property(&FGraphicTextProHyperLinkStyle::UnderLineNormal, "UnderLineNormal", EditRW);
	B.Property(&FGraphicTextProHyperLinkStyle::UnderLineHover, "UnderLineHover", EditRW);
	B.Property(&FGraphicTextProHyperLinkStyle::UnderLinePress, "UnderLinePress", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FGraphicTextProImgStyle, GRAPHICTEXTPRO_PACKAGE)
{
	B.Super<FTableRowBase>();
	B.Property(&FGraphicTextProImgStyle::Size, "Size", EditRW);
	B.Property(&FGraphicTextProImgStyle::Color, "Color", EditRW);
	B.Property(&FGraphicTextProImgStyle::ResourceObject, "ResourceObject", EditRW);
}

KESTO_IMPLEMENT_CLASS(UGraphicTextProConfig, GRAPHICTEXTPRO_PACKAGE, CLASS_None)
{
	B.Property(&UGraphicTextProConfig::FontStyleSet, "FontStyleSet", EditRW);
	B.Property(&UGraphicTextProConfig::HyperLinkStyleSet, "HyperLinkStyleSet", EditRW);
	B.Property(&UGraphicTextProConfig::ImgStyleSet, "ImgStyleSet", EditRW);
}

KESTO_IMPLEMENT_CLASS(UGraphicTextProSettings, GRAPHICTEXTPRO_PACKAGE, CLASS_None)
{
	B.Config("Game").Flags(CLASS_DefaultConfig);
	B.Property(&UGraphicTextProSettings::StyleConfigFilePath, "StyleConfigFilePath", UP::Config | UP::EditAnywhere);
}

KESTO_IMPLEMENT_CLASS(UGraphicTextProConfigMgr, GRAPHICTEXTPRO_PACKAGE, CLASS_None)
{
	B.Property(&UGraphicTextProConfigMgr::StyleConfigFilePath, "StyleConfigFilePath", UP::None);
}

UGraphicTextProConfigMgr* UGraphicTextProConfigMgr::Get()
{
	static UGraphicTextProConfigMgr* Instance = [] {
		UGraphicTextProConfigMgr* Made = NewObject<UGraphicTextProConfigMgr>(GetTransientPackage());
		// The static pointer is invisible to the garbage collector; without the root the manager
		// could be collected while Get still returned it.
		Made->AddToRoot();
		return Made;
	}();
	return Instance;
}

TSharedPtr<FSlateStyleSet> FGraphicTextProModule::RichTextStyleSet;

void FGraphicTextProModule::MakeStyleSet()
{
	// StartupModule, LoadStyles and GetStyleSet all call this, so whichever comes first makes the
	// set and later calls return here.
	if (RichTextStyleSet.IsValid())
	{
		return;
	}
	RichTextStyleSet = MakeShared<FSlateStyleSet>(FName(StyleSetName));
	// The registry knows sets by name, so an entry already under this name is removed before the
	// new set goes in.
	FSlateStyleRegistry::UnRegisterSlateStyle(FName(StyleSetName));
	FSlateStyleRegistry::RegisterSlateStyle(*RichTextStyleSet);
}

const ISlateStyle* FGraphicTextProModule::GetStyleSet()
{
	MakeStyleSet();
	return RichTextStyleSet.Get();
}

void FGraphicTextProModule::AddStyles(FSlateStyleSet& Set, const UGraphicTextProConfig& Config)
{
	for (const auto& Pair : Config.FontStyleSet)
	{
		Set.Set(Pair.Key, MakeTextStyle(Pair.Value.Font, Pair.Value.Color));
	}
	for (const auto& Pair : Config.HyperLinkStyleSet)
	{
		const FGraphicTextProHyperLinkStyle& Entry = Pair.Value;
		FButtonStyle Underline = FButtonStyle::GetDefault();
		// All three states start out drawing nothing. A link without an underline, or a state
		// without an object, therefore shows no default button brush.
		Underline.SetNormal(FSlateNoResource()).SetHovered(FSlateNoResource()).SetPressed(FSlateNoResource());
		if (Entry.WithUnderLine)
		{
			auto UnderlineBrush = [&Entry](UObject* Object) -> TOptional<FSlateBrush> {
				// An empty result leaves that state at the no-resource brush set above.
				if (Object == nullptr) return TOptional<FSlateBrush>();
				// The style set keeps the brush's object for the rest of the run.
				Object->AddToRoot();
				// A border brush takes its margins as fractions of the texture, and only the
				// bottom one is non-zero. Just the lower edge is drawn: with a texture 10 pixels
				// high, its bottom 2 rows.
				FSlateBorderBrush Brush(NAME_None, FMargin(0.0f, 0.0f, 0.0f, 0.2f), FSlateColor(Entry.Color), ESlateBrushImageType::FullColor);
				Brush.SetResourceObject(Object);
				return TOptional<FSlateBrush>(Brush);
			};
			if (TOptional<FSlateBrush> Brush = UnderlineBrush(Entry.UnderLineNormal)) Underline.SetNormal(*Brush);
			if (TOptional<FSlateBrush> Brush = UnderlineBrush(Entry.UnderLineHover)) Underline.SetHovered(*Brush);
			if (TOptional<FSlateBrush> Brush = UnderlineBrush(Entry.UnderLinePress)) Underline.SetPressed(*Brush);
		}
		FHyperlinkStyle Link = FHyperlinkStyle::GetDefault();
		Link.SetUnderlineStyle(Underline).SetTextStyle(MakeTextStyle(Entry.Font, Entry.Color)).SetPadding(FMargin(0.0f));
		Set.Set(Pair.Key, Link);
	}
	for (const auto& Pair : Config.ImgStyleSet)
	{
		const FGraphicTextProImgStyle& Entry = Pair.Value;
		// An entry without an object adds no image style, so a text or hyperlink style already
		// stored under the same name stays.
		if (Entry.ResourceObject == nullptr)
		{
			continue;
		}
		// The style set is not a UObject and the loaded asset is not rooted here, so the brush
		// alone would not keep this object from being collected.
		Entry.ResourceObject->AddToRoot();
		FInlineTextImageStyle Image = FInlineTextImageStyle::GetDefault();
		// Color tints the image: the struct's default of opaque black draws it black, while white
		// leaves its colours as they are.
		Image.SetImage(FSlateImageBrush(Entry.ResourceObject, FVector2D(float(Entry.Size.X), float(Entry.Size.Y)), FSlateColor(Entry.Color)));
		Image.SetBaseline(0);
		Set.Set(Pair.Key, Image);
	}
}

bool FGraphicTextProModule::LoadStyles(const FString& Path)
{
	MakeStyleSet();
	// Passing the class makes the loader return an object of that class or null, which is what the
	// static_cast relies on.
	UGraphicTextProConfig* Config = static_cast<UGraphicTextProConfig*>(
		StaticLoadObject(UGraphicTextProConfig::StaticClass(), nullptr, *Path, nullptr, LOAD_None));
	if (Config == nullptr)
	{
		return false;
	}
	// Styles from an earlier load are not cleared; a further asset adds names or replaces those it
	// repeats.
	AddStyles(*RichTextStyleSet, *Config);
	return true;
}

void FGraphicTextProModule::StartupModule()
{
	UGraphicTextProConfigMgr* Manager = UGraphicTextProConfigMgr::Get();
	// The Game configuration is read on first use (GGameIni is set before modules start).
	GConfig->GetString(SettingsSection, TEXT("StyleConfigFilePath"), Manager->StyleConfigFilePath, GGameIni);
	const FString Path = Manager->StyleConfigFilePath;
	MakeStyleSet();
	// With no path configured the set stays registered without any asset styles, and a load that
	// fails ends the same way.
	if (!Path.IsEmpty())
	{
		LoadStyles(Path);
	}
}

void FGraphicTextProModule::ShutdownModule()
{
	if (RichTextStyleSet.IsValid())
	{
		// The registry was given a plain reference, so its entry has to go before the static
		// pointer releases the set.
		FSlateStyleRegistry::UnRegisterSlateStyle(*RichTextStyleSet);
	}
}

IMPLEMENT_MODULE(FGraphicTextProModule, GraphicTextPro)
