// libFuzzer target for the byte helpers: text from bytes in every encoding, the Pops, and AES
// decryption under a key taken from the input. Properties that must hold trap.
#include "SocketLibrary.h"

#include <cstdint>

// Splits the input into a mode byte, a key length byte, the key and a payload, then runs the
// payload through text conversion, repeated pops and AES. Bits of the mode byte choose the key's
// form and the pop used. A broken property traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 2)
	{
		return 0;
	}
	const uint8_t Mode = Data[0];
	const size_t KeyLength = Data[1] % 40;
	if (Size < 2 + KeyLength)
	{
		return 0;
	}
	std::u16string KeyText;
	for (size_t I = 0; I < KeyLength; ++I)
	{
		// With bit 4 set the byte fills both halves of the unit, so 0x41 becomes 0x4141 and the
		// key leaves the ANSI range.
		KeyText.push_back(static_cast<char16_t>(Data[2 + I] | ((Mode & 4) ? (Data[2 + I] << 8) : 0)));
	}
	const FString Key(KeyText);
	const TArray<uint8> Bytes(Data + 2 + KeyLength, static_cast<int32>(Size - 2 - KeyLength));

	for (EStringEncoding Encoding : {EStringEncoding::ANSICHAR, EStringEncoding::UCS2CHAR, EStringEncoding::WIDECHAR})
	{
		const FString Text = USocketLibrary::ToString_Binary(Bytes, Encoding);
		// Two bytes make one unit and an odd last byte is dropped: 5 bytes give 2.
		const int32 Expected = Encoding == EStringEncoding::ANSICHAR ? Bytes.Num() : Bytes.Num() / 2;
		if (Text.Len() != Expected)
		{
			__builtin_trap();
		}
		if (Encoding != EStringEncoding::ANSICHAR && Expected > 0)
		{
			// UTF-16 back: the same units, then the terminator.
			const TArray<uint8> Back = USocketLibrary::ToBinary_String(Text, false);
			if (Back.Num() != Expected * 2 + 2 || std::memcmp(Back.GetData(), Bytes.GetData(), size_t(Expected) * 2) != 0)
			{
				__builtin_trap();
			}
		}
	}

	TArray<uint8> Popped = Bytes;
	int32 Guard = 0;
	while (Popped.Num() > 0 && ++Guard < 1000)
	{
		const int32 Before = Popped.Num();
		// One kind of pop serves the whole input: mode 32 gives 4, the string pop, with length 1 +
		// 32 % 7 = 5.
		switch ((Mode >> 3) % 5)
		{
		case 0: USocketLibrary::PopByteFromBinary(Popped); break;
		case 1: USocketLibrary::PopFloatFromBinary(Popped); break;
		case 2: USocketLibrary::PopInt32FromBinary(Popped); break;
		case 3: USocketLibrary::PopInt64FromBinary(Popped); break;
		default: USocketLibrary::PopStringFromBinary(Popped, 1 + Mode % 7); break;
		}
		// A pop that removes nothing would repeat unchanged, so the loop ends here.
		if (Popped.Num() == Before)
		{
			break;
		}
	}

	const bool bAnsiKey = (Mode & 1) != 0;
	TArray<uint8> Decrypted;
	USocketLibrary::AesDecryptBinary(Bytes, Key, bAnsiKey, Decrypted);
	FString DecryptedText;
	USocketLibrary::AesDecrypt(Bytes, Key, bAnsiKey, DecryptedText);
	if (Decrypted.Num() > Bytes.Num() || DecryptedText.Len() != Decrypted.Num())
	{
		__builtin_trap();
	}
	TArray<uint8> Encrypted, Round;
	USocketLibrary::AesEncryptBinary(Bytes, Key, bAnsiKey, Encrypted);
	USocketLibrary::AesDecryptBinary(Encrypted, Key, bAnsiKey, Round);
	// An empty result counts as no encryption; anything else must decrypt to the exact payload.
	if (!Encrypted.IsEmpty() && Round != Bytes)
	{
		__builtin_trap();
	}
	return 0;
}
