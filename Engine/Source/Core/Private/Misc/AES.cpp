/*
 * Encrypts or decrypts a buffer in place with AES-256 in ECB mode through OpenSSL; both public
 * calls share one routine and differ only in the direction flag.
 */
#include "Misc/AES.h"

#include <openssl/evp.h>

namespace
{
	bool Process(uint8* Contents, uint64 NumBytes, const FAES::FAESKey& Key, bool bEncrypt)
	{
		if (NumBytes % FAES::AESBlockSize != 0) return false;
		EVP_CIPHER_CTX* Ctx = EVP_CIPHER_CTX_new();
		bool bOk = Ctx && EVP_CipherInit_ex(Ctx, EVP_aes_256_ecb(), nullptr, Key.Key, nullptr, bEncrypt ? 1 : 0) == 1;
		if (bOk) EVP_CIPHER_CTX_set_padding(Ctx, 0);
		while (bOk && NumBytes > 0)
		{
			// The update call takes an int length, so larger buffers go through in pieces of 2^30
			// bytes, a whole number of blocks. A failure midway leaves earlier pieces already
			// converted.
			const int Chunk = int(NumBytes > (uint64(1) << 30) ? (uint64(1) << 30) : NumBytes);
			int OutLen = 0;
			bOk = EVP_CipherUpdate(Ctx, Contents, &OutLen, Contents, Chunk) == 1 && OutLen == Chunk;
			Contents += Chunk;
			NumBytes -= uint64(Chunk);
		}
		EVP_CIPHER_CTX_free(Ctx);
		return bOk;
	}
}

bool FAES::EncryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key)
{
	return Process(Contents, NumBytes, Key, true);
}

bool FAES::DecryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key)
{
	return Process(Contents, NumBytes, Key, false);
}
