/*
 * CSV text is handed to ReadRideCsv from memory, so the cases fix line ends and odd bytes exactly.
 * One test covers accepted input: two sets of column names and a sparse file. The other runs a
 * table of malformed texts and checks the reported line, column and message, and that the caller's
 * ride is left alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "RideCsv.h"

namespace
{
	bool Read(const std::string& Text, FRideCsv& Ride, FRideCsvError& Error)
	{
		return ReadRideCsv(reinterpret_cast<const uint8*>(Text.data()), static_cast<int64>(Text.size()), Ride, Error);
	}
}

TEST(RideCsvTest, OurColumnsAndAnalysisToolExports)
{
	FRideCsv Ride;
	FRideCsvError Error;
	ASSERT_TRUE(Read("seconds,power,cadence,heart_rate,speed_kmh,grade_percent\r\n0,200,90,140,32.5,1.5\r\n1,210.6,91,141,33,-2\r\n", Ride,
		Error))
		<< Error.ToString(TEXT("ride")).ToUTF8();
	ASSERT_EQ(Ride.Samples.Num(), 2);
	// Power is kept as a whole number, rounded and not cut off: 210.6 becomes 211.
	EXPECT_EQ(Ride.Samples[1].Power, 211);
	EXPECT_EQ(Ride.Samples[1].GradePercent, -2.f);
	EXPECT_EQ(Ride.Samples[0].SpeedKmh, 32.5f);
	EXPECT_TRUE(Ride.bHasPower && Ride.bHasCadence && Ride.bHasHeartRate && Ride.bHasSpeed && Ride.bHasGrade);

	// A ride-analysis tool's export: its own names and order, extra columns ignored,
	// a byte-order mark, CR line ends, a quoted header and a blank last line.
	const std::string Export = "\xEF\xBB\xBF\"secs\", cad, hr, km, kph, nm, watts, alt, lon, lat, headwind, slope, temp\r"
							   "0, 85, 120, 0, 30.1, 0, 180, 100, 6.1, 46.2, 0, 0.5, 21\r"
							   "1.5, 86, 121, 0.008, 30.3, 3.2, 185, 100.1, 6.1, 46.2, 0, 0.6, 21\r\r";
	FRideCsv Tool;
	ASSERT_TRUE(Read(Export, Tool, Error)) << Error.ToString(TEXT("export")).ToUTF8();
	ASSERT_EQ(Tool.Samples.Num(), 2);
	// Times keep their fraction; they are not forced onto whole seconds here.
	EXPECT_EQ(Tool.Samples[1].Seconds, 1.5);
	EXPECT_EQ(Tool.Samples[1].Power, 185);
	EXPECT_EQ(Tool.Samples[1].Cadence, 86);
	EXPECT_EQ(Tool.Samples[1].HeartRate, 121);
	EXPECT_EQ(Tool.Samples[1].SpeedKmh, 30.3f);
	EXPECT_EQ(Tool.Samples[1].GradePercent, 0.6f);

	// Only time and power; an empty cell is no value.
	FRideCsv Sparse;
	ASSERT_TRUE(Read("SECS,Watts\n0,\n1,150\n1,160\n", Sparse, Error));
	// The cell after "0," is empty and reads as 0, while a missing time is an error, as the table
	// in the next test shows.
	EXPECT_EQ(Sparse.Samples[0].Power, 0);
	EXPECT_FALSE(Sparse.bHasHeartRate);
	// Two rows share second 1 and both are kept. Only a time that goes back is refused.
	EXPECT_EQ(Sparse.Samples[2].Power, 160);
}

TEST(RideCsvTest, MalformedFilesNameTheLineAndColumn)
{
	struct FCase
	{
		const char* Text;
		int32 Line;
		int32 Column;
		const char* Message;
	};
	// In "secs,watts\n0,100\n1,abc\n" the bad cell is in the third line and second field, so 3 and
	// 2. A row of the wrong length points at the first field missing or in excess: column 3 both
	// for 2 fields of 3 and for 3 of 2.
	const FCase Cases[] = {
		{"", 0, 0, "empty"},
		{"\n\n", 0, 0, "empty"},
		{"secs,watts\n", 1, 0, "no samples"},
		{"watts,hr\n100,120\n", 1, 0, "no time column"},
		{"secs,watts,power\n", 1, 3, "repeats"},
		{"secs,watts\n0,100\n1,abc\n", 3, 2, "not a number: 'abc'"},
		{"secs,watts\n0,100\n1,1e400\n", 3, 2, "not a number"},
		{"secs,watts\n0,nan\n", 2, 2, "not a number"},
		{"secs,watts\n0,100\n1,-5\n", 3, 2, "outside 0.0 to 10000.0"},
		{"secs,watts,hr\n0,100\n", 2, 3, "2 fields where the header has 3"},
		{"secs,watts\n0,100,7\n", 2, 3, "3 fields where the header has 2"},
		{"secs,watts\n5,100\n4,100\n", 3, 1, "the time goes back, from 5.0 to 4"},
		{"secs,watts\n,100\n", 2, 1, "not a number: ''"},
		{"secs,watts\n0,\"100\n", 2, 2, "not closed"},
		{"secs,watts\n0,\"100\"x\n", 2, 2, "text after a quoted field"},
		{"secs,watts\n0 1,100\n", 2, 1, "not a number"},
		{"secs\n700000\n", 2, 1, "outside"},
		{"secs,hr\n0,0x10\n", 2, 2, "not a number"},
	};
	for (const FCase& Case : Cases)
	{
		FRideCsv Ride;
		// A sample put in beforehand lets the count at the end tell an untouched ride from one
		// that was emptied or added to.
		Ride.Samples.Add(FRideSample{});
		FRideCsvError Error;
		SCOPED_TRACE(Case.Text);
		EXPECT_FALSE(Read(Case.Text, Ride, Error));
		EXPECT_EQ(Error.Line, Case.Line);
		EXPECT_EQ(Error.Column, Case.Column);
		EXPECT_TRUE(Error.Message.Contains(Case.Message)) << Error.Message.ToUTF8();
		// Nothing half-read reaches the caller.
		EXPECT_EQ(Ride.Samples.Num(), 1);
	}
	FRideCsvError Error{3, 2, TEXT("not a number: 'abc'")};
	EXPECT_EQ(Error.ToString(TEXT("ride.csv")), TEXT("ride.csv:3:2: not a number: 'abc'"));
}
