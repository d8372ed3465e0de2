#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

// An IPv4 address; A is the most significant byte ("A.B.C.D").
struct FIPv4Address
{
	uint32 Value = 0;

	FIPv4Address() = default;
	explicit FIPv4Address(uint32 InValue) : Value(InValue) {}
	FIPv4Address(uint8 A, uint8 B, uint8 C, uint8 D)
		: Value((uint32(A) << 24) | (uint32(B) << 16) | (uint32(C) << 8) | uint32(D))
	{
	}

	uint8 A() const { return uint8(Value >> 24); }
	uint8 B() const { return uint8(Value >> 16); }
	uint8 C() const { return uint8(Value >> 8); }
	uint8 D() const { return uint8(Value); }

	// "%i.%i.%i.%i".
	FString ToString() const;

	// Exactly four dot-separated decimal fields of one to three digits, each 0 to 255;
	// anything else (a sign, a space, a fifth field, 300) fails and leaves OutAddress alone.
	static bool Parse(const FString& AddressString, FIPv4Address& OutAddress);

	bool operator==(const FIPv4Address& Other) const { return Value == Other.Value; }
	bool operator!=(const FIPv4Address& Other) const { return Value != Other.Value; }
	friend uint32 GetTypeHash(const FIPv4Address& Address) { return Address.Value; }

	static const FIPv4Address Any;
	static const FIPv4Address Broadcast;
	static const FIPv4Address InternalLoopback;
};
