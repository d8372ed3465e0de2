/*
 * Tests when the connection manager raises its check event, and how a default route is recognised
 * from routing tables. The fixture implements the event on a runtime subclass with a lambda that
 * adds to Checks, and Run ticks two worlds in step, so a timer left in either world shows up in
 * the same count. The route test writes small proc and sys trees into a temporary directory for
 * each case, and at the end compares the answer for the real machine with the ip tool.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CPP_FL_General.h"
#include "Engine/World.h"
#include "InternetConnection.h"
#include "InternetConnectionManager.h"
#include "ProcessTestSupport.h"
#include "UObject/Reflection.h"
#include "ZephyrunNames.h"

namespace
{
	// Frames that never land on the period: a check is due on the first tick at or past it.
	constexpr float Frame = 0.375f;

	class ConnectionManagerTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The counter outlives the fixture, so each test registers its runtime class under a
			// fresh name.
			static int32 Counter = 0;
			ContentClass = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("ScriptedConnectionCheck_%d"), ++Counter)),
				UInternetConnectionManager::StaticClass());
			ASSERT_NE(ImplementEvent(ContentClass, NAME_InternetConnectionManager_CheckConnection, [this](UObject*) { ++Checks; }), nullptr);
			WorldA = UWorld::CreateWorld(TEXT("ConnectionWorldA"));
			WorldB = UWorld::CreateWorld(TEXT("ConnectionWorldB"));
			Manager = NewObject<UInternetConnectionManager>(WorldA, ContentClass);
		}
		void TearDown() override
		{
			WorldA->DestroyWorld();
			WorldB->DestroyWorld();
			CollectGarbage();
		}
		// Ticks both worlds for Seconds; returns the checks raised meanwhile.
		int32 Run(float Seconds)
		{
			const int32 Before = Checks;
			// Ticks whole frames only: 6 s is 16 frames and 2.25 s is six. The small margin keeps
			// a last frame that ends on Seconds from being lost to rounding.
			for (float T = 0.0f; T + Frame <= Seconds + 1e-3f; T += Frame)
			{
				WorldA->Tick(Frame);
				WorldB->Tick(Frame);
			}
			return Checks - Before;
		}

		UClass* ContentClass = nullptr;
		UWorld* WorldA = nullptr;
		UWorld* WorldB = nullptr;
		UInternetConnectionManager* Manager = nullptr;
		int32 Checks = 0;
	};
}

TEST_F(ConnectionManagerTest, ChecksOnePeriodAfterArmingThenEveryPeriod)
{
	Manager->InitConnectionManager(WorldA, 5.0f);
	// The checks fall due at ticks 14 (5.25 s), 27 (10.125 s) and 40 (15 s). Tick 27 shows that a
	// late check does not push back the next one: counted from 5.25 s, the second would wait until
	// tick 28.
	for (int32 Tick = 1; Tick <= 48; ++Tick)
	{
		WorldA->Tick(Frame);
		EXPECT_EQ(Checks, static_cast<int32>(std::floor(Tick * Frame / 5.0f))) << "tick " << Tick;
	}

	// A second arming replaces the rate: one timer at 10 s, counted from the re-arming.
	Checks = 0;
	Manager->InitConnectionManager(WorldA, 10.0f);
	EXPECT_EQ(Run(30.0f), 3);
}

TEST_F(ConnectionManagerTest, StopsByClearingOrANonPositiveRate)
{
	// Clearing before arming, twice, or with no usable context changes nothing.
	Manager->ClearConnectionManager(WorldA);
	Manager->InitConnectionManager(WorldA, 2.0f);
	Manager->ClearConnectionManager(nullptr);
	Manager->ClearConnectionManager(NewObject<UObject>(GetTransientPackage()));
	// Three checks in 6 s show that the two clears without a usable world left the timer running.
	EXPECT_EQ(Run(6.0f), 3);
	Manager->ClearConnectionManager(WorldA);
	Manager->ClearConnectionManager(WorldA);
	EXPECT_FALSE(Manager->IsRunning());
	EXPECT_EQ(Run(6.0f), 0);

	for (const float Rate : {0.0f, -1.0f})
	{
		Manager->InitConnectionManager(WorldA, 2.0f);
		// Six frames reach 2.25 s, just past the period, so the one check shows a live timer
		// before the next call stops it through the rate.
		EXPECT_EQ(Run(2.25f), 1);
		Manager->InitConnectionManager(WorldA, Rate);
		EXPECT_FALSE(Manager->IsRunning());
		EXPECT_EQ(Run(6.0f), 0);
	}
}

TEST_F(ConnectionManagerTest, ClearingThroughAnotherWorldStopsTheTimerWhereItRuns)
{
	Manager->InitConnectionManager(WorldA, 2.0f);
	// The timer was armed in WorldA, so the clear has to work from where the manager armed it and
	// not from the world it is handed.
	Manager->ClearConnectionManager(WorldB);
	EXPECT_EQ(Run(6.0f), 0);

	// Re-arming in another world moves the timer there rather than adding one.
	Manager->InitConnectionManager(WorldA, 2.0f);
	Manager->InitConnectionManager(WorldB, 3.0f);
	// Two checks are the 3 s timer alone; a timer left behind in WorldA would add three more.
	EXPECT_EQ(Run(6.0f), 2);
}

TEST_F(ConnectionManagerTest, AManagerThatIsGoneIsNotCalled)
{
	Manager->InitConnectionManager(WorldA, 1.0f);
	// The worlds go on ticking after the manager is collected, so a timer still bound to it would
	// fire. Manager must not be used after this point.
	Manager->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(Run(3.0f), 0);
}

TEST(InternetConnection, NeedsADefaultRouteThroughAnInterfaceThatIsUp)
{
	const std::string Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
	const std::string V4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
	const std::string V4Subnet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
	const std::string Zero(32, '0');
	const std::string V6Default = Zero + " 00 " + Zero + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
	const std::string V6Reject = Zero + " 00 " + Zero + " 00 " + Zero + " ffffffff 00000001 00000000 00200200       lo\n";
	const struct
	{
		std::string Route, Route6, EthFlags;
		bool bExpected;
	} Cases[] = {
		{Header + V4Subnet + V4Default, "", "0x1003", true},
		{Header + V4Default, "", "0x1002", false},          // interface down
		{Header + V4Subnet, V6Reject, "0x1003", false},     // no default, only the reject route
		{Header, V6Default, "0x1003", true},
		{Header, V6Default, "0x1002", false},
		{"", "", "0x1003", false},                          // no tables
		{Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", "0x1003", false}, // route not up
		{Header + "../eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", "0x1003", false},
	};
	for (const auto& Case : Cases)
	{
		ProcessTest::FTempDir Dir;
		std::filesystem::create_directories(Dir / "proc");
		std::filesystem::create_directories(Dir / "sys/eth0");
		std::ofstream(Dir / "sys/eth0/flags") << Case.EthFlags << "\n";
		// An empty Route leaves the IPv4 table out altogether, while the IPv6 table is written
		// even when it has no lines.
		if (!Case.Route.empty())
		{
			std::ofstream(Dir / "proc/route") << Case.Route;
		}
		std::ofstream(Dir / "proc/ipv6_route") << Case.Route6;
		EXPECT_EQ(ZephyrunNet::HasDefaultRoute(Dir / "proc", Dir / "sys"), Case.bExpected) << Case.Route << Case.Route6;
	}

	// The machine's own answer agrees with ip(8) where it is installed.
	if (FILE* Ip = ::popen("ip route show default 2>/dev/null; ip -6 route show default 2>/dev/null | grep -v unreachable", "r"))
	{
		char Buffer[256];
		// One line of output is enough, whichever of the two commands printed it.
		const bool bIpSeesDefault = std::fgets(Buffer, sizeof(Buffer), Ip) != nullptr;
		const int Status = ::pclose(Ip);
		if (Status == 0 && std::filesystem::exists("/proc/net/route"))
		{
			EXPECT_EQ(UCPP_FL_General::CheckInternetConnectionWindows(), bIpSeesDefault);
		}
	}
}
