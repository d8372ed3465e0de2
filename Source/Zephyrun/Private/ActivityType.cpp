/*
 * Registers two enumerations with the reflection system under the game's package, pairing each
 * listed value with a name spelled like its enumerator.
 */
#include "ActivityType.h"

#include "Zephyrun.h"

KESTO_IMPLEMENT_ENUM(ActivityType, ZEPHYRUN_PACKAGE)
{
	B.Value(ActivityType::Cycling, "Cycling");
	B.Value(ActivityType::Running, "Running");
	B.Value(ActivityType::Rowing, "Rowing");
}

KESTO_IMPLEMENT_ENUM(TrainingParameter, ZEPHYRUN_PACKAGE)
{
	B.Value(TrainingParameter::rpe, "rpe");
	B.Value(TrainingParameter::hr, "hr");
	B.Value(TrainingParameter::ftp, "ftp");
	B.Value(TrainingParameter::pace, "pace");
}
