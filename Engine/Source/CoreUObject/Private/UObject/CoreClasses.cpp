// The reflection of the object model's own classes, in "/Script/CoreUObject".

#include "ObjectInternals.h"

// RF_ClassDefaultObject aside, StaticConstructObject refuses a class that carries CLASS_Abstract.
// UObject is listed with CLASS_None, so the flag argument given here does not keep plain instances
// of it from being made.
KESTO_IMPLEMENT_CLASS(UObject, "/Script/CoreUObject", CLASS_None)
{
}

// CLASS_Abstract leaves UField with a default object but no ordinary instances.
KESTO_IMPLEMENT_CLASS(UField, "/Script/CoreUObject", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UStruct, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UScriptStruct, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UFunction, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UDelegateFunction, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UClass, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UEnum, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UUserDefinedEnum, "/Script/CoreUObject", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UPackage, "/Script/CoreUObject", CLASS_None)
{
}
