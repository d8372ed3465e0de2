/*
 * Registers FCPP_IntervalGamePosition with reflection: a Segment and Interval together with an
 * IntervalGameID, all flagged ZR_RecordField.
 */
#include "CPP_IntervalGamePosition.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_IntervalGamePosition, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_IntervalGamePosition::Segment, "Segment", ZR_RecordField);
	B.Property(&FCPP_IntervalGamePosition::Interval, "Interval", ZR_RecordField);
	B.Property(&FCPP_IntervalGamePosition::IntervalGameID, "IntervalGameID", ZR_RecordField);
}
