/*
 * Turns built-in types, pointers and enums into 32-bit hashes and mixes two hashes into one. Wider
 * or indirect types are reduced to the simpler overloads: double to uint64, enums to their
 * underlying type, pointers to PointerHash.
 */
#pragma once

// GetTypeHash overloads used by TSet and TMap. Integer hashes are the value
// itself, as in the engine; strings and names hash without regard to case.

#include <cstring>
#include <type_traits>

#include "CoreTypes.h"

// The arguments play different roles, so swapping them generally changes the result. Arithmetic
// wraps at 32 bits by design.
constexpr uint32 HashCombine(uint32 A, uint32 C)
{
	uint32 B = 0x9e3779b9;
	A += B;
	A -= B; A -= C; A ^= (C >> 13);
	B -= C; B -= A; B ^= (A << 8);
	C -= A; C -= B; C ^= (B >> 13);
	A -= B; A -= C; A ^= (C >> 12);
	B -= C; B -= A; B ^= (A << 16);
	C -= A; C -= B; C ^= (B >> 5);
	A -= B; A -= C; A ^= (C >> 3);
	B -= C; B -= A; B ^= (A << 10);
	C -= A; C -= B; C ^= (B >> 15);
	return C;
}

// Also depends on order: (1, 0) gives 0x9e3779f8 and (0, 1) gives 0x9e3779ba.
constexpr uint32 HashCombineFast(uint32 A, uint32 B)
{
	return A ^ (B + 0x9e3779b9 + (A << 6) + (A >> 2));
}

inline uint32 PointerHash(const void* Key)
{
	// Drops the four low bits, which are zero in 16-byte aligned addresses: 0x1000 and 0x1010
	// become 0x100 and 0x101.
	const UPTRINT PtrInt = reinterpret_cast<UPTRINT>(Key) >> 4;
	// Widened to 64 bits first, since shifting a 32-bit value by 32 is undefined.
	return static_cast<uint32>(PtrInt) ^ static_cast<uint32>(static_cast<uint64>(PtrInt) >> 32);
}

constexpr uint32 GetTypeHash(const uint8 A) { return A; }
constexpr uint32 GetTypeHash(const int8 A) { return static_cast<uint32>(A); }
constexpr uint32 GetTypeHash(const uint16 A) { return A; }
constexpr uint32 GetTypeHash(const int16 A) { return static_cast<uint32>(A); }
constexpr uint32 GetTypeHash(const int32 A) { return static_cast<uint32>(A); }
constexpr uint32 GetTypeHash(const uint32 A) { return A; }
// Values below 2^32 hash to themselves; 0x100000002 gives 2 + 1 * 23 = 25.
constexpr uint32 GetTypeHash(const uint64 A) { return static_cast<uint32>(A) + (static_cast<uint32>(A >> 32) * 23); }
constexpr uint32 GetTypeHash(const int64 A) { return GetTypeHash(static_cast<uint64>(A)); }
// Can stand beside the int64 overload only because int64 is a distinct type from long long.
constexpr uint32 GetTypeHash(const long long A) { return GetTypeHash(static_cast<uint64>(A)); }
constexpr uint32 GetTypeHash(const unsigned long long A) { return GetTypeHash(static_cast<uint64>(A)); }
constexpr uint32 GetTypeHash(const bool A) { return A ? 1u : 0u; }
constexpr uint32 GetTypeHash(const char A) { return static_cast<uint32>(static_cast<unsigned char>(A)); }
constexpr uint32 GetTypeHash(const char16_t A) { return A; }
constexpr uint32 GetTypeHash(const char32_t A) { return A; }

inline uint32 GetTypeHash(const float Value)
{
	uint32 Bits;
	// Copies the bit pattern without breaking aliasing rules; 1.0f hashes to 0x3f800000.
	std::memcpy(&Bits, &Value, sizeof(Bits));
	return Bits;
}

inline uint32 GetTypeHash(const double Value)
{
	uint64 Bits;
	std::memcpy(&Bits, &Value, sizeof(Bits));
	return GetTypeHash(Bits);
}

inline uint32 GetTypeHash(const void* A) { return PointerHash(A); }

// Hashes the address and not what it points at.
template <typename T>
inline uint32 GetTypeHash(T* A)
{
	return PointerHash(A);
}

template <typename EnumType>
constexpr std::enable_if_t<std::is_enum_v<EnumType>, uint32> GetTypeHash(EnumType E)
{
	return GetTypeHash(static_cast<std::underlying_type_t<EnumType>>(E));
}
