// The process-wide allocation operators of the programs: every form forwards to
// FMemory. Plain forms ask for the default 16-byte alignment, aligned forms for
// theirs; zero bytes get a one-byte block (FMemory does that).

#include <cstddef>
#include <new>

#include "HAL/UnrealMemory.h"

namespace
{
	// Gets a block from FMemory::Malloc and keeps to the standard's contract for a throwing
	// operator new: when no memory comes back, the installed new-handler runs and the request is
	// made again. It returns only with a block, so the throwing forms below pass the pointer on
	// without testing it for null.
	void* AllocateOrThrow(std::size_t Size, std::size_t Alignment)
	{
		for (;;)
		{
			if (void* Ptr = FMemory::Malloc(Size, static_cast<uint32>(Alignment)))
			{
				return Ptr;
			}
			// Read anew on each round, since a handler may free memory, install another handler or
			// remove itself; with none installed, the failure throws.
			std::new_handler Handler = std::get_new_handler();
			if (!Handler)
			{
				throw std::bad_alloc();
			}
			Handler();
		}
	}

	// Shares the retry loop above, so the new-handler also runs for nothrow requests. Whatever
	// leaves the loop, bad_alloc or an exception of the handler's own, has to become null here,
	// because letting it out of a noexcept function would end the program.
	void* AllocateNoThrow(std::size_t Size, std::size_t Alignment) noexcept
	{
		try
		{
			return AllocateOrThrow(Size, Alignment);
		}
		catch (...)
		{
			return nullptr;
		}
	}
}

void* operator new(std::size_t Size) { return AllocateOrThrow(Size, FMemory::DefaultAlignment); }
void* operator new[](std::size_t Size) { return AllocateOrThrow(Size, FMemory::DefaultAlignment); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return AllocateNoThrow(Size, FMemory::DefaultAlignment); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return AllocateNoThrow(Size, FMemory::DefaultAlignment); }
void* operator new(std::size_t Size, std::align_val_t Alignment) { return AllocateOrThrow(Size, static_cast<std::size_t>(Alignment)); }
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return AllocateOrThrow(Size, static_cast<std::size_t>(Alignment)); }
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return AllocateNoThrow(Size, static_cast<std::size_t>(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return AllocateNoThrow(Size, static_cast<std::size_t>(Alignment));
}

// No delete form passes on its size or alignment: FMemory::Free gets just the pointer, whichever
// form the compiler picks.
void operator delete(void* Ptr) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr) noexcept { FMemory::Free(Ptr); }
void operator delete(void* Ptr, const std::nothrow_t&) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr, const std::nothrow_t&) noexcept { FMemory::Free(Ptr); }
void operator delete(void* Ptr, std::size_t) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr, std::size_t) noexcept { FMemory::Free(Ptr); }
void operator delete(void* Ptr, std::align_val_t) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr, std::align_val_t) noexcept { FMemory::Free(Ptr); }
void operator delete(void* Ptr, std::size_t, std::align_val_t) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr, std::size_t, std::align_val_t) noexcept { FMemory::Free(Ptr); }
void operator delete(void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { FMemory::Free(Ptr); }
void operator delete[](void* Ptr, std::align_val_t, const std::nothrow_t&) noexcept { FMemory::Free(Ptr); }
