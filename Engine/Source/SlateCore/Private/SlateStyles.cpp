/*
 * Describes the Slate text and widget style types to the property system field by field, then
 * supplies their shared default instances and the brush lists of buttons and scroll bars. A style
 * set hands out a single widget style through FindWidgetStyleBase, which checks both name and
 * type. The style registry maps a style set's name to its address for the whole process; its calls
 * go through Registry() and hold that object's mutex. The registry stores bare addresses, so a
 * style set must stay alive from its registration until it is unregistered.
 */
#include "Fonts/SlateFontInfo.h"
#include "Fonts/SlateTextLayout.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"

#include "UObject/NoExportTypes.h"

#include <mutex>

#define SLATECORE_PACKAGE "/Script/SlateCore"

namespace
{
	// Shared by every property registered below, so all of them are editable and open to Blueprint
	// reads and writes alike.
	constexpr auto EditRW = UP::EditAnywhere | UP::BlueprintReadWrite;
}

KESTO_IMPLEMENT_ENUM(ETextJustify, SLATECORE_PACKAGE)
{
	B.Value(ETextJustify::Left, "Left");
	B.Value(ETextJustify::Center, "Center");
	B.Value(ETextJustify::Right, "Right");
}

KESTO_IMPLEMENT_STRUCT(FFontOutlineSettings, SLATECORE_PACKAGE)
{
	B.Property(&FFontOutlineSettings::OutlineSize, "OutlineSize", EditRW);
	B.Property(&FFontOutlineSettings::OutlineColor, "OutlineColor", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FSlateFontInfo, SLATECORE_PACKAGE)
{
	B.Property(&FSlateFontInfo::FontObject, "FontObject", EditRW);
	B.Property(&FSlateFontInfo::TypefaceFontName, "TypefaceFontName", EditRW);
	B.Property(&FSlateFontInfo::Size, "Size", EditRW);
	B.Property(&FSlateFontInfo::OutlineSettings, "OutlineSettings", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FTextBlockStyle, SLATECORE_PACKAGE)
{
	B.Super<FSlateWidgetStyle>();
	B.Property(&FTextBlockStyle::Font, "Font", EditRW);
	B.Property(&FTextBlockStyle::ColorAndOpacity, "ColorAndOpacity", EditRW);
	B.Property(&FTextBlockStyle::ShadowOffset, "ShadowOffset", EditRW);
	B.Property(&FTextBlockStyle::ShadowColorAndOpacity, "ShadowColorAndOpacity", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FButtonStyle, SLATECORE_PACKAGE)
{
	B.Super<FSlateWidgetStyle>();
	B.Property(&FButtonStyle::Normal, "Normal", EditRW);
	B.Property(&FButtonStyle::Hovered, "Hovered", EditRW);
	B.Property(&FButtonStyle::Pressed, "Pressed", EditRW);
	B.Property(&FButtonStyle::Disabled, "Disabled", EditRW);
	B.Property(&FButtonStyle::NormalPadding, "NormalPadding", EditRW);
	B.Property(&FButtonStyle::PressedPadding, "PressedPadding", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FHyperlinkStyle, SLATECORE_PACKAGE)
{
	B.Super<FSlateWidgetStyle>();
	B.Property(&FHyperlinkStyle::UnderlineStyle, "UnderlineStyle", EditRW);
	B.Property(&FHyperlinkStyle::TextStyle, "TextStyle", EditRW);
	B.Property(&FHyperlinkStyle::Padding, "Padding", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FInlineTextImageStyle, SLATECORE_PACKAGE)
{
	B.Super<FSlateWidgetStyle>();
	B.Property(&FInlineTextImageStyle::Image, "Image", EditRW);
	B.Property(&FInlineTextImageStyle::Baseline, "Baseline", EditRW);
}

KESTO_IMPLEMENT_STRUCT(FScrollBarStyle, SLATECORE_PACKAGE)
{
	B.Super<FSlateWidgetStyle>();
	B.Property(&FScrollBarStyle::HorizontalBackgroundImage, "HorizontalBackgroundImage", EditRW);
	B.Property(&FScrollBarStyle::VerticalBackgroundImage, "VerticalBackgroundImage", EditRW);
	B.Property(&FScrollBarStyle::NormalThumbImage, "NormalThumbImage", EditRW);
	B.Property(&FScrollBarStyle::HoveredThumbImage, "HoveredThumbImage", EditRW);
	B.Property(&FScrollBarStyle::DraggedThumbImage, "DraggedThumbImage", EditRW);
	B.Property(&FScrollBarStyle::Thickness, "Thickness", EditRW);
}

const FName FTextBlockStyle::TypeName(TEXT("FTextBlockStyle"));
const FName FButtonStyle::TypeName(TEXT("FButtonStyle"));
const FName FHyperlinkStyle::TypeName(TEXT("FHyperlinkStyle"));
const FName FInlineTextImageStyle::TypeName(TEXT("FInlineTextImageStyle"));
const FName FScrollBarStyle::TypeName(TEXT("FScrollBarStyle"));

// The default is built on the first call, which C++ makes thread-safe, and later calls return the
// same object. The other GetDefault methods work the same way.
const FTextBlockStyle& FTextBlockStyle::GetDefault()
{
	static const FTextBlockStyle Default;
	return Default;
}

const FButtonStyle& FButtonStyle::GetDefault()
{
	static const FButtonStyle Default;
	return Default;
}

// Appends without clearing, so a caller can gather brushes from several styles in one array. The
// pointers lead into this object's own members and dangle once the style is destroyed.
void FButtonStyle::GetResources(TArray<const FSlateBrush*>& OutBrushes) const
{
	OutBrushes.Add(&Normal);
	OutBrushes.Add(&Hovered);
	OutBrushes.Add(&Pressed);
	OutBrushes.Add(&Disabled);
}

const FHyperlinkStyle& FHyperlinkStyle::GetDefault()
{
	static const FHyperlinkStyle Default;
	return Default;
}

const FInlineTextImageStyle& FInlineTextImageStyle::GetDefault()
{
	static const FInlineTextImageStyle Default;
	return Default;
}

const FScrollBarStyle& FScrollBarStyle::GetDefault()
{
	// The lambda lets the tints be set on a mutable copy while the shared object itself stays
	// const; it runs once. The thumb brightens with interaction, from 0.2 at rest to 0.35 hovered
	// and 0.5 dragged, over a 0.02 track. Fields not set here keep their constructor values.
	static const FScrollBarStyle Default = [] {
		FScrollBarStyle Style;
		const FLinearColor Track(0.02f, 0.02f, 0.02f, 1.0f);
		Style.HorizontalBackgroundImage.TintColor = Track;
		Style.VerticalBackgroundImage.TintColor = Track;
		Style.NormalThumbImage.TintColor = FLinearColor(0.2f, 0.2f, 0.2f, 1.0f);
		Style.HoveredThumbImage.TintColor = FLinearColor(0.35f, 0.35f, 0.35f, 1.0f);
		Style.DraggedThumbImage.TintColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.0f);
		return Style;
	}();
	return Default;
}

void FScrollBarStyle::GetResources(TArray<const FSlateBrush*>& OutBrushes) const
{
	OutBrushes.Add(&HorizontalBackgroundImage);
	OutBrushes.Add(&VerticalBackgroundImage);
	OutBrushes.Add(&NormalThumbImage);
	OutBrushes.Add(&HoveredThumbImage);
	OutBrushes.Add(&DraggedThumbImage);
}

// Name is the sole key and TypeName only a check on what was found, so a button style stored under
// a name is not returned when a text style is asked for. The type test is plain equality, with no
// walk up to base types. Null means either an unknown name or another type.
const FSlateWidgetStyle* FSlateStyleSet::FindWidgetStyleBase(FName TypeName, FName Name) const
{
	const TSharedRef<FSlateWidgetStyle>* Found = WidgetStyleValues.Find(Name);
	return Found != nullptr && (*Found)->GetTypeName() == TypeName ? &Found->Get() : nullptr;
}

namespace
{
	struct FRegistry
	{
		// Guards Styles. It is not recursive, so nothing called under the lock, such as
		// GetStyleSetName(), may call back into the registry.
		std::mutex Mutex;
		TMap<FName, const ISlateStyle*> Styles;
	};
	FRegistry& Registry()
	{
		// Allocated once and never deleted, so static objects destroyed at exit can still
		// unregister themselves.
		static FRegistry* Instance = new FRegistry();
		return *Instance;
	}
}

bool FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& Style)
{
	FRegistry& R = Registry();
	std::lock_guard<std::mutex> Lock(R.Mutex);
	// The first registration of a name wins. A second one fails even for the same style object,
	// and the stored entry stays as it was.
	if (R.Styles.Contains(Style.GetStyleSetName()))
	{
		return false;
	}
	R.Styles.Add(Style.GetStyleSetName(), &Style);
	return true;
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& Style)
{
	FRegistry& R = Registry();
	std::lock_guard<std::mutex> Lock(R.Mutex);
	const ISlateStyle** Found = R.Styles.Find(Style.GetStyleSetName());
	// The address must match too: if style A holds a name and style B, refused under that name, is
	// unregistered, A's entry stays.
	if (Found != nullptr && *Found == &Style)
	{
		R.Styles.Remove(Style.GetStyleSetName());
	}
}

// Removes whichever style holds the name, without the address check of the overload above; false
// means that the name was not registered.
bool FSlateStyleRegistry::UnRegisterSlateStyle(FName StyleSetName)
{
	FRegistry& R = Registry();
	std::lock_guard<std::mutex> Lock(R.Mutex);
	return R.Styles.Remove(StyleSetName) > 0;
}

// The lock covers the lookup alone, so the caller must see to it that the style outlives the use
// of the returned pointer.
const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(FName StyleSetName)
{
	FRegistry& R = Registry();
	std::lock_guard<std::mutex> Lock(R.Mutex);
	const ISlateStyle** Found = R.Styles.Find(StyleSetName);
	return Found != nullptr ? *Found : nullptr;
}
