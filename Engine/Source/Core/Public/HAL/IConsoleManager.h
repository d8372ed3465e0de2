#pragma once

// Console variables: named settings of the running process (no console here; code and
// tests set them). Each value remembers who set it; a set by a lower priority than the
// one that set the current value is ignored.

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

enum EConsoleVariableFlags : uint32
{
	ECVF_Default = 0x0,
	ECVF_Cheat = 0x1,
	ECVF_ReadOnly = 0x4,
	ECVF_Unregistered = 0x8,

	// Who set the value, lowest priority first.
	ECVF_SetByConstructor = 0x00000000,
	ECVF_SetByScalability = 0x01000000,
	ECVF_SetByGameSetting = 0x02000000,
	ECVF_SetByProjectSetting = 0x03000000,
	ECVF_SetBySystemSettingsIni = 0x04000000,
	ECVF_SetByDeviceProfile = 0x05000000,
	ECVF_SetByGameOverride = 0x06000000,
	ECVF_SetByConsoleVariablesIni = 0x07000000,
	ECVF_SetByCommandline = 0x08000000,
	ECVF_SetByCode = 0x09000000,
	ECVF_SetByConsole = 0x0A000000,
	ECVF_SetByMask = 0xFF000000,
};

class IConsoleVariable
{
public:
	virtual ~IConsoleVariable() = default;

	// Ignored (answers false) when SetBy ranks below the set-by of the current value.
	virtual bool Set(const TCHAR* InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	bool Set(int32 InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode);
	bool Set(float InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode);

	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual FString GetString() const = 0;
	bool GetBool() const { return GetInt() != 0; }
	virtual EConsoleVariableFlags GetFlags() const = 0;
	virtual const FString& GetHelp() const = 0;
};

class IConsoleManager
{
public:
	static IConsoleManager& Get();

	// Registering a name again answers the variable that has it (names ignore case).
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name) const = 0;

protected:
	virtual ~IConsoleManager() = default;
};

// Registers a variable at static initialisation and keeps it at hand.
class FAutoConsoleVariable
{
public:
	FAutoConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: Variable(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
	}
	FAutoConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: Variable(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
	}
	FAutoConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: Variable(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
	}
	IConsoleVariable* operator->() const { return Variable; }
	IConsoleVariable& operator*() const { return *Variable; }

private:
	IConsoleVariable* Variable;
};
