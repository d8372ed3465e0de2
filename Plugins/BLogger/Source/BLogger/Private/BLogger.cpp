/*
 * Registers the logging plug-in's types with the reflection system and publishes its default style
 * asset when the module starts. Startup creates the asset in memory under a fixed content path,
 * fills it from the default style source and roots it, so code that looks it up by that path needs
 * the module started first. The registration blocks tie each member to a name and to flags for
 * editing, Blueprint access or configuration. The settings constructor supplies the values that
 * hold where configuration gives none.
 */
#include "BLogger.h"

#include "BLoggerSave.h"
#include "BLoggerSettings.h"
#include "BLoggerStyles.h"
#include "BLoggerTypes.h"
#include "SLogWidget.h"
#include "UObject/Package.h"
#include "Modules/ModuleManager.h"
#include "UObject/NoExportTypes.h"

IMPLEMENT_MODULE(FBLoggerModule, BLogger)

namespace
{
	const FName SettingsModuleName(TEXT("Settings"));
}

// The settings module is the editor's; a game has none, and neither has this engine
// layer, so there is no page to register the settings on.
void FBLoggerModule::StartupModule()
{
	// The plug-in's content: the style asset the log widget loads by default.
	if (UPackage* Package = CreatePackage(TEXT("/BLogger/Styles/DA_BLoggerStyles")))
	{
		// The object name repeats the last part of the package path, which is how an asset path
		// finds its object; change one and the other must follow. The flags make it visible to
		// other packages and keep it without a referencer. If the package or the object cannot be
		// created, startup goes on without the asset.
		if (UBLoggerStyles* Styles = NewObject<UBLoggerStyles>(Package, FName(TEXT("DA_BLoggerStyles")), RF_Public | RF_Standalone))
		{
			Styles->StyleSet = FBLoggerStyleSource::MakeDefaultStyleSet();
			// Nothing here keeps a pointer to the asset, so the root set is what protects it from
			// garbage collection until a widget asks for it.
			Styles->AddToRoot();
		}
	}

	if (FModuleManager::Get().GetModule(SettingsModuleName) == nullptr)
	{
		return;
	}
}

void FBLoggerModule::ShutdownModule()
{
	if (FModuleManager::Get().GetModule(SettingsModuleName) == nullptr)
	{
		return;
	}
}

// The strings repeat the enumerators' spelling and run from least to most severe; a new verbosity
// needs a line here to be known by name.
KESTO_IMPLEMENT_ENUM(EVerbosity, BLOGGER_PACKAGE)
{
	B.Value(EVerbosity::NoVerbosity, "NoVerbosity");
	B.Value(EVerbosity::VeryVerbose, "VeryVerbose");
	B.Value(EVerbosity::Verbose, "Verbose");
	B.Value(EVerbosity::Debug, "Debug");
	B.Value(EVerbosity::Info, "Info");
	B.Value(EVerbosity::Warning, "Warning");
	B.Value(EVerbosity::Error, "Error");
	B.Value(EVerbosity::Fatal, "Fatal");
}

KESTO_IMPLEMENT_STRUCT(FLogEntry, BLOGGER_PACKAGE)
{
	B.Property(&FLogEntry::TimeStamp, "TimeStamp", UP::BlueprintReadOnly);
	B.Property(&FLogEntry::LogCategory, "LogCategory", UP::EditAnywhere);
	B.Property(&FLogEntry::Verbosity, "Verbosity", UP::EditAnywhere);
	B.Property(&FLogEntry::Content, "Content", UP::BlueprintReadOnly);
	B.Property(&FLogEntry::Origin, "Origin", UP::BlueprintReadOnly);
}

