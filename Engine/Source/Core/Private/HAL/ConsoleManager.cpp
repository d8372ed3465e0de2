/*
 * Holds a process-wide table of console variables, each kept as text and converted when read. The
 * typed register calls turn their default into text and meet in one private Register; the numeric
 * Set overloads likewise end in the text Set. The manager's mutex guards the table and each
 * variable's own mutex guards its value and flags, so reading a value through a pointer already
 * held doesn't touch the table's lock.
 */
#include "HAL/IConsoleManager.h"

#include "Misc/CString.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
	// Values are kept as text; numbers read with the C library's leading-number rule.
	class FConsoleVariable final : public IConsoleVariable
	{
	public:
		// The set-by bits are stripped from the registration flags, so a new variable starts at
		// priority zero and accepts its first Set from any source.
		FConsoleVariable(const FString& InValue, const TCHAR* InHelp, uint32 InFlags)
			: Value(InValue), Help(InHelp ? InHelp : TEXT("")), Flags(static_cast<EConsoleVariableFlags>(InFlags & ~uint32(ECVF_SetByMask)))
		{
		}

		bool Set(const TCHAR* InValue, EConsoleVariableFlags SetBy) override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			const uint32 NewPriority = uint32(SetBy) & uint32(ECVF_SetByMask);
			// Equal priority passes, so the later of two equal sources wins; a lower one is
			// refused and leaves the value as it was.
			if (NewPriority < (uint32(Flags) & uint32(ECVF_SetByMask)))
			{
				return false;
			}
			Value = InValue ? InValue : TEXT("");
			Flags = static_cast<EConsoleVariableFlags>((uint32(Flags) & ~uint32(ECVF_SetByMask)) | NewPriority);
			return true;
		}
		int32 GetInt() const override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			return FCString::Atoi(*Value);
		}
		float GetFloat() const override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			return FCString::Atof(*Value);
		}
		FString GetString() const override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			return Value;
		}
		EConsoleVariableFlags GetFlags() const override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			return Flags;
		}
		const FString& GetHelp() const override { return Help; }

	private:
		mutable std::mutex Lock;
		FString Value;
		const FString Help;
		EConsoleVariableFlags Flags;
	};

	class FConsoleManager final : public IConsoleManager
	{
	public:
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return Register(Name, FString::Printf(TEXT("%d"), DefaultValue), Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return Register(Name, FString::SanitizeFloat(DefaultValue), Help, Flags);
		}
		IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return Register(Name, DefaultValue, Help, Flags);
		}
		IConsoleVariable* FindConsoleVariable(const TCHAR* Name) const override
		{
			std::lock_guard<std::mutex> Guard(Lock);
			auto Found = Variables.find(FString(Name));
			return Found == Variables.end() ? nullptr : Found->second.get();
		}

	private:
		IConsoleVariable* Register(const TCHAR* Name, const FString& Value, const TCHAR* Help, uint32 Flags)
		{
			std::lock_guard<std::mutex> Guard(Lock);
			// The first registration wins: a repeated name gets the existing variable back with
			// its current value, and the new default, help and flags are dropped. Entries are
			// never removed and each sits behind its own pointer, so returned pointers stay valid
			// as the map grows.
			std::unique_ptr<FConsoleVariable>& Slot = Variables[FString(Name)];
			if (!Slot)
			{
				Slot = std::make_unique<FConsoleVariable>(Value, Help, Flags);
			}
			return Slot.get();
		}

		mutable std::mutex Lock;
		// FString's ordering ignores case, so names do.
		std::map<FString, std::unique_ptr<FConsoleVariable>> Variables;
	};
}

bool IConsoleVariable::Set(int32 InValue, EConsoleVariableFlags SetBy)
{
	return Set(*FString::Printf(TEXT("%d"), InValue), SetBy);
}

bool IConsoleVariable::Set(float InValue, EConsoleVariableFlags SetBy)
{
	return Set(*FString::SanitizeFloat(InValue), SetBy);
}

IConsoleManager& IConsoleManager::Get()
{
	// Never destroyed: variables are registered and read from static initialisers.
	static FConsoleManager* Instance = new FConsoleManager();
	return *Instance;
}
