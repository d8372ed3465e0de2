/*
 * Computes the plugin's number and vector results: sums, averages, extreme positions, rescaling,
 * clamping, nearest and farthest locations, and random arrays. Shared work sits in templates in
 * the unnamed namespace, and many public members only choose an element type for them; float
 * rescaling and clamping have their own bodies, which treat NaN separately. The Ref members change
 * the caller's array in place, and the by-value clamps are built on them.
 */
#include <limits>
#include <type_traits>

#include "SortPluginBPLibrary.h"
#include "SortPluginSearch.h"

namespace
{
	// A float result truncated toward zero into T; beyond T's range it stops at
	// the range's end (the plain conversion is undefined there).
	template <typename T>
	T TruncSaturated(float Value)
	{
		// For uint8, Lowest is 0 and Beyond is 256, so -3 gives 0, 255.9 gives 255 and 300 gives
		// 255.
		constexpr float Lowest = static_cast<float>(std::numeric_limits<T>::lowest());
		// 2^(bits - 1) for signed types, 2^bits for unsigned ones: every float
		// below it truncates into range.
		constexpr float Beyond =
			std::is_signed_v<T> ? -Lowest : static_cast<float>(std::numeric_limits<T>::max()) + 1.0f;
		if (Value != Value)
		{
			return T(0);
		}
		if (Value <= Lowest)
		{
			return std::numeric_limits<T>::lowest();
		}
		if (Value >= Beyond)
		{
			return std::numeric_limits<T>::max();
		}
		return static_cast<T>(Value);
	}

	// Index of the first element that Better prefers to all before it.
	template <typename T, typename BetterType>
	int32 ExtremeIndex(const TArray<T>& Array, BetterType Better)
	{
		if (Array.Num() == 0)
		{
			return INDEX_NONE;
		}
		// Better is a strict comparison in both callers, so among equal elements the first stays
		// held: the maximum of [4, 9, 9] is at index 1.
		int32 Held = 0;
		for (int32 Index = 1; Index < Array.Num(); ++Index)
		{
			if (Better(Array[Index], Array[Held]))
			{
				Held = Index;
			}
		}
		return Held;
	}

	template <typename T>
	int32 MaximumIndex(const TArray<T>& Array)
	{
		return ExtremeIndex(Array, [](const T& A, const T& B) { return A > B; });
	}

	template <typename T>
	int32 MinimumIndex(const TArray<T>& Array)
	{
		return ExtremeIndex(Array, [](const T& A, const T& B) { return A < B; });
	}

	template <typename T>
	float Average(const TArray<T>& Array)
	{
		float Sum = 0.0f;
		for (const T& Value : Array)
		{
			Sum += static_cast<float>(Value);
		}
		// The divisor 1 turns an empty array into 0 / 1 = 0 instead of a division by zero.
		return Sum / static_cast<float>(Array.Num() > 0 ? Array.Num() : 1);
	}

	// (x - s) * (1 / D) * (Max - Min) + Min in single precision, with s the
	// smallest element and D the greatest (1 when it is 0). The integer
	// differences are exact (computed wider than the element type).
	template <typename T, typename WideType>
	TArray<T> NormalizeIntegers(const TArray<T>& Array, T Min, T Max)
	{
		TArray<T> Result;
		if (Array.Num() == 0)
		{
			return Result;
		}
		const T Smallest = Array[MinimumIndex(Array)];
		const T Greatest = Array[MaximumIndex(Array)];
		const float Reciprocal = 1.0f / static_cast<float>(Greatest != 0 ? Greatest : T(1));
		// The wider type keeps Max - Min from overflowing. It also lets Min exceed Max for
		// unsigned elements: Span is then negative, and the results run downwards from Min.
		const float Span = static_cast<float>(static_cast<WideType>(Max) - static_cast<WideType>(Min));
		Result.Reserve(Array.Num());
		for (const T& Value : Array)
		{
			const float Offset = static_cast<float>(static_cast<WideType>(Value) - static_cast<WideType>(Smallest));
			// For [2, 4, 8] with Min 0 and Max 80, Reciprocal is 0.125 and Span is 80, so the
			// offsets 0, 2 and 6 become 0, 20 and 60. The divisor is the greatest element itself,
			// not its distance from the smallest.
			Result.Add(TruncSaturated<T>(Offset * Reciprocal * Span + static_cast<float>(Min)));
		}
		return Result;
	}

