/*
 * Edge behaviour of FMemory is pinned down here: zero sizes, odd alignments, null pointers, and
 * the allocation and free counters. The counters are compared with a value read just before the
 * call, so earlier allocations in the process don't matter.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "HAL/UnrealMemory.h"

TEST(FMemoryTest, AlignmentZeroSizeAndCounts)
{
	struct FCase
	{
		SIZE_T Size;
		uint32 Alignment;
		SIZE_T ExpectedAlignment;
	};
	// In these rows the requested alignment is raised to at least 16 and then rounded up to a
	// power of two: 4 becomes 16, 48 becomes 64, and 64 stays.
	const FCase Cases[] = {{0, 16, 16}, {1, 0, 16}, {13, 4, 16}, {100, 64, 64}, {3, 48, 64}, {4096, 4096, 4096}};
	for (const FCase& C : Cases)
	{
		const uint64 Before = FMemory::GetAllocationCount();
		void* Ptr = FMemory::Malloc(C.Size, C.Alignment);
		ASSERT_NE(Ptr, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(Ptr) % C.ExpectedAlignment, 0u) << C.Size << " " << C.Alignment;
		EXPECT_GE(FMemory::GetAllocSize(Ptr), C.Size == 0 ? SIZE_T(1) : C.Size);
		EXPECT_EQ(FMemory::GetAllocationCount(), Before + 1);
		FMemory::Free(Ptr);
	}
	FMemory::Free(nullptr);
	EXPECT_EQ(FMemory::GetAllocSize(nullptr), 0u);
}

TEST(FMemoryTest, ReallocKeepsContentsAndHandlesTheEnds)
{
	uint8* Ptr = static_cast<uint8*>(FMemory::Realloc(nullptr, 8));
	ASSERT_NE(Ptr, nullptr);
	for (uint8 i = 0; i < 8; ++i)
	{
		Ptr[i] = i;
	}
	Ptr = static_cast<uint8*>(FMemory::Realloc(Ptr, 1000, 128));
	ASSERT_NE(Ptr, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Ptr) % 128, 0u);
	for (uint8 i = 0; i < 8; ++i)
	{
		EXPECT_EQ(Ptr[i], i);
	}
	Ptr = static_cast<uint8*>(FMemory::Realloc(Ptr, 3));
	EXPECT_EQ(Ptr[2], 2);
	// Shrinking to zero frees the block and returns null. Ptr dangles from then on, so no Free
	// follows.
	const uint64 Frees = FMemory::GetFreeCount();
	EXPECT_EQ(FMemory::Realloc(Ptr, 0), nullptr);
	EXPECT_EQ(FMemory::GetFreeCount(), Frees + 1);

	uint8* Zeroed = static_cast<uint8*>(FMemory::MallocZeroed(64));
	for (int32 i = 0; i < 64; ++i)
	{
		EXPECT_EQ(Zeroed[i], 0);
	}
	FMemory::Free(Zeroed);
}

TEST(FMemoryTest, ByteOperations)
{
	uint8 A[4] = {1, 2, 3, 4};
	uint8 B[4] = {9, 8, 7, 6};
	FMemory::Memswap(A, B, 4);
	EXPECT_EQ(A[0], 9);
	EXPECT_EQ(B[3], 4);
	EXPECT_LT(FMemory::Memcmp(B, A, 4), 0);
	FMemory::Memzero(A);
	EXPECT_EQ(A[1], 0);
	// Only two bytes are set, so B[2] keeps the 3 that the swap brought over from A.
	FMemory::Memset(B, 0xAB, 2);
	EXPECT_EQ(B[1], 0xAB);
	EXPECT_EQ(B[2], 3);
	// Zero-length operations accept null pointers.
	EXPECT_EQ(FMemory::Memcpy(nullptr, nullptr, 0), nullptr);
	EXPECT_EQ(FMemory::Memcmp(nullptr, nullptr, 0), 0);
}
