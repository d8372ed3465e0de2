/*
 * Creates at most one object per concrete class derived from a collection's base type, answers
 * lookups by class and tears the objects down again. Initialize gathers and sorts the classes,
 * then AddAndInitialize builds each one and hands it the collection, through which it can call
 * InitializeDependency to have another built first. Subsystems lists the finished objects, and its
 * order decides both lookup and teardown. Outer also marks the collection as running, so
 * Deinitialize must come before another Initialize takes effect.
 */
#include "Subsystems/SubsystemCollection.h"

#include "Engine/GameInstance.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectIterator.h"

KESTO_IMPLEMENT_CLASS(UGameInstanceSubsystem, "/Script/Engine", CLASS_Abstract)
{
}

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

void FSubsystemCollectionBase::Initialize(UObject* NewOuter)
{
	if (Outer != nullptr || NewOuter == nullptr)
	{
		return;
	}
	Outer = NewOuter;
	// Classes recorded by libraries loaded since the last build become objects first.
	ProcessNewlyLoadedUObjects();
	TArray<UClass*> Classes;
	for (TObjectIterator<UClass> It; It; ++It)
	{
		UClass* Class = *It;
		if (Class != BaseType && Class->IsChildOf(BaseType) && !Class->HasAnyClassFlags(CLASS_Abstract) && IsValid(Class))
		{
			Classes.Add(Class);
		}
	}
	// Sorting by path name makes the creation order independent of the order in which the iterator
	// meets the classes.
	Classes.StableSort([](const UClass& A, const UClass& B) { return A.GetPathName().Compare(B.GetPathName()) < 0; });
	bPopulating = true;
	for (UClass* Class : Classes)
	{
		AddAndInitialize(Class);
	}
	bPopulating = false;
}

USubsystem* FSubsystemCollectionBase::AddAndInitialize(UClass* SubsystemClass)
{
	// A class already built as a dependency is met again in the sorted loop and must not get a
	// second object.
	for (USubsystem* Existing : Subsystems)
	{
		if (Existing->GetClass() == SubsystemClass)
		{
			return Existing;
		}
	}
	// A dependency cycle ends here: the class that is being initialised is not there yet.
	if (Initializing.Contains(SubsystemClass))
	{
		return nullptr;
	}
	const USubsystem* Defaults = Cast<USubsystem>(SubsystemClass->GetDefaultObject());
	if (Defaults == nullptr || !Defaults->ShouldCreateSubsystem(Outer))
	{
		return nullptr;
	}
	USubsystem* Subsystem = NewObject<USubsystem>(Outer, SubsystemClass);
	if (Subsystem == nullptr)
	{
		return nullptr;
	}
	Initializing.Add(SubsystemClass);
	Subsystem->Initialize(*this);
	Initializing.Remove(SubsystemClass);
	// Listed once initialised, so that deinitialisation runs in the reverse order.
	Subsystems.Add(Subsystem);
	return Subsystem;
}

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
	// Creation is allowed only while Initialize runs its loop; at other times this is a plain
	// lookup that may return null.
	if (!bPopulating || SubsystemClass == nullptr || !SubsystemClass->IsChildOf(BaseType) || SubsystemClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return GetSubsystemInternal(SubsystemClass);
	}
	return AddAndInitialize(SubsystemClass);
}

void FSubsystemCollectionBase::Deinitialize()
{
	if (Outer == nullptr)
	{
		return;
	}
	// Taken out first: a subsystem that asks for another during its Deinitialize finds
	// only those not yet deinitialised.
	while (Subsystems.Num() > 0)
	{
		USubsystem* Subsystem = Subsystems.Pop();
		Subsystem->Deinitialize();
		Subsystem->MarkAsGarbage();
	}
	Outer = nullptr;
}

USubsystem* FSubsystemCollectionBase::GetSubsystemInternal(UClass* SubsystemClass) const
{
	if (SubsystemClass == nullptr)
	{
		return nullptr;
	}
	// An exact class match wins over a derived one, even if the derived object was initialised
	// earlier.
	for (USubsystem* Subsystem : Subsystems)
	{
		if (Subsystem->GetClass() == SubsystemClass)
		{
			return Subsystem;
		}
	}
	for (USubsystem* Subsystem : Subsystems)
	{
		if (Subsystem->IsA(SubsystemClass))
		{
			return Subsystem;
		}
	}
	return nullptr;
}

TArray<USubsystem*> FSubsystemCollectionBase::GetSubsystemArrayInternal(UClass* SubsystemClass) const
{
	TArray<USubsystem*> Out;
	for (USubsystem* Subsystem : Subsystems)
	{
		if (SubsystemClass != nullptr && Subsystem->IsA(SubsystemClass))
		{
			Out.Add(Subsystem);
		}
	}
	return Out;
}
