/*
 * Builds display text: numbers and percentages, patterns with numbered placeholders, and case
 * conversion. Integer overloads widen to 64 bits and meet in FormatUnsigned, floating-point ones
 * in FormatDouble, and both pass their whole digits through LayOutIntegral for padding, cutting
 * and commas. The separators are fixed characters, with no lookup of a culture. A null options
 * pointer means the grouping defaults for AsNumber, while AsPercent sets up its own.
 */
#include "Internationalization/Text.h"

#include <unicode/ustring.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Misc/Char.h"

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultWithGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(true);
	return Options;
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultNoGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(false);
	return Options;
}

namespace
{
	// Integral digits (as text, no sign) laid out with grouping and padding.
	FString LayOutIntegral(std::string Digits, const FNumberFormattingOptions& Options)
	{
		// Padding comes before the cut, so when the two limits conflict the maximum wins. The cut
		// drops leading digits: 1234 with a maximum of 2 becomes 34.
		while (static_cast<int32>(Digits.size()) < Options.MinimumIntegralDigits)
		{
			Digits.insert(Digits.begin(), '0');
		}
		if (static_cast<int32>(Digits.size()) > Options.MaximumIntegralDigits && Options.MaximumIntegralDigits >= 0)
		{
			Digits = Digits.substr(Digits.size() - static_cast<SIZE_T>(Options.MaximumIntegralDigits));
		}
		FString Out;
		const int32 N = static_cast<int32>(Digits.size());
		for (int32 I = 0; I < N; ++I)
		{
			// A comma goes where the number of digits left is a multiple of three: in 1234567,
			// before index 1 (6 left) and index 4 (3 left), giving 1,234,567. Padding zeros are
			// grouped as well.
			if (Options.UseGrouping && I > 0 && (N - I) % 3 == 0)
			{
				Out.AppendChar(',');
			}
			Out.AppendChar(static_cast<TCHAR>(Digits[static_cast<SIZE_T>(I)]));
		}
		return Out;
	}

	FString FormatUnsigned(uint64 Magnitude, bool bNegative, const FNumberFormattingOptions& Options)
	{
		FString Out;
		if (bNegative)
		{
			Out.AppendChar('-');
		}
		else if (Options.AlwaysSign)
		{
			Out.AppendChar('+');
		}
		Out += LayOutIntegral(std::to_string(Magnitude), Options);
		if (Options.MinimumFractionalDigits > 0)
		{
			Out.AppendChar('.');
			for (int32 I = 0; I < Options.MinimumFractionalDigits; ++I)
			{
				Out.AppendChar('0');
			}
		}
		return Out;
	}

	double RoundScaled(double Scaled, ERoundingMode Mode)
	{
		switch (Mode)
		{
		case HalfToEven: return std::nearbyint(Scaled);
		case HalfFromZero: return std::round(Scaled);
		// Shifting by half toward zero first makes ties fall inward: 2.5 goes to ceil(2.0) = 2,
		// while 2.6 goes to ceil(2.1) = 3.
		case HalfToZero: return Scaled >= 0 ? std::ceil(Scaled - 0.5) : std::floor(Scaled + 0.5);
		case FromZero: return Scaled >= 0 ? std::ceil(Scaled) : std::floor(Scaled);
		case ToZero: return std::trunc(Scaled);
		case ToNegativeInfinity: return std::floor(Scaled);
		case ToPositiveInfinity: return std::ceil(Scaled);
		}
		return std::nearbyint(Scaled);
	}

