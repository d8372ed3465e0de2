/*
 * Expands printf-style format strings into an FString. One parser, FormatWith, walks the format
 * and asks a source object for each value, so the same code serves typed argument arrays and C
 * variadic lists. Both sources offer the same methods and are read once, from left to right.
 * Integers, floats and pointers are printed by snprintf from a rebuilt conversion, while
 * characters and strings are padded here as TCHAR text. The FString members at the end only set up
 * the arguments and hand them over.
 */
#include "String/PrintfImpl.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "Containers/StringConv.h"

namespace
{
	// None means that no modifier was written, which narrows integers to int. The parser maps "q"
	// and "I64" to LL.
	enum class ELength
	{
		None,
		HH,
		H,
		L,
		LL,
		BigL,
		Z,
		J,
		T
	};

	// Narrows an integer as reading it with the length modifier would.
	int64 NarrowSigned(int64 V, ELength Len)
	{
		// 300 becomes 44 under HH and stays 300 under H. The longer forms pass through, because V
		// already holds 64 bits.
		switch (Len)
		{
		case ELength::HH: return static_cast<signed char>(V);
		case ELength::H: return static_cast<short>(V);
		case ELength::None: return static_cast<int>(V);
		default: return V;
		}
	}

	// Matters for negative values that were sign-extended: -1 arrives here as 64 one bits, and
	// without a modifier "%x" must print ffffffff rather than sixteen f's.
	uint64 NarrowUnsigned(uint64 V, ELength Len)
	{
		switch (Len)
		{
		case ELength::HH: return static_cast<unsigned char>(V);
		case ELength::H: return static_cast<unsigned short>(V);
		case ELength::None: return static_cast<unsigned>(V);
		default: return V;
		}
	}

	// Converting an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and
	// large values stop at the int64 limits. The upper test uses >= because 2^63 is the nearest
	// double to MAX_int64 and is already too large. In range, the fraction is dropped: 2.9 gives
	// 2.
	int64 DoubleToInt64(double D)
	{
		if (std::isnan(D))
		{
			return 0;
		}
		if (D >= 9.2233720368547758e18)
		{
			return MAX_int64;
		}
		if (D <= -9.2233720368547758e18)
		{
			return MIN_int64;
		}
		return static_cast<int64>(D);
	}

	// Arguments that keep their types.
	class FTypedSource
	{
	public:
		// Only the pointer is kept, so the array must outlive this source.
		FTypedSource(const FFormatArg* InArgs, int32 InNum) : Args(InArgs), Num(InNum) {}

		// The stored type decides how the value is read, and the length modifier only narrows it
		// afterwards. A double 2.9 under "%d" therefore prints 2, and a 64-bit 4294967297 prints 1
		// unless "ll" or the like is given.
		int64 NextSigned(ELength Len)
		{
			const FFormatArg* A = Next();
			if (!A)
			{
				return 0;
			}
			int64 V = 0;
			switch (A->Type)
			{
			case FFormatArg::EType::Signed: V = A->Signed; break;
			case FFormatArg::EType::Unsigned: V = static_cast<int64>(A->Unsigned); break;
			case FFormatArg::EType::Double: V = DoubleToInt64(A->Double); break;
			default: V = static_cast<int64>(reinterpret_cast<UPTRINT>(A->Pointer)); break;
			}
			return NarrowSigned(V, Len);
		}

		uint64 NextUnsigned(ELength Len)
		{
			const FFormatArg* A = Next();
			if (!A)
			{
				return 0;
			}
			uint64 V = 0;
			switch (A->Type)
			{
			case FFormatArg::EType::Signed: V = static_cast<uint64>(A->Signed); break;
			case FFormatArg::EType::Unsigned: V = A->Unsigned; break;
			case FFormatArg::EType::Double: V = static_cast<uint64>(DoubleToInt64(A->Double)); break;
			default: V = static_cast<uint64>(reinterpret_cast<UPTRINT>(A->Pointer)); break;
			}
			return NarrowUnsigned(V, Len);
		}

		// The flag has no use here, since each argument knows its own type; strings and pointers
		// count as 0.
		long double NextDouble(bool)
		{
			const FFormatArg* A = Next();
			if (!A)
			{
				return 0;
			}
			switch (A->Type)
			{
			case FFormatArg::EType::Double: return A->Double;
			case FFormatArg::EType::Signed: return static_cast<long double>(A->Signed);
			case FFormatArg::EType::Unsigned: return static_cast<long double>(A->Unsigned);
			default: return 0;
			}
		}

		int NextInt() { return static_cast<int>(NextSigned(ELength::None)); }

		TCHAR NextChar() { return static_cast<TCHAR>(NextUnsigned(ELength::None)); }

