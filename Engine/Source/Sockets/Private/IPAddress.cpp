/*
 * Keeps an IPv4 or IPv6 address with its port in one sockaddr_storage, where the family field
 * decides how the other bytes are read. Setters that replace the address clear the storage first,
 * so they read the port beforehand and write it back once the family is set. Text goes in through
 * SetIp and out through ToString. ToNative and FromNative convert for a socket, carrying IPv4
 * inside IPv6 where the socket is an IPv6 one.
 */
#include "IPAddress.h"

#include "SocketTypes.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <netinet/in.h>

const FName NAME_Stream(TEXT("Stream"));
const FName NAME_DGram(TEXT("DGram"));
const FName FNetworkProtocolTypes::IPv4(TEXT("IPv4"));
const FName FNetworkProtocolTypes::IPv6(TEXT("IPv6"));

FInternetAddr::FInternetAddr(FName ProtocolType)
{
	// A name other than IPv6, including none, gives an IPv4 address.
	Storage.ss_family = ProtocolType == FNetworkProtocolTypes::IPv6 ? AF_INET6 : AF_INET;
}

namespace
{
	bool ParsePort(const std::string& Text, int32& OutPort)
	{
		// Five digits at most keep the sum below 100000, so it cannot overflow. "70000" gets
		// through the loop and is turned down by the range check after it. OutPort is written only
		// on success.
		if (Text.empty() || Text.size() > 5)
		{
			return false;
		}
		int32 Value = 0;
		for (char C : Text)
		{
			if (C < '0' || C > '9')
			{
				return false;
			}
			Value = Value * 10 + (C - '0');
		}
		if (Value > 65535)
		{
			return false;
		}
		OutPort = Value;
		return true;
	}
}

// Accepts a bare address, an IPv4 address with ":port", or a bracketed address with or without
// ":port". Text without a port keeps the current one. On failure bIsValid is false and the stored
// address is unchanged.
void FInternetAddr::SetIp(const TCHAR* InAddr, bool& bIsValid)
{
	bIsValid = false;
	std::string Text = FString(InAddr ? InAddr : TEXT("")).ToUTF8();
	std::string Host = Text;
	// Means that the text named no port; 0 cannot serve, as it is a valid port.
	int32 Port = -1;

	if (!Text.empty() && Text.front() == '[')
	{
		const size_t Close = Text.find(']');
		if (Close == std::string::npos)
		{
			return;
		}
		Host = Text.substr(1, Close - 1);
		const std::string Rest = Text.substr(Close + 1);
		// After the bracket there may be nothing or a colon and a port. A colon with no digits
		// fails, because ParsePort rejects empty text.
		if (!Rest.empty() && (Rest.front() != ':' || !ParsePort(Rest.substr(1), Port)))
		{
			return;
		}
	}
	else if (std::count(Text.begin(), Text.end(), ':') == 1)
	{
		// Exactly one colon can only separate a port, since IPv6 text has at least two.
		// Unbracketed text with more colons is taken whole as an IPv6 address.
		const size_t Colon = Text.find(':');
		Host = Text.substr(0, Colon);
		if (!ParsePort(Text.substr(Colon + 1), Port))
		{
			return;
		}
	}

	in_addr V4;
	in6_addr V6;
	if (Host.find(':') == std::string::npos && ::inet_pton(AF_INET, Host.c_str(), &V4) == 1)
	{
		const int32 OldPort = GetPort();
		Storage = {};
		sockaddr_in* Sin = reinterpret_cast<sockaddr_in*>(&Storage);
		Sin->sin_family = AF_INET;
		Sin->sin_addr = V4;
		SetPort(Port >= 0 ? Port : OldPort);
		bIsValid = true;
	}
	else if (::inet_pton(AF_INET6, Host.c_str(), &V6) == 1)
	{
		const int32 OldPort = GetPort();
		Storage = {};
		sockaddr_in6* Sin6 = reinterpret_cast<sockaddr_in6*>(&Storage);
		Sin6->sin6_family = AF_INET6;
		Sin6->sin6_addr = V6;
		SetPort(Port >= 0 ? Port : OldPort);
		bIsValid = true;
	}
}

// Takes the address in host byte order and makes this an IPv4 address, whatever family it had
// before.
void FInternetAddr::SetIp(uint32 InAddr)
{
	const int32 OldPort = GetPort();
	Storage = {};
	sockaddr_in* Sin = reinterpret_cast<sockaddr_in*>(&Storage);
	Sin->sin_family = AF_INET;
	Sin->sin_addr.s_addr = htonl(InAddr);
	SetPort(OldPort);
}

// Gives the address in host byte order. For other families it returns false and leaves OutAddr as
// it was.
bool FInternetAddr::GetIp(uint32& OutAddr) const
{
	if (Storage.ss_family != AF_INET)
	{
		return false;
	}
	OutAddr = ntohl(reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr.s_addr);
	return true;
}

void FInternetAddr::SetPort(int32 InPort)
{
	// Only the low 16 bits are kept, so 65536 becomes 0.
	const uint16 Net = htons(static_cast<uint16>(InPort));
	if (Storage.ss_family == AF_INET6)
	{
		reinterpret_cast<sockaddr_in6*>(&Storage)->sin6_port = Net;
	}
	else
	{
		// Without a family there is no port field to write to, so the address becomes IPv4.
		if (Storage.ss_family != AF_INET)
		{
			Storage.ss_family = AF_INET;
		}
		reinterpret_cast<sockaddr_in*>(&Storage)->sin_port = Net;
	}
}

int32 FInternetAddr::GetPort() const
{
	if (Storage.ss_family == AF_INET6)
	{
		return ntohs(reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_port);
	}
	if (Storage.ss_family == AF_INET)
	{
		return ntohs(reinterpret_cast<const sockaddr_in*>(&Storage)->sin_port);
	}
	return 0;
}

