/*
 * Holds display text as a finished string and turns numbers into such text the moment they are
 * passed in. The variadic Format wraps each argument in an FFormatArgumentValue, whose
 * constructors send numbers through FText::AsNumber, then hands the collected array to the array
 * overload, so substitution deals only with ready text. The literal macros produce the same kind
 * of object through the static factories, and the namespace and key given to them play no part in
 * the result.
 */
#pragma once

// FText: display text. Here a thin wrapper over FString with culture-invariant
// behaviour: one culture ("en"), numbers grouped with ',' and '.' as decimal
// separator, ordered "{0}" format arguments.

#include <initializer_list>
#include <type_traits>

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "UObject/NameTypes.h"

enum class ETextComparisonLevel
{
	Default,
	Primary,
	Secondary,
	Tertiary,
	Quaternary,
	Quinary
};

// Unscoped, so the enumerators are visible without a qualifier, as the default of RoundingMode
// relies on; their names therefore also occupy the enclosing scope.
enum ERoundingMode
{
	HalfToEven,
	HalfFromZero,
	HalfToZero,
	FromZero,
	ToZero,
	ToNegativeInfinity,
	ToPositiveInfinity,
};

struct FNumberFormattingOptions
{
	bool AlwaysSign = false;
	bool UseGrouping = true;
	ERoundingMode RoundingMode = HalfToEven;
	int32 MinimumIntegralDigits = 1;
	int32 MaximumIntegralDigits = 324;
	int32 MinimumFractionalDigits = 0;
	int32 MaximumFractionalDigits = 3;

	// Each setter returns the object itself so that calls can be chained, and stores its value
	// unchecked: keeping a minimum at or below its maximum is up to the caller.
	FNumberFormattingOptions& SetAlwaysSign(bool In) { AlwaysSign = In; return *this; }
	FNumberFormattingOptions& SetUseGrouping(bool In) { UseGrouping = In; return *this; }
	FNumberFormattingOptions& SetRoundingMode(ERoundingMode In) { RoundingMode = In; return *this; }
	FNumberFormattingOptions& SetMinimumIntegralDigits(int32 In) { MinimumIntegralDigits = In; return *this; }
	FNumberFormattingOptions& SetMaximumIntegralDigits(int32 In) { MaximumIntegralDigits = In; return *this; }
	FNumberFormattingOptions& SetMinimumFractionalDigits(int32 In) { MinimumFractionalDigits = In; return *this; }
	FNumberFormattingOptions& SetMaximumFractionalDigits(int32 In) { MaximumFractionalDigits = In; return *this; }

	static const FNumberFormattingOptions& DefaultWithGrouping();
	static const FNumberFormattingOptions& DefaultNoGrouping();
};

// Declared ahead because FText::Format names the array type, while the class itself stores an
// FText by value and so can only be defined after FText.
class FFormatArgumentValue;
using FFormatOrderedArguments = TArray<FFormatArgumentValue>;

class FText
{
public:
	FText() = default;

	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText FromName(const FName& Name);
	static FText AsCultureInvariant(const FString& String);
	static FText AsCultureInvariant(FText Text) { return Text; }
	static const FText& GetEmpty();

