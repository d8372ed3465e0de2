#pragma once

// Conversions between TCHAR (UTF-16) and byte strings, for the operating-
// system boundary. UTF-8 is the encoding used with the system; invalid input
// (bad UTF-8, lone surrogates) becomes U+FFFD. "ANSI" here is Latin-1: code
// units below 256 map to the byte of the same value, others to '?'.
//
//   open(TCHAR_TO_UTF8(*Path), O_RDONLY);      // valid until the end of the full expression
//   FString Name = UTF8_TO_TCHAR(Entry->d_name);
//   FTCHARToUTF8 Utf8(*Text); write(Fd, Utf8.Get(), Utf8.Length());

#include <string>
#include <string_view>
#include <type_traits>

#include "CoreTypes.h"

namespace KestoUtf
{
	std::string Utf16ToUtf8(std::u16string_view Source);
	std::u16string Utf8ToUtf16(std::string_view Source);
	// File names, paths and arguments at the system boundary: a byte of a sequence
	// that is not UTF-8 becomes U+DC00 + byte (U+DC80..U+DCFF, standing alone) and
	// goes back to the same byte, so every name the system gives round-trips.
	std::u16string PathBytesToUtf16(std::string_view Source);
	std::string Utf16ToPathBytes(std::u16string_view Source);
	std::string Utf16ToLatin1(std::u16string_view Source);
	std::u16string Latin1ToUtf16(std::string_view Source);
	inline SIZE_T Length(const TCHAR* S)
	{
		SIZE_T N = 0;
		if (S)
		{
			while (S[N]) { ++N; }
		}
		return N;
	}
	inline SIZE_T Length(const ANSICHAR* S)
	{
		SIZE_T N = 0;
		if (S)
		{
			while (S[N]) { ++N; }
		}
		return N;
	}
}

class FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Source) : Buffer(KestoUtf::Utf16ToUtf8(std::u16string_view(Source ? Source : u"", KestoUtf::Length(Source)))) {}
	FTCHARToUTF8(const TCHAR* Source, int32 SourceLen) : Buffer(KestoUtf::Utf16ToUtf8(std::u16string_view(Source, SourceLen > 0 ? static_cast<SIZE_T>(SourceLen) : 0))) {}
	const ANSICHAR* Get() const { return Buffer.c_str(); }
	// Bytes, without the terminating zero.
	int32 Length() const { return static_cast<int32>(Buffer.size()); }

private:
	std::string Buffer;
};

class FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const ANSICHAR* Source) : Buffer(KestoUtf::Utf8ToUtf16(std::string_view(Source ? Source : "", KestoUtf::Length(Source)))) {}
	explicit FUTF8ToTCHAR(const UTF8CHAR* Source) : FUTF8ToTCHAR(reinterpret_cast<const ANSICHAR*>(Source)) {}
	FUTF8ToTCHAR(const ANSICHAR* Source, int32 SourceLen) : Buffer(KestoUtf::Utf8ToUtf16(std::string_view(Source, SourceLen > 0 ? static_cast<SIZE_T>(SourceLen) : 0))) {}
	FUTF8ToTCHAR(const UTF8CHAR* Source, int32 SourceLen) : FUTF8ToTCHAR(reinterpret_cast<const ANSICHAR*>(Source), SourceLen) {}
	const TCHAR* Get() const { return Buffer.c_str(); }
	// Code units, without the terminating zero.
	int32 Length() const { return static_cast<int32>(Buffer.size()); }

private:
	std::u16string Buffer;
};

class FTCHARToANSI
{
public:
	explicit FTCHARToANSI(const TCHAR* Source) : Buffer(KestoUtf::Utf16ToLatin1(std::u16string_view(Source ? Source : u"", KestoUtf::Length(Source)))) {}
	FTCHARToANSI(const TCHAR* Source, int32 SourceLen) : Buffer(KestoUtf::Utf16ToLatin1(std::u16string_view(Source, SourceLen > 0 ? static_cast<SIZE_T>(SourceLen) : 0))) {}
	const ANSICHAR* Get() const { return Buffer.c_str(); }
	int32 Length() const { return static_cast<int32>(Buffer.size()); }

private:
	std::string Buffer;
};

class FANSIToTCHAR
{
public:
	explicit FANSIToTCHAR(const ANSICHAR* Source) : Buffer(KestoUtf::Latin1ToUtf16(std::string_view(Source ? Source : "", KestoUtf::Length(Source)))) {}
	FANSIToTCHAR(const ANSICHAR* Source, int32 SourceLen) : Buffer(KestoUtf::Latin1ToUtf16(std::string_view(Source, SourceLen > 0 ? static_cast<SIZE_T>(SourceLen) : 0))) {}
	const TCHAR* Get() const { return Buffer.c_str(); }
	int32 Length() const { return static_cast<int32>(Buffer.size()); }

private:
	std::u16string Buffer;
};

// StringCast<To>(From): UTF-16 <-> UTF-8 by the character types.
template <typename ToType, typename FromType>
auto StringCast(const FromType* Str)
{
	if constexpr (std::is_same_v<ToType, ANSICHAR> && std::is_same_v<FromType, TCHAR>)
	{
		return FTCHARToUTF8(Str);
	}
	else if constexpr (std::is_same_v<ToType, UTF8CHAR> && std::is_same_v<FromType, TCHAR>)
	{
		return FTCHARToUTF8(Str);
	}
	else if constexpr (std::is_same_v<ToType, TCHAR> && (std::is_same_v<FromType, ANSICHAR> || std::is_same_v<FromType, UTF8CHAR>))
	{
		return FUTF8ToTCHAR(Str);
	}
	else
	{
		static_assert(std::is_same_v<ToType, FromType>, "unsupported StringCast");
		return std::basic_string_view<FromType>(Str);
	}
}

template <typename ToType, typename FromType>
auto StringCast(const FromType* Str, int32 Len)
{
	if constexpr (std::is_same_v<ToType, ANSICHAR> && std::is_same_v<FromType, TCHAR>)
	{
		return FTCHARToUTF8(Str, Len);
	}
	else if constexpr (std::is_same_v<ToType, UTF8CHAR> && std::is_same_v<FromType, TCHAR>)
	{
		return FTCHARToUTF8(Str, Len);
	}
	else
	{
		static_assert(std::is_same_v<ToType, TCHAR>, "unsupported StringCast");
		return FUTF8ToTCHAR(Str, Len);
	}
}

#define TCHAR_TO_UTF8(str) ((ANSICHAR*)FTCHARToUTF8((const TCHAR*)(str)).Get())
#define UTF8_TO_TCHAR(str) ((TCHAR*)FUTF8ToTCHAR((const ANSICHAR*)(str)).Get())
#define TCHAR_TO_ANSI(str) ((ANSICHAR*)FTCHARToANSI((const TCHAR*)(str)).Get())
#define ANSI_TO_TCHAR(str) ((TCHAR*)FANSIToTCHAR((const ANSICHAR*)(str)).Get())
