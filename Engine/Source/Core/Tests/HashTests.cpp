// MD5 and SHA-1 against coreutils over files, with the data fed in uneven pieces.

#include <string>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "Misc/SecureHash.h"

using namespace KestoTest;

namespace
{
	const uint8* Bytes(const std::string& Text)
	{
		return reinterpret_cast<const uint8*>(Text.data());
	}

	// Feeds the data in pieces of growing, uneven sizes (0 included).
	template <typename HashType>
	void FeedInPieces(HashType& Hash, const std::string& Data)
	{
		size_t Offset = 0;
		// Piece runs 0, 3, 24, 171, 1200, 8403, 58824, so updates start and end inside the 64-byte
		// hash blocks. The first piece of 0 is followed by 3, which keeps the loop moving. Empty
		// data skips the loop, so the digest is then taken without a single Update.
		for (size_t Piece = 0; Offset < Data.size(); Piece = (Piece * 7 + 3) % 70001)
		{
			// The last piece is cut to what is left: 65 bytes go in as 0, 3, 24 and 38.
			const size_t Step = std::min(Piece, Data.size() - Offset);
			Hash.Update(Bytes(Data) + Offset, Step);
			Offset += Step;
		}
	}
}

TEST(HashTest, Md5AndSha1MatchCoreutilsForEverySize)
{
	FScopedTempDir Temp;
	// Padding adds one byte and an 8-byte length, so 55 bytes still fit one 64-byte block and 56
	// need a second. 63, 64 and 65 sit around the block size itself.
	const size_t Sizes[] = {0, 1, 55, 56, 63, 64, 65, 1000, 65536, 1000003};
	for (size_t Size : Sizes)
	{
		SCOPED_TRACE(Size);
		const std::string Data = PatternBytes(Size, static_cast<uint32>(Size));
		WriteFile(Temp.Native("f"), Data);

		FMD5 Md5;
		FeedInPieces(Md5, Data);
		uint8 Digest[16];
		Md5.Final(Digest);
		EXPECT_EQ(TCHAR_TO_UTF8(*BytesToHexLower(Digest, 16)), FirstWord("md5sum " + Quote(Temp.Native("f"))));
		EXPECT_EQ(TCHAR_TO_UTF8(*FMD5::HashBytes(Bytes(Data), Data.size())), FirstWord("md5sum " + Quote(Temp.Native("f"))));
		EXPECT_EQ(TCHAR_TO_UTF8(*LexToString(FMD5Hash::HashFile(*Temp.Path("f")))), FirstWord("md5sum " + Quote(Temp.Native("f"))));

		FSHA1 Sha;
		FeedInPieces(Sha, Data);
		EXPECT_EQ(TCHAR_TO_UTF8(*Sha.Finalize().ToString()), FirstWord("sha1sum " + Quote(Temp.Native("f")), true));
		uint8 Sha1[20];
		FSHA1::HashBuffer(Data.data(), Data.size(), Sha1);
		EXPECT_EQ(TCHAR_TO_UTF8(*BytesToHex(Sha1, 20)), FirstWord("openssl dgst -sha1 -r " + Quote(Temp.Native("f")), true));
	}
	// A missing file must give an invalid hash, which is not the same as an empty file: size 0
	// above has a real digest.
	EXPECT_FALSE(FMD5Hash::HashFile(*Temp.Path("missing")).IsValid());
}

TEST(HashTest, DigestsRestartAfterFinalAndCopiesContinueIndependently)
{
	FMD5 Md5;
	Md5.Update(Bytes("ab"), 2);
	// The copy is taken with two bytes still waiting in an unfilled block. It needs its own state:
	// the c added next must not show up in it, so it ends as abx.
	FMD5 Copy(Md5);
	Md5.Update(Bytes("c"), 1);
	uint8 Digest[16];
	Md5.Final(Digest);
	EXPECT_EQ(TCHAR_TO_UTF8(*BytesToHex(Digest, 16)), std::string("900150983CD24FB0D6963F7D28E17F72"));
	Md5.Final(Digest);
	EXPECT_EQ(TCHAR_TO_UTF8(*BytesToHexLower(Digest, 16)), std::string("d41d8cd98f00b204e9800998ecf8427e")) << "empty after Final";
	Copy.Update(Bytes("x"), 1);
	Copy.Final(Digest);
	EXPECT_EQ(TCHAR_TO_UTF8(*BytesToHexLower(Digest, 16)), FirstWord("printf abx | md5sum"));

	FSHA1 Sha;
	Sha.Update(Bytes("abc"), 3);
	const FSHAHash First = Sha.Finalize();
	EXPECT_EQ(TCHAR_TO_UTF8(*First.ToString()), std::string("A9993E364706816ABA3E25717850C26C9CD0D89D"));
	// Finalize starts over as Final does, so a second call with no new data gives the digest of
	// the empty message.
	EXPECT_EQ(TCHAR_TO_UTF8(*Sha.Finalize().ToString()), std::string("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
	Sha.Reset();
	// The 2 counts characters, so four bytes are hashed.
	Sha.UpdateWithString(TEXT("Hi"), 2);
	EXPECT_EQ(TCHAR_TO_UTF8(*Sha.Finalize().ToString()), FirstWord("printf 'H\\0i\\0' | sha1sum", true)) << "UTF-16 LE code units";
}

TEST(HashTest, TextFormsAndParsing)
{
	EXPECT_EQ(TCHAR_TO_UTF8(*FMD5::HashAnsiString(TEXT("The quick brown fox"))), FirstWord("printf 'The quick brown fox' | md5sum"));
	// 8-bit characters: U+00E9 is the byte E9, a character beyond 255 is '?'.
	EXPECT_EQ(TCHAR_TO_UTF8(*FMD5::HashAnsiString(u"\u00E9\u20AC")), FirstWord("printf '\\351?' | md5sum"));
	EXPECT_EQ(LexToString(FMD5Hash()).Len(), 0);

	FSHAHash Parsed;
	Parsed.FromString(TEXT("a9993e364706816aba3e25717850c26c9cd0d89d"));
	EXPECT_EQ(TCHAR_TO_UTF8(*Parsed.ToString()), std::string("A9993E364706816ABA3E25717850C26C9CD0D89D"));
	FSHAHash Bad;
	Bad.FromString(TEXT("not hex at all, but forty characters long"));
	EXPECT_EQ(Bad, FSHAHash());
	Bad.FromString(TEXT("A9993E"));
	EXPECT_EQ(Bad, FSHAHash());
}
