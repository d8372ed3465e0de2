/*
 * Registers the fields of a feature record with reflection, each under its C++ member's own name
 * and with the same ZR_RecordField flags.
 */
#include "CPP_Feature.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_Feature, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_Feature::FeatureID, "FeatureID", ZR_RecordField);
	B.Property(&FCPP_Feature::FeatureName, "FeatureName", ZR_RecordField);
	B.Property(&FCPP_Feature::FeatureCodeName, "FeatureCodeName", ZR_RecordField);
	B.Property(&FCPP_Feature::CreationDate, "CreationDate", ZR_RecordField);
	B.Property(&FCPP_Feature::Enabled, "Enabled", ZR_RecordField);
}