		// Either kind of string is accepted for either conversion; numbers give their decimal form.
		FString NextString(bool)
		{
			const FFormatArg* A = Next();
			if (!A)
			{
				return FString();
			}
			switch (A->Type)
			{
			case FFormatArg::EType::WideString: return A->WideString ? FString(A->WideString) : FString(TEXT("(null)"));
			case FFormatArg::EType::NarrowString: return A->NarrowString ? FString::FromUTF8(A->NarrowString) : FString(TEXT("(null)"));
			// This and the number cases below format through a nested call with its own source, so
			// Index here is not disturbed. The nested formats hold no string conversion, which
			// ends the recursion.
			case FFormatArg::EType::Pointer: return A->Pointer ? FString::Printf(TEXT("%p"), A->Pointer) : FString(TEXT("(null)"));
			case FFormatArg::EType::Signed: return LexToString(A->Signed);
			case FFormatArg::EType::Unsigned: return LexToString(A->Unsigned);
			case FFormatArg::EType::Double: return FString::SanitizeFloat(A->Double);
			}
			return FString();
		}

		const void* NextPointer()
		{
			const FFormatArg* A = Next();
			if (!A)
			{
				return nullptr;
			}
			switch (A->Type)
			{
			case FFormatArg::EType::Signed: return reinterpret_cast<const void*>(static_cast<UPTRINT>(A->Signed));
			case FFormatArg::EType::Unsigned: return reinterpret_cast<const void*>(static_cast<UPTRINT>(A->Unsigned));
			case FFormatArg::EType::Double: return nullptr;
			default: return A->Pointer;
			}
		}

		void Skip() { Next(); }
		bool IsExhausted() const { return Index >= Num; }

	private:
		// Past the end it returns null without moving on, and each reader turns that into its own
		// empty value.
		const FFormatArg* Next() { return Index < Num ? &Args[Index++] : nullptr; }

		const FFormatArg* Args;
		int32 Num;
		int32 Index = 0;
	};

	// C variadic arguments, read as the conversions say.
	class FVaListSource
	{
	public:
		// Holds a reference, so every read advances the list that was passed in. Nothing records
		// the real argument types: the format must match them, or this and all later reads go
		// wrong.
		explicit FVaListSource(va_list& InArgs) : Args(InArgs) {}

		int64 NextSigned(ELength Len)
		{
			switch (Len)
			{
			case ELength::LL:
			case ELength::J: return va_arg(Args, long long);
			case ELength::L:
			case ELength::Z:
			// Relies on long being as wide as size_t and ptrdiff_t, as it is on LP64 platforms.
			case ELength::T: return va_arg(Args, long);
			// char and short are promoted to int when passed through "...", so they must be read
			// as int and narrowed afterwards.
			default: return NarrowSigned(va_arg(Args, int), Len);
			}
		}

		uint64 NextUnsigned(ELength Len)
		{
			switch (Len)
			{
			case ELength::LL:
			case ELength::J: return va_arg(Args, unsigned long long);
			case ELength::L:
			case ELength::Z:
			case ELength::T: return va_arg(Args, unsigned long);
			default: return NarrowUnsigned(va_arg(Args, unsigned), Len);
			}
		}

		// A float arrives promoted to double. A long double is passed differently, so reading the
		// wrong one of the two would misplace the arguments after it.
		long double NextDouble(bool bLongDouble) { return bLongDouble ? va_arg(Args, long double) : va_arg(Args, double); }
		int NextInt() { return va_arg(Args, int); }
		TCHAR NextChar() { return static_cast<TCHAR>(va_arg(Args, int)); }

		FString NextString(bool bNarrow)
		{
			if (bNarrow)
			{
				const char* S = va_arg(Args, const char*);
				return S ? FString::FromUTF8(S) : FString(TEXT("(null)"));
			}
			const TCHAR* S = va_arg(Args, const TCHAR*);
			return S ? FString(S) : FString(TEXT("(null)"));
		}

		const void* NextPointer() { return va_arg(Args, const void*); }
		// Steps over one pointer-sized argument so that the conversions after it still line up.
		void Skip() { (void)va_arg(Args, void*); }
		// A variadic list carries no count, so too few arguments cannot be noticed here.
		bool IsExhausted() const { return false; }

	private:
		va_list& Args;
	};

