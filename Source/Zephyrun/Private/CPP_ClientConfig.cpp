/*
 * Registers six members of the client configuration struct for reflection, all with the same
 * ZR_RecordField argument. Each reflected name is a separate string, so renaming a member does not
 * change it.
 */
#include "CPP_ClientConfig.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_ClientConfig, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_ClientConfig::Features, "Features", ZR_RecordField);
	B.Property(&FCPP_ClientConfig::IntervalGames, "IntervalGames", ZR_RecordField);
	B.Property(&FCPP_ClientConfig::IntervalGamesEnabled, "IntervalGamesEnabled", ZR_RecordField);
	B.Property(&FCPP_ClientConfig::FtpTests, "FtpTests", ZR_RecordField);
	B.Property(&FCPP_ClientConfig::FtpTestsEnabled, "FtpTestsEnabled", ZR_RecordField);
	B.Property(&FCPP_ClientConfig::UnitOfMeasurementEnabled, "UnitOfMeasurementEnabled", ZR_RecordField);
}