	// Only Min < Max changes anything; below Min becomes Min, above Max becomes Max.
	template <typename T>
	void ClampInPlace(TArray<T>& Array, T Min, T Max)
	{
		if (!(Min < Max))
		{
			return;
		}
		for (T& Value : Array)
		{
			if (Value < Min)
			{
				Value = Min;
			}
			else if (Value > Max)
			{
				Value = Max;
			}
		}
	}

	template <typename T>
	TArray<T> RandomIntegers(int32 Size, T MinValue, T MaxValue)
	{
		TArray<T> Result;
		if (Size < 1 || MaxValue < MinValue)
		{
			return Result;
		}
		Result.Reserve(Size);
		for (int32 I = 0; I < Size; ++I)
		{
			// RandRange includes both ends, so equal bounds fill the array with that one value.
			// Bytes are drawn as a wider integer, and the cast back loses nothing because the
			// bounds are bytes.
			Result.Add(static_cast<T>(FMath::RandRange(MinValue, MaxValue)));
		}
		return Result;
	}
}

// ---- statistics ----
float USortPluginBPLibrary::SumFloat(const TArray<float>& Array)
{
	float Sum = 0.0f;
	for (const float Value : Array)
	{
		Sum += Value;
	}
	return Sum;
}

int32 USortPluginBPLibrary::SumInt(const TArray<int32>& Array)
{
	// Unsigned addition wraps by definition, whereas overflow of a signed sum is undefined
	// behaviour. For 2147483647 and 1 the total is 2147483648, which the cast returns as
	// -2147483648.
	uint32 Sum = 0;
	for (const int32 Value : Array)
	{
		Sum += static_cast<uint32>(Value);
	}
	return static_cast<int32>(Sum);
}

float USortPluginBPLibrary::AverageByte(const TArray<uint8>& Array) { return Average(Array); }
float USortPluginBPLibrary::AverageFloat(const TArray<float>& Array) { return Average(Array); }
float USortPluginBPLibrary::AverageInteger(const TArray<int32>& Array) { return Average(Array); }
float USortPluginBPLibrary::AverageInteger64(const TArray<int64>& Array) { return Average(Array); }

int32 USortPluginBPLibrary::MaximumByteIndex(const TArray<uint8>& Array) { return MaximumIndex(Array); }
// A NaN loses each comparison: in first place it stays held to the end, and anywhere else it is
// passed over.
int32 USortPluginBPLibrary::MaximumFloatIndex(const TArray<float>& Array) { return MaximumIndex(Array); }
int32 USortPluginBPLibrary::MaximumIntegerIndex(const TArray<int32>& Array) { return MaximumIndex(Array); }
int32 USortPluginBPLibrary::MaximumInteger64Index(const TArray<int64>& Array) { return MaximumIndex(Array); }
int32 USortPluginBPLibrary::MinimumByteIndex(const TArray<uint8>& Array) { return MinimumIndex(Array); }
int32 USortPluginBPLibrary::MinimumFloatIndex(const TArray<float>& Array) { return MinimumIndex(Array); }
int32 USortPluginBPLibrary::MinimumIntegerIndex(const TArray<int32>& Array) { return MinimumIndex(Array); }
int32 USortPluginBPLibrary::MinimumInteger64Index(const TArray<int64>& Array) { return MinimumIndex(Array); }

TArray<uint8> USortPluginBPLibrary::MinMaxByteNormalization(const TArray<uint8>& Array, uint8 Min, uint8 Max)
{
	return NormalizeIntegers<uint8, int32>(Array, Min, Max);
}

