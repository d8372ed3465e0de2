#pragma once

// The process-wide rand/srand pair. The product was built against the classic
// C runtime generator (15-bit output), and world generation continues one
// sequence across many users, so we carry our own copy of that generator
// instead of the system's (whose range and sequence differ).

#include <initializer_list>
#include <vector>

#include "CoreTypes.h"

class FCRand
{
public:
	static constexpr int32 Max = 32767;

	// state = state * 214013 + 2531011; the value is bits 16..30 of the new state.
	static int32 Rand();
	// The next draw continues from Seed (the initial state is 1).
	static void Srand(uint32 Seed);

	// Number of draws made so far, scripted ones included; lets tests check the
	// draw order and that a path draws nothing.
	static uint64 GetDrawCount();

	// For tests: while alive, Rand() returns these values in order (then goes back
	// to the generator, whose state the script leaves untouched).
	class FScopedScript
	{
	public:
		FScopedScript(std::initializer_list<int32> Values);
		explicit FScopedScript(std::vector<int32> Values);
		~FScopedScript();
		FScopedScript(const FScopedScript&) = delete;
		FScopedScript& operator=(const FScopedScript&) = delete;
		// Values not yet drawn.
		int32 Remaining() const;
	};
};