// Hex colours are RRGGBBAA, so 0075FFFF is red 0, green 117, blue 255, fully opaque. Error and
// Fatal share the same red and cannot be told apart by colour. The default minimum, Debug, comes
// after VeryVerbose and Verbose in the enum's list.
UBLoggerSettings::UBLoggerSettings()
	: bEnableLogging(true)
	, bIncludeOrigin(true)
	, bLogToUE(true)
	, MinimumVerbosityToLog(EVerbosity::Debug)
	, LogFilePath(TEXT("BLogger.log"))
	, VeryVerboseColor(FColor::FromHex(TEXT("565656FF")))
	, VerboseColor(FColor::FromHex(TEXT("919191FF")))
	, DebugColor(FColor::White)
	, InfoColor(FColor::FromHex(TEXT("0075FFFF")))
	, WarningColor(FColor::Yellow)
	, ErrorColor(FColor::Red)
	, FatalColor(FColor::Red)
	, PortraitUIScale(2.25f)
	, LandscapeUIScale(1.5f)
{
}

KESTO_IMPLEMENT_CLASS(UBLoggerSettings, BLOGGER_PACKAGE, CLASS_None)
{
	// As in Unreal, the values belong to the Engine configuration, and the flag directs saving to
	// the project's default file, not a user's own.
	B.Config("Engine").Flags(CLASS_DefaultConfig);
	// Shared by every setting below, making each both editable and read from configuration. A new
	// setting registered without the Config flag would keep its constructor default whatever the
	// file says.
	constexpr EPropertyFlags Setting = static_cast<EPropertyFlags>(UP::EditAnywhere | UP::Config);
	B.Property(&UBLoggerSettings::bEnableLogging, "bEnableLogging", Setting);
	B.Property(&UBLoggerSettings::bIncludeOrigin, "bIncludeOrigin", Setting);
	B.Property(&UBLoggerSettings::bLogToUE, "bLogToUE", Setting);
	B.Property(&UBLoggerSettings::MinimumVerbosityToLog, "MinimumVerbosityToLog", Setting);
	B.Property(&UBLoggerSettings::LogFilePath, "LogFilePath", Setting);
	B.Property(&UBLoggerSettings::VeryVerboseColor, "VeryVerboseColor", Setting);
	B.Property(&UBLoggerSettings::VerboseColor, "VerboseColor", Setting);
	B.Property(&UBLoggerSettings::DebugColor, "DebugColor", Setting);
	B.Property(&UBLoggerSettings::InfoColor, "InfoColor", Setting);
	B.Property(&UBLoggerSettings::WarningColor, "WarningColor", Setting);
	B.Property(&UBLoggerSettings::ErrorColor, "ErrorColor", Setting);
	B.Property(&UBLoggerSettings::FatalColor, "FatalColor", Setting);
	B.Property(&UBLoggerSettings::PortraitUIScale, "PortraitUIScale", Setting);
	B.Property(&UBLoggerSettings::LandscapeUIScale, "LandscapeUIScale", Setting);
}

// The saved state is visible in property views but not editable there; unlike the settings above,
// none of it is tied to configuration.
KESTO_IMPLEMENT_CLASS(UBLoggerSave, BLOGGER_PACKAGE, CLASS_None)
{
	B.Property(&UBLoggerSave::FilteredCategories, "FilteredCategories", UP::VisibleAnywhere);
	B.Property(&UBLoggerSave::VerbosityFilterMask, "VerbosityFilterMask", UP::VisibleAnywhere);
	B.Property(&UBLoggerSave::IsAutoRefreshChecked, "IsAutoRefreshChecked", UP::VisibleAnywhere);
	B.Property(&UBLoggerSave::IsScrollToBottomChecked, "IsScrollToBottomChecked", UP::VisibleAnywhere);
}

KESTO_IMPLEMENT_STRUCT(FBLoggerStyleSet, BLOGGER_PACKAGE)
{
	// Names the parent struct, so that reflection treats a style set as a Slate widget style and
	// not as an unrelated struct.
	B.Super<FSlateWidgetStyle>();
	B.Property(&FBLoggerStyleSet::ListViewRowElementBorderBrush, "ListViewRowElementBorderBrush", UP::EditAnywhere);
}

KESTO_IMPLEMENT_CLASS(UBLoggerStyles, BLOGGER_PACKAGE, CLASS_None)
{
	// The member that StartupModule fills; registering it lets the asset's style be edited as a
	// property.
	B.Property(&UBLoggerStyles::StyleSet, "StyleSet", UP::EditAnywhere);
}
