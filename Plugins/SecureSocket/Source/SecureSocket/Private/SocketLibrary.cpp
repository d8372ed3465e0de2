/*
 * Converts between engine strings and byte arrays, and builds hashing, AES and Base64 on those
 * conversions, all as stateless functions registered for Blueprint. Text first becomes bytes
 * through AnsiBytes or ToBinary_String, which differ in one important point: ToBinary_String
 * appends a terminator and AnsiBytes does not. That choice decides what each hash or cipher
 * covers. The Pop functions read values from the front of the caller's array and shorten it, so
 * the order of calls must match the order in which the data was laid out.
 */
#include "SocketLibrary.h"

#include "HostResolution.h"
#include "Misc/AES.h"
#include "Misc/Base64.h"
#include "Misc/SecureHash.h"
#include "Modules/ModuleManager.h"

#include <cstring>
#include <string>

#include <openssl/sha.h>

IMPLEMENT_MODULE(FDefaultModuleImpl, SecureSocket)

namespace
{
	// One byte per code unit, '?' above U+007F; nothing stops at U+0000.
	TArray<uint8> AnsiBytes(const FString& Text)
	{
		TArray<uint8> Bytes;
		// The extra byte leaves room for the terminator that ToBinary_String appends without a
		// second allocation.
		Bytes.Reserve(Text.Len() + 1);
		for (int32 I = 0; I < Text.Len(); ++I)
		{
			const TCHAR C = Text[I];
			Bytes.Add(C > 0x7F ? uint8('?') : uint8(C));
		}
		return Bytes;
	}

	// Bytes below 0x80 keep their value, while higher ones are sign-extended: 0x41 becomes U+0041,
	// but 0xE9 becomes U+FFE9. Such a character turns into '?' if the text goes back through
	// AnsiBytes, so this is not a way to carry arbitrary binary data.
	FString AnsiText(const uint8* Bytes, int32 Count)
	{
		// Built as code units: zero bytes stay characters of the text.
		std::u16string Text;
		Text.reserve(static_cast<size_t>(Count));
		for (int32 I = 0; I < Count; ++I)
		{
			// The byte as a signed character, widened.
			Text.push_back(static_cast<TCHAR>(static_cast<int16>(static_cast<int8>(Bytes[I]))));
		}
		return FString(MoveTemp(Text));
	}

	using FShaFunction = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);

	FString ShaHex(FShaFunction Function, int32 DigestSize, const TArray<uint8>& Bytes)
	{
		// Sized for the longest digest in use. Function writes its own digest length, and
		// DigestSize must equal that length, or the hex text would include bytes that were not
		// set. A 20-byte SHA-1 digest gives 40 hex characters.
		uint8 Digest[SHA512_DIGEST_LENGTH];
		Function(Bytes.GetData(), static_cast<size_t>(Bytes.Num()), Digest);
		return BytesToHex(Digest, DigestSize);
	}

	// The key's bytes repeated to 32; false when the key has none.
	bool MakeKey(const FString& Key, bool bAnsiKey, FAES::FAESKey& OutKey)
	{
		TArray<uint8> Bytes = USocketLibrary::ToBinary_String(Key, bAnsiKey);
		// ToBinary_String ends its bytes with one zero in the ANSI form and two in the wide form.
		// They are left out so that just the key's text is repeated.
		const int32 Terminator = bAnsiKey ? 1 : 2;
		const int32 Count = Bytes.Num() - Terminator;
		// An empty key ends here in both forms: the ANSI form has one byte, giving a count of 0,
		// and the wide form has none, giving -2. It also keeps the modulo below from dividing by
		// zero.
		if (Count <= 0)
		{
			return false;
		}
		for (int32 J = 0; J < FAES::FAESKey::KeySize; ++J)
		{
			// The key "abc" in ANSI form fills the array as abcabc and so on, with index 31 taking
			// 31 % 3 = 1, the 'b'. Key bytes past the array's size are ignored, so a wide key
			// counts with its first 16 code units.
			OutKey.Key[J] = Bytes[J % Count];
		}
		return true;
	}

	// Data is taken by value because it is padded and encrypted in place, then moved to Out. With
	// an empty key Out stays empty.
	void Encrypt(TArray<uint8> Data, const FString& Key, bool bAnsiKey, TArray<uint8>& Out)
	{
		Out.Reset();
		FAES::FAESKey AesKey;
		if (!MakeKey(Key, bAnsiKey, AesKey))
		{
			return;
		}
		// The marker byte shows where the data ends, so zeros that belong to the data can be told
		// from the fill.
		Data.Add(0x80);
		// Fill runs from 1 to 16, and the total becomes a multiple of the 16-byte AES block. Five
		// data bytes become 6 with the marker, get 10 zeros and end at 16. Fifteen become 16, get
		// a whole block of zeros and end at 32.
		const int32 Fill = 16 - (Data.Num() % 16);
		Data.AddZeroed(Fill);
		FAES::EncryptData(Data.GetData(), static_cast<uint64>(Data.Num()), AesKey);
		Out = MoveTemp(Data);
	}

	bool Decrypt(const TArray<uint8>& Data, const FString& Key, bool bAnsiKey, TArray<uint8>& Out)
	{
		// Out is emptied before Data is copied into it, so the two must be different arrays.
		Out.Reset();
		FAES::FAESKey AesKey;
		if (!MakeKey(Key, bAnsiKey, AesKey))
		{
			return false;
		}
		Out = Data;
		if (Out.Num() % 16 != 0)
		{
			return true;
		}
		FAES::DecryptData(Out.GetData(), static_cast<uint64>(Out.Num()), AesKey);
		// Walks back over the fill to the marker. For five data bytes in one block, Last goes from
		// 15 down to 5, finds 0x80 there, and the array is cut to 5 bytes. If the last nonzero
		// byte is something else, the decrypted bytes are kept whole.
		int32 Last = Out.Num() - 1;
		while (Last >= 0 && Out[Last] == 0)
		{
			--Last;
		}
		if (Last >= 0 && Out[Last] == 0x80)
		{
			Out.SetNum(Last);
		}
		return true;
	}

	// Takes a T off the front in the machine's own byte order. When too few bytes are left it
	// returns zero and leaves the array alone, so a caller must check the length to tell this from
	// a real zero. With 6 bytes, the first int32 leaves 2, and a second gives 0 and still leaves
	// 2.
	template <typename T>
	T PopValue(TArray<uint8>& Binary)
	{
		if (Binary.Num() < static_cast<int32>(sizeof(T)))
		{
			return T{};
		}
		T Value;
		// Copied bytewise, since the array's front need not be aligned for T.
		std::memcpy(&Value, Binary.GetData(), sizeof(T));
		Binary.RemoveAt(0, static_cast<int32>(sizeof(T)));
		return Value;
	}
}

