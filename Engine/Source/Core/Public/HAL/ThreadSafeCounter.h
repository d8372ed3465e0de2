#pragma once

#include <atomic>

#include "CoreTypes.h"

// A counter shared between threads. Increment and Decrement answer the new value;
// Add, Subtract and Set answer the old one, as the engine's counter does.
template <typename T>
class TThreadSafeCounter
{
public:
	TThreadSafeCounter() : Counter(0) {}
	TThreadSafeCounter(T Value) : Counter(Value) {}
	TThreadSafeCounter(const TThreadSafeCounter& Other) : Counter(Other.GetValue()) {}
	TThreadSafeCounter& operator=(const TThreadSafeCounter& Other)
	{
		Counter.store(Other.GetValue());
		return *this;
	}

	T Increment() { return Counter.fetch_add(1) + 1; }
	T Decrement() { return Counter.fetch_sub(1) - 1; }
	T Add(T Amount) { return Counter.fetch_add(Amount); }
	T Subtract(T Amount) { return Counter.fetch_sub(Amount); }
	T Set(T Value) { return Counter.exchange(Value); }
	T Reset() { return Counter.exchange(0); }
	T GetValue() const { return Counter.load(); }

private:
	std::atomic<T> Counter;
};

using FThreadSafeCounter = TThreadSafeCounter<int32>;
using FThreadSafeCounter64 = TThreadSafeCounter<int64>;
