#pragma once

// MD5 (RFC 1321) and SHA-1 (FIPS 180-4) over OpenSSL's digests, incremental.
// Text forms: FMD5's one-shot helpers give lowercase hexadecimal; FSHAHash::ToString
// gives uppercase.

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FArchive;

class FMD5
{
public:
	static constexpr int32 DigestSize = 16;

	FMD5();
	~FMD5();
	FMD5(const FMD5& Other);
	FMD5& operator=(const FMD5& Other);

	void Update(const uint8* Input, uint64 InputLen);
	// Writes the 16 digest bytes and starts a new, empty digest.
	void Final(uint8* Digest);

	// Lowercase hexadecimal MD5 of the text as 8-bit characters ('?' above 127).
	static FString HashAnsiString(const TCHAR* String);
	// Lowercase hexadecimal MD5 of the bytes.
	static FString HashBytes(const uint8* Input, uint64 InputLen);

private:
	void* Context;
};

struct FMD5Hash
{
	FMD5Hash() = default;

	bool IsValid() const { return bIsValid; }
	void Set(FMD5& MD5)
	{
		MD5.Final(Bytes);
		bIsValid = true;
	}
	const uint8* GetBytes() const { return Bytes; }
	int32 GetSize() const { return FMD5::DigestSize; }

	// The MD5 of a whole file, read in blocks; invalid when the file cannot be read.
	static FMD5Hash HashFile(const TCHAR* Filename);
	static FMD5Hash HashFileFromArchive(FArchive* Ar);

	friend bool operator==(const FMD5Hash& A, const FMD5Hash& B);
	friend bool operator!=(const FMD5Hash& A, const FMD5Hash& B) { return !(A == B); }

private:
	uint8 Bytes[FMD5::DigestSize] = {};
	bool bIsValid = false;
};

// Lowercase hexadecimal, empty for an invalid hash.
FString LexToString(const FMD5Hash& Hash);

struct FSHAHash
{
	uint8 Hash[20] = {};

	// 40 uppercase hexadecimal characters.
	FString ToString() const;
	// Reads 40 hexadecimal characters (either case); anything else leaves the hash zero.
	void FromString(const FString& Src);

	friend bool operator==(const FSHAHash& X, const FSHAHash& Y);
	friend bool operator!=(const FSHAHash& X, const FSHAHash& Y) { return !(X == Y); }
	friend uint32 GetTypeHash(const FSHAHash& InKey);
};

FString LexToString(const FSHAHash& Hash);

class FSHA1
{
public:
	static constexpr int32 DigestSize = 20;

	FSHA1();
	~FSHA1();
	FSHA1(const FSHA1& Other);
	FSHA1& operator=(const FSHA1& Other);

	// Starts a new, empty digest.
	void Reset();
	void Update(const uint8* Data, uint64 Len);
	// The UTF-16 code units of the text, little-endian, as bytes.
	void UpdateWithString(const TCHAR* Data, uint32 Len);
	// Ends the digest; GetHash then gives it until the next Reset.
	void Final();
	void GetHash(uint8* Dest) const;
	// Final() and the hash in one step.
	FSHAHash Finalize();

	static void HashBuffer(const void* Data, uint64 DataSize, uint8* OutHash);

private:
	void* Context;
	uint8 Digest[DigestSize] = {};
};