	FString FormatDouble(double Value, const FNumberFormattingOptions& Options)
	{
		if (std::isnan(Value))
		{
			return FString(TEXT("NaN"));
		}
		if (std::isinf(Value))
		{
			return FString(Value < 0 ? TEXT("-Infinity") : TEXT("Infinity"));
		}
		// The maximum is held to 0..15 and the minimum is then cut to it, so in a conflict the
		// maximum wins.
		const int32 MaxFrac = Options.MaximumFractionalDigits < 0 ? 0 : (Options.MaximumFractionalDigits > 15 ? 15 : Options.MaximumFractionalDigits);
		const int32 MinFrac = Options.MinimumFractionalDigits < 0 ? 0 : (Options.MinimumFractionalDigits > MaxFrac ? MaxFrac : Options.MinimumFractionalDigits);
		const double Scale = std::pow(10.0, MaxFrac);
		double Rounded = RoundScaled(Value * Scale, Options.RoundingMode) / Scale;
		// A huge value can overflow to infinity when scaled; the unrounded value is used then.
		if (!std::isfinite(Rounded))
		{
			Rounded = Value;
		}
		// A small negative that rounds to zero yields -0.0, and the second test keeps it from
		// printing as -0.
		const bool bNegative = std::signbit(Rounded) && Rounded != 0.0;
		// The largest double has 309 whole digits; with the point, 15 decimals and the terminator
		// that makes 326 characters.
		char Buffer[400];
		std::snprintf(Buffer, sizeof(Buffer), "%.*f", MaxFrac, std::fabs(Rounded));
		std::string Text(Buffer);
		std::string IntPart = Text;
		std::string FracPart;
		const SIZE_T Dot = Text.find('.');
		if (Dot != std::string::npos)
		{
			IntPart = Text.substr(0, Dot);
			FracPart = Text.substr(Dot + 1);
		}
		// snprintf wrote MaxFrac decimals, and zeros beyond MinFrac are removed: 1.500 with a
		// minimum of 1 becomes 1.5. With a minimum of 0 the whole fraction can vanish, and the
		// point with it.
		while (static_cast<int32>(FracPart.size()) > MinFrac && !FracPart.empty() && FracPart.back() == '0')
		{
			FracPart.pop_back();
		}
		FString Out;
		if (bNegative)
		{
			Out.AppendChar('-');
		}
		else if (Options.AlwaysSign)
		{
			Out.AppendChar('+');
		}
		Out += LayOutIntegral(IntPart, Options);
		if (!FracPart.empty())
		{
			Out.AppendChar('.');
			Out += FracPart.c_str();
		}
		return Out;
	}

	const FNumberFormattingOptions& OrDefault(const FNumberFormattingOptions* Options)
	{
		return Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping();
	}
}

FText FText::FromString(const FString& String)
{
	return FText(String);
}

FText FText::FromString(FString&& String)
{
	return FText(MoveTemp(String));
}

FText FText::FromName(const FName& Name)
{
	return FText(Name.ToString());
}

FText FText::AsCultureInvariant(const FString& String)
{
	return FText(String);
}

const FText& FText::GetEmpty()
{
	// Allocated and never freed, so the reference stays usable during static destruction.
	static const FText* Empty = new FText();
	return *Empty;
}

FText FText::AsNumber(int32 Val, const FNumberFormattingOptions* Options)
{
	return AsNumber(static_cast<int64>(Val), Options);
}

FText FText::AsNumber(uint32 Val, const FNumberFormattingOptions* Options)
{
	return AsNumber(static_cast<uint64>(Val), Options);
}

FText FText::AsNumber(int64 Val, const FNumberFormattingOptions* Options)
{
	const bool bNegative = Val < 0;
	// Negating in unsigned arithmetic avoids the signed overflow that -Val has for the smallest
	// int64, whose magnitude 9223372036854775808 fits uint64.
	const uint64 Magnitude = bNegative ? (~static_cast<uint64>(Val) + 1) : static_cast<uint64>(Val);
	return FText(FormatUnsigned(Magnitude, bNegative, OrDefault(Options)));
}

FText FText::AsNumber(uint64 Val, const FNumberFormattingOptions* Options)
{
	return FText(FormatUnsigned(Val, false, OrDefault(Options)));
}

FText FText::AsNumber(float Val, const FNumberFormattingOptions* Options)
{
	return AsNumber(static_cast<double>(Val), Options);
}

FText FText::AsNumber(double Val, const FNumberFormattingOptions* Options)
{
	return FText(FormatDouble(Val, OrDefault(Options)));
}

