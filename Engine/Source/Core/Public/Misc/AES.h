#pragma once

// AES-256 in ECB mode over whole 16-byte blocks (packages, byte-array helpers).

#include "CoreTypes.h"

#include <cstring>

struct FAES
{
	static constexpr uint32 AESBlockSize = 16;

	struct FAESKey
	{
		static constexpr int32 KeySize = 32;
		uint8 Key[KeySize];

		FAESKey() { Reset(); }
		void Reset() { std::memset(Key, 0, sizeof(Key)); }
		// A key of all zero bytes counts as no key.
		bool IsValid() const
		{
			for (uint8 B : Key)
			{
				if (B != 0) return true;
			}
			return false;
		}
		friend bool operator==(const FAESKey& X, const FAESKey& Y) { return std::memcmp(X.Key, Y.Key, sizeof(X.Key)) == 0; }
	};

	// NumBytes must be a multiple of AESBlockSize; otherwise nothing is changed and the
	// answer is false.
	static bool EncryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key);
	static bool DecryptData(uint8* Contents, uint64 NumBytes, const FAESKey& Key);
};
