/*
 * Checks GUID text conversion, Base64, AES and the encryption key delegate through their public
 * calls. Base64 and AES results are compared with the output of the `base64` and `openssl` command
 * line tools, so both must be installed. For these, input bytes go to a temporary file, a shell
 * command reads it, and the captured output becomes the reference. The GUID and delegate tests use
 * fixed values and need no outside tool.
 */
#include "Misc/AES.h"
#include "Misc/Base64.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Guid.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
	std::string RunCommand(const std::string& Command)
	{
		std::string Out;
		FILE* Pipe = ::popen(Command.c_str(), "r");
		if (!Pipe) return Out;
		char Buffer[4096];
		// Appending by count rather than as a C string keeps zero bytes, which raw ciphertext may
		// contain.
		size_t Got;
		while ((Got = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0) Out.append(Buffer, Got);
		::pclose(Pipe);
		return Out;
	}

	// Returns the path of a new file holding Bytes; the caller must unlink it.
	std::string TempFile(const std::vector<uint8>& Bytes)
	{
		// A writable array is needed because mkstemp replaces the X characters in place.
		char Name[] = "/tmp/coreenc-XXXXXX";
		const int Fd = ::mkstemp(Name);
		if (Fd >= 0)
		{
			if (!Bytes.empty() && ::write(Fd, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size())) ADD_FAILURE();
			::close(Fd);
		}
		return Name;
	}
}