	// The culture's number format: grouping ',' and at most three fractional digits.
	static FText AsNumber(int32 Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(uint32 Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(int64 Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(uint64 Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(float Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsNumber(double Val, const FNumberFormattingOptions* Options = nullptr);
	static FText AsPercent(double Val, const FNumberFormattingOptions* Options = nullptr);

	// "{0}", "{1}" ... replaced by the arguments; a missing argument leaves the
	// placeholder as written; "`{" stands for a literal brace.
	static FText Format(const FText& Pattern, const FFormatOrderedArguments& Arguments);
	// The constraint drops this overload when an argument is itself an argument array. A non-const
	// array would otherwise bind better here than to the const reference above, and be wrapped as
	// a single argument. With no arguments the fold is false, so Format(Pattern) is accepted and
	// passes an empty array.
	template <typename... ArgTypes,
		typename = std::enable_if_t<!(std::is_same_v<std::decay_t<ArgTypes>, FFormatOrderedArguments> || ...)>>
	static FText Format(const FText& Pattern, ArgTypes&&... Args);

	// The reference points into this object, so it must not outlive the text; BuildSourceString
	// gives a copy instead.
	const FString& ToString() const { return String; }
	FString BuildSourceString() const { return String; }
	bool IsEmpty() const { return String.IsEmpty(); }
	bool IsEmptyOrWhitespace() const;
	bool IsNumeric() const { return String.IsNumeric(); }
	bool IsCultureInvariant() const { return true; }
	bool IsTransient() const { return false; }
	bool ShouldGatherForLocalization() const { return false; }

	// ASCII letters only, like the rest of the culture-invariant layer.
	FText ToUpper() const;
	FText ToLower() const;
	FText TrimPreceding() const { return FromString(String.TrimStart()); }
	FText TrimTrailing() const { return FromString(String.TrimEnd()); }
	FText TrimPrecedingAndTrailing() const { return FromString(String.TrimStartAndEnd()); }

	bool EqualTo(const FText& Other, ETextComparisonLevel ComparisonLevel = ETextComparisonLevel::Default) const;
	bool EqualToCaseIgnored(const FText& Other) const { return String.Equals(Other.String, ESearchCase::IgnoreCase); }
	// Compares characters, case included, not object identity: two texts built separately from
	// "Play" are identical.
	bool IdenticalTo(const FText& Other) const { return String.Equals(Other.String, ESearchCase::CaseSensitive); }
	int32 CompareTo(const FText& Other) const { return String.Compare(Other.String, ESearchCase::CaseSensitive); }
	int32 CompareToCaseIgnored(const FText& Other) const { return String.Compare(Other.String, ESearchCase::IgnoreCase); }

private:
	// Explicit and private, so a bare FString never turns into display text silently; callers go
	// through FromString or another factory.
	explicit FText(FString InString) : String(MoveTemp(InString)) {}
	FString String;
};

using FTextFormat = FText;

class FFormatArgumentValue
{
public:
	FFormatArgumentValue(const FText& InText) : Text(InText) {}
	FFormatArgumentValue(FText&& InText) : Text(MoveTemp(InText)) {}
	// Implicit, so numbers can be given to Format directly. They take the default number format,
	// 1234567 becoming "1,234,567"; for other options pass the result of FText::AsNumber.
	FFormatArgumentValue(int32 Value) : Text(FText::AsNumber(Value)) {}
	FFormatArgumentValue(uint32 Value) : Text(FText::AsNumber(Value)) {}
	FFormatArgumentValue(int64 Value) : Text(FText::AsNumber(Value)) {}
	FFormatArgumentValue(uint64 Value) : Text(FText::AsNumber(Value)) {}
	FFormatArgumentValue(float Value) : Text(FText::AsNumber(Value)) {}
	FFormatArgumentValue(double Value) : Text(FText::AsNumber(Value)) {}

	const FText& GetText() const { return Text; }
	FString ToFormattedString() const { return Text.ToString(); }

private:
	FText Text;
};

template <typename... ArgTypes, typename>
FText FText::Format(const FText& Pattern, ArgTypes&&... Args)
{
	FFormatOrderedArguments Arguments;
	// Room for all arguments is taken once; the comma fold then appends left to right, so the
	// first argument lands at index 0, where "{0}" looks for it.
	Arguments.Reserve(static_cast<int32>(sizeof...(Args)));
	(Arguments.Emplace(Forward<ArgTypes>(Args)), ...);
	// Arguments is a non-const array, so the constraint on this template is also what makes this
	// call reach the array overload rather than itself.
	return Format(Pattern, Arguments);
}

inline FString LexToString(const FText& Text)
{
	return Text.ToString();
}

// Localised literals: the namespace and key are dropped, the source text kept.
#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::FromString(FString(TEXT(InTextLiteral)))
// Needs no LOCTEXT_NAMESPACE. The text must be a string literal because TEXT pastes a prefix onto
// it.
#define LOCTEXT(InKey, InTextLiteral) FText::FromString(FString(TEXT(InTextLiteral)))
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(FString(TEXT(InTextLiteral)))
