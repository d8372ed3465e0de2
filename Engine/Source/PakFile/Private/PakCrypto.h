// AES-256-ECB and SHA-1 for the container, over OpenSSL's EVP interface.
#pragma once

#include "PakEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PakCrypto
{
	// Encrypts or decrypts Len bytes in place; Len must be a multiple of 16.
	class FAes
	{
	public:
		FAes(const FPakAesKey& Key, bool bEncrypt);
		~FAes();
		FAes(const FAes&) = delete;
		FAes& operator=(const FAes&) = delete;
		bool Process(uint8_t* Data, size_t Len);

	private:
		struct FImpl;
		std::unique_ptr<FImpl> Impl;
	};

	class FSha1
	{
	public:
		FSha1();
		~FSha1();
		FSha1(const FSha1&) = delete;
		FSha1& operator=(const FSha1&) = delete;
		void Update(const void* Data, size_t Len);
		FPakHash Final();

	private:
		struct FImpl;
		std::unique_ptr<FImpl> Impl;
	};

	FPakHash Sha1(const void* Data, size_t Len);
}
