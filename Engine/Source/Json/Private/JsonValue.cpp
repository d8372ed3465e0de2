/*
 * Holds the conversions shared by all kinds of JSON value, and their comparison. The As getters
 * call the matching TryGet form and answer a default when it fails, and the integer forms all run
 * through TryGetInteger. These build on the few conversions that each value class supplies itself,
 * some of them at the end. CompareEqual walks two trees together and treats a null pointer inside
 * a container as a JSON null.
 */
#include "Dom/JsonValue.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "Dom/JsonObject.h"
#include "Misc/CString.h"

namespace
{
	bool IsIntegerToken(const FString& Text)
	{
		return JsonText::IsNumberToken(Text) && !Text.Contains(TEXT("."), ESearchCase::CaseSensitive) &&
			!Text.Contains(TEXT("e"), ESearchCase::IgnoreCase);
	}

	// The nearest integer of the type, from the exact digits when the number has them
	// (so 64-bit values beyond 2^53 are not rounded through a double).
	template <typename IntType>
	bool TryGetInteger(const FJsonValue& Value, IntType& Out)
	{
		FString Text;
		// The checked token is plain digits with an optional minus, so strtoll and strtoull below
		// read all of it. Strings, fractions and exponents take the double path further down.
		if (Value.Type == EJson::Number && Value.TryGetString(Text) && IsIntegerToken(Text))
		{
			const std::string Ascii(TCHAR_TO_UTF8(*Text));
			// strtoll and strtoull report overflow through errno but never clear it, so an old
			// ERANGE would make a good number fail.
			errno = 0;
			if constexpr (std::numeric_limits<IntType>::is_signed)
			{
				const long long Parsed = std::strtoll(Ascii.c_str(), nullptr, 10);
				// The second and third tests serve the narrower types: 300 fits a long long but is
				// refused for int8.
				if (errno == ERANGE || Parsed < std::numeric_limits<IntType>::min() || Parsed > std::numeric_limits<IntType>::max())
				{
					return false;
				}
				Out = static_cast<IntType>(Parsed);
			}
			else
			{
				// strtoull accepts a minus sign and wraps the result, so "-1" would become the
				// largest value. Only "-0", the text of a negative zero, is let through.
				if (Ascii[0] == '-')
				{
					return Ascii == "-0" ? (Out = 0, true) : false;
				}
				const unsigned long long Parsed = std::strtoull(Ascii.c_str(), nullptr, 10);
				if (errno == ERANGE || Parsed > std::numeric_limits<IntType>::max())
				{
					return false;
				}
				Out = static_cast<IntType>(Parsed);
			}
			return true;
		}
		double Number = 0.0;
		// NaN must be stopped here: it compares false with both bounds below and would reach the
		// cast.
		if (!Value.TryGetNumber(Number) || std::isnan(Number))
		{
			return false;
		}
		// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For unsigned types -0.4
		// becomes a zero and passes.
		Number = std::round(Number);
		// Both bounds are exact powers of two as doubles.
		const double Lowest = static_cast<double>(std::numeric_limits<IntType>::min());
		// The upper bound is exclusive because the largest int64 has no exact double: it would
		// round up to 2^63 and let that value into the cast. For int32, digits is 31 and the bound
		// is 2147483648.
		const double UpperExclusive = std::ldexp(1.0, std::numeric_limits<IntType>::digits);
		if (Number < Lowest || Number >= UpperExclusive)
		{
			return false;
		}
		Out = static_cast<IntType>(Number);
		return true;
	}

	// Gives a null pointer something to be compared as, so callers can pass references. The static
	// value outlives every call.
	const FJsonValue& OrNull(const FJsonValue* Value)
	{
		static const FJsonValueNull Null;
		return Value ? *Value : static_cast<const FJsonValue&>(Null);
	}

	const TArray<TSharedPtr<FJsonValue>>& EmptyArray()
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		return Empty;
	}
}

double FJsonValue::AsNumber() const
{
	double Number = 0.0;
	return TryGetNumber(Number) ? Number : 0.0;
}

FString FJsonValue::AsString() const
{
	FString String;
	return TryGetString(String) ? String : FString();
}

bool FJsonValue::AsBool() const
{
	bool Bool = false;
	return TryGetBool(Bool) && Bool;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	return TryGetArray(Array) ? *Array : EmptyArray();
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	// Static, since the result is a reference that must stay valid after the call.
	static const TSharedPtr<FJsonObject> None;
	const TSharedPtr<FJsonObject>* Object = nullptr;
	return TryGetObject(Object) ? *Object : None;
}