void USocketLibrary::CacheHost(const FString& HostsToCache)
{
	SecureSocketHosts::CacheInBackground(HostsToCache);
}

void USocketLibrary::CacheHosts(const TArray<FString>& HostsToCache)
{
	for (const FString& Host : HostsToCache)
	{
		// Each host gets a background task of its own, so the lookups may finish in any order.
		SecureSocketHosts::CacheInBackground(Host);
	}
}

bool USocketLibrary::IsValidIpAddress(const FString& Address)
{
	(void)Address;
	return true;
}

TArray<uint8> USocketLibrary::ToBinary_String(const FString& InString, bool bEncodeAsAnsi)
{
	// "AB" gives 41 42 00 in this form, and an empty string gives the single 00.
	if (bEncodeAsAnsi)
	{
		TArray<uint8> Bytes = AnsiBytes(InString);
		Bytes.Add(0);
		return Bytes;
	}
	TArray<uint8> Bytes;
	// Empty text gives no bytes in the wide form, not even a terminator, unlike the ANSI form
	// above.
	if (InString.IsEmpty())
	{
		return Bytes;
	}
	Bytes.Reserve(InString.Len() * 2 + 2);
	for (int32 I = 0; I < InString.Len(); ++I)
	{
		const uint16 Unit = static_cast<uint16>(InString[I]);
		// Low byte first on every platform: "A" becomes 41 00, followed by the terminator 00 00.
		Bytes.Add(uint8(Unit & 0xFF));
		Bytes.Add(uint8(Unit >> 8));
	}
	Bytes.Add(0);
	Bytes.Add(0);
	return Bytes;
}

FString USocketLibrary::ToString_Binary(const TArray<uint8>& Binary, EStringEncoding Encoding)
{
	if (Encoding == EStringEncoding::ANSICHAR)
	{
		return AnsiText(Binary.GetData(), Binary.Num());
	}
	std::u16string Text;
	// Every encoding other than ANSICHAR is read as two-byte units, low byte first. An odd last
	// byte is dropped, so 5 bytes give 2 units. A terminator in the data is not stripped but
	// becomes a U+0000 character.
	const int32 Units = Binary.Num() / 2;
	Text.reserve(static_cast<size_t>(Units));
	for (int32 I = 0; I < Units; ++I)
	{
		Text.push_back(static_cast<TCHAR>(Binary[2 * I] | (Binary[2 * I + 1] << 8)));
	}
	return FString(MoveTemp(Text));
}