FText FText::AsPercent(double Val, const FNumberFormattingOptions* Options)
{
	FNumberFormattingOptions Percent = Options ? *Options : FNumberFormattingOptions();
	if (!Options)
	{
		// Without options a percentage shows no decimals: 0.5 is formatted as 50 and becomes 50%.
		Percent.MaximumFractionalDigits = 0;
	}
	return FText(FormatDouble(Val * 100.0, Percent) + TEXT("%"));
}

// Makes one pass from left to right. Argument text goes straight to the output and isn't scanned
// again, so braces inside an argument stay literal.
FText FText::Format(const FText& Pattern, const FFormatOrderedArguments& Arguments)
{
	const FString& Source = Pattern.String;
	FString Out;
	const int32 Len = Source.Len();
	for (int32 I = 0; I < Len;)
	{
		const TCHAR C = Source[I];
		if (C == '`' && I + 1 < Len)
		{
			// Escape: the next character stands for itself.
			Out.AppendChar(Source[I + 1]);
			I += 2;
			continue;
		}
		if (C == '{')
		{
			int32 J = I + 1;
			int64 Index = 0;
			bool bDigits = false;
			// Stopping once the index reaches MAX_int32 keeps a long run of digits from
			// overflowing int64.
			while (J < Len && FChar::IsDigit(Source[J]) && Index < MAX_int32)
			{
				Index = Index * 10 + (Source[J] - '0');
				bDigits = true;
				++J;
			}
			if (bDigits && J < Len && Source[J] == '}')
			{
				if (Index < Arguments.Num())
				{
					Out += Arguments[static_cast<int32>(Index)].GetText().ToString();
				}
				else
				{
					// An index without an argument leaves the placeholder visible as written.
					Out += Source.Mid(I, J - I + 1);
				}
				I = J + 1;
				continue;
			}
		}
		// Also reached by a { that opens no valid placeholder, such as {name}, and by a backtick
		// at the very end.
		Out.AppendChar(C);
		++I;
	}
	return FText(MoveTemp(Out));
}

bool FText::IsEmptyOrWhitespace() const
{
	for (const TCHAR C : String.GetView())
	{
		if (!FChar::IsWhitespace(C))
		{
			return false;
		}
	}
	return true;
}

namespace
{
	// Full Unicode case mapping of the root locale (one culture, so no Turkish dotted i):
	// "stra\u00DFe" upper-cases to "STRASSE", "\u00C9t\u00E9" to "\u00C9T\u00C9".
	FString MapCase(const FString& In, bool bUpper)
	{
		if (In.IsEmpty())
		{
			return In;
		}
		const UChar* Source = reinterpret_cast<const UChar*>(*In);
		// Mapping can lengthen the text, so there is some slack; if it falls short, ICU reports
		// the needed length and the second attempt uses that.
		std::u16string Out(static_cast<size_t>(In.Len()) + 16, u'\0');
		for (int Attempt = 0; Attempt < 2; ++Attempt)
		{
			UErrorCode Status = U_ZERO_ERROR;
			UChar* Dest = reinterpret_cast<UChar*>(Out.data());
			const int32_t Capacity = static_cast<int32_t>(Out.size());
			const int32_t Length = bUpper ? u_strToUpper(Dest, Capacity, Source, In.Len(), "", &Status)
										  : u_strToLower(Dest, Capacity, Source, In.Len(), "", &Status);
			if (Status == U_BUFFER_OVERFLOW_ERROR)
			{
				Out.assign(static_cast<size_t>(Length) + 1, u'\0');
				continue;
			}
			if (U_FAILURE(Status))
			{
				break;
			}
			Out.resize(static_cast<size_t>(Length));
			return FString(MoveTemp(Out));
		}
		return bUpper ? In.ToUpper() : In.ToLower();
	}
}

FText FText::ToUpper() const
{
	return FText(MapCase(String, true));
}

FText FText::ToLower() const
{
	return FText(MapCase(String, false));
}

bool FText::EqualTo(const FText& Other, ETextComparisonLevel ComparisonLevel) const
{
	(void)ComparisonLevel;
	return String.Equals(Other.String, ESearchCase::CaseSensitive);
}