void FInternetAddr::SetAnyAddress()
{
	const int32 OldPort = GetPort();
	const sa_family_t Family = Storage.ss_family == AF_INET6 ? AF_INET6 : AF_INET;
	// All zero bytes are the "any" address in both families, so only the family and port need to
	// be put back.
	Storage = {};
	Storage.ss_family = Family;
	SetPort(OldPort);
}

void FInternetAddr::SetLoopbackAddress()
{
	const int32 OldPort = GetPort();
	if (Storage.ss_family == AF_INET6)
	{
		Storage = {};
		sockaddr_in6* Sin6 = reinterpret_cast<sockaddr_in6*>(&Storage);
		Sin6->sin6_family = AF_INET6;
		Sin6->sin6_addr = in6addr_loopback;
	}
	else
	{
		// INADDR_LOOPBACK is in host order, as this SetIp expects. SetIp keeps the port itself;
		// the IPv6 branch relies on the SetPort below.
		SetIp(static_cast<uint32>(INADDR_LOOPBACK));
	}
	SetPort(OldPort);
}

FString FInternetAddr::ToString(bool bAppendPort) const
{
	char Buffer[INET6_ADDRSTRLEN] = {};
	if (Storage.ss_family == AF_INET6)
	{
		::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr, Buffer, sizeof(Buffer));
		std::string Text(Buffer);
		if (bAppendPort)
		{
			// The brackets part the port from the address's own colons, and SetIp reads this form
			// back.
			Text = "[" + Text + "]:" + std::to_string(GetPort());
		}
		return FString::FromUTF8(Text);
	}
	// An address without a family prints as the zero IPv4 address.
	in_addr V4 = Storage.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr : in_addr{};
	::inet_ntop(AF_INET, &V4, Buffer, sizeof(Buffer));
	std::string Text(Buffer);
	if (bAppendPort)
	{
		Text += ":" + std::to_string(GetPort());
	}
	return FString::FromUTF8(Text);
}

FName FInternetAddr::GetProtocolType() const
{
	if (Storage.ss_family == AF_INET6)
	{
		return FNetworkProtocolTypes::IPv6;
	}
	return Storage.ss_family == AF_INET ? FNetworkProtocolTypes::IPv4 : FName();
}

bool FInternetAddr::operator==(const FInternetAddr& Other) const
{
	// Family and port must agree first, so an IPv4 address never equals its IPv4-mapped IPv6 form.
	// Two addresses without a family are equal.
	if (Storage.ss_family != Other.Storage.ss_family || GetPort() != Other.GetPort())
	{
		return false;
	}
	if (Storage.ss_family == AF_INET6)
	{
		return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr,
			&reinterpret_cast<const sockaddr_in6*>(&Other.Storage)->sin6_addr, sizeof(in6_addr)) == 0;
	}
	if (Storage.ss_family == AF_INET)
	{
		return reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr.s_addr
			== reinterpret_cast<const sockaddr_in*>(&Other.Storage)->sin_addr.s_addr;
	}
	return true;
}

// Fills Out for a socket of the given family and returns the length to pass with it, or 0 if the
// address cannot be used there. A family other than AF_INET is handled as IPv6.
socklen_t FInternetAddr::ToNative(sockaddr_storage& Out, int SocketFamily) const
{
	Out = {};
	if (SocketFamily == AF_INET)
	{
		if (Storage.ss_family != AF_INET)
		{
			return 0;
		}
		std::memcpy(&Out, &Storage, sizeof(sockaddr_in));
		return sizeof(sockaddr_in);
	}
	if (Storage.ss_family == AF_INET6)
	{
		std::memcpy(&Out, &Storage, sizeof(sockaddr_in6));
		return sizeof(sockaddr_in6);
	}
	if (Storage.ss_family != AF_INET)
	{
		return 0;
	}
	const sockaddr_in* Sin = reinterpret_cast<const sockaddr_in*>(&Storage);
	sockaddr_in6* Sin6 = reinterpret_cast<sockaddr_in6*>(&Out);
	Sin6->sin6_family = AF_INET6;
	// The port is already in network order, so it is copied as it is.
	Sin6->sin6_port = Sin->sin_port;
	// The IPv4-mapped form is ten zero bytes, left by clearing Out, then two of 0xff and the four
	// address bytes.
	Sin6->sin6_addr.s6_addr[10] = 0xff;
	Sin6->sin6_addr.s6_addr[11] = 0xff;
	std::memcpy(&Sin6->sin6_addr.s6_addr[12], &Sin->sin_addr, 4);
	return sizeof(sockaddr_in6);
}

void FInternetAddr::FromNative(const sockaddr_storage& In)
{
	Storage = {};
	if (In.ss_family == AF_INET6)
	{
		const sockaddr_in6* Sin6 = reinterpret_cast<const sockaddr_in6*>(&In);
		// Undoes the mapping made by ToNative, so an IPv4 peer seen through an IPv6 socket
		// compares equal to its plain IPv4 address. A family that is neither IPv4 nor IPv6 leaves
		// the storage cleared.
		if (IN6_IS_ADDR_V4MAPPED(&Sin6->sin6_addr))
		{
			sockaddr_in* Sin = reinterpret_cast<sockaddr_in*>(&Storage);
			Sin->sin_family = AF_INET;
			Sin->sin_port = Sin6->sin6_port;
			std::memcpy(&Sin->sin_addr, &Sin6->sin6_addr.s6_addr[12], 4);
			return;
		}
		std::memcpy(&Storage, &In, sizeof(sockaddr_in6));
	}
	else if (In.ss_family == AF_INET)
	{
		std::memcpy(&Storage, &In, sizeof(sockaddr_in));
	}
}
