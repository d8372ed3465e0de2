/*
 * Registers a float range and an integer range record with reflection, each as a From and To pair
 * flagged ZR_RecordField.
 */
#include "CPP_ZR_Ranges.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_ZR_FloatRange, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_ZR_FloatRange::From, "From", ZR_RecordField);
	B.Property(&FCPP_ZR_FloatRange::To, "To", ZR_RecordField);
}

KESTO_IMPLEMENT_STRUCT(FCPP_ZR_IntRange, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_ZR_IntRange::From, "From", ZR_RecordField);
	B.Property(&FCPP_ZR_IntRange::To, "To", ZR_RecordField);
}
