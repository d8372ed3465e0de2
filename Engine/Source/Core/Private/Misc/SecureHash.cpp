/*
 * Computes MD5 and SHA-1 digests through OpenSSL and converts them to and from hex text. Each
 * hasher owns one digest context, which takes bytes in Update and is restarted by Final, so the
 * object can hash another message. FMD5 hands its digest straight to the caller, while FSHA1 keeps
 * it for GetHash until the next Final or Reset. File hashing feeds an FMD5 in blocks and yields an
 * invalid hash when reading fails.
 */
#include "Misc/SecureHash.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "Serialization/Archive.h"

namespace
{
	// Fetched once: an implicit fetch on every init is what makes small digests slow.
	const EVP_MD* FetchDigest(const char* Name)
	{
		EVP_MD* Digest = EVP_MD_fetch(nullptr, Name, nullptr);
		checkf(Digest != nullptr, TEXT("OpenSSL offers no digest named %s"), *FString(Name));
		return Digest;
	}

	const EVP_MD* Md5Digest()
	{
		// A function-local static is initialised once, even with several threads. The fetched
		// digest is shared by all FMD5 contexts and never freed.
		static const EVP_MD* Digest = FetchDigest("MD5");
		return Digest;
	}

	const EVP_MD* Sha1Digest()
	{
		static const EVP_MD* Digest = FetchDigest("SHA1");
		return Digest;
	}

	EVP_MD_CTX* NewContext(const EVP_MD* Digest)
	{
		EVP_MD_CTX* Context = EVP_MD_CTX_new();
		check(Context != nullptr && EVP_DigestInit_ex2(Context, Digest, nullptr) == 1);
		return Context;
	}

	// Copies the running state, so the source and the copy can each continue from the same prefix
	// with different data.
	EVP_MD_CTX* CopyContext(void* Source)
	{
		EVP_MD_CTX* Context = EVP_MD_CTX_new();
		check(Context != nullptr && EVP_MD_CTX_copy_ex(Context, static_cast<EVP_MD_CTX*>(Source)) == 1);
		return Context;
	}

	void UpdateDigest(void* Context, const void* Data, uint64 Len)
	{
		// Empty input is skipped, so a null pointer is fine with length 0, as with an empty
		// vector's data.
		if (Len > 0)
		{
			check(EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(Context), Data, static_cast<size_t>(Len)) == 1);
		}
	}

	// Out must have room for the whole digest: 16 bytes for MD5, 20 for SHA-1.
	void FinalAndRestart(void* Context, const EVP_MD* Digest, uint8* Out)
	{
		EVP_MD_CTX* Ctx = static_cast<EVP_MD_CTX*>(Context);
		unsigned int Size = 0;
		check(EVP_DigestFinal_ex(Ctx, Out, &Size) == 1);
		// A finalised context accepts no more data until it is initialised again; this starts the
		// next message.
		check(EVP_DigestInit_ex2(Ctx, Digest, nullptr) == 1);
	}

	FMD5Hash HashArchive(FArchive& Ar)
	{
		FMD5 Md5;
		std::vector<uint8> Buffer(256 * 1024);
		// Reads as many bytes as the total size without seeking, so the archive should stand at
		// its start. With 600 KB the steps are 256, 256 and 88 KB.
		int64 Remaining = Ar.TotalSize();
		while (Remaining > 0 && !Ar.IsError())
		{
			const int64 Step = Remaining < static_cast<int64>(Buffer.size()) ? Remaining : static_cast<int64>(Buffer.size());
			Ar.Serialize(Buffer.data(), Step);
			Md5.Update(Buffer.data(), static_cast<uint64>(Step));
			Remaining -= Step;
		}
		FMD5Hash Hash;
		// An error in the last block ends the loop with Remaining at 0, so the error flag is
		// tested again. An empty archive passes and gets the digest of no data; a negative size
		// does not.
		if (!Ar.IsError() && Remaining == 0)
		{
			Hash.Set(Md5);
		}
		return Hash;
	}
}

FMD5::FMD5() : Context(NewContext(Md5Digest()))
{
}

FMD5::~FMD5()
{
	EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(Context));
}

FMD5::FMD5(const FMD5& Other) : Context(CopyContext(Other.Context))
{
}

FMD5& FMD5::operator=(const FMD5& Other)
{
	if (this != &Other)
	{
		check(EVP_MD_CTX_copy_ex(static_cast<EVP_MD_CTX*>(Context), static_cast<EVP_MD_CTX*>(Other.Context)) == 1);
	}
	return *this;
}

void FMD5::Update(const uint8* Input, uint64 InputLen)
{
	UpdateDigest(Context, Input, InputLen);
}

void FMD5::Final(uint8* Digest)
{
	FinalAndRestart(Context, Md5Digest(), Digest);
}

FString FMD5::HashAnsiString(const TCHAR* String)
{
	const FTCHARToANSI Ansi(String);
	// The digest covers the converted narrow bytes, not the TCHARs in memory.
	return HashBytes(reinterpret_cast<const uint8*>(Ansi.Get()), static_cast<uint64>(Ansi.Length()));
}

