#pragma once

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "UObject/Reflection.h"

class UGameInstance;

enum class EditorDeviceType : uint8
{
	UNSET,
	SMARTPHONE,
	TABLET,
	DESKTOP,
	MULTIDEVICE,
};
KESTO_DECLARE_ENUM(EditorDeviceType)

struct FCPP_ZR_EditorSettings
{
	KESTO_DECLARE_STRUCT(FCPP_ZR_EditorSettings)

	EditorDeviceType DeviceType = EditorDeviceType::UNSET;
};

// Debug settings content keeps for the editor, chiefly the device type. Outside the
// editor it only stores them; the editor's queries get fixed answers.
class UDebugEditorSubsystem : public UEngineSubsystem
{
	KESTO_DECLARE_CLASS(UDebugEditorSubsystem, UEngineSubsystem)

public:
	// Stores the settings; from then on the settings are active for the rest of the run.
	void UpdateEditorSettings(FCPP_ZR_EditorSettings newSettings);
	FCPP_ZR_EditorSettings GetEditorSettings() const { return Settings; }
	bool DebugSettingsActive() const { return bSettingsActive; }

	// There is one device and no play-in-editor instance outside the editor.
	int32 GetNumberOfDevices() const { return 1; }
	int32 GetPlayInEditorIdFromContext(const UGameInstance* GameInstance) const;
	void ChangeNumberOfDevices(int32 NumberOfDevices);
	void ChangeMouseForTouchInputSettings(bool bUseMouseForTouch);

private:
	bool bSettingsActive = false;
	FCPP_ZR_EditorSettings Settings;
};
