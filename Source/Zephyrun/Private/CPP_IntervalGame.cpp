/*
 * Registers the fields of an interval game record with reflection, among them the HR, Power and
 * Disabled members, all flagged ZR_RecordField.
 */
#include "CPP_IntervalGame.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_IntervalGame, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_IntervalGame::IntervalGameID, "IntervalGameID", ZR_RecordField);
	B.Property(&FCPP_IntervalGame::IntervalGameName, "IntervalGameName", ZR_RecordField);
	B.Property(&FCPP_IntervalGame::HR, "HR", ZR_RecordField);
	B.Property(&FCPP_IntervalGame::Power, "Power", ZR_RecordField);
	B.Property(&FCPP_IntervalGame::Disabled, "Disabled", ZR_RecordField);
}