TArray<int32> USortPluginBPLibrary::MinMaxIntegerNormalization(const TArray<int32>& Array, int32 Min, int32 Max)
{
	return NormalizeIntegers<int32, int64>(Array, Min, Max);
}

TArray<int64> USortPluginBPLibrary::MinMaxInteger64Normalization(const TArray<int64>& Array, int64 Min, int64 Max)
{
	// Two int64 values can differ by up to 2^64 - 1, which needs a type beyond 64 bits; the byte
	// and int32 versions get by with int32 and int64.
	return NormalizeIntegers<int64, __int128>(Array, Min, Max);
}

TArray<float> USortPluginBPLibrary::MinMaxFloatNormalization(const TArray<float>& Array, float Min, float Max)
{
	TArray<float> Result;
	if (Array.Num() == 0)
	{
		return Result;
	}
	const float Smallest = Array[MinimumIndex(Array)];
	const float Greatest = Array[MaximumIndex(Array)];
	// Greatest is NaN only when the first element is, since a later NaN is not chosen. Smallest is
	// then NaN as well, so each result is NaN whatever the divisor.
	const float Divisor = (Greatest == 0.0f || Greatest != Greatest) ? 1.0f : Greatest;
	const float Reciprocal = 1.0f / Divisor;
	Result.Reserve(Array.Num());
	for (const float Value : Array)
	{
		Result.Add((Value - Smallest) * Reciprocal * (Max - Min) + Min);
	}
	return Result;
}

// ---- clamping ----
#define SORTPLUGIN_VALUE_CLAMP(Kind, ElementType) \
	TArray<ElementType> USortPluginBPLibrary::Clamp##Kind(TArray<ElementType> Array, ElementType Min, ElementType Max) \
	{ \
		Clamp##Kind##Ref(Array, Min, Max); \
		return Array; \
	}

// Each of these takes its array by value and passes that copy to the matching Ref member, so the
// caller's array stays as it was.
SORTPLUGIN_VALUE_CLAMP(Byte, uint8)
SORTPLUGIN_VALUE_CLAMP(Integer, int32)
SORTPLUGIN_VALUE_CLAMP(Integer64, int64)
SORTPLUGIN_VALUE_CLAMP(Float, float)
#undef SORTPLUGIN_VALUE_CLAMP

void USortPluginBPLibrary::ClampByteRef(TArray<uint8>& Array, uint8 Min, uint8 Max) { ClampInPlace(Array, Min, Max); }
void USortPluginBPLibrary::ClampIntegerRef(TArray<int32>& Array, int32 Min, int32 Max) { ClampInPlace(Array, Min, Max); }
void USortPluginBPLibrary::ClampInteger64Ref(TArray<int64>& Array, int64 Min, int64 Max) { ClampInPlace(Array, Min, Max); }

void USortPluginBPLibrary::ClampFloatRef(TArray<float>& Array, float Min, float Max)
{
	// Runs unless Min >= Max, so a NaN bound lets it run; "not Min <= x" also
	// catches a NaN element.
	if (Min >= Max)
	{
		return;
	}
	// With NaN as Min the first test succeeds for every element, and all become NaN. With NaN as
	// Max the second test cannot succeed, so only the lower bound applies.
	for (float& Value : Array)
	{
		if (!(Min <= Value))
		{
			Value = Min;
		}
		else if (Value > Max)
		{
			Value = Max;
		}
	}
}

TArray<FVector> USortPluginBPLibrary::ClampVectorSize(TArray<FVector> Array, float MinSize, float MaxSize, bool bOnly2D)
{
	ClampVectorSizeRef(Array, MinSize, MaxSize, bOnly2D);
	return Array;
}

