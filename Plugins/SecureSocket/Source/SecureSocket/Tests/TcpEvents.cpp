/*
 * Keeps a running record of what a UTcpSocket reports. Listen binds six handlers to the socket's
 * events; each appends a word to Events, and a message also stores its payload, which Has, Folded
 * and the tests then look at.
 */
#include "TcpEvents.h"

#include <algorithm>

void UTcpEvents::HandleMessage(const TArray<uint8>& Data)
{
	Events.push_back("message");
	// The explicit size keeps zero bytes in the payload.
	Messages.emplace_back(reinterpret_cast<const char*>(Data.GetData()), static_cast<size_t>(Data.Num()));
	Received += Messages.back();
}

void UTcpEvents::Listen(UTcpSocket* Socket)
{
	Socket->OnMessage.AddDynamic(this, &UTcpEvents::HandleMessage);
	Socket->OnConnected.AddDynamic(this, &UTcpEvents::HandleConnected);
	Socket->OnConnectionError.AddDynamic(this, &UTcpEvents::HandleConnectionError);
	Socket->OnClosed.AddDynamic(this, &UTcpEvents::HandleClosed);
	Socket->OnUpgradeSuccess.AddDynamic(this, &UTcpEvents::HandleUpgradeSuccess);
	Socket->OnUpgradeFailed.AddDynamic(this, &UTcpEvents::HandleUpgradeFailed);
}

bool UTcpEvents::Has(const std::string& Event) const
{
	return std::find(Events.begin(), Events.end(), Event) != Events.end();
}

std::vector<std::string> UTcpEvents::Folded() const
{
	std::vector<std::string> Out;
	for (const std::string& Event : Events)
	{
		// Only messages fold: "connected, message, message, closed" becomes "connected, message,
		// closed", while two errors in a row stay two.
		if (Event != "message" || Out.empty() || Out.back() != "message")
		{
			Out.push_back(Event);
		}
	}
	return Out;
}

KESTO_IMPLEMENT_CLASS(UTcpEvents, "/Script/SecureSocketTests", CLASS_None)
{
	B.Function<&UTcpEvents::HandleMessage>("HandleMessage", FUNC_Native | FUNC_Public, {"Data"});
	B.Function<&UTcpEvents::HandleConnected>("HandleConnected", FUNC_Native | FUNC_Public, {});
	B.Function<&UTcpEvents::HandleConnectionError>("HandleConnectionError", FUNC_Native | FUNC_Public, {});
	B.Function<&UTcpEvents::HandleClosed>("HandleClosed", FUNC_Native | FUNC_Public, {});
	B.Function<&UTcpEvents::HandleUpgradeSuccess>("HandleUpgradeSuccess", FUNC_Native | FUNC_Public, {});
	B.Function<&UTcpEvents::HandleUpgradeFailed>("HandleUpgradeFailed", FUNC_Native | FUNC_Public, {"Error"});
}
