/*
 * Registers FCPP_IntervalFTPTestPosition with reflection: a Segment and Interval together with the
 * FTPTestID they belong with, all flagged ZR_RecordField.
 */
#include "CPP_IntervalFTPTestPosition.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_IntervalFTPTestPosition, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_IntervalFTPTestPosition::Segment, "Segment", ZR_RecordField);
	B.Property(&FCPP_IntervalFTPTestPosition::Interval, "Interval", ZR_RecordField);
	B.Property(&FCPP_IntervalFTPTestPosition::FTPTestID, "FTPTestID", ZR_RecordField);
}
