/*
 * Hands out aligned heap blocks from posix_memalign and counts successful allocations and non-null
 * frees in two relaxed atomics. Malloc is the base: MallocZeroed and Realloc go through it, and
 * Realloc releases the old block through Free, so a successful resize adds one to both counters.
 * SystemMalloc and SystemFree go straight to the C heap and leave the counters alone.
 */
#include "HAL/UnrealMemory.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace
{
	std::atomic<uint64> GAllocations{0};
	std::atomic<uint64> GFrees{0};

	// Doubles from the default until the request is met: from a default of 16, a request of 40
	// would give 64.
	SIZE_T EffectiveAlignment(uint32 Alignment)
	{
		SIZE_T Result = FMemory::DefaultAlignment;
		while (Result < Alignment && Result != 0)
		{
			Result <<= 1;
		}
		return Result;
	}
}

void* FMemory::Malloc(SIZE_T Count, uint32 Alignment)
{
	void* Ptr = nullptr;
	const SIZE_T Align = EffectiveAlignment(Alignment);
	// A zero-byte request still asks for one byte, so the result is a real block that must be
	// freed.
	if (Align == 0 || posix_memalign(&Ptr, Align, Count ? Count : 1) != 0)
	{
		return nullptr;
	}
	GAllocations.fetch_add(1, std::memory_order_relaxed);
	return Ptr;
}

void* FMemory::MallocZeroed(SIZE_T Count, uint32 Alignment)
{
	void* Ptr = Malloc(Count, Alignment);
	if (Ptr)
	{
		Memzero(Ptr, Count);
	}
	return Ptr;
}

void* FMemory::Realloc(void* Original, SIZE_T Count, uint32 Alignment)
{
	if (!Original)
	{
		return Malloc(Count, Alignment);
	}
	if (Count == 0)
	{
		Free(Original);
		return nullptr;
	}
	void* Result = Malloc(Count, Alignment);
	if (!Result)
	{
		// The original block stays valid, as with realloc.
		return nullptr;
	}
	// Only the bytes both blocks hold are copied; reading Count bytes from a smaller original
	// would run past its end.
	const SIZE_T OldSize = malloc_usable_size(Original);
	Memcpy(Result, Original, OldSize < Count ? OldSize : Count);
	Free(Original);
	return Result;
}

void FMemory::Free(void* Original)
{
	if (Original)
	{
		GFrees.fetch_add(1, std::memory_order_relaxed);
		std::free(Original);
	}
}

SIZE_T FMemory::GetAllocSize(void* Original)
{
	return Original ? malloc_usable_size(Original) : 0;
}

uint64 FMemory::GetAllocationCount()
{
	return GAllocations.load(std::memory_order_relaxed);
}

uint64 FMemory::GetFreeCount()
{
	return GFrees.load(std::memory_order_relaxed);
}

void FMemory::Memswap(void* Ptr1, void* Ptr2, SIZE_T Size)
{
	uint8* A = static_cast<uint8*>(Ptr1);
	uint8* B = static_cast<uint8*>(Ptr2);
	for (SIZE_T i = 0; i < Size; ++i)
	{
		const uint8 Tmp = A[i];
		A[i] = B[i];
		B[i] = Tmp;
	}
}

void* FMemory::SystemMalloc(SIZE_T Size)
{
	return std::malloc(Size);
}

void FMemory::SystemFree(void* Ptr)
{
	std::free(Ptr);
}
