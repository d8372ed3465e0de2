/*
 * Runs a table of barcodes through this plugin's scanner and through zbarimg and compares what
 * they read. A case is made as a PNG by a shell command, altered in place by ImageMagick if it
 * asks for that, then loaded into a texture for UZXingScanner::Decode, while zbarimg reads the
 * same file. The expected text and format judge our results; the peer's answer only decides
 * whether reading nothing counts as a failure.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "BarcodeTestSupport.h"
#include "ZXingScanner.h"

using namespace BarcodeTest;

namespace
{
	// One row of the table. Generator and Transform shape the picture, Format and Text say what
	// must come back, and KnownGap waives only the demand that something be read, not the check of
	// the text.
	struct FCodeCase
	{
		const char* Name;
		// Writes the code to $OUT.
		std::string Generator;
		// ImageMagick options; empty leaves the generated file untouched.
		std::string Transform;
		EZXingFormat Format;
		// What a reader returns, which need not equal the data given to the generator:
		// 590123412345 comes back as 5901234123457, with its check digit.
		std::string Text;
		// Why zxing-cpp 1.4 cannot read it although the peer can; empty where it must.
		const char* KnownGap = "";
	};

	// -s is the pixels per module and -m the light margin in modules. $OUT stays literal here; the
	// shell expands it, because the test puts an assignment to OUT in front of the command.
	std::string Qr(const std::string& Text, const std::string& Options = "-s 4 -m 4")
	{
		return "qrencode " + Options + " -o \"$OUT\" " + Quote(Text);
	}

	// Symbology is zint's own number for the kind of code, such as 20 for Code128 in the table.
	std::string Zint(int Symbology, const std::string& Data, const std::string& Options = "--scale=2")
	{
		return "zint -b " + std::to_string(Symbology) + " " + Options + " -o \"$OUT\" -d " + Quote(Data);
	}

	const std::string Noise = "-attenuate 0.6 +noise Gaussian";
	const std::string Blur = "-blur 0x1.2";
	const std::string Negate = "-negate";
	const std::string Turn15 = "-rotate 15";
	const std::string Turn90 = "-rotate 90";
	// The cast lets this line compile both where u8 literals are char8_t (C++20) and where they
	// are plain char.
	const std::string Utf8 = reinterpret_cast<const char*>(u8"Grüße, 東京");
	// Point filtering picks existing pixels instead of averaging them, so halving adds no greys to
	// the bars.
	const std::string Small = "-filter point -resize 50%";
}

// Every code through ours and through zbar; the table shows both. A code zbar reads and we
// miss fails (unless listed as a gap of this zxing-cpp), as does any text other than the code's.
TEST(BarcodeTable, OursReadsWhatThePeerReadsAndNothingElse)
{
	const FCodeCase Cases[] = {
		{"QR", Qr("KESTO qr"), "", EZXingFormat::QRCode, "KESTO qr"},
		{"QR UTF-8", Qr(Utf8), "", EZXingFormat::QRCode, Utf8},
		{"QR 1-pixel modules", Qr("tiny", "-s 1 -m 4"), "-filter point -resize 200%", EZXingFormat::QRCode, "tiny"},
		{"QR large", Qr("large", "-s 12 -m 4"), "", EZXingFormat::QRCode, "large"},
		{"QR turned 90", Qr("turned"), Turn90, EZXingFormat::QRCode, "turned"},
		{"QR turned 15", Qr("tilted"), Turn15, EZXingFormat::QRCode, "tilted"},
		{"QR noise", Qr("noisy", "-s 6 -m 4"), Noise, EZXingFormat::QRCode, "noisy"},
		{"QR blur", Qr("blurred", "-s 6 -m 4"), Blur, EZXingFormat::QRCode, "blurred"},
		{"QR light on dark", Qr("inverse"), Negate, EZXingFormat::QRCode, "inverse"},
		{"Code128", Zint(20, "KESTO-128"), "", EZXingFormat::Code128, "KESTO-128"},
		{"Code128 turned 90", Zint(20, "KESTO-128"), Turn90, EZXingFormat::Code128, "KESTO-128"},
		{"Code128 noise", Zint(20, "KESTO-128", "--scale=3"), Noise, EZXingFormat::Code128, "KESTO-128"},
		{"Code128 blur", Zint(20, "KESTO-128", "--scale=3"), Blur, EZXingFormat::Code128, "KESTO-128"},
		{"Code128 light on dark", Zint(20, "KESTO-128"), Negate, EZXingFormat::Code128, "KESTO-128"},
		{"Code39", Zint(8, "KESTO39"), "", EZXingFormat::Code39, "KESTO39"},
		{"Code93", Zint(25, "KESTO93"), "", EZXingFormat::Code93, "KESTO93"},
		{"Codabar", Zint(18, "A123456B"), "", EZXingFormat::Codabar, "123456"},
		{"EAN-13", Zint(13, "590123412345"), "", EZXingFormat::EAN13, "5901234123457"},
		{"EAN-13 small", Zint(13, "590123412345"), Small, EZXingFormat::EAN13, "5901234123457"},
		{"EAN-8", Zint(13, "1234567"), "", EZXingFormat::EAN8, "12345670"},
		{"UPC-A", Zint(34, "01234567890"), "", EZXingFormat::UPCA, "012345678905"},
		{"UPC-E", Zint(37, "0123456"), "", EZXingFormat::UPCE, "01234565"},
		{"ITF", Zint(3, "12345678"), "", EZXingFormat::ITF, "12345678"},
		{"DataBar", Zint(29, "0950110153000"), "", EZXingFormat::DataBar, "09501101530003"},
		{"DataBar Expanded", Zint(31, "[01]98898765432106[3202]012345"), "", EZXingFormat::DataBarExpanded, "(01)98898765432106(3202)012345"},
		{"DataMatrix", Zint(71, "KESTO matrix", "--scale=3 --quietzones"), "", EZXingFormat::DataMatrix, "KESTO matrix"},
		{"DataMatrix turned 90", Zint(71, "KESTO matrix", "--scale=3 --quietzones"), Turn90, EZXingFormat::DataMatrix, "KESTO matrix"},
		{"DataMatrix light on dark", Zint(71, "KESTO matrix", "--scale=3 --quietzones"), Negate, EZXingFormat::DataMatrix, "KESTO matrix"},
		{"Aztec", Zint(92, "KESTO aztec", "--scale=3"), "", EZXingFormat::Aztec, "KESTO aztec"},
		{"PDF417", Zint(55, "KESTO pdf417", "--scale=2"), "", EZXingFormat::PDF417, "KESTO pdf417"},
		{"MaxiCode", Zint(57, "KESTO maxi", "--scale=3"), "", EZXingFormat::MaxiCode, "KESTO maxi"},
		{"Micro QR", Zint(97, "12345", "--scale=4"), "", EZXingFormat::MicroQRCode, "12345"},
	};

	KestoTest::FScopedTempDir Dir;
	std::printf("%-28s %-10s %-30s %s\n", "code", "format ok", "ours", "zbarimg");
	int Index = 0;
	for (const FCodeCase& Case : Cases)
	{
		const std::string Path = Dir.Native("code" + std::to_string(Index++) + ".png");
		// A failed ASSERT ends the whole test, so the rows after a broken generator are not run.
		ASSERT_TRUE(Generate("OUT=" + Quote(Path) + "; " + Case.Generator)) << Case.Name;
		ASSERT_TRUE(Transform(Path, Case.Transform)) << Case.Name;
		FSlateImage Image;
		ASSERT_TRUE(LoadPng(Path, Image)) << Case.Name;

		TArray<FZXingScanResult> Results;
		UZXingScanner::Decode(TextureOf(Image), Results, FVector4(0, 0, 0, 0));
		// Only the first result goes into the printed row; the loop below checks each of them.
		const std::string Ours = Results.Num() > 0 ? std::string(TCHAR_TO_UTF8(*Results[0].Text.ToString())) : std::string();
		const bool bFormat = Results.Num() > 0 && Results[0].Format == Case.Format;
		const std::string Peer = Zbar(Path);
		std::printf("%-28s %-10s %-30s %s%s\n", Case.Name, bFormat ? "yes" : "-", Ours.c_str(), Peer.c_str(),
			*Case.KnownGap ? "  (known gap)" : "");

		// This loop does nothing when no code was read, so a miss is judged separately after it.
		for (const FZXingScanResult& Result : Results)
		{
			EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Result.Text.ToString())), Case.Text) << Case.Name << ": read other text";
			EXPECT_EQ(Result.Format, Case.Format) << Case.Name;
		}
		// Reading nothing is accepted when zbarimg reads nothing either, or when the row names a
		// gap.
		if (!Peer.empty() && *Case.KnownGap == '\0')
		{
			EXPECT_GT(Results.Num(), 0) << Case.Name << ": the peer reads \"" << Peer << "\", we read nothing";
		}
	}
}
