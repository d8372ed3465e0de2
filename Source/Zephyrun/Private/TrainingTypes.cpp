/*
 * Registers two enums with the reflection system, pairing each listed enumerator with a text name
 * that is written out by hand.
 */
#include "TrainingTypes.h"

#include "Zephyrun.h"

KESTO_IMPLEMENT_ENUM(CPP_Gender, ZEPHYRUN_PACKAGE)
{
	B.Value(CPP_Gender::Unset, "Unset");
	B.Value(CPP_Gender::Nonbinary, "Nonbinary");
	B.Value(CPP_Gender::Male, "Male");
	B.Value(CPP_Gender::Female, "Female");
}

KESTO_IMPLEMENT_ENUM(CPP_ZR_TrainingPosition, ZEPHYRUN_PACKAGE)
{
	B.Value(CPP_ZR_TrainingPosition::Seated, "Seated");
	B.Value(CPP_ZR_TrainingPosition::Standing, "Standing");
}