	// Numbers go through the C library, with the conversion rebuilt in narrow form
	// (width and precision already resolved into it).
	template <typename ValueType>
	void AppendFormatted(FString& Out, const std::string& Spec, ValueType Value)
	{
		char Buffer[512];
		// snprintf returns the full length even when the text did not fit. With a width of 600, N
		// is 600, which fails the test below, and the second call prints into 601 characters, the
		// last for the terminator.
		const int N = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value);
		if (N < 0)
		{
			return;
		}
		if (static_cast<SIZE_T>(N) < sizeof(Buffer))
		{
			Out += Buffer;
			return;
		}
		std::string Big(static_cast<SIZE_T>(N) + 1, '\0');
		std::snprintf(Big.data(), Big.size(), Spec.c_str(), Value);
		Out += Big.c_str();
	}

	// Width and TextLen count TCHAR units. Text longer than Width is written whole, and the
	// padding is spaces even if the format had a '0' flag.
	void AppendPadded(FString& Out, const TCHAR* Text, int32 TextLen, bool bLeftAlign, int32 Width)
	{
		const int32 Pad = Width > TextLen ? Width - TextLen : 0;
		if (!bLeftAlign)
		{
			for (int32 I = 0; I < Pad; ++I)
			{
				Out.AppendChar(' ');
			}
		}
		Out.AppendChars(Text, TextLen);
		if (bLeftAlign)
		{
			for (int32 I = 0; I < Pad; ++I)
			{
				Out.AppendChar(' ');
			}
		}
	}

	// Steps over every digit but stops adding them once N reaches 100000, so the result is at most
	// 999999 and cannot overflow. With no digits it returns 0, which is how "%.f" gets precision
	// 0.
	int32 ReadNumber(const TCHAR*& P)
	{
		int64 N = 0;
		while (*P >= '0' && *P <= '9')
		{
			if (N < 100000)
			{
				N = N * 10 + (*P - '0');
			}
			++P;
		}
		return static_cast<int32>(N);
	}

	// Each pass of the loop handles one run of plain text or one conversion. A conversion is read
	// in the fixed order flags, width, precision, length, letter; arguments for '*' are taken on
	// the way, before the value itself.
	template <typename SourceType>
	FString FormatWith(const TCHAR* Fmt, SourceType& Source)
	{
		FString Out;
		if (!Fmt)
		{
			return Out;
		}
		const TCHAR* P = Fmt;
		while (*P)
		{
			if (*P != '%')
			{
				const TCHAR* Start = P;
				while (*P && *P != '%')
				{
					++P;
				}
				Out.AppendChars(Start, static_cast<int32>(P - Start));
				continue;
			}
			// Kept so that an unknown or cut-off conversion can be copied out exactly as written.
			const TCHAR* SpecStart = P;
			++P;
			if (*P == '%')
			{
				Out.AppendChar('%');
				++P;
				continue;
			}

			std::string Flags;
			while (*P == '-' || *P == '+' || *P == ' ' || *P == '#' || *P == '0' || *P == '\'')
			{
				// The apostrophe is accepted but not passed on, so digits are not grouped.
				if (*P != '\'')
				{
					Flags.push_back(static_cast<char>(*P));
				}
				++P;
			}

			// Width and precision, taken from the arguments for '*'.
			bool bLeftAlign = Flags.find('-') != std::string::npos;
			int32 Width = 0;
			if (*P == '*')
			{
				Width = Source.NextInt();
				++P;
				if (Width < 0)
				{
					bLeftAlign = true;
					// A negative width from '*' means left alignment: -8 acts like "-8" in the
					// format. MIN_int32 has no positive counterpart, so it becomes MAX_int32 and
					// is then cut to 4096 below.
					Width = Width == MIN_int32 ? MAX_int32 : -Width;
				}
			}
			else
			{
				Width = ReadNumber(P);
			}
			// Any negative value means "no precision", whether none was written or '*' supplied
			// one.
			int32 Precision = -1;
			if (*P == '.')
			{
				++P;
				if (*P == '*')
				{
					Precision = Source.NextInt();
					++P;
				}
				else
				{
					Precision = ReadNumber(P);
				}
			}
			if (Width > 4096)
			{
				Width = 4096;
			}
			if (Precision > 4096)
			{
				Precision = 4096;
			}

			ELength Len = ELength::None;
			if (*P == 'h')
			{
				++P;
				Len = ELength::H;
				if (*P == 'h')
				{
					++P;
					Len = ELength::HH;
				}
			}
			else if (*P == 'l')
			{
				++P;
				Len = ELength::L;
				if (*P == 'l')
				{
					++P;
					Len = ELength::LL;
				}
			}
			else if (*P == 'L') { ++P; Len = ELength::BigL; }
			else if (*P == 'z') { ++P; Len = ELength::Z; }
			else if (*P == 'j') { ++P; Len = ELength::J; }
			else if (*P == 't') { ++P; Len = ELength::T; }
			else if (*P == 'q') { ++P; Len = ELength::LL; }
			else if (P[0] == 'I' && P[1] == '6' && P[2] == '4') { P += 3; Len = ELength::LL; }

			const TCHAR Conv = *P;
			if (!Conv)
			{
				// A lone '%' at the end is kept as written.
				Out.AppendChars(SpecStart, static_cast<int32>(P - SpecStart));
				break;
			}
			++P;

			// Rebuilds the conversion in narrow characters without '*' or the length modifier:
			// "%-*.2f" with width 8 becomes "%-8.2" plus the letter added below.
			std::string Spec(1, '%');
			Spec += Flags;
			// Only a negative '*' width gets here, since a written '-' is already in Flags.
			if (bLeftAlign && Flags.find('-') == std::string::npos)
			{
				Spec += "-";
			}
			if (Width > 0)
			{
				Spec += std::to_string(Width);
			}
			if (Precision >= 0)
			{
				Spec += '.';
				Spec += std::to_string(Precision);
			}

			// Must come before the switch, because the typed readers answer 0 for a missing
			// argument and a number would be printed. "%d %d" with the single argument 5 gives "5
			// ". Unknown letters are not in the list, so they are still copied as text.
			const bool bConsumesArgument = std::u16string_view(u"diuoxXfFeEgGaAcsSpn").find(Conv) != std::u16string_view::npos;
			if (bConsumesArgument && Source.IsExhausted())
			{
				// More conversions than arguments: the missing ones print nothing.
				continue;
			}

			switch (Conv)
			{
			case 'd':
			case 'i':
				// The value is narrowed by the source and then widened to long long, so "lld" fits
				// whatever modifier was written.
				AppendFormatted(Out, Spec + "lld", static_cast<long long>(Source.NextSigned(Len)));
				break;
			case 'u':
			case 'o':
			case 'x':
			case 'X':
				AppendFormatted(Out, Spec + "ll" + static_cast<char>(Conv), static_cast<unsigned long long>(Source.NextUnsigned(Len)));
				break;
			case 'f':
			case 'F':
			case 'e':
			case 'E':
			case 'g':
			case 'G':
			case 'a':
			case 'A':
				if (Len == ELength::BigL)
				{
					AppendFormatted(Out, Spec + "L" + static_cast<char>(Conv), Source.NextDouble(true));
				}
				else
				{
					AppendFormatted(Out, Spec + static_cast<char>(Conv), static_cast<double>(Source.NextDouble(false)));
				}
				break;
			case 'c':
			{
				const TCHAR Ch = Source.NextChar();
				AppendPadded(Out, &Ch, 1, bLeftAlign, Width);
				break;
			}
			case 's':
			case 'S':
			{
				// %s and %ls: TCHAR text; %hs and %S: UTF-8 text.
				const FString Text = Source.NextString(Conv == 'S' || Len == ELength::H);
				// Precision limits the text in TCHAR units: "%.3s" with "hello" gives "hel".
				int32 TextLen = Text.Len();
				if (Precision >= 0 && Precision < TextLen)
				{
					TextLen = Precision;
				}
				AppendPadded(Out, *Text, TextLen, bLeftAlign, Width);
				break;
			}
			case 'p':
				AppendFormatted(Out, Spec + "p", Source.NextPointer());
				break;
			case 'n':
				// Writing through an argument is never done.
				Source.Skip();
				break;
			default:
				// Unknown conversion: keep the text as written.
				Out.AppendChars(SpecStart, static_cast<int32>(P - SpecStart));
				break;
			}
		}
		return Out;
	}
}

namespace KestoPrintf
{
	FString Format(const TCHAR* Fmt, const FFormatArg* Args, int32 NumArgs)
	{
		FTypedSource Source(Args, NumArgs);
		return FormatWith(Fmt, Source);
	}

	FString VPrintf(const TCHAR* Fmt, va_list Args)
	{
		va_list Copy;
		// Reading from a copy leaves the caller's list where it was. It also gives the source a
		// true va_list to refer to, as a va_list parameter turns into a pointer on platforms where
		// the type is an array.
		va_copy(Copy, Args);
		FVaListSource Source(Copy);
		FString Result = FormatWith(Fmt, Source);
		va_end(Copy);
		return Result;
	}
}

FString FString::PrintfArgs(const TCHAR* Fmt, const FFormatArg* Args, int32 NumArgs)
{
	return KestoPrintf::Format(Fmt, Args, NumArgs);
}

FString FString::PrintfImpl(const TCHAR* Fmt, ...)
{
	va_list Args;
	va_start(Args, Fmt);
	FString Result = KestoPrintf::VPrintf(Fmt, Args);
	va_end(Args);
	return Result;
}
