/*
 * Produces pseudo-random integers from one process-wide generator state, which a test can override
 * with a scripted list. Rand counts the draw, tries the script, and advances the generator only
 * when the script yields nothing. Scripted draws thus count but leave the generator's sequence
 * where it was.
 */
#include "Math/CRand.h"

#include <atomic>
#include <mutex>

namespace
{
	std::atomic<uint32> GState{1};
	std::atomic<uint64> GDrawCount{0};

	// The script is rare and test-only; a mutex around it keeps Rand() lock-free
	// in the ordinary case (one relaxed load of the flag).
	std::atomic<bool> GScriptActive{false};
	std::mutex GScriptMutex;
	std::vector<int32> GScript;
	size_t GScriptNext = 0;

	bool TryScripted(int32& OutValue)
	{
		if (!GScriptActive.load(std::memory_order_acquire))
		{
			return false;
		}
		std::lock_guard<std::mutex> Lock(GScriptMutex);
		// Tested under the lock, as the script may have ended since the flag was read. A used-up
		// script falls back to the generator.
		if (GScriptNext >= GScript.size())
		{
			return false;
		}
		OutValue = GScript[GScriptNext++];
		return true;
	}
}

int32 FCRand::Rand()
{
	GDrawCount.fetch_add(1, std::memory_order_relaxed);
	int32 Scripted = 0;
	if (TryScripted(Scripted))
	{
		return Scripted;
	}
	uint32 Old = GState.load(std::memory_order_relaxed);
	uint32 New = 0;
	do
	{
		// Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, and its
		// bits 16 to 30 give 41. A failed exchange reloads Old, so the retry starts from the
		// current state.
		New = Old * 214013u + 2531011u;
	} while (!GState.compare_exchange_weak(Old, New, std::memory_order_relaxed));
	return static_cast<int32>((New >> 16) & 0x7FFFu);
}

void FCRand::Srand(uint32 Seed)
{
	GState.store(Seed, std::memory_order_relaxed);
}

uint64 FCRand::GetDrawCount()
{
	return GDrawCount.load(std::memory_order_relaxed);
}

FCRand::FScopedScript::FScopedScript(std::initializer_list<int32> Values)
	: FScopedScript(std::vector<int32>(Values))
{
}

FCRand::FScopedScript::FScopedScript(std::vector<int32> Values)
{
	std::lock_guard<std::mutex> Lock(GScriptMutex);
	// Scripts don't nest: a new one replaces the current list, and the end of either scope clears
	// it.
	GScript = std::move(Values);
	GScriptNext = 0;
	GScriptActive.store(true, std::memory_order_release);
}

FCRand::FScopedScript::~FScopedScript()
{
	std::lock_guard<std::mutex> Lock(GScriptMutex);
	GScriptActive.store(false, std::memory_order_release);
	GScript.clear();
	GScriptNext = 0;
}

int32 FCRand::FScopedScript::Remaining() const
{
	std::lock_guard<std::mutex> Lock(GScriptMutex);
	return static_cast<int32>(GScript.size() - GScriptNext);
}
