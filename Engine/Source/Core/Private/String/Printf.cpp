#include "String/PrintfImpl.h"

#include <cstdio>
#include <string>

#include "Containers/StringConv.h"

namespace
{
	// Numbers go through the C library, with the spec rebuilt in narrow form.
	template <typename ValueType>
	void AppendFormatted(FString& Out, const std::string& Spec, bool bHasWidth, int32 Width, bool bHasPrecision, int32 Precision, ValueType Value)
	{
		char Buffer[512];
		int N;
		if (bHasWidth && bHasPrecision)
		{
			N = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Width, Precision, Value);
		}
		else if (bHasWidth)
		{
			N = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Width, Value);
		}
		else if (bHasPrecision)
		{
			N = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Precision, Value);
		}
		else
		{
			N = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value);
		}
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
		if (bHasWidth && bHasPrecision)
		{
			std::snprintf(Big.data(), Big.size(), Spec.c_str(), Width, Precision, Value);
		}
		else if (bHasWidth)
		{
			std::snprintf(Big.data(), Big.size(), Spec.c_str(), Width, Value);
		}
		else if (bHasPrecision)
		{
			std::snprintf(Big.data(), Big.size(), Spec.c_str(), Precision, Value);
		}
		else
		{
			std::snprintf(Big.data(), Big.size(), Spec.c_str(), Value);
		}
		Out += Big.c_str();
	}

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
}

