/*
 * Converts between bytes and Base64 text, three bytes to four characters at a time, with '='
 * filling up a short last group. Decoding is strict: whitespace, a stray character or an
 * incomplete group makes it fail.
 */
#include "Misc/Base64.h"

namespace
{
	const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

	int Value(TCHAR C)
	{
		if (C >= 'A' && C <= 'Z') return C - 'A';
		if (C >= 'a' && C <= 'z') return C - 'a' + 26;
		if (C >= '0' && C <= '9') return C - '0' + 52;
		if (C == '+') return 62;
		if (C == '/') return 63;
		return -1;
	}
}

FString FBase64::Encode(const uint8* Source, uint32 Length)
{
	FString Out;
	for (uint32 I = 0; I < Length; I += 3)
	{
		const uint32 Left = Length - I;
		// Missing bytes count as zero. The two bytes 4D 61 give Bits 0x4D6100, which encodes as
		// "TWE=".
		const uint32 Bits = uint32(Source[I]) << 16 | (Left > 1 ? uint32(Source[I + 1]) << 8 : 0) | (Left > 2 ? uint32(Source[I + 2]) : 0);
		Out += TCHAR(Alphabet[(Bits >> 18) & 63]);
		Out += TCHAR(Alphabet[(Bits >> 12) & 63]);
		Out += Left > 1 ? TCHAR(Alphabet[(Bits >> 6) & 63]) : TCHAR('=');
		Out += Left > 2 ? TCHAR(Alphabet[Bits & 63]) : TCHAR('=');
	}
	return Out;
}

FString FBase64::Encode(const TArray<uint8>& Source)
{
	return Encode(Source.GetData(), uint32(Source.Num()));
}

bool FBase64::Decode(const FString& Source, TArray<uint8>& Dest)
{
	Dest.Empty();
	const int32 Len = Source.Len();
	if (Len % 4 != 0) return false;
	const TCHAR* S = *Source;
	for (int32 I = 0; I < Len; I += 4)
	{
		const bool bLast = I + 4 == Len;
		// Padding counts only at the end of the last group; a '=' elsewhere reaches Value, gets -1
		// and fails the decode.
		const int32 Pad = (bLast && S[I + 3] == '=') ? ((S[I + 2] == '=') ? 2 : 1) : 0;
		uint32 Bits = 0;
		for (int32 K = 0; K < 4; ++K)
		{
			if (K >= 4 - Pad)
			{
				Bits <<= 6;
				continue;
			}
			const int V = Value(S[I + K]);
			if (V < 0)
			{
				// Drops the bytes decoded so far, so a failed decode leaves Dest empty.
				Dest.Empty();
				return false;
			}
			Bits = (Bits << 6) | uint32(V);
		}
		Dest.Add(uint8(Bits >> 16));
		if (Pad < 2) Dest.Add(uint8(Bits >> 8));
		if (Pad < 1) Dest.Add(uint8(Bits));
	}
	return true;
}
