// Art-Net across a link between two network namespaces made by the test: the default
// broadcast that a send before any configuration makes, the failed send while the
// namespace has no route, and a short packet from a node on the other side. The peer is
// a small Art-Net node in Python (TestPeers/artnet_node.py). Nothing leaves the two
// namespaces. They need root; CI runs as root, and there a missing privilege fails.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FileTestSupport.h"

using namespace KestoTest;

namespace
{
	const char* Node = KESTO_ARTNET_NODE;
	const char* SideAExe = KESTO_ARTNET_SIDE_A;

	bool Shell(const std::string& Command)
	{
		return RunCommand(Command + " 2>&1").ExitCode == 0;
	}

	// Two namespaces joined by a veth pair: A (our program) 10.201.0.1, B (the node) 10.201.0.2.
	class FLink
	{
	public:
		FLink()
		{
			const std::string Id = std::to_string(::getpid());
			A = "kesto-an" + Id + "a";
			B = "kesto-an" + Id + "b";
			const std::string VethA = "kan" + Id + "a";
			const std::string VethB = "kan" + Id + "b";
			bReady = Shell("ip netns add " + A) && Shell("ip netns add " + B) &&
				Shell("ip link add " + VethA + " netns " + A + " type veth peer name " + VethB + " netns " + B) &&
				Shell("ip -n " + A + " addr add 10.201.0.1/24 dev " + VethA) && Shell("ip -n " + B + " addr add 10.201.0.2/24 dev " + VethB) &&
				Shell("ip -n " + A + " link set lo up") && Shell("ip -n " + B + " link set lo up") &&
				Shell("ip -n " + A + " link set " + VethA + " up") && Shell("ip -n " + B + " link set " + VethB + " up");
		}
		~FLink()
		{
			Shell("ip netns del " + A);
			Shell("ip netns del " + B);
		}
		std::string A, B;
		bool bReady = false;
	};

	std::string ReadLine(FILE* Pipe)
	{
		char Line[512] = {};
		if (!std::fgets(Line, sizeof(Line), Pipe))
		{
			return std::string();
		}
		std::string Text = Line;
		while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
		{
			Text.pop_back();
		}
		return Text;
	}

	bool CanMakeNamespaces(std::string& Why)
	{
		if (::geteuid() != 0)
		{
			Why = "making network namespaces needs root";
			return false;
		}
		if (!Shell("command -v ip") || !Shell("command -v python3"))
		{
			Why = "ip (iproute2) and python3 are needed";
			return false;
		}
		return true;
	}

}

TEST(ArtNetNamespaces, DefaultBroadcastAndANodeAcrossALink)
{
	std::string Why;
	if (!CanMakeNamespaces(Why))
	{
		if (std::getenv("CI"))
		{
			FAIL() << Why;
		}
		GTEST_SKIP() << Why;
	}
	FLink Link;
	ASSERT_TRUE(Link.bReady);
	FScopedTempDir Shared;

	FILE* Listener = ::popen(("ip netns exec " + Link.B + " python3 " + Node + " listen --port 6454 --count 2 --timeout 20").c_str(), "r");
	ASSERT_NE(Listener, nullptr);
	ASSERT_EQ(ReadLine(Listener), "ready");

	const std::string SideA = "ip netns exec " + Link.A + " " + SideAExe + " " + Shared.Native() + " > " +
		Shared.Native("side-a.log") + " 2>&1";
	std::thread SideAThread([&] { WriteFile(Shared.Native("side-a.exit"), std::to_string(RunCommand(SideA).ExitCode)); });

	// The broadcasts, as the node saw them: the packet whose first send failed comes first,
	// still numbered 0, then the changed one.
	const std::string First = ReadLine(Listener);
	const std::string Second = ReadLine(Listener);
	::pclose(Listener);
	EXPECT_EQ(First, "seq=0 net=0 subuni=0 length=512 size=530 ch1=255 ch2=0 ch512=7 from=10.201.0.1");
	EXPECT_EQ(Second, "seq=1 net=0 subuni=0 length=512 size=530 ch1=255 ch2=3 ch512=7 from=10.201.0.1");

	// Then the node sends a short packet (5 channels) to side A's receiver.
	bool bListening = false;
	for (int I = 0; I < 1000 && !bListening; ++I)
	{
		bListening = std::filesystem::exists(Shared.Native("listening"));
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(bListening);
	EXPECT_TRUE(Shell("ip netns exec " + Link.B + " python3 " + Node +
		" send --to 10.201.0.1 --port 6454 --sequence 9 --subuni 33 --channels 10,20,30,40,50"));
	SideAThread.join();
	EXPECT_EQ(ReadFile(Shared.Native("side-a.exit")), "0") << ReadFile(Shared.Native("side-a.log"));
}