namespace KestoPrintf
{
	FString VPrintf(const TCHAR* Fmt, va_list Args)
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
				if (*P != '\'')
				{
					Flags.push_back(static_cast<char>(*P));
				}
				++P;
			}
			const bool bLeftAlign = Flags.find('-') != std::string::npos;

			bool bHasWidth = false;
			int32 Width = 0;
			std::string WidthText;
			if (*P == '*')
			{
				bHasWidth = true;
				Width = va_arg(Args, int);
				++P;
			}
			else
			{
				while (*P >= '0' && *P <= '9')
				{
					WidthText.push_back(static_cast<char>(*P));
					++P;
				}
			}

			bool bHasPrecision = false;
			int32 Precision = 0;
			std::string PrecisionText;
			bool bDot = false;
			if (*P == '.')
			{
				bDot = true;
				++P;
				if (*P == '*')
				{
					bHasPrecision = true;
					Precision = va_arg(Args, int);
					++P;
				}
				else
				{
					while (*P >= '0' && *P <= '9')
					{
						PrecisionText.push_back(static_cast<char>(*P));
						++P;
					}
				}
			}

			// Length modifiers.
			enum class ELen { None, HH, H, L, LL, BigL, Z, J, T } Len = ELen::None;
			if (*P == 'h')
			{
				++P;
				Len = ELen::H;
				if (*P == 'h') { ++P; Len = ELen::HH; }
			}
			else if (*P == 'l')
			{
				++P;
				Len = ELen::L;
				if (*P == 'l') { ++P; Len = ELen::LL; }
			}
			else if (*P == 'L') { ++P; Len = ELen::BigL; }
			else if (*P == 'z') { ++P; Len = ELen::Z; }
			else if (*P == 'j') { ++P; Len = ELen::J; }
			else if (*P == 't') { ++P; Len = ELen::T; }
			else if (*P == 'q') { ++P; Len = ELen::LL; }
			else if (P[0] == 'I' && P[1] == '6' && P[2] == '4') { P += 3; Len = ELen::LL; }

			const TCHAR Conv = *P;
			if (!Conv)
			{
				// A lone '%' at the end is kept as written.
				Out.AppendChars(SpecStart, static_cast<int32>(P - SpecStart));
				break;
			}
			++P;

			std::string Spec = "%" + Flags;
			Spec += bHasWidth ? "*" : WidthText;
			if (bDot)
			{
				Spec += ".";
				Spec += bHasPrecision ? "*" : PrecisionText;
			}
			// Width and precision given in the format itself, for strings and characters.
			const int32 StrWidth = bHasWidth ? (Width < 0 ? -Width : Width) : (WidthText.empty() ? 0 : std::atoi(WidthText.c_str()));
			const bool bStrLeft = bLeftAlign || (bHasWidth && Width < 0);
			const int32 StrPrecision = bHasPrecision ? Precision : (bDot ? std::atoi(PrecisionText.c_str()) : -1);

			switch (Conv)
			{
			case 'd':
			case 'i':
			{
				switch (Len)
				{
				case ELen::LL:
				case ELen::J:
					AppendFormatted(Out, Spec + "lld", bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, long long));
					break;
				case ELen::L:
				case ELen::Z:
				case ELen::T:
					AppendFormatted(Out, Spec + "ld", bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, long));
					break;
				case ELen::H:
					AppendFormatted(Out, Spec + "d", bHasWidth, Width, bHasPrecision, Precision, static_cast<int>(static_cast<short>(va_arg(Args, int))));
					break;
				case ELen::HH:
					AppendFormatted(Out, Spec + "d", bHasWidth, Width, bHasPrecision, Precision, static_cast<int>(static_cast<signed char>(va_arg(Args, int))));
					break;
				default:
					AppendFormatted(Out, Spec + "d", bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, int));
					break;
				}
				break;
			}
			case 'u':
			case 'o':
			case 'x':
			case 'X':
			{
				const char C = static_cast<char>(Conv);
				switch (Len)
				{
				case ELen::LL:
				case ELen::J:
					AppendFormatted(Out, Spec + "ll" + C, bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, unsigned long long));
					break;
				case ELen::L:
				case ELen::Z:
				case ELen::T:
					AppendFormatted(Out, Spec + "l" + C, bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, unsigned long));
					break;
				case ELen::H:
					AppendFormatted(Out, Spec + C, bHasWidth, Width, bHasPrecision, Precision, static_cast<unsigned>(static_cast<unsigned short>(va_arg(Args, unsigned))));
					break;
				case ELen::HH:
					AppendFormatted(Out, Spec + C, bHasWidth, Width, bHasPrecision, Precision, static_cast<unsigned>(static_cast<unsigned char>(va_arg(Args, unsigned))));
					break;
				default:
					AppendFormatted(Out, Spec + C, bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, unsigned));
					break;
				}
				break;
			}
			case 'f':
			case 'F':
			case 'e':
			case 'E':
			case 'g':
			case 'G':
			case 'a':
			case 'A':
			{
				const char C = static_cast<char>(Conv);
				if (Len == ELen::BigL)
				{
					AppendFormatted(Out, Spec + "L" + C, bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, long double));
				}
				else
				{
					AppendFormatted(Out, Spec + C, bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, double));
				}
				break;
			}
			case 'c':
			{
				const TCHAR Ch = static_cast<TCHAR>(va_arg(Args, int));
				AppendPadded(Out, &Ch, 1, bStrLeft, StrWidth);
				break;
			}
			case 's':
			case 'S':
			{
				// %s and %ls: TCHAR text; %hs and %S: UTF-8 text.
				const bool bNarrow = Conv == 'S' || Len == ELen::H;
				FString Text;
				if (bNarrow)
				{
					const char* S = va_arg(Args, const char*);
					Text = S ? FString::FromUTF8(S) : FString(TEXT("(null)"));
				}
				else
				{
					const TCHAR* S = va_arg(Args, const TCHAR*);
					Text = S ? FString(S) : FString(TEXT("(null)"));
				}
				int32 TextLen = Text.Len();
				if (StrPrecision >= 0 && StrPrecision < TextLen)
				{
					TextLen = StrPrecision;
				}
				AppendPadded(Out, *Text, TextLen, bStrLeft, StrWidth);
				break;
			}
			case 'p':
				AppendFormatted(Out, Spec + "p", bHasWidth, Width, bHasPrecision, Precision, va_arg(Args, void*));
				break;
			case 'n':
				// Writing through an argument is never done.
				(void)va_arg(Args, void*);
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

FString FString::PrintfImpl(const TCHAR* Fmt, ...)
{
	va_list Args;
	va_start(Args, Fmt);
	FString Result = KestoPrintf::VPrintf(Fmt, Args);
	va_end(Args);
	return Result;
}
