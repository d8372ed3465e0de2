#pragma once

#include <atomic>

#include "CoreTypes.h"

// A flag shared between threads (sequentially consistent).
class FThreadSafeBool
{
public:
	FThreadSafeBool(bool bValue = false) : Value(bValue) {}

	operator bool() const { return Value.load(); }
	bool operator==(bool bOther) const { return Value.load() == bOther; }
	bool operator!=(bool bOther) const { return Value.load() != bOther; }
	FThreadSafeBool& operator=(bool bNewValue)
	{
		Value.store(bNewValue);
		return *this;
	}
	// Sets the flag and answers what it was.
	bool AtomicSet(bool bNewValue) { return Value.exchange(bNewValue); }

private:
	std::atomic<bool> Value;
};
