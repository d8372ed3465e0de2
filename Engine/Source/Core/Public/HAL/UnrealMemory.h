#pragma once

// FMemory: the engine allocator. Blocks come from posix_memalign with at least
// 16-byte alignment; a request for zero bytes gets a one-byte block. The global
// allocation operators of the programs forward here.

#include <cstring>

#include "CoreTypes.h"

struct FMemory
{
	static constexpr uint32 DefaultAlignment = 16;

	// nullptr when the system has no memory left. Alignment 0 means the default;
	// other values are rounded up to a power of two of at least 16.
	static void* Malloc(SIZE_T Count, uint32 Alignment = DefaultAlignment);
	static void* MallocZeroed(SIZE_T Count, uint32 Alignment = DefaultAlignment);
	// Keeps the contents up to the smaller size. Realloc(nullptr, n) allocates;
	// Realloc(p, 0) frees p and answers nullptr.
	static void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = DefaultAlignment);
	static void Free(void* Original);
	// The usable size of a block from Malloc (at least what was asked for).
	static SIZE_T GetAllocSize(void* Original);

	// Blocks handed out by Malloc (and Realloc) since the start; for tests.
	static uint64 GetAllocationCount();
	static uint64 GetFreeCount();

	static void* Memmove(void* Dest, const void* Src, SIZE_T Count) { return Count ? std::memmove(Dest, Src, Count) : Dest; }
	static int32 Memcmp(const void* Buf1, const void* Buf2, SIZE_T Count) { return Count ? std::memcmp(Buf1, Buf2, Count) : 0; }
	static void* Memset(void* Dest, uint8 Char, SIZE_T Count) { return Count ? std::memset(Dest, Char, Count) : Dest; }
	static void* Memzero(void* Dest, SIZE_T Count) { return Memset(Dest, 0, Count); }
	static void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return Count ? std::memcpy(Dest, Src, Count) : Dest; }
	static void* BigBlockMemcpy(void* Dest, const void* Src, SIZE_T Count) { return Memcpy(Dest, Src, Count); }
	static void* StreamingMemcpy(void* Dest, const void* Src, SIZE_T Count) { return Memcpy(Dest, Src, Count); }
	static void Memswap(void* Ptr1, void* Ptr2, SIZE_T Size);
	template <typename T>
	static void Memzero(T& Src) { Memzero(&Src, sizeof(T)); }
	template <typename T>
	static void Memset(T& Src, uint8 ValueToSet) { Memset(&Src, ValueToSet, sizeof(T)); }
	template <typename T>
	static void Memcpy(T& Dest, const T& Src) { Memcpy(&Dest, &Src, sizeof(T)); }

	// The C runtime's own allocator, bypassing the engine's.
	static void* SystemMalloc(SIZE_T Size);
	static void SystemFree(void* Ptr);
};
