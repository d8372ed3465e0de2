/*
 * Checks logging by recording lines in a capture object and then reading back their category,
 * verbosity and text. A line passes two gates on the way: the category's compile-time limit and
 * its run-time level, which a test can change. A capture has to exist before the lines it should
 * see, and writer threads have to be joined before it is counted. Fatal ends the process, so that
 * case runs in a child process.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Logging/LogMacros.h"

DEFINE_LOG_CATEGORY_STATIC(LogKestoTestQuiet, Warning, All)
DEFINE_LOG_CATEGORY_STATIC(LogKestoTestCompiledOut, Log, Warning)

namespace
{
	int32 GFormatted = 0;
	int32 CountFormatting()
	{
		return ++GFormatted;
	}
}

TEST(LogTest, CaptureRecordsCategoryVerbosityAndMessage)
{
	FLogCapture Capture;
	UE_LOG(LogTemp, Warning, TEXT("Value %d of %s"), 3, TEXT("three"));
	UE_LOG(LogTemp, Log, TEXT("plain"));
	const TArray<FCapturedLogLine> Lines = Capture.GetLines();
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_EQ(Lines[0].Category, FString(TEXT("LogTemp")));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Lines[0].Message, FString(TEXT("Value 3 of three")));
	EXPECT_EQ(Capture.Count(TEXT("plain"), ELogVerbosity::Log), 1);
	EXPECT_EQ(Capture.Count(TEXT("plain"), ELogVerbosity::Error), 0);
	Capture.Clear();
	EXPECT_EQ(Capture.Num(), 0);
}

TEST(LogTest, VerbosityFiltersAtRunTimeAndCompileTime)
{
	FLogCapture Capture;
	UE_LOG(LogKestoTestQuiet, Log, TEXT("dropped"));
	UE_LOG(LogKestoTestQuiet, Error, TEXT("kept"));
	LogKestoTestQuiet.SetVerbosity(ELogVerbosity::VeryVerbose);
	UE_LOG(LogKestoTestQuiet, Verbose, TEXT("now kept"));
	// The category outlives this test, so its level is put back for code that logs through it
	// later.
	LogKestoTestQuiet.ResetToDefault();
	// The two lines are the Error one and the Verbose one let through by the raised level.
	EXPECT_EQ(Capture.Num(), 2);
	EXPECT_FALSE(Capture.Contains(TEXT("dropped")));

	// Above the compile-time level the arguments are not even evaluated, and the
	// run-time level cannot be raised past it.
	GFormatted = 0;
	LogKestoTestCompiledOut.SetVerbosity(ELogVerbosity::VeryVerbose);
	EXPECT_EQ(LogKestoTestCompiledOut.GetVerbosity(), ELogVerbosity::Warning);
	UE_LOG(LogKestoTestCompiledOut, Log, TEXT("%d"), CountFormatting());
	UE_LOG(LogKestoTestCompiledOut, Warning, TEXT("%d"), CountFormatting());
	// Only the Warning line ran CountFormatting. The false condition of UE_CLOG below must also
	// skip its arguments, so the count stays at 1.
	EXPECT_EQ(GFormatted, 1);
	UE_CLOG(false, LogTemp, Error, TEXT("%d"), CountFormatting());
	EXPECT_EQ(GFormatted, 1);
	EXPECT_TRUE(UE_LOG_ACTIVE(LogTemp, Log));
	EXPECT_FALSE(UE_LOG_ACTIVE(LogTemp, Verbose));
}

TEST(LogTest, LinesFromManyThreadsAllArrive)
{
	FLogCapture Capture;
	std::vector<std::thread> Threads;
	for (int32 t = 0; t < 4; ++t)
	{
		// t is captured by value because the loop changes it while the thread runs.
		Threads.emplace_back([t] {
			for (int32 i = 0; i < 50; ++i)
			{
				FMsg::Logf(__FILE__, __LINE__, LogTemp.GetCategoryName(), ELogVerbosity::Display, TEXT("thread %d line %d"), t, i);
			}
		});
	}
	for (std::thread& T : Threads)
	{
		T.join();
	}
	EXPECT_EQ(Capture.Count(TEXT("thread "), ELogVerbosity::Display), 200);
	EXPECT_EQ(Capture.Count(TEXT("thread 3 line 49")), 1);
}

TEST(LogTest, VerbosityNames)
{
	EXPECT_EQ(FString(ToString(ELogVerbosity::VeryVerbose)), FString(TEXT("VeryVerbose")));
	EXPECT_EQ(FString(ToString(ELogVerbosity::NoLogging)), FString(TEXT("NoLogging")));
	EXPECT_EQ(ParseLogVerbosityFromString(FString(TEXT("warning"))), ELogVerbosity::Warning);
	EXPECT_EQ(ParseLogVerbosityFromString(FString(TEXT("loud"))), ELogVerbosity::NoLogging);
}

TEST(LogDeathTest, FatalStopsTheProgram)
{
	EXPECT_DEATH(UE_LOG(LogTemp, Fatal, TEXT("cannot go on: %d"), 7), "LogTemp: Fatal: cannot go on: 7");
}
