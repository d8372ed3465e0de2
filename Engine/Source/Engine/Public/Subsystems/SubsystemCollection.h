#pragma once

// The subsystems of one owner (a game instance, the engine): one object of every
// non-abstract class derived from the collection's base class whose default object's
// ShouldCreateSubsystem agrees, created with the owner as outer when the owner starts
// and deinitialised, newest first, when it ends.

#include "CoreMinimal.h"
#include "Subsystems/Subsystem.h"

class FSubsystemCollectionBase
{
public:
	FSubsystemCollectionBase(const FSubsystemCollectionBase&) = delete;
	FSubsystemCollectionBase& operator=(const FSubsystemCollectionBase&) = delete;
	virtual ~FSubsystemCollectionBase() = default;

	// Creates and initialises the subsystems (once; a second call does nothing until
	// Deinitialize). Classes are taken in order of their path names, so the order does
	// not depend on how the libraries were loaded.
	void Initialize(UObject* NewOuter);
	// Deinitialises them in reverse order of initialisation and lets them go.
	void Deinitialize();
	bool IsInitialized() const { return Outer != nullptr; }
	UObject* GetOuter() const { return Outer; }

	// From a subsystem's Initialize: makes sure the subsystem of that class is
	// initialised first; answers it (none when the class is not one of this collection's).
	USubsystem* InitializeDependency(UClass* SubsystemClass);
	template <typename T>
	T* InitializeDependency() { return Cast<T>(InitializeDependency(T::StaticClass())); }

	// The subsystem of exactly that class, or of a class derived from it; none when
	// there is none.
	USubsystem* GetSubsystemInternal(UClass* SubsystemClass) const;
	// Every subsystem of (or derived from) the class, in order of initialisation.
	TArray<USubsystem*> GetSubsystemArrayInternal(UClass* SubsystemClass) const;

protected:
	explicit FSubsystemCollectionBase(UClass* InBaseType) : BaseType(InBaseType) {}

private:
	USubsystem* AddAndInitialize(UClass* SubsystemClass);

	UClass* BaseType;
	UObject* Outer = nullptr;
	// In order of initialisation.
	TArray<USubsystem*> Subsystems;
	TArray<UClass*> Initializing;
	bool bPopulating = false;
};

template <typename TBaseType>
class FObjectSubsystemCollection : public FSubsystemCollectionBase
{
public:
	FObjectSubsystemCollection() : FSubsystemCollectionBase(TBaseType::StaticClass()) {}

	template <typename T>
	T* GetSubsystem(const TSubclassOf<T>& SubsystemClass) const
	{
		return Cast<T>(GetSubsystemInternal(SubsystemClass.Get()));
	}
	template <typename T>
	T* GetSubsystem() const
	{
		return Cast<T>(GetSubsystemInternal(T::StaticClass()));
	}
	template <typename T>
	TArray<T*> GetSubsystemArray(const TSubclassOf<T>& SubsystemClass) const
	{
		TArray<T*> Out;
		for (USubsystem* Subsystem : GetSubsystemArrayInternal(SubsystemClass.Get()))
		{
			Out.Add(static_cast<T*>(Subsystem));
		}
		return Out;
	}
};
