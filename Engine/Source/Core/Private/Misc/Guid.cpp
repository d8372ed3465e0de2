/*
 * Turns a GUID held as four 32-bit words into text and back, in five layouts that differ only in
 * punctuation. ToString writes upper-case hex from A through D; Parse picks a layout by string
 * length and hands over to ParseExact, which checks length and punctuation before it reads digits.
 * Digits go into a local GUID first, so a failed parse leaves the caller's value untouched.
 */
#include "Misc/Guid.h"

namespace
{
	int HexValue(TCHAR C)
	{
		if (C >= '0' && C <= '9') return C - '0';
		if (C >= 'a' && C <= 'f') return C - 'a' + 10;
		if (C >= 'A' && C <= 'F') return C - 'A' + 10;
		return -1;
	}

	// Reads Count hex digits at Pos into Out (most significant first).
	bool ReadHex(const TCHAR* S, int32 Pos, int32 Count, uint32& Out)
	{
		uint32 V = 0;
		for (int32 I = 0; I < Count; ++I)
		{
			// There is no bounds check here, so callers must match the total length first. A
			// hyphen or terminator gives -1 and ends the read.
			const int D = HexValue(S[Pos + I]);
			if (D < 0) return false;
			V = (V << 4) | uint32(D);
		}
		Out = V;
		return true;
	}

	// Takes nibbles from the top down, so leading zeros are kept: Hex(0x1A, 4) gives "001A".
	FString Hex(uint32 V, int32 Digits)
	{
		static const char* Table = "0123456789ABCDEF";
		FString Out;
		for (int32 I = Digits - 1; I >= 0; --I) Out += TCHAR(Table[(V >> (4 * I)) & 0xF]);
		return Out;
	}
}

FString FGuid::ToString(EGuidFormats Format) const
{
	switch (Format)
	{
	case EGuidFormats::DigitsWithHyphens:
	case EGuidFormats::DigitsWithHyphensInBraces:
	case EGuidFormats::DigitsWithHyphensInParentheses:
	{
		// The 8-4-4-4-12 shape splits B and C into halves; the last group is the low half of C
		// followed by all of D.
		FString Body = Hex(A, 8) + TEXT("-") + Hex(B >> 16, 4) + TEXT("-") + Hex(B & 0xFFFF, 4) + TEXT("-")
			+ Hex(C >> 16, 4) + TEXT("-") + Hex(C & 0xFFFF, 4) + Hex(D, 8);
		if (Format == EGuidFormats::DigitsWithHyphensInBraces) return FString(TEXT("{")) + Body + TEXT("}");
		if (Format == EGuidFormats::DigitsWithHyphensInParentheses) return FString(TEXT("(")) + Body + TEXT(")");
		return Body;
	}
	case EGuidFormats::UniqueObjectGuid:
		return Hex(A, 8) + TEXT("-") + Hex(B, 8) + TEXT("-") + Hex(C, 8) + TEXT("-") + Hex(D, 8);
	case EGuidFormats::Digits:
	default:
		return Hex(A, 8) + Hex(B, 8) + Hex(C, 8) + Hex(D, 8);
	}
}

bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	const TCHAR* S = *GuidString;
	const int32 Len = GuidString.Len();
	FGuid G;
	// P is the index of the first digit: 0 for the bare form, 1 after an opening bracket. The last
	// digit read is at P + 35.
	auto Hyphenated = [&](int32 P) -> bool
	{
		uint32 B1, B2, C1, C2;
		return S[P + 8] == '-' && S[P + 13] == '-' && S[P + 18] == '-' && S[P + 23] == '-'
			&& ReadHex(S, P, 8, G.A) && ReadHex(S, P + 9, 4, B1) && ReadHex(S, P + 14, 4, B2)
			&& ReadHex(S, P + 19, 4, C1) && ReadHex(S, P + 24, 4, C2) && ReadHex(S, P + 28, 8, G.D)
			&& ((G.B = (B1 << 16) | B2), (G.C = (C1 << 16) | C2), true);
	};
	bool bOk = false;
	switch (Format)
	{
	case EGuidFormats::Digits:
		bOk = Len == 32 && ReadHex(S, 0, 8, G.A) && ReadHex(S, 8, 8, G.B) && ReadHex(S, 16, 8, G.C) && ReadHex(S, 24, 8, G.D);
		break;
	case EGuidFormats::DigitsWithHyphens:
		bOk = Len == 36 && Hyphenated(0);
		break;
	case EGuidFormats::DigitsWithHyphensInBraces:
		bOk = Len == 38 && S[0] == '{' && S[37] == '}' && Hyphenated(1);
		break;
	case EGuidFormats::DigitsWithHyphensInParentheses:
		bOk = Len == 38 && S[0] == '(' && S[37] == ')' && Hyphenated(1);
		break;
	case EGuidFormats::UniqueObjectGuid:
		bOk = Len == 35 && S[8] == '-' && S[17] == '-' && S[26] == '-' && ReadHex(S, 0, 8, G.A) && ReadHex(S, 9, 8, G.B)
			&& ReadHex(S, 18, 8, G.C) && ReadHex(S, 27, 8, G.D);
		break;
	}
	if (bOk) OutGuid = G;
	return bOk;
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	switch (GuidString.Len())
	{
	case 32: return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
	case 35: return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
	case 36: return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
	case 38:
		// A 38-character string that does not open with '{' is tried as parentheses, and
		// ParseExact rejects it if those are absent too.
		return GuidString[0] == '{' ? ParseExact(GuidString, EGuidFormats::DigitsWithHyphensInBraces, OutGuid)
		                            : ParseExact(GuidString, EGuidFormats::DigitsWithHyphensInParentheses, OutGuid);
	default: return false;
	}
}
