/*
 * Converts between UTF-16 and UTF-8 or Latin-1. Both UTF-8 directions have one shared worker with
 * a flag: the plain functions replace malformed input with U+FFFD, while the path functions carry
 * undecodable bytes through as lone low surrogates. Because such surrogates cannot come from
 * well-formed UTF-8, decoding path bytes and encoding the result gives back the same bytes.
 */
#include "Containers/StringConv.h"

namespace KestoUtf
{
	static constexpr char32_t ReplacementChar = 0xFFFD;

	// The lead byte marks the length and each following byte carries six bits: U+20AC becomes E2
	// 82 AC. Surrogates are not checked here, so callers must filter them out.
	static void AppendUtf8(std::string& Out, char32_t C)
	{
		if (C < 0x80)
		{
			Out.push_back(static_cast<char>(C));
		}
		else if (C < 0x800)
		{
			Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
			Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
		}
		else if (C < 0x10000)
		{
			Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
			Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
		}
		else
		{
			Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
			Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
		}
	}

	static void AppendUtf16(std::u16string& Out, char32_t C)
	{
		if (C < 0x10000)
		{
			Out.push_back(static_cast<char16_t>(C));
		}
		else
		{
			// The 20 bits left after the subtraction are split in two halves of ten: U+1F600
			// leaves 0xF600, giving D83D and DE00.
			C -= 0x10000;
			Out.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
			Out.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
		}
	}

	// With bEscapes, U+DC80..U+DCFF standing alone are the raw bytes 0x80..0xFF.
	static std::string EncodeUtf8(std::u16string_view Source, bool bEscapes)
	{
		std::string Out;
		Out.reserve(Source.size());
		for (SIZE_T I = 0; I < Source.size(); ++I)
		{
			const char32_t C = Source[I];
			if (C >= 0xD800 && C <= 0xDBFF)
			{
				if (I + 1 < Source.size() && Source[I + 1] >= 0xDC00 && Source[I + 1] <= 0xDFFF)
				{
					AppendUtf8(Out, 0x10000 + ((C - 0xD800) << 10) + (Source[I + 1] - 0xDC00));
					++I;
				}
				else
				{
					AppendUtf8(Out, ReplacementChar);
				}
			}
			else if (bEscapes && C >= 0xDC80 && C <= 0xDCFF)
			{
				Out.push_back(static_cast<char>(C - 0xDC00));
			}
			else if (C >= 0xDC00 && C <= 0xDFFF)
			{
				AppendUtf8(Out, ReplacementChar);
			}
			else
			{
				AppendUtf8(Out, C);
			}
		}
		return Out;
	}

	std::string Utf16ToUtf8(std::u16string_view Source)
	{
		return EncodeUtf8(Source, false);
	}

	std::string Utf16ToPathBytes(std::u16string_view Source)
	{
		return EncodeUtf8(Source, true);
	}

	// Decodes by the Unicode rules for well-formed sequences; every maximal
	// ill-formed subpart becomes one U+FFFD, or with bEscapes each of its bytes
	// becomes U+DC00 + byte (all of them 0x80 or above).
	static std::u16string DecodeUtf8(std::string_view Source, bool bEscapes)
	{
		std::u16string Out;
		Out.reserve(Source.size());
		const SIZE_T N = Source.size();
		SIZE_T I = 0;
		while (I < N)
		{
			const uint8 B0 = static_cast<uint8>(Source[I]);
			if (B0 < 0x80)
			{
				Out.push_back(B0);
				++I;
				continue;
			}
			int32 Need = 0;
			char32_t C = 0;
			// Lo and Hi bound the next byte only. The narrower limits set below reject overlong
			// forms (E0, F0), encoded surrogates (ED) and values above U+10FFFF (F4).
			uint8 Lo = 0x80, Hi = 0xBF;
			if (B0 >= 0xC2 && B0 <= 0xDF) { Need = 1; C = B0 & 0x1F; }
			else if (B0 == 0xE0) { Need = 2; C = B0 & 0x0F; Lo = 0xA0; }
			else if (B0 >= 0xE1 && B0 <= 0xEC) { Need = 2; C = B0 & 0x0F; }
			else if (B0 == 0xED) { Need = 2; C = B0 & 0x0F; Hi = 0x9F; }
			else if (B0 >= 0xEE && B0 <= 0xEF) { Need = 2; C = B0 & 0x0F; }
			else if (B0 == 0xF0) { Need = 3; C = B0 & 0x07; Lo = 0x90; }
			else if (B0 >= 0xF1 && B0 <= 0xF3) { Need = 3; C = B0 & 0x07; }
			else if (B0 == 0xF4) { Need = 3; C = B0 & 0x07; Hi = 0x8F; }
			else
			{
				// Reached by stray continuation bytes and by bytes that can start no valid
				// sequence: C0, C1 and F5 to FF.
				Out.push_back(bEscapes ? static_cast<char16_t>(0xDC00 + B0) : static_cast<char16_t>(ReplacementChar));
				++I;
				continue;
			}
			const SIZE_T Start = I;
			++I;
			bool bOk = true;
			for (int32 K = 0; K < Need; ++K)
			{
				if (I >= N)
				{
					bOk = false;
					break;
				}
				const uint8 B = static_cast<uint8>(Source[I]);
				if (B < Lo || B > Hi)
				{
					// The offending byte is not consumed, because it may start a sequence of its
					// own. E2 82 41 gives one U+FFFD and then 'A', or with bEscapes DCE2, DC82 and
					// 'A'.
					bOk = false;
					break;
				}
				// Only the first continuation byte has special limits, so the full range returns
				// for the rest.
				Lo = 0x80;
				Hi = 0xBF;
				C = (C << 6) | (B & 0x3F);
				++I;
			}
			if (bOk)
			{
				AppendUtf16(Out, C);
			}
			else if (bEscapes)
			{
				for (SIZE_T K = Start; K < I; ++K)
				{
					Out.push_back(static_cast<char16_t>(0xDC00 + static_cast<uint8>(Source[K])));
				}
			}
			else
			{
				AppendUtf16(Out, ReplacementChar);
			}
		}
		return Out;
	}

	std::u16string Utf8ToUtf16(std::string_view Source)
	{
		return DecodeUtf8(Source, false);
	}

	std::u16string PathBytesToUtf16(std::string_view Source)
	{
		return DecodeUtf8(Source, true);
	}

	std::string Utf16ToLatin1(std::u16string_view Source)
	{
		std::string Out;
		Out.reserve(Source.size());
		for (const char16_t C : Source)
		{
			// Works on single code units, so a surrogate pair becomes two question marks.
			Out.push_back(C < 0x100 ? static_cast<char>(C) : '?');
		}
		return Out;
	}

	std::u16string Latin1ToUtf16(std::string_view Source)
	{
		std::u16string Out;
		Out.reserve(Source.size());
		for (const char C : Source)
		{
			// Without the cast to uint8 a signed char would be sign-extended, and E9 would turn
			// into FFE9.
			Out.push_back(static_cast<uint8>(C));
		}
		return Out;
	}
}
