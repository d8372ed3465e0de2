/*
 * Converts IPv4 addresses and endpoints to and from text and FInternetAddr. An address is one
 * 32-bit number with its first field in the highest byte. Both parsers accept only the complete
 * form and write their output only on success; endpoint parsing hands the part before the colon to
 * address parsing.
 */
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

const FIPv4Address FIPv4Address::Any(0u);
const FIPv4Address FIPv4Address::Broadcast(0xFFFFFFFFu);
const FIPv4Address FIPv4Address::InternalLoopback(127, 0, 0, 1);
// Must stay below FIPv4Address::Any, since objects in one file are initialized in the order they
// are defined.
const FIPv4Endpoint FIPv4Endpoint::Any(FIPv4Address::Any, 0);

FString FIPv4Address::ToString() const
{
	return FString::Printf(TEXT("%i.%i.%i.%i"), A(), B(), C(), D());
}

bool FIPv4Address::Parse(const FString& AddressString, FIPv4Address& OutAddress)
{
	uint32 Result = 0;
	int32 Fields = 0;
	int32 Digits = 0;
	uint32 Field = 0;
	for (int32 I = 0; I <= AddressString.Len(); ++I)
	{
		// One step past the end acts as a final dot, so the last field is stored by the same
		// branch as the others.
		const TCHAR C = I < AddressString.Len() ? AddressString[I] : TEXT('.');
		if (C >= TEXT('0') && C <= TEXT('9'))
		{
			Field = Field * 10 + uint32(C - TEXT('0'));
			// Leading zeros are allowed and read as decimal: "010" is 10, but "0010" fails for its
			// four digits.
			if (++Digits > 3 || Field > 255)
			{
				return false;
			}
		}
		else if (C == TEXT('.') && Digits > 0 && Fields < 4)
		{
			Result = (Result << 8) | Field;
			++Fields;
			Digits = 0;
			Field = 0;
		}
		else
		{
			return false;
		}
	}
	if (Fields != 4)
	{
		return false;
	}
	OutAddress.Value = Result;
	return true;
}

FIPv4Endpoint::FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr)
{
	if (InternetAddr.IsValid())
	{
		*this = FIPv4Endpoint(*InternetAddr);
	}
}

FIPv4Endpoint::FIPv4Endpoint(const FInternetAddr& InternetAddr)
{
	uint32 Ip = 0;
	// If no IPv4 value is available, Address keeps its initial value, but the port is still taken
	// over.
	if (InternetAddr.GetIp(Ip))
	{
		Address.Value = Ip;
	}
	Port = static_cast<uint16>(InternetAddr.GetPort());
}

FString FIPv4Endpoint::ToString() const
{
	return FString::Printf(TEXT("%s:%i"), *Address.ToString(), int32(Port));
}

TSharedRef<FInternetAddr> FIPv4Endpoint::ToInternetAddr() const
{
	TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
	Addr->SetIp(Address.Value);
	Addr->SetPort(Port);
	return Addr;
}

bool FIPv4Endpoint::Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint)
{
	const int32 Colon = EndpointString.Find(TEXT(":"));
	if (Colon == INDEX_NONE)
	{
		return false;
	}
	FIPv4Address Addr;
	const FString PortText = EndpointString.Mid(Colon + 1);
	// At most five digits keeps the sum below at 99999 or less, so it cannot overflow before the
	// range check.
	if (!FIPv4Address::Parse(EndpointString.Left(Colon), Addr) || PortText.IsEmpty() || PortText.Len() > 5)
	{
		return false;
	}
	uint32 Port = 0;
	for (int32 I = 0; I < PortText.Len(); ++I)
	{
		// Also rejects a second colon, as the text was split at the first one.
		if (PortText[I] < TEXT('0') || PortText[I] > TEXT('9'))
		{
			return false;
		}
		Port = Port * 10 + uint32(PortText[I] - TEXT('0'));
	}
	if (Port > 65535)
	{
		return false;
	}
	OutEndpoint = FIPv4Endpoint(Addr, static_cast<uint16>(Port));
	return true;
}