uint8 USocketLibrary::PopByteFromBinary(TArray<uint8>& Binary)
{
	return PopValue<uint8>(Binary);
}

float USocketLibrary::PopFloatFromBinary(TArray<uint8>& Binary)
{
	return PopValue<float>(Binary);
}

int32 USocketLibrary::PopInt32FromBinary(TArray<uint8>& Binary)
{
	return PopValue<int32>(Binary);
}

int64 USocketLibrary::PopInt64FromBinary(TArray<uint8>& Binary)
{
	return PopValue<int64>(Binary);
}

FString USocketLibrary::PopStringFromBinary(TArray<uint8>& Binary, int32 Length)
{
	// A Length beyond the data takes what is there. Zero, a negative Length or an empty array
	// gives empty text and removes nothing.
	const int32 Count = Length < Binary.Num() ? Length : Binary.Num();
	if (Count <= 0)
	{
		return FString();
	}
	FString Text = AnsiText(Binary.GetData(), Count);
	Binary.RemoveAt(0, Count);
	return Text;
}

FString USocketLibrary::MD5_HashString(const FString& StringToHash)
{
	// Hashes the text without a terminator, so "A" is hashed as the one byte 41.
	const TArray<uint8> Bytes = AnsiBytes(StringToHash);
	return FMD5::HashBytes(Bytes.GetData(), static_cast<uint64>(Bytes.Num()));
}

FString USocketLibrary::MD5_HashBinary(const TArray<uint8>& BinaryToHash)
{
	return FMD5::HashBytes(BinaryToHash.GetData(), static_cast<uint64>(BinaryToHash.Num()));
}

// Each use defines the text and the binary hash for one SHA size. The text form goes through
// ToBinary_String and so includes the zero terminator: "A" is hashed as 41 00, which differs from
// hashing the bare byte with the binary form.
#define KESTO_SHA_FUNCTIONS(Bits, Function, Size)                                                    \
	FString USocketLibrary::SHA##Bits##_HashString(const FString& StringToHash)                      \
	{                                                                                                \
		return ShaHex(Function, Size, ToBinary_String(StringToHash, true));                          \
	}                                                                                                \
	FString USocketLibrary::SHA##Bits##_HashBinary(const TArray<uint8>& BinaryToHash)                \
	{                                                                                                \
		return ShaHex(Function, Size, BinaryToHash);                                                 \
	}

// The third argument must be the digest length of the function beside it, because ShaHex prints
// that many bytes.
KESTO_SHA_FUNCTIONS(1, ::SHA1, SHA_DIGEST_LENGTH)
KESTO_SHA_FUNCTIONS(224, ::SHA224, SHA224_DIGEST_LENGTH)
KESTO_SHA_FUNCTIONS(256, ::SHA256, SHA256_DIGEST_LENGTH)
KESTO_SHA_FUNCTIONS(384, ::SHA384, SHA384_DIGEST_LENGTH)
KESTO_SHA_FUNCTIONS(512, ::SHA512, SHA512_DIGEST_LENGTH)
#undef KESTO_SHA_FUNCTIONS

void USocketLibrary::AesEncrypt(const FString& DataToEncrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutEncrypted)
{
	// The wide form with its terminator is what gets encrypted: "AB" is 6 bytes, which padding
	// brings to 16.
	Encrypt(ToBinary_String(DataToEncrypt, false), Key, bAnsiKey, OutEncrypted);
}

void USocketLibrary::AesEncryptBinary(const TArray<uint8>& DataToEncrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutEncrypted)
{
	Encrypt(DataToEncrypt, Key, bAnsiKey, OutEncrypted);
}

void USocketLibrary::AesDecrypt(const TArray<uint8>& DataToDecrypt, const FString& Key, bool bAnsiKey, FString& OutDecryptedData)
{
	TArray<uint8> Bytes;
	Decrypt(DataToDecrypt, Key, bAnsiKey, Bytes);
	OutDecryptedData = AnsiText(Bytes.GetData(), Bytes.Num());
}

void USocketLibrary::AesDecryptBinary(const TArray<uint8>& DataToDecrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutDecryptedData)
{
	Decrypt(DataToDecrypt, Key, bAnsiKey, OutDecryptedData);
}

FString USocketLibrary::Base64Encode(const FString& StringToEncode)
{
	// Encoded without a terminator, so "A" gives "QQ==".
	return FBase64::Encode(AnsiBytes(StringToEncode));
}

FString USocketLibrary::Base64EncodeBinary(const TArray<uint8>& BinaryToEncode)
{
	return FBase64::Encode(BinaryToEncode);
}