bool FJsonValue::TryGetNumber(float& OutNumber) const
{
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		return false;
	}
	OutNumber = static_cast<float>(Number);
	return true;
}

bool FJsonValue::TryGetNumber(int8& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int16& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int32& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(int64& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint8& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint16& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint32& OutNumber) const { return TryGetInteger(*this, OutNumber); }
bool FJsonValue::TryGetNumber(uint64& OutNumber) const { return TryGetInteger(*this, OutNumber); }

bool FJsonValue::CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs)
{
	// Kinds are not converted into each other: the number 1 and the string "1" differ.
	if (Lhs.Type != Rhs.Type)
	{
		return Lhs.IsNull() && Rhs.IsNull();
	}
	switch (Lhs.Type)
	{
	case EJson::None:
	case EJson::Null:
		return true;
	case EJson::String:
		return Lhs.AsString().Equals(Rhs.AsString(), ESearchCase::CaseSensitive);
	case EJson::Number:
	{
		FString A;
		FString B;
		// Integers are compared by their digits first, because 9007199254740992 and
		// 9007199254740993 are the same double.
		if (Lhs.TryGetString(A) && Rhs.TryGetString(B) && IsIntegerToken(A) && IsIntegerToken(B))
		{
			int64 IA = 0;
			int64 IB = 0;
			uint64 UA = 0;
			uint64 UB = 0;
			if (Lhs.TryGetNumber(IA) && Rhs.TryGetNumber(IB))
			{
				return IA == IB;
			}
			// Reached when at least one number does not fit int64; it settles pairs that both fit
			// uint64. A mixed pair, such as -1 and 18446744073709551615, goes on to the double
			// comparison.
			if (Lhs.TryGetNumber(UA) && Rhs.TryGetNumber(UB))
			{
				return UA == UB;
			}
		}
		return Lhs.AsNumber() == Rhs.AsNumber();
	}
	case EJson::Boolean:
		return Lhs.AsBool() == Rhs.AsBool();
	case EJson::Array:
	{
		const TArray<TSharedPtr<FJsonValue>>& A = Lhs.AsArray();
		const TArray<TSharedPtr<FJsonValue>>& B = Rhs.AsArray();
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 I = 0; I < A.Num(); ++I)
		{
			if (!CompareEqual(OrNull(A[I].Get()), OrNull(B[I].Get())))
			{
				return false;
			}
		}
		return true;
	}
	case EJson::Object:
	{
		const TSharedPtr<FJsonObject>& A = Lhs.AsObject();
		const TSharedPtr<FJsonObject>& B = Rhs.AsObject();
		// Two missing objects are equal, a missing and a present one are not.
		if (!A.IsValid() || !B.IsValid())
		{
			return A.IsValid() == B.IsValid();
		}
		// Keys are unique, so equal counts and finding each key of A in B show that the two hold
		// the same fields. Their order plays no part.
		if (A->Values.Num() != B->Values.Num())
		{
			return false;
		}
		for (const auto& Pair : A->Values)
		{
			const TSharedPtr<FJsonValue>* Other = B->Values.Find(Pair.Key);
			if (!Other || !CompareEqual(OrNull(Pair.Value.Get()), OrNull(Other->Get())))
			{
				return false;
			}
		}
		return true;
	}
	}
	// Each case above returns, so only a Type outside the listed kinds gets here.
	return false;
}

bool FJsonValueString::TryGetNumber(double& OutNumber) const
{
	return JsonText::ParseNumber(Value, OutNumber);
}

bool FJsonValueString::TryGetBool(bool& OutBool) const
{
	// Succeeds for any text, so a false result does not show whether the string was meant as a
	// boolean.
	OutBool = FCString::ToBool(*Value);
	return true;
}

bool FJsonValueNumber::TryGetString(FString& OutString) const
{
	// Integral doubles come out without a point, 5.0 as "5", which is what lets TryGetInteger and
	// CompareEqual treat them as integers.
	OutString = JsonText::NumberToString(Value);
	return true;
}

bool FJsonValueNumberString::TryGetNumber(double& OutNumber) const
{
	return JsonText::ParseNumber(Value, OutNumber);
}

bool FJsonValueNumberString::TryGetBool(bool& OutBool) const
{
	double Number = 0.0;
	// Text that does not parse gives false in OutBool, as zero does, and the call still succeeds.
	OutBool = JsonText::ParseNumber(Value, Number) && Number != 0.0;
	return true;
}
