/*
 * Wraps OpenSSL's EVP contexts for AES-256-ECB and SHA-1. A cipher object is fixed to one key and
 * direction and can process successive runs of whole blocks; if its setup failed, Process returns
 * false. A hasher collects data through Update until Final returns the digest and starts it
 * afresh.
 */
#include "PakCrypto.h"

#include <openssl/evp.h>

#include <climits>

namespace PakCrypto
{
	struct FAes::FImpl
	{
		EVP_CIPHER_CTX* Ctx = nullptr;
		bool bReady = false;
	};

	FAes::FAes(const FPakAesKey& Key, bool bEncrypt) : Impl(std::make_unique<FImpl>())
	{
		Impl->Ctx = EVP_CIPHER_CTX_new();
		if (Impl->Ctx && EVP_CipherInit_ex(Impl->Ctx, EVP_aes_256_ecb(), nullptr, Key.data(), nullptr, bEncrypt ? 1 : 0) == 1)
		{
			// With padding on, EVP would hold back the last block when decrypting, and OutLen
			// would differ from Chunk.
			EVP_CIPHER_CTX_set_padding(Impl->Ctx, 0);
			Impl->bReady = true;
		}
	}

	FAes::~FAes()
	{
		EVP_CIPHER_CTX_free(Impl->Ctx);
	}

	bool FAes::Process(uint8_t* Data, size_t Len)
	{
		if (!Impl->bReady || Len % PakFormat::AesBlockSize != 0) return false;
		while (Len > 0)
		{
			// EVP takes lengths as int, so large buffers go in pieces of 2^30 bytes, a multiple of
			// the AES block.
			const int Chunk = int(Len > size_t(1) << 30 ? size_t(1) << 30 : Len);
			int OutLen = 0;
			if (EVP_CipherUpdate(Impl->Ctx, Data, &OutLen, Data, Chunk) != 1 || OutLen != Chunk) return false;
			Data += Chunk;
			Len -= size_t(Chunk);
		}
		return true;
	}

	struct FSha1::FImpl
	{
		EVP_MD_CTX* Ctx = nullptr;
	};

	FSha1::FSha1() : Impl(std::make_unique<FImpl>())
	{
		Impl->Ctx = EVP_MD_CTX_new();
		EVP_DigestInit_ex(Impl->Ctx, EVP_sha1(), nullptr);
	}

	FSha1::~FSha1()
	{
		EVP_MD_CTX_free(Impl->Ctx);
	}

	void FSha1::Update(const void* Data, size_t Len)
	{
		EVP_DigestUpdate(Impl->Ctx, Data, Len);
	}

	FPakHash FSha1::Final()
	{
		FPakHash Out{};
		unsigned int Len = 0;
		EVP_DigestFinal_ex(Impl->Ctx, Out.data(), &Len);
		EVP_DigestInit_ex(Impl->Ctx, EVP_sha1(), nullptr);
		return Out;
	}

	FPakHash Sha1(const void* Data, size_t Len)
	{
		FSha1 Hasher;
		Hasher.Update(Data, Len);
		return Hasher.Final();
	}
}