KESTO_IMPLEMENT_ENUM(ECertificateVerificationMethod, SECURESOCKET_PACKAGE)
{
	B.Value(ECertificateVerificationMethod::VERIFY_NONE, "VERIFY_NONE");
	B.Value(ECertificateVerificationMethod::VERIFY_PEER, "VERIFY_PEER");
}

KESTO_IMPLEMENT_ENUM(ETcpSocketProtocol, SECURESOCKET_PACKAGE)
{
	B.Value(ETcpSocketProtocol::IPv4, "IPv4");
	B.Value(ETcpSocketProtocol::IPv6, "IPv6");
}

KESTO_IMPLEMENT_ENUM(EGeneralSuccessFailBranchingPath, SECURESOCKET_PACKAGE)
{
	B.Value(EGeneralSuccessFailBranchingPath::Success, "Success");
	B.Value(EGeneralSuccessFailBranchingPath::Failed, "Failed");
}

KESTO_IMPLEMENT_ENUM(EStringEncoding, SECURESOCKET_PACKAGE)
{
	B.Value(EStringEncoding::ANSICHAR, "ANSICHAR");
	B.Value(EStringEncoding::UCS2CHAR, "UCS2CHAR");
	B.Value(EStringEncoding::WIDECHAR, "WIDECHAR");
}

KESTO_IMPLEMENT_CLASS(USocketLibrary, SECURESOCKET_PACKAGE, CLASS_None)
{
	// Functions that shorten their input or start a lookup are Call nodes, which run once at their
	// place in the graph. The others are Pure nodes, which Blueprint may evaluate again when their
	// output is read. The names in braces follow the order of the C++ parameters.
	constexpr EFunctionFlags Call = FUNC_BlueprintCallable;
	constexpr EFunctionFlags Pure = EFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&USocketLibrary::CacheHost>("CacheHost", Call, {"HostsToCache"});
	B.Function<&USocketLibrary::CacheHosts>("CacheHosts", Call, {"HostsToCache"});
	B.Function<&USocketLibrary::IsValidIpAddress>("IsValidIpAddress", Pure, {"Address"});
	B.Function<&USocketLibrary::ToBinary_String>("ToBinary_String", Pure, {"InString", "bEncodeAsAnsi"});
	B.Function<&USocketLibrary::ToString_Binary>("ToString_Binary", Pure, {"Binary", "Encoding"});
	B.Function<&USocketLibrary::PopByteFromBinary>("PopByteFromBinary", Call, {"Binary"});
	B.Function<&USocketLibrary::PopFloatFromBinary>("PopFloatFromBinary", Call, {"Binary"});
	B.Function<&USocketLibrary::PopInt32FromBinary>("PopInt32FromBinary", Call, {"Binary"});
	B.Function<&USocketLibrary::PopInt64FromBinary>("PopInt64FromBinary", Call, {"Binary"});
	B.Function<&USocketLibrary::PopStringFromBinary>("PopStringFromBinary", Call, {"Binary", "Length"});
	B.Function<&USocketLibrary::MD5_HashString>("MD5_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::MD5_HashBinary>("MD5_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::SHA1_HashString>("SHA1_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::SHA1_HashBinary>("SHA1_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::SHA224_HashString>("SHA224_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::SHA224_HashBinary>("SHA224_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::SHA256_HashString>("SHA256_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::SHA256_HashBinary>("SHA256_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::SHA384_HashString>("SHA384_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::SHA384_HashBinary>("SHA384_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::SHA512_HashString>("SHA512_HashString", Pure, {"StringToHash"});
	B.Function<&USocketLibrary::SHA512_HashBinary>("SHA512_HashBinary", Pure, {"BinaryToHash"});
	B.Function<&USocketLibrary::AesEncrypt>("AesEncrypt", Pure, {"DataToEncrypt", "Key", "bAnsiKey", "OutEncrypted"});
	B.Function<&USocketLibrary::AesEncryptBinary>("AesEncryptBinary", Pure, {"DataToEncrypt", "Key", "bAnsiKey", "OutEncrypted"});
	B.Function<&USocketLibrary::AesDecrypt>("AesDecrypt", Pure, {"DataToDecrypt", "Key", "bAnsiKey", "OutDecryptedData"});
	B.Function<&USocketLibrary::AesDecryptBinary>("AesDecryptBinary", Pure, {"DataToDecrypt", "Key", "bAnsiKey", "OutDecryptedData"});
	B.Function<&USocketLibrary::Base64Encode>("Base64Encode", Pure, {"StringToEncode"});
	B.Function<&USocketLibrary::Base64EncodeBinary>("Base64EncodeBinary", Pure, {"BinaryToEncode"});
}
