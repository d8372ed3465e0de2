/*
 * Registers the fields of FCPP_FtpTest with reflection, each named like its member and flagged
 * ZR_RecordField.
 */
#include "CPP_FtpTest.h"

#include "RecordFields.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_STRUCT(FCPP_FtpTest, ZEPHYRUN_PACKAGE)
{
	B.Property(&FCPP_FtpTest::FtpTestID, "FtpTestID", ZR_RecordField);
	B.Property(&FCPP_FtpTest::DisplayName, "DisplayName", ZR_RecordField);
	B.Property(&FCPP_FtpTest::Disabled, "Disabled", ZR_RecordField);
	B.Property(&FCPP_FtpTest::CodeName, "CodeName", ZR_RecordField);
}
