// Checks that the replaced allocation operators serve every form through
// FMemory. Run by CTest; exits non-zero on the first broken form.

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "HAL/UnrealMemory.h"

namespace
{
	// Failed checks are counted rather than ending the run, so one run reports each of them; main
	// turns the count into the exit code.
	int GFailures = 0;

	void Expect(bool bCondition, const char* What)
	{
		if (!bCondition)
		{
			std::fprintf(stderr, "AllocOperatorsCheck: %s\n", What);
			++GFailures;
		}
	}

	// Runs one new/delete pair and expects each counter to rise by exactly one. Nothing else may
	// allocate or free through FMemory between the readings, so the name stays a plain C string
	// and the callbacks do no more than the call under test.
	template <typename AllocateFn, typename ReleaseFn>
	void CheckForm(const char* Name, std::size_t Alignment, AllocateFn Allocate, ReleaseFn Release)
	{
		const uint64_t AllocsBefore = FMemory::GetAllocationCount();
		const uint64_t FreesBefore = FMemory::GetFreeCount();
		void* Ptr = Allocate();
		Expect(Ptr != nullptr, Name);
		Expect(FMemory::GetAllocationCount() == AllocsBefore + 1, Name);
		Expect(reinterpret_cast<std::uintptr_t>(Ptr) % Alignment == 0, Name);
		Release(Ptr);
		Expect(FMemory::GetFreeCount() == FreesBefore + 1, Name);
	}

	// Its alignment of 64 exceeds the usual default for new, so new FWide() picks the align_val_t
	// form.
	struct alignas(64) FWide
	{
		char Bytes[64];
	};
}

int main()
{
	CheckForm("new of 0 bytes", 16, [] { return ::operator new(0); }, [](void* P) { ::operator delete(P); });
	CheckForm("new of 1 byte", 16, [] { return ::operator new(1); }, [](void* P) { ::operator delete(P, std::size_t(1)); });
	CheckForm("new[] of 13 bytes", 16, [] { return ::operator new[](13); }, [](void* P) { ::operator delete[](P); });
	CheckForm("nothrow new", 16, [] { return ::operator new(7, std::nothrow); }, [](void* P) { ::operator delete(P, std::nothrow); });
	CheckForm("nothrow new[]", 16, [] { return ::operator new[](7, std::nothrow); }, [](void* P) { ::operator delete[](P, std::nothrow); });
	// A block of 3 bytes still has to start on a multiple of 256: the alignment can't be derived
	// from the size.
	CheckForm("aligned new", 256, [] { return ::operator new(3, std::align_val_t(256)); },
		[](void* P) { ::operator delete(P, std::align_val_t(256)); });
	CheckForm("aligned new[]", 128, [] { return ::operator new[](300, std::align_val_t(128)); },
		[](void* P) { ::operator delete[](P, std::size_t(300), std::align_val_t(128)); });
	CheckForm("aligned nothrow new", 64, [] { return ::operator new(1, std::align_val_t(64), std::nothrow); },
		[](void* P) { ::operator delete(P, std::align_val_t(64), std::nothrow); });
	CheckForm("new-expression of an over-aligned type", 64, [] { return static_cast<void*>(new FWide()); },
		[](void* P) { delete static_cast<FWide*>(P); });

	// Zero-byte blocks are distinct.
	void* A = ::operator new(0);
	// A must still be live here: once freed, its address could be handed out again.
	void* B = ::operator new(0);
	Expect(A != B, "two zero-byte blocks are distinct");
	::operator delete(A);
	::operator delete(B);

	// The standard library's allocations go the same way.
	const uint64_t Before = FMemory::GetAllocationCount();
	{
		std::vector<std::string> Strings(10, std::string(100, 'x'));
		Expect(Strings.back().size() == 100, "vector of strings");
	}
	// Ten strings of 100 characters, too long for the usual inline string buffers, and the
	// vector's array make 11; the temporary string they are copied from adds one more, hence >=
	// and not ==.
	Expect(FMemory::GetAllocationCount() >= Before + 11, "standard containers allocate through FMemory");

	if (GFailures == 0)
	{
		std::printf("AllocOperatorsCheck: all forms go through FMemory\n");
	}
	return GFailures == 0 ? 0 : 1;
}