TEST(Guid, ParsesEveryTextFormAndPrintsThem)
{
	const FGuid Expected(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);
	const TCHAR* Forms[] = {TEXT("0123456789ABCDEF02468ACE13579BDF"), TEXT("0123456789abcdef02468ace13579bdf"),
		TEXT("01234567-89AB-CDEF-0246-8ACE13579BDF"), TEXT("{01234567-89AB-CDEF-0246-8ACE13579BDF}"),
		TEXT("(01234567-89ab-cdef-0246-8ace13579bdf)"), TEXT("01234567-89ABCDEF-02468ACE-13579BDF")};
	for (const TCHAR* Form : Forms)
	{
		FGuid Parsed;
		EXPECT_TRUE(FGuid::Parse(Form, Parsed)) << TCHAR_TO_UTF8(Form);
		EXPECT_EQ(Parsed, Expected) << TCHAR_TO_UTF8(Form);
	}
	// In order: empty, a non-hex last digit, mismatched brackets, a plus sign in place of a
	// hyphen, and 31 digits.
	const TCHAR* Bad[] = {TEXT(""), TEXT("0123456789ABCDEF02468ACE13579BDG"), TEXT("{01234567-89AB-CDEF-0246-8ACE13579BDF)"),
		TEXT("01234567-89AB-CDEF-0246+8ACE13579BDF"), TEXT("0123456789ABCDEF02468ACE13579BD")};
	for (const TCHAR* Form : Bad)
	{
		FGuid Parsed(1, 2, 3, 4);
		EXPECT_FALSE(FGuid::Parse(Form, Parsed)) << TCHAR_TO_UTF8(Form);
		EXPECT_EQ(Parsed, FGuid(1, 2, 3, 4)) << "untouched on failure";
	}
	EXPECT_TRUE(Expected.ToString().Equals(TEXT("0123456789ABCDEF02468ACE13579BDF"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Expected.ToString(EGuidFormats::DigitsWithHyphensInBraces).Equals(TEXT("{01234567-89AB-CDEF-0246-8ACE13579BDF}"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Expected.ToString(EGuidFormats::UniqueObjectGuid).Equals(TEXT("01234567-89ABCDEF-02468ACE-13579BDF"), ESearchCase::CaseSensitive));
}

// Against coreutils base64, for every length 0..40 of random bytes.
TEST(Base64, MatchesCoreutilsAndRefusesMalformedText)
{
	// The fixed seed gives the same bytes on every run, so a failing length can be reproduced.
	std::mt19937 Rng(3);
	for (int Len = 0; Len <= 40; ++Len)
	{
		std::vector<uint8> Bytes(static_cast<size_t>(Len));
		for (uint8& B : Bytes) B = uint8(Rng());
		const std::string Path = TempFile(Bytes);
		// With -w0 the tool adds no line breaks, so its output can be compared exactly.
		std::string Reference = RunCommand("base64 -w0 " + Path);
		::unlink(Path.c_str());
		TArray<uint8> Array;
		for (uint8 B : Bytes) Array.Add(B);
		const FString Encoded = FBase64::Encode(Array);
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Encoded)), Reference) << Len;
		TArray<uint8> Decoded;
		ASSERT_TRUE(FBase64::Decode(Encoded, Decoded)) << Len;
		EXPECT_EQ(std::vector<uint8>(Decoded.GetData(), Decoded.GetData() + Decoded.Num()), Bytes);
	}
	// These cover a length that is not a multiple of four, misplaced or excess padding, the
	// URL-safe alphabet, data after padding, and a space.
	for (const TCHAR* Bad : {TEXT("abc"), TEXT("ab=c"), TEXT("a==="), TEXT("ab-_"), TEXT("QQ==QQ=="), TEXT("QQ= ")})
	{
		TArray<uint8> Decoded;
		// The element added beforehand shows that a failed decode empties the output array,
		// whereas a failed GUID parse leaves its output alone.
		Decoded.Add(1);
		EXPECT_FALSE(FBase64::Decode(Bad, Decoded)) << TCHAR_TO_UTF8(Bad);
		EXPECT_EQ(Decoded.Num(), 0);
	}
}

// Against `openssl enc -aes-256-ecb -nopad`.
TEST(AES, MatchesOpenSslCommandLine)
{
	FAES::FAESKey Key;
	std::string KeyHex;
	char Hex[3];
	for (int32 I = 0; I < FAES::FAESKey::KeySize; ++I)
	{
		Key.Key[I] = uint8(I * 7 + 1);
		std::snprintf(Hex, sizeof(Hex), "%02x", Key.Key[I]);
		KeyHex += Hex;
	}
	std::vector<uint8> Plain(64);
	// Values wrap at 256: index 20 gives 260, stored as 4.
	for (size_t I = 0; I < Plain.size(); ++I) Plain[I] = uint8(I * 13);
	const std::string Path = TempFile(Plain);
	const std::string Reference = RunCommand("openssl enc -aes-256-ecb -nopad -K " + KeyHex + " -in " + Path);
	::unlink(Path.c_str());
	// Stops here if the command gave no usable output; without padding, 64 bytes in must give 64
	// bytes out.
	ASSERT_EQ(Reference.size(), Plain.size());

	std::vector<uint8> Data = Plain;
	ASSERT_TRUE(FAES::EncryptData(Data.data(), Data.size(), Key));
	EXPECT_EQ(std::string(Data.begin(), Data.end()), Reference);
	ASSERT_TRUE(FAES::DecryptData(Data.data(), Data.size(), Key));
	EXPECT_EQ(Data, Plain);
	EXPECT_FALSE(FAES::EncryptData(Data.data(), 15, Key)) << "not a whole block";
	EXPECT_EQ(Data, Plain);
}

TEST(CoreDelegates, RegisterEncryptionKeyReachesEveryListener)
{
	auto& Delegate = FCoreDelegates::GetRegisterEncryptionKeyMulticastDelegate();
	std::vector<FGuid> Seen;
	// The lambda holds Seen by reference, so it has to be removed before this test returns.
	const FDelegateHandle Handle = Delegate.AddLambda([&](const FGuid& Guid, const FAES::FAESKey&) { Seen.push_back(Guid); });
	Delegate.Broadcast(FGuid(1, 2, 3, 4), FAES::FAESKey());
	EXPECT_TRUE(Delegate.Remove(Handle));
	Delegate.Broadcast(FGuid(5, 6, 7, 8), FAES::FAESKey());
	EXPECT_EQ(Seen, std::vector<FGuid>{FGuid(1, 2, 3, 4)});
}
