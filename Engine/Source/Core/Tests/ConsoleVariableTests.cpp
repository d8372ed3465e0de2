/*
 * Follows one console variable from registration through a chain of sets, then reads one that
 * registers itself. Each step relies on the value and priority left by the step before, so the
 * order matters.
 */
#include <gtest/gtest.h>

#include "HAL/IConsoleManager.h"

TEST(ConsoleVariables, RegisterFindAndSetByPriority)
{
	IConsoleManager& Manager = IConsoleManager::Get();
	IConsoleVariable* Var = Manager.RegisterConsoleVariable(TEXT("test.Sample"), 1, TEXT("A sample."));
	ASSERT_NE(Var, nullptr);
	EXPECT_EQ(Manager.FindConsoleVariable(TEXT("TEST.sample")), Var);
	// Registering a taken name returns the existing object and ignores the new default: the value
	// read below is still 1, not 7.
	EXPECT_EQ(Manager.RegisterConsoleVariable(TEXT("test.sample"), 7, TEXT("again")), Var);
	EXPECT_EQ(Manager.FindConsoleVariable(TEXT("test.missing")), nullptr);
	EXPECT_EQ(Var->GetInt(), 1);
	EXPECT_EQ(Var->GetFlags() & ECVF_SetByMask, ECVF_SetByConstructor);

	EXPECT_TRUE(Var->Set(0, ECVF_SetByCode));
	EXPECT_EQ(Var->GetInt(), 0);
	EXPECT_FALSE(Var->GetBool());
	EXPECT_EQ(Var->GetFlags() & ECVF_SetByMask, ECVF_SetByCode);
	// A lower priority does not override code; the console does.
	EXPECT_FALSE(Var->Set(5, ECVF_SetByCommandline));
	EXPECT_EQ(Var->GetInt(), 0);
	EXPECT_TRUE(Var->Set(TEXT("2.5"), ECVF_SetByConsole));
	// One stored text serves all getters: "2.5" truncates to 2 as an integer.
	EXPECT_EQ(Var->GetInt(), 2);
	EXPECT_FLOAT_EQ(Var->GetFloat(), 2.5f);
	EXPECT_EQ(Var->GetString(), FString(TEXT("2.5")));

	static FAutoConsoleVariable Auto(TEXT("test.Auto"), FString(TEXT("on")), TEXT("text"));
	EXPECT_EQ(Auto->GetString(), FString(TEXT("on")));
	EXPECT_EQ(Manager.FindConsoleVariable(TEXT("test.auto")), &*Auto);
}
