// Runs inside namespace A of the link test: sets channels while the default configuration
// cannot bind (they must survive its retries), sends before any configuration (the default
// broadcast) while the namespace has no route (the send fails and stays pending), adds the
// route, sends the pending packet and a changed one, then waits for the node's short
// packet. Exit code 0 when everything arrived as expected.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ArtNetBPLibrary.h"
#include "ArtNetUDPReceiver.h"
#include "Logging/LogMacros.h"
#include "Modules/ModuleManager.h"

namespace
{
	int Fail(const char* What)
	{
		std::fprintf(stderr, "side A: %s\n", What);
		return 1;
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC != 2)
	{
		return Fail("usage: ArtNetSideA <shared folder/>");
	}
	const std::string Dir = ArgV[1];
	FModuleManager::Get().LoadModule(TEXT("ArtNet"));

	// While another program holds port 6454 without sharing it, the default configuration
	// fails at every setter; the retries must keep the channels already set.
	const int Blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in Any{};
	Any.sin_family = AF_INET;
	Any.sin_port = htons(6454);
	if (::bind(Blocker, reinterpret_cast<sockaddr*>(&Any), sizeof(Any)) != 0)
	{
		return Fail("cannot hold port 6454");
	}
	UArtNetBPLibrary::SetDmxChannel(1, 1.0f, true);
	UArtNetBPLibrary::SetDmxChannel(512, 7.0f, false);
	if (UArtNetBPLibrary::IsInitialized())
	{
		return Fail("configured although the port is held");
	}
	::close(Blocker);

	// No route yet: the broadcast fails, and the packet stays pending.
	UArtNetBPLibrary::SetDmxChannel(2, 0.0f, false);
	if (!UArtNetBPLibrary::IsInitialized())
	{
		return Fail("no send socket");
	}
	{
		FLogCapture Log;
		UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
		if (!Log.Contains(TEXT("ArtNet: sending to 255.255.255.255:6454 failed")))
		{
			return Fail("the send without a route did not fail");
		}
	}
	if (std::system("ip route add default via 10.201.0.2") != 0)
	{
		return Fail("cannot add the route");
	}
	// Sent now, still as the first packet (sequence 0), although nothing changed meanwhile;
	// then a change goes out as the second.
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	UArtNetBPLibrary::SetDmxChannel(2, 3.0f, false);
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);

	// Listen (lazily, on 6454) for the node's short packet.
	uint8 Sequence = 0, Net = 0, Subnet = 0, Universe = 0;
	TArray<float> Channels;
	FString Sender;
	UArtNetUDPReceiver::ReadArtNetData(Sequence, Net, Subnet, Universe, Channels, Sender);
	std::ofstream(Dir + "listening").put('\n');
	for (int I = 0; I < 1000 && Sequence != 9; ++I)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		UArtNetUDPReceiver::ReadArtNetData(Sequence, Net, Subnet, Universe, Channels, Sender);
	}
	const float Scale = 1.0f / 255.0f;
	const bool bOk = Sequence == 9 && Sender == TEXT("10.201.0.2") && Subnet == 2 && Universe == 1 && Channels.Num() == 513 &&
		Channels[1] == 10.0f * Scale && Channels[5] == 50.0f * Scale && Channels[6] == 0.0f && Channels[512] == 0.0f;
	FModuleManager::Get().UnloadModule(TEXT("ArtNet"));
	if (!bOk)
	{
		std::fprintf(stderr, "side A: got sequence %d from %s, subnet %d universe %d, %d channels\n", Sequence,
			TCHAR_TO_UTF8(*Sender), Subnet, Universe, Channels.Num());
		return 1;
	}
	return 0;
}