void USortPluginBPLibrary::ClampVectorSizeRef(TArray<FVector>& Array, float MinSize, float MaxSize, bool bOnly2D)
{
	if (!(MinSize < MaxSize))
	{
		return;
	}
	for (FVector& Vector : Array)
	{
		// Vectors already in range are skipped, so they keep their exact components instead of
		// being rescaled with rounding. For (3, 4, 12) and a range of 1 to 10, the 2D length is 5
		// and nothing changes, while the full length of 13 is scaled down to 10.
		const float Length = static_cast<float>(bOnly2D ? Vector.Size2D() : Vector.Size());
		if (MinSize <= Length && Length <= MaxSize)
		{
			continue;
		}
		// A zero vector has no direction to stretch, so it remains zero even below MinSize. The 2D
		// form leaves Z alone.
		Vector = bOnly2D ? Vector.GetClampedToSize2D(MinSize, MaxSize) : Vector.GetClampedToSize(MinSize, MaxSize);
	}
}

// ---- nearest and farthest ----
void USortPluginBPLibrary::ClosestLocation(const TArray<FVector>& Array, FVector Origin, FVector& Closest, float& Distance, int32& Index)
{
	SortPlugin::SearchExtreme(Array, [&Origin](const FVector& Element) { return static_cast<float>(FVector::Dist(Origin, Element)); }, Closest,
		Distance, Index, SortPlugin::Nearer);
}

void USortPluginBPLibrary::FarthestLocation(const TArray<FVector>& Array, FVector Origin, FVector& Farthest, float& Distance, int32& Index)
{
	SortPlugin::SearchExtreme(Array, [&Origin](const FVector& Element) { return static_cast<float>(FVector::Dist(Origin, Element)); }, Farthest,
		Distance, Index, SortPlugin::Farther);
}

// ---- random arrays ----
TArray<bool> USortPluginBPLibrary::RandomBoolean(int32 Size)
{
	TArray<bool> Result;
	for (int32 I = 0; I < Size; ++I)
	{
		// RandHelper(2) gives 0 or 1. A Size of 0 or less skips the loop and returns an empty
		// array.
		Result.Add(FMath::RandHelper(2) == 1);
	}
	return Result;
}

TArray<uint8> USortPluginBPLibrary::RandomByte(int32 Size, uint8 MinValue, uint8 MaxValue)
{
	return RandomIntegers<uint8>(Size, MinValue, MaxValue);
}

TArray<int32> USortPluginBPLibrary::RandomInteger(int32 Size, int32 MinValue, int32 MaxValue)
{
	return RandomIntegers<int32>(Size, MinValue, MaxValue);
}

TArray<int64> USortPluginBPLibrary::RandomInteger64(int32 Size, int64 MinValue, int64 MaxValue)
{
	return RandomIntegers<int64>(Size, MinValue, MaxValue);
}

TArray<float> USortPluginBPLibrary::RandomFloat(int32 Size, float MinValue, float MaxValue)
{
	TArray<float> Result;
	if (Size < 1 || MinValue > MaxValue)
	{
		return Result;
	}
	Result.Reserve(Size);
	for (int32 I = 0; I < Size; ++I)
	{
		Result.Add(FMath::FRand() * (MaxValue - MinValue) + MinValue);
	}
	return Result;
}

TArray<FVector> USortPluginBPLibrary::RandomVector(int32 Size, FVector MinValue, FVector MaxValue)
{
	TArray<FVector> Result;
	// One reversed axis is enough to reject the whole request, even if the other two are in order.
	if (Size < 1 || MinValue.X > MaxValue.X || MinValue.Y > MaxValue.Y || MinValue.Z > MaxValue.Z)
	{
		return Result;
	}
	const auto Component = [](double Lo, double Hi) { return static_cast<double>(FMath::FRand()) * (Hi - Lo) + Lo; };
	Result.Reserve(Size);
	for (int32 I = 0; I < Size; ++I)
	{
		// The draw order is part of the sequence content sees: Z, Y, then X.
		const double Z = Component(MinValue.Z, MaxValue.Z);
		const double Y = Component(MinValue.Y, MaxValue.Y);
		const double X = Component(MinValue.X, MaxValue.X);
		// The draws cannot move into this constructor call, because C++ leaves the evaluation
		// order of arguments open.
		Result.Add(FVector(X, Y, Z));
	}
	return Result;
}
