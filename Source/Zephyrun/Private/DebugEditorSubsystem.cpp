/*
 * Keeps one editor settings record and lets Blueprint replace it and ask about it.
 * UpdateEditorSettings stores the record and raises bSettingsActive in the same call. The
 * play-in-editor id is a constant, and the calls for device count and mouse-for-touch are accepted
 * without any effect.
 */
#include "DebugEditorSubsystem.h"

#include "Engine/GameInstance.h"
#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_ENUM(EditorDeviceType, ZEPHYRUN_PACKAGE)
{
	// The text beside each enumerator is the name it is registered under, so renaming one side
	// does not rename the other.
	B.Value(EditorDeviceType::UNSET, "UNSET");
	B.Value(EditorDeviceType::SMARTPHONE, "SMARTPHONE");
	B.Value(EditorDeviceType::TABLET, "TABLET");
	B.Value(EditorDeviceType::DESKTOP, "DESKTOP");
	B.Value(EditorDeviceType::MULTIDEVICE, "MULTIDEVICE");
}

KESTO_IMPLEMENT_STRUCT(FCPP_ZR_EditorSettings, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_ZR_EditorSettings::DeviceType, "DeviceType", ZR_RecordField);
}

KESTO_IMPLEMENT_CLASS(UDebugEditorSubsystem, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UDebugEditorSubsystem::UpdateEditorSettings>("UpdateEditorSettings", FUNC_BlueprintCallable, {"newSettings"});
	B.Function<&UDebugEditorSubsystem::GetEditorSettings>("GetEditorSettings", FUNC_BlueprintCallable, {});
	B.Function<&UDebugEditorSubsystem::DebugSettingsActive>("DebugSettingsActive", FUNC_BlueprintCallable, {});
	B.Function<&UDebugEditorSubsystem::GetNumberOfDevices>("GetNumberOfDevices", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UDebugEditorSubsystem::GetPlayInEditorIdFromContext>("GetPlayInEditorIdFromContext",
		FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const, {"GameInstance"});
	B.Function<&UDebugEditorSubsystem::ChangeNumberOfDevices>("ChangeNumberOfDevices", FUNC_BlueprintCallable, {"NumberOfDevices"});
	B.Function<&UDebugEditorSubsystem::ChangeMouseForTouchInputSettings>("ChangeMouseForTouchInputSettings", FUNC_BlueprintCallable,
		{"bUseMouseForTouch"});
}


void UDebugEditorSubsystem::UpdateEditorSettings(FCPP_ZR_EditorSettings newSettings)
{
	// The whole record is replaced and nothing is merged, so a caller that wants to change one
	// field must pass the current values of the others too.
	Settings = newSettings;
	bSettingsActive = true;
}

int32 UDebugEditorSubsystem::GetPlayInEditorIdFromContext(const UGameInstance* /*GameInstance*/) const
{
	// In Unreal an id of -1 stands for no play-in-editor instance; the context argument plays no
	// part in the result.
	return -1;
}

void UDebugEditorSubsystem::ChangeNumberOfDevices(int32 /*NumberOfDevices*/)
{
}

void UDebugEditorSubsystem::ChangeMouseForTouchInputSettings(bool /*bUseMouseForTouch*/)
{
}