FString FMD5::HashBytes(const uint8* Input, uint64 InputLen)
{
	FMD5 Md5;
	Md5.Update(Input, InputLen);
	uint8 Digest[DigestSize];
	Md5.Final(Digest);
	return BytesToHexLower(Digest, DigestSize);
}

FMD5Hash FMD5Hash::HashFile(const TCHAR* Filename)
{
	std::unique_ptr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename));
	// A file that cannot be opened gives a default hash, the same result as a null archive below.
	return Reader ? HashArchive(*Reader) : FMD5Hash();
}

FMD5Hash FMD5Hash::HashFileFromArchive(FArchive* Ar)
{
	return Ar ? HashArchive(*Ar) : FMD5Hash();
}

bool operator==(const FMD5Hash& A, const FMD5Hash& B)
{
	// Two invalid hashes are equal whatever their bytes hold; a valid one never equals an invalid
	// one.
	return A.bIsValid == B.bIsValid && (!A.bIsValid || std::memcmp(A.Bytes, B.Bytes, FMD5::DigestSize) == 0);
}

FString LexToString(const FMD5Hash& Hash)
{
	return Hash.IsValid() ? BytesToHexLower(Hash.GetBytes(), Hash.GetSize()) : FString();
}

FString FSHAHash::ToString() const
{
	return BytesToHex(Hash, sizeof(Hash));
}

void FSHAHash::FromString(const FString& Src)
{
	// Cleared first, so text of the wrong length or with a non-hex character leaves all zeros. The
	// whole text is checked before conversion, which rules out a half-filled hash.
	std::memset(Hash, 0, sizeof(Hash));
	if (Src.Len() != 2 * static_cast<int32>(sizeof(Hash)))
	{
		return;
	}
	for (TCHAR Ch : Src.GetView())
	{
		if (!CheckTCharIsHex(Ch))
		{
			return;
		}
	}
	HexToBytes(Src, Hash);
}

bool operator==(const FSHAHash& X, const FSHAHash& Y)
{
	return std::memcmp(X.Hash, Y.Hash, sizeof(X.Hash)) == 0;
}

uint32 GetTypeHash(const FSHAHash& InKey)
{
	uint32 Result;
	// The leading digest bytes are already well spread, so they serve as the table hash. The value
	// depends on the machine's byte order and is not fit for storage.
	std::memcpy(&Result, InKey.Hash, sizeof(Result));
	return Result;
}

FString LexToString(const FSHAHash& Hash)
{
	return Hash.ToString();
}

FSHA1::FSHA1() : Context(NewContext(Sha1Digest()))
{
}

FSHA1::~FSHA1()
{
	EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(Context));
}

FSHA1::FSHA1(const FSHA1& Other) : Context(CopyContext(Other.Context))
{
	std::memcpy(Digest, Other.Digest, sizeof(Digest));
}

FSHA1& FSHA1::operator=(const FSHA1& Other)
{
	if (this != &Other)
	{
		check(EVP_MD_CTX_copy_ex(static_cast<EVP_MD_CTX*>(Context), static_cast<EVP_MD_CTX*>(Other.Context)) == 1);
		std::memcpy(Digest, Other.Digest, sizeof(Digest));
	}
	return *this;
}

void FSHA1::Reset()
{
	// Drops data added so far and clears the stored digest; Final restarts the context too but
	// keeps the digest.
	check(EVP_DigestInit_ex2(static_cast<EVP_MD_CTX*>(Context), Sha1Digest(), nullptr) == 1);
	std::memset(Digest, 0, sizeof(Digest));
}

void FSHA1::Update(const uint8* Data, uint64 Len)
{
	UpdateDigest(Context, Data, Len);
}

// Len counts characters, not bytes.
void FSHA1::UpdateWithString(const TCHAR* Data, uint32 Len)
{
	std::vector<uint8> Bytes;
	Bytes.reserve(static_cast<size_t>(Len) * 2);
	for (uint32 Index = 0; Index < Len; ++Index)
	{
		// Low byte first on every host, so the digest does not depend on byte order: 'A' adds
		// 0x41, then 0x00.
		Bytes.push_back(static_cast<uint8>(Data[Index] & 0xFF));
		Bytes.push_back(static_cast<uint8>(Data[Index] >> 8));
	}
	Update(Bytes.data(), Bytes.size());
}

void FSHA1::Final()
{
	FinalAndRestart(Context, Sha1Digest(), Digest);
}

void FSHA1::GetHash(uint8* Dest) const
{
	// Copies what the last Final stored; data added since then is not included.
	std::memcpy(Dest, Digest, sizeof(Digest));
}

FSHAHash FSHA1::Finalize()
{
	Final();
	FSHAHash Result;
	GetHash(Result.Hash);
	return Result;
}

void FSHA1::HashBuffer(const void* Data, uint64 DataSize, uint8* OutHash)
{
	FSHA1 Sha;
	Sha.Update(static_cast<const uint8*>(Data), DataSize);
	Sha.Final();
	Sha.GetHash(OutHash);
}
