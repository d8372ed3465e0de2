/*
 * Checks the text, digest and AES helpers of USocketLibrary, partly against fixed byte tables and
 * partly against what command-line tools print for the same input. Bytes, Str and Hex convert
 * between literals, std::string and TArray, while Tool passes data to a shell command through a
 * file in a scratch directory. The digest and AES tests therefore need coreutils, od and openssl
 * on the path; the text test needs no outside program. AES is checked both ways: the ciphertext
 * against openssl, then decryption back to the plaintext.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "SocketLibrary.h"

namespace
{
	TArray<uint8> Bytes(std::initializer_list<uint8> List) { return TArray<uint8>(List); }
	// The size is passed along, so embedded zero bytes survive and no terminator is added: "abc"
	// gives three bytes.
	TArray<uint8> Bytes(const std::string& Text) { return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size())); }
	std::string Str(const TArray<uint8>& Data) { return std::string(reinterpret_cast<const char*>(Data.GetData()), static_cast<size_t>(Data.Num())); }
	std::string Hex(const TArray<uint8>& Data) { return BytesToHexLower(Data.GetData(), Data.Num()).ToUTF8(); }

	// A tool's answer for bytes fed to it through a file.
	std::string Tool(KestoTest::FScopedTempDir& Dir, const std::string& Command, const TArray<uint8>& Input)
	{
		// A file keeps zero bytes that a command-line argument could not carry. Each call
		// overwrites the same "in", so calls sharing a Dir must run one after another.
		KestoTest::WriteFile(Dir.Native("in"), Str(Input));
		return KestoTest::RunCommand("(" + Command + ") < " + KestoTest::Quote(Dir.Native("in"))).Output;
	}
}

TEST(SocketLibrary, TextAndBytes)
{
	struct FCase
	{
		FString Text;
		bool bAnsi;
		TArray<uint8> Expected;
	};
	// The ANSI form adds one zero byte, so "Hi" takes 3; the UTF-16 form is little-endian with a
	// two-byte zero, so "Hi" takes 6. Empty text differs: ANSI still gives its terminator, UTF-16
	// gives nothing.
	const FCase Cases[] = {
		{TEXT("Hi"), true, Bytes({0x48, 0x69, 0x00})},
		{TEXT("Hi"), false, Bytes({0x48, 0x00, 0x69, 0x00, 0x00, 0x00})},
		{TEXT(""), true, Bytes({0x00})},
		{TEXT(""), false, Bytes({})},
		{FString(u"\u00E9"), true, Bytes({0x3F, 0x00})},
		{FString(u"\u00E9"), false, Bytes({0xE9, 0x00, 0x00, 0x00})},
		// U+0080 is above 7F; a pair is two code units; U+0000 does not cut the text.
		{FString(u"\u0080\U0001F600"), true, Bytes({0x3F, 0x3F, 0x3F, 0x00})},
		{FString(std::u16string(u"a\0b", 3)), true, Bytes({0x61, 0x00, 0x62, 0x00})},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(USocketLibrary::ToBinary_String(Case.Text, Case.bAnsi), Case.Expected) << Case.Text.ToUTF8() << " " << Case.bAnsi;
	}

	// The zero byte becomes a character of its own, hence length 3 and not 2.
	const FString Ansi = USocketLibrary::ToString_Binary(Bytes({0x48, 0x69, 0x00}), EStringEncoding::ANSICHAR);
	ASSERT_EQ(Ansi.Len(), 3);
	EXPECT_EQ(Ansi[2], 0);
	// The byte is widened with its sign: E9 is -23 as a signed char, which becomes FFE9.
	EXPECT_EQ(USocketLibrary::ToString_Binary(Bytes({0xE9}), EStringEncoding::ANSICHAR), FString(u"\uFFE9"));
	// Two bytes make one character and an odd last byte is dropped, so three bytes give "H" and a
	// single byte gives nothing.
	EXPECT_EQ(USocketLibrary::ToString_Binary(Bytes({0x48, 0x00, 0x69}), EStringEncoding::WIDECHAR), FString(TEXT("H")));
	EXPECT_EQ(USocketLibrary::ToString_Binary(Bytes({0x48}), EStringEncoding::UCS2CHAR), FString());
	// Round trip through UTF-16: the text and its terminator.
	const FString Text(u"K\u00E9st\u00F6 \U0001F600");
	const FString Back = USocketLibrary::ToString_Binary(USocketLibrary::ToBinary_String(Text, false), EStringEncoding::UCS2CHAR);
	EXPECT_EQ(Back, Text + FString(std::u16string(u"\0", 1)));

	TArray<uint8> Data = Bytes({0x01, 0x00, 0x00, 0x00, 0xFF});
	EXPECT_EQ(USocketLibrary::PopInt32FromBinary(Data), 1);
	EXPECT_EQ(Data, Bytes({0xFF}));
	// With too few bytes a pop returns zero and takes nothing. All three bytes are still there
	// afterwards, and the byte pop gets the first one.
	TArray<uint8> Short = Bytes({1, 2, 3});
	EXPECT_EQ(USocketLibrary::PopInt32FromBinary(Short), 0);
	EXPECT_EQ(USocketLibrary::PopFloatFromBinary(Short), 0.0f);
	EXPECT_EQ(USocketLibrary::PopInt64FromBinary(Short), 0);
	EXPECT_EQ(Short.Num(), 3);
	EXPECT_EQ(USocketLibrary::PopByteFromBinary(Short), 1);
	// Read as little-endian this is 3F800000, the IEEE 754 single for 1.0; the trailing 02 is left
	// over.
	TArray<uint8> Float = Bytes({0x00, 0x00, 0x80, 0x3F, 0x02});
	EXPECT_EQ(USocketLibrary::PopFloatFromBinary(Float), 1.0f);
	TArray<uint8> Long = Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
	EXPECT_EQ(USocketLibrary::PopInt64FromBinary(Long), -2);
	EXPECT_TRUE(Long.IsEmpty());
	TArray<uint8> Four = Bytes({'a', 'b', 0xE9, 'd'});
	// A length of 0 takes nothing, and a length past the end takes what is there: 10 asked, 4
	// given.
	EXPECT_EQ(USocketLibrary::PopStringFromBinary(Four, 0), FString());
	EXPECT_EQ(Four.Num(), 4);
	EXPECT_EQ(USocketLibrary::PopStringFromBinary(Four, 10), FString(u"ab\uFFE9d"));
	EXPECT_TRUE(Four.IsEmpty());
	EXPECT_TRUE(USocketLibrary::IsValidIpAddress(TEXT("not an address")));
}

TEST(SocketLibrary, DigestsAgainstCoreutils)
{
	KestoTest::FScopedTempDir Dir;
	const std::vector<std::string> Inputs = {"", "abc", std::string("a\0b", 3), KestoTest::PatternBytes(1000, 7)};
	using FHash = FString (*)(const TArray<uint8>&);
	const std::pair<const char*, FHash> Tools[] = {
		{"md5sum", &USocketLibrary::MD5_HashBinary},
		{"sha1sum", &USocketLibrary::SHA1_HashBinary},
		{"sha224sum", &USocketLibrary::SHA224_HashBinary},
		{"sha256sum", &USocketLibrary::SHA256_HashBinary},
		{"sha384sum", &USocketLibrary::SHA384_HashBinary},
		{"sha512sum", &USocketLibrary::SHA512_HashBinary},
	};
	for (const std::string& Input : Inputs)
	{
		for (const auto& [Command, Hash] : Tools)
		{
			std::string Expected = Tool(Dir, Command, Bytes(Input));
			// The tools print the digest, blanks and a file name; only the part before the first
			// blank counts.
			Expected = Expected.substr(0, Expected.find(' '));
			std::string Ours = Hash(Bytes(Input)).ToUTF8();
			// MD5 has to match the tool's lowercase output as it stands. The others are checked
			// for case before they are folded, because folding first would hide a wrong case.
			if (std::string(Command) != "md5sum")
			{
				// The SHA family is uppercase.
				for (char C : Ours)
				{
					EXPECT_FALSE(C >= 'a' && C <= 'f') << Command;
				}
				for (char& C : Ours)
				{
					C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
				}
			}
			EXPECT_EQ(Ours, Expected) << Command << " of " << Input.size() << " bytes";
		}
		// The option -w0 turns off line wrapping, and echo supplies the newline that is appended
		// on our side.
		EXPECT_EQ(USocketLibrary::Base64EncodeBinary(Bytes(Input)).ToUTF8() + "\n", Tool(Dir, "base64 -w0; echo", Bytes(Input)));
	}
	// Text: MD5 covers the characters, SHA the characters and a zero byte.
	EXPECT_EQ(USocketLibrary::MD5_HashString(TEXT("abc")), USocketLibrary::MD5_HashBinary(Bytes("abc")));
	EXPECT_EQ(USocketLibrary::SHA256_HashString(TEXT("abc")), USocketLibrary::SHA256_HashBinary(Bytes(std::string("abc\0", 4))));
	EXPECT_EQ(USocketLibrary::SHA256_HashBinary(Bytes("abc")),
		FString(TEXT("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")));
	// The accented letter turns into 3F, so 68 3F is encoded. A terminator would show: 68 3F 00
	// would give "aD8A".
	EXPECT_EQ(USocketLibrary::Base64Encode(FString(u"h\u00E9")), FString(TEXT("aD8=")));
	EXPECT_EQ(USocketLibrary::Base64Encode(TEXT("")), FString());
}

TEST(SocketLibrary, AesAgainstOpensslAndRoundTrips)
{
	KestoTest::FScopedTempDir Dir;
	// Sizes, padding and the key rule against openssl enc on the padded plaintext.
	struct FCase
	{
		int32 Length;
		FString Key;
		bool bAnsiKey;
		std::string KeyBytes;
		int32 OutLength;
	};
	const std::string FortyKey = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
	// A short key is repeated up to 32 bytes ("secret" five times, then "se") and a long one is
	// cut there. The wide key "ab" is the four bytes 61 00 62 00, eight times over.
	const FCase Cases[] = {
		{0, TEXT("secret"), true, "secretsecretsecretsecretsecretse", 16},
		{14, TEXT("secret"), true, "secretsecretsecretsecretsecretse", 16},
		{15, TEXT("secret"), true, "secretsecretsecretsecretsecretse", 32},
		{16, TEXT("secret"), true, "secretsecretsecretsecretsecretse", 32},
		{33, FString::FromUTF8(FortyKey), true, FortyKey.substr(0, 32), 48},
		{20, TEXT("ab"), false, std::string("a\0b\0", 4) + std::string("a\0b\0", 4) + std::string("a\0b\0", 4) + std::string("a\0b\0", 4)
			+ std::string("a\0b\0", 4) + std::string("a\0b\0", 4) + std::string("a\0b\0", 4) + std::string("a\0b\0", 4), 32},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Plain = KestoTest::PatternBytes(static_cast<size_t>(Case.Length), 3);
		TArray<uint8> Out;
		USocketLibrary::AesEncryptBinary(Bytes(Plain), Case.Key, Case.bAnsiKey, Out);
		ASSERT_EQ(Out.Num(), Case.OutLength) << Case.Length;
		std::string Padded = Plain + '\x80';
		// At least one zero follows the 80 marker. Length 14 gives 15 + 1 = 16 bytes, but length
		// 15 already fills the block with its marker and gets 16 zeros more, so 32.
		Padded.append(16 - Padded.size() % 16, '\0');
		// The input is padded already, hence -nopad; od and tr reduce the result to bare hex
		// digits that compare with Hex.
		const std::string Command = "openssl enc -aes-256-ecb -nopad -K " + Hex(Bytes(Case.KeyBytes)) + " | od -An -tx1 -v | tr -d ' \\n'";
		EXPECT_EQ(Hex(Out), Tool(Dir, Command, Bytes(Padded))) << Case.Length;
		TArray<uint8> Back;
		USocketLibrary::AesDecryptBinary(Out, Case.Key, Case.bAnsiKey, Back);
		EXPECT_EQ(Back, Bytes(Plain));
	}

	// Random lengths, keys and data ending in zeros come back unchanged.
	std::mt19937 Random(11);
	for (int I = 0; I < 50; ++I)
	{
		TArray<uint8> Data;
		const int32 Length = static_cast<int32>(Random() % 101);
		for (int32 J = 0; J < Length; ++J)
		{
			// The last three bytes are zero, so decryption has to tell data zeros from padding
			// zeros by the marker.
			Data.Add(J + 3 >= Length ? 0 : static_cast<uint8>(Random()));
		}
		FString Key;
		for (uint32 J = 0, N = 1 + Random() % 40; J < N; ++J)
		{
			Key.AppendChar(static_cast<TCHAR>(0x20 + Random() % 0x300));
		}
		const bool bAnsi = Random() % 2 == 0;
		TArray<uint8> Encrypted, Decrypted;
		USocketLibrary::AesEncryptBinary(Data, Key, bAnsi, Encrypted);
		USocketLibrary::AesDecryptBinary(Encrypted, Key, bAnsi, Decrypted);
		ASSERT_EQ(Decrypted, Data) << I;
	}

	// Text in UTF-16 out, bytes widened one by one back.
	TArray<uint8> Hi;
	USocketLibrary::AesEncrypt(TEXT("Hi"), TEXT("key"), true, Hi);
	FString HiBack;
	USocketLibrary::AesDecrypt(Hi, TEXT("key"), true, HiBack);
	// "Hi" was encrypted as six UTF-16 bytes with the terminator, so widening byte by byte gives
	// six characters.
	EXPECT_EQ(HiBack, FString(std::u16string(u"H\0i\0\0\0", 6)));
	TArray<uint8> HiBytes;
	USocketLibrary::AesDecryptBinary(Hi, TEXT("key"), true, HiBytes);
	EXPECT_EQ(USocketLibrary::ToString_Binary(HiBytes, EStringEncoding::WIDECHAR), FString(std::u16string(u"Hi\0", 3)));

	// An empty key gives nothing, never the plaintext; a length that is no block multiple
	// passes through.
	for (bool bAnsi : {true, false})
	{
		// Out starts with a stale byte, so an empty result proves that the call clears it.
		TArray<uint8> Out = Bytes({1});
		USocketLibrary::AesEncryptBinary(Bytes("plain"), TEXT(""), bAnsi, Out);
		EXPECT_TRUE(Out.IsEmpty());
		USocketLibrary::AesDecryptBinary(Bytes(std::string(16, 'x')), TEXT(""), bAnsi, Out);
		EXPECT_TRUE(Out.IsEmpty());
	}
	TArray<uint8> Odd;
	USocketLibrary::AesDecryptBinary(Bytes("12345"), TEXT("k"), true, Odd);
	EXPECT_EQ(Odd, Bytes("12345"));
}
