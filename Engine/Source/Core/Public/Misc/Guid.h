#pragma once

// A 128-bit identifier as four 32-bit words (the order in which packages and files store it).

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

enum class EGuidFormats
{
	Digits,                         // 00000000000000000000000000000000
	DigitsWithHyphens,              // 00000000-0000-0000-0000-000000000000
	DigitsWithHyphensInBraces,      // {00000000-0000-0000-0000-000000000000}
	DigitsWithHyphensInParentheses, // (00000000-0000-0000-0000-000000000000)
	UniqueObjectGuid,               // 00000000-00000000-00000000-00000000
};

struct FGuid
{
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	FGuid() = default;
	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

	bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }
	friend bool operator==(const FGuid& X, const FGuid& Y) { return X.A == Y.A && X.B == Y.B && X.C == Y.C && X.D == Y.D; }
	friend bool operator!=(const FGuid& X, const FGuid& Y) { return !(X == Y); }

	// Upper-case hexadecimal in the given form.
	FString ToString(EGuidFormats Format = EGuidFormats::Digits) const;

	// Accepts every form of EGuidFormats (hexadecimal digits in either letter case); the
	// form is told by the length. False (OutGuid untouched) for anything else.
	static bool Parse(const FString& GuidString, FGuid& OutGuid);
	static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);
};

inline uint32 GetTypeHash(const FGuid& Guid)
{
	return Guid.A ^ (Guid.B * 0x9E3779B1u) ^ (Guid.C * 0x85EBCA77u) ^ (Guid.D * 0xC2B2AE3Du);
}
