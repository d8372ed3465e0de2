#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "SecureSocketTypes.h"

// Host caching, text and byte conversion, digests, AES and Base64 for content.
class USocketLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(USocketLibrary, UBlueprintFunctionLibrary)

public:
	// Resolves the name on a worker thread and keeps its first address in the host-name
	// cache, so later connects and sends to it need no query.
	static void CacheHost(const FString& HostsToCache);
	static void CacheHosts(const TArray<FString>& HostsToCache);
	// True for every text (content relies on it; it checks nothing).
	static bool IsValidIpAddress(const FString& Address);

	// 8-bit: one byte per UTF-16 code unit ('?' above U+007F, U+0000 kept) and one zero byte.
	// Otherwise: the code units little-endian and two zero bytes; empty text gives no bytes.
	static TArray<uint8> ToBinary_String(const FString& InString, bool bEncodeAsAnsi);
	// ANSICHAR: each byte one character, 0x80-0xFF as U+FF80-U+FFFF. UCS2CHAR/WIDECHAR:
	// little-endian code units, an odd last byte ignored.
	static FString ToString_Binary(const TArray<uint8>& Binary, EStringEncoding Encoding);
	// Too short an array: 0 and the array unchanged.
	static uint8 PopByteFromBinary(TArray<uint8>& Binary);
	static float PopFloatFromBinary(TArray<uint8>& Binary);
	static int32 PopInt32FromBinary(TArray<uint8>& Binary);
	static int64 PopInt64FromBinary(TArray<uint8>& Binary);
	static FString PopStringFromBinary(TArray<uint8>& Binary, int32 Length);

	// MD5 in lowercase over the 8-bit characters (no terminator); the SHA family in
	// uppercase over ToBinary_String(Text, true), terminator included.
	static FString MD5_HashString(const FString& StringToHash);
	static FString MD5_HashBinary(const TArray<uint8>& BinaryToHash);
	static FString SHA1_HashString(const FString& StringToHash);
	static FString SHA1_HashBinary(const TArray<uint8>& BinaryToHash);
	static FString SHA224_HashString(const FString& StringToHash);
	static FString SHA224_HashBinary(const TArray<uint8>& BinaryToHash);
	static FString SHA256_HashString(const FString& StringToHash);
	static FString SHA256_HashBinary(const TArray<uint8>& BinaryToHash);
	static FString SHA384_HashString(const FString& StringToHash);
	static FString SHA384_HashBinary(const TArray<uint8>& BinaryToHash);
	static FString SHA512_HashString(const FString& StringToHash);
	static FString SHA512_HashBinary(const TArray<uint8>& BinaryToHash);

	// AES-256-ECB; the key is the text's bytes (ToBinary_String without its terminator)
	// repeated to 32 bytes. A key with no bytes gives an empty output.
	static void AesEncrypt(const FString& DataToEncrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutEncrypted);
	static void AesEncryptBinary(const TArray<uint8>& DataToEncrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutEncrypted);
	static void AesDecrypt(const TArray<uint8>& DataToDecrypt, const FString& Key, bool bAnsiKey, FString& OutDecryptedData);
	static void AesDecryptBinary(const TArray<uint8>& DataToDecrypt, const FString& Key, bool bAnsiKey, TArray<uint8>& OutDecryptedData);

	static FString Base64Encode(const FString& StringToEncode);
	static FString Base64EncodeBinary(const TArray<uint8>& BinaryToEncode);
};
