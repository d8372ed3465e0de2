/*
 * Tests the scanner in both directions: Decode on textures built from qrencode pictures, and
 * Encode by decoding its textures again and, where zbar knows the symbology, by letting zbarimg
 * read a saved copy. The decoding tests cover corner order, rectangles, refusals, pixel formats
 * and colour channels. The encoding tests cover the text read back, the texture's size and byte
 * values, and the messages that go with refusals. Pictures pass through files in a temporary
 * directory that each test makes for itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BarcodeTestSupport.h"
#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "UObject/UObjectGlobals.h"
#include "ZXingScanner.h"

using namespace BarcodeTest;

namespace
{
	// Makes a QR code with 4-pixel modules, leaves its pixels in Image and returns them as a
	// texture. The file name is fixed, so a second call with the same Dir overwrites the first
	// picture. EXPECT is used because gtest's ASSERT macros need a function returning void.
	UTexture2D* QrTexture(const KestoTest::FScopedTempDir& Dir, const std::string& Text, FSlateImage& Image)
	{
		const std::string Path = Dir.Native("qr.png");
		EXPECT_TRUE(Generate("qrencode -s 4 -m 4 -o " + Quote(Path) + " " + Quote(Text)));
		EXPECT_TRUE(LoadPng(Path, Image));
		return TextureOf(Image);
	}

	// The converted characters live in a temporary that ends with the statement, so they are
	// copied into a std::string.
	std::string TextOf(const FZXingScanResult& Result)
	{
		return std::string(TCHAR_TO_UTF8(*Result.Text.ToString()));
	}

	// The texture as a PNG for zbarimg, each module made Scale pixels wide (a quiet zone of 10).
	std::string SaveForPeer(const UTexture2D* Texture, const KestoTest::FScopedTempDir& Dir, const std::string& Name)
	{
		const FTextureResource* Res = Texture->GetResource();
		FSlateImage Image;
		Image.Width = Res->SizeX;
		Image.Height = Res->SizeY;
		Image.Pixels = Res->Pixels;
		const std::string Path = Dir.Native(Name);
		EXPECT_TRUE(Image.SavePng(FString::FromUTF8(Path)));
		// Each pixel becomes a 3 x 3 block without blending. The border is added after the resize,
		// so it is 10 pixels wide in the final picture.
		RunCommand("convert " + Quote(Path) + " -filter point -resize 300% -bordercolor white -border 10 " + Quote(Path));
		return Path;
	}
}

TEST(ZXingScanner, ReadsAQrCodeWithItsCornersInOrder)
{
	KestoTest::FScopedTempDir Dir;
	FSlateImage Image;
	UTexture2D* Texture = QrTexture(Dir, "corners", Image);
	TArray<FZXingScanResult> Results;
	ASSERT_TRUE(UZXingScanner::Decode(Texture, Results, FVector4(0, 0, 0, 0)));
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].Format, EZXingFormat::QRCode);
	EXPECT_EQ(TextOf(Results[0]), "corners");
	// qrencode puts the code 4 modules of 4 pixels in from every side.
	const double Lo = 16, Hi = Image.Width - 16;
	// Stops here on a wrong count, since the loop below indexes four points.
	ASSERT_EQ(Results[0].Points.Num(), 4);
	const FVector2D Expected[] = {{Lo, Lo}, {Lo, Hi}, {Hi, Hi}, {Hi, Lo}}; // TL, BL, BR, TR
	// The tolerance of 4 pixels is one module of this code.
	for (int32 i = 0; i < 4; ++i)
	{
		EXPECT_NEAR(Results[0].Points[i].X, Expected[i].X, 4.0) << i;
		EXPECT_NEAR(Results[0].Points[i].Y, Expected[i].Y, 4.0) << i;
	}

	// Twice: the same results, not twice as many.
	ASSERT_TRUE(UZXingScanner::Decode(Texture, Results, FVector4(0, 0, 0, 0)));
	// Decode replaces what the array held instead of adding to it.
	EXPECT_EQ(Results.Num(), 1);

	// A rectangle around the code: corners relative to its top-left.
	ASSERT_TRUE(UZXingScanner::Decode(Texture, Results, FVector4(8.9, 8.2, Image.Width - 4, Image.Height - 4)));
	// The expected corner takes 8.9 and 8.2 as 8: the code starts at 16, and 16 - 8 = 8 pixels
	// from the rectangle's own corner. Two light modules are left above and to the left, three
	// below and to the right.
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_NEAR(Results[0].Points[0].X, Lo - 8, 4.0);
	EXPECT_NEAR(Results[0].Points[0].Y, Lo - 8, 4.0);
}

TEST(ZXingScanner, RefusesWhatItCannotReadWithoutReading)
{
	KestoTest::FScopedTempDir Dir;
	FSlateImage Image;
	UTexture2D* Texture = QrTexture(Dir, "refused", Image);
	TArray<FZXingScanResult> Results;
	// Two stale entries, so the count of 0 below shows that even a refused call empties the array.
	Results.AddDefaulted(2);
	EXPECT_FALSE(UZXingScanner::Decode(nullptr, Results, FVector4(0, 0, 0, 0)));
	EXPECT_EQ(Results.Num(), 0);
	// Right and bottom are exclusive, so Width and Height are still allowed and one more is the
	// first value outside. The double casts are needed because braces reject an implicit
	// conversion of a run-time int.
	const FVector4 BadRects[] = {
		{10, 10, 10, 40},                      // no width
		{40, 10, 10, 40},                      // inverted
		{-1, 0, 20, 20},                       // outside on the left
		{0, 0, double(Image.Width + 1), 20},   // outside on the right
		{0, 0, 20, double(Image.Height + 1)},  // outside below
	};
	for (const FVector4& Rect : BadRects)
	{
		EXPECT_FALSE(UZXingScanner::Decode(Texture, Results, Rect)) << Rect.X << "," << Rect.Y << "," << Rect.Z << "," << Rect.W;
	}
	// A texture of a format the read-back does not give, and one that holds no pixels yet.
	UTexture2D* Empty = NewObject<UTexture2D>();
	EXPECT_FALSE(UZXingScanner::Decode(Empty, Results, FVector4(0, 0, 0, 0)));
	// No code: false, nothing listed.
	FSlateImage White;
	// A valid texture with readable pixels, so the refusal can come only from finding no code.
	White.Width = White.Height = 64;
	White.Pixels.Init(FColor(255, 255, 255, 255), 64 * 64);
	EXPECT_FALSE(UZXingScanner::Decode(TextureOf(White), Results, FVector4(0, 0, 0, 0)));
	EXPECT_EQ(Results.Num(), 0);
}

TEST(ZXingScanner, ReadsEveryHeldFormatAsTheBGRAReadBackGivesIt)
{
	KestoTest::FScopedTempDir Dir;
	FSlateImage Image;
	// Only Image is wanted here; the returned texture is not used.
	QrTexture(Dir, "formats", Image);
	TArray<FZXingScanResult> Results;
	EXPECT_TRUE(UZXingScanner::Decode(TextureOf(Image, PF_B8G8R8A8), Results, FVector4(0, 0, 0, 0)));
	EXPECT_TRUE(UZXingScanner::Decode(TextureOf(Image, PF_R8G8B8A8), Results, FVector4(0, 0, 0, 0)));
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>();
	Target->InitCustomFormat(uint32(Image.Width), uint32(Image.Height), PF_B8G8R8A8, false);
	// The pixels are put straight into the target's resource, so nothing has to be rendered first.
	Target->GameThread_GetRenderTargetResource()->Pixels = Image.Pixels;
	EXPECT_TRUE(UZXingScanner::Decode(Target, Results, FVector4(0, 0, 0, 0)));
	// Only the format changes while the pixels stay as they were, so the refusal must come from
	// the format check.
	Target->OverrideFormat = PF_DXT1;
	EXPECT_FALSE(UZXingScanner::Decode(Target, Results, FVector4(0, 0, 0, 0)));
}

// Red and blue matter for a coloured code: the two colours below differ in brightness as
// they stand and are equally bright with red and blue swapped, so reading a R8G8B8A8 camera
// texture's B, G, R, A read-back as RGBX finds nothing.
TEST(ZXingScanner, AColouredCodeIsReadWithRedAndBlueWhereTheyAre)
{
	KestoTest::FScopedTempDir Dir;
	FSlateImage Image;
	QrTexture(Dir, "colours", Image);
	// With the usual luma weights (0.299, 0.587, 0.114) the light colour gives about 111 and the
	// dark one about 46. With red and blue swapped both come to about 64, which leaves no contrast
	// for the inverse reading either.
	for (FColor& C : Image.Pixels)
	{
		C = C.R > 128 ? FColor(255, 60, 0, 255) : FColor(0, 60, 98, 255);
	}
	TArray<FZXingScanResult> Results;
	ASSERT_TRUE(UZXingScanner::Decode(TextureOf(Image, PF_R8G8B8A8), Results, FVector4(0, 0, 0, 0)));
	EXPECT_EQ(TextOf(Results[0]), "colours");
	// DecodePixels is called directly because it takes the layout from the caller. FColor lies in
	// memory as B, G, R, A, so naming RGBX swaps red and blue on purpose.
	EXPECT_FALSE(ZXingForUE4::DecodePixels(reinterpret_cast<const uint8*>(Image.Pixels.GetData()), Image.Width, Image.Height,
		ZXingForUE4::EPixelLayout::RGBX, Results))
		<< "the colours must be unreadable with red and blue swapped";
}

// Each case is encoded, decoded by our own scanner and, where bPeer is set, also read by zbarimg.
TEST(ZXingScanner, EncodesEveryWritableFormatReadBackByUsAndByThePeer)
{
	struct FCase
	{
		EZXingFormat Format;
		const char* Text;
		FIntPoint Size;
		const char* Read;      // what the readers give back
		bool bPeer;            // zbar reads this symbology
		// UPC-E 01234565 expands to UPC-A 012345000065, and the leading 0 of EAN-13 makes it
		// 0012345000065.
		const char* PeerRead = nullptr; // zbar's text where it differs (UPC-E as EAN-13)
	};
	// Data given without its check digit comes back with it, as 1234567 does as 12345670. Codabar
	// comes back from our reader without its start and stop letters.
	const FCase Cases[] = {
		{EZXingFormat::QRCode, "KESTO encode", {256, 256}, "KESTO encode", true},
		{EZXingFormat::Aztec, "KESTO aztec", {120, 120}, "KESTO aztec", false},
		{EZXingFormat::DataMatrix, "KESTO dm", {120, 120}, "KESTO dm", false},
		{EZXingFormat::PDF417, "KESTO pdf", {300, 120}, "KESTO pdf", false},
		{EZXingFormat::Code128, "KESTO-128", {300, 60}, "KESTO-128", true},
		{EZXingFormat::Code39, "KESTO39", {300, 60}, "KESTO39", true},
		{EZXingFormat::Code93, "KESTO93", {300, 60}, "KESTO93", true},
		{EZXingFormat::Codabar, "A123456B", {300, 60}, "123456", true},
		{EZXingFormat::EAN8, "1234567", {200, 60}, "12345670", true},
		{EZXingFormat::EAN13, "590123412345", {200, 60}, "5901234123457", true},
		{EZXingFormat::UPCA, "01234567890", {200, 60}, "012345678905", true},
		{EZXingFormat::UPCE, "0123456", {200, 60}, "01234565", true, "0012345000065"},
		{EZXingFormat::ITF, "12345678", {200, 60}, "12345678", true},
	};
	KestoTest::FScopedTempDir Dir;
	for (const FCase& Case : Cases)
	{
		FText Error;
		UTexture2D* Texture = UZXingScanner::Encode(FString::FromUTF8(Case.Text), Case.Format, Case.Size, 10, Error);
		ASSERT_NE(Texture, nullptr) << Case.Text << ": " << TCHAR_TO_UTF8(*Error.ToString());
		EXPECT_TRUE(Error.IsEmpty());
		// One byte per pixel, so Decode is also shown to accept a single-channel texture here.
		EXPECT_EQ(Texture->GetPixelFormat(), PF_G8);
		EXPECT_EQ(Texture->CompressionSettings, TC_Grayscale);
		TArray<FZXingScanResult> Results;
		ASSERT_TRUE(UZXingScanner::Decode(Texture, Results, FVector4(0, 0, 0, 0))) << Case.Text;
		EXPECT_EQ(TextOf(Results[0]), Case.Read);
		EXPECT_EQ(Results[0].Format, Case.Format) << Case.Text;
		if (Case.bPeer)
		{
			const std::string Peer = Zbar(SaveForPeer(Texture, Dir, std::string(Case.Text) + ".png"));
			const std::string Want = Case.PeerRead ? Case.PeerRead : Case.Read;
			// zbar gives UPC-A as EAN-13 (a leading 0) and Codabar with its start and stop.
			EXPECT_NE(Peer.find(Want), std::string::npos) << Case.Text << ": zbar read " << Peer;
		}
	}
}

TEST(ZXingScanner, EncodeMakesATextureOfTheGridsOwnSizeWithDarkZeroAndLight255)
{
	FText Error;
	// Ten pixels are too few for the bars of this text, so the width must grow while the height
	// stays as asked.
	UTexture2D* Code128 = UZXingScanner::Encode(TEXT("KESTO"), EZXingFormat::Code128, FIntPoint(10, 10), 10, Error);
	ASSERT_NE(Code128, nullptr);
	EXPECT_GT(Code128->GetSizeX(), 10) << "a linear code is as wide as its modules need";
	EXPECT_EQ(Code128->GetSizeY(), 10);
	UTexture2D* Qr = UZXingScanner::Encode(TEXT("KESTO"), EZXingFormat::QRCode, FIntPoint(256, 256), 0, Error);
	ASSERT_NE(Qr, nullptr);
	EXPECT_EQ(Qr->GetSizeX(), 256);
	// The lock must be released by the Unlock below before the texture's data is used again.
	const uint8* Modules = static_cast<const uint8*>(Qr->GetPlatformData()->Mips[0]->BulkData.LockReadOnly());
	int32 Dark = 0, Light = 0;
	for (int32 i = 0; i < 256 * 256; ++i)
	{
		// Each comparison adds 0 or 1. The two counts reach 65536 together only if no byte holds a
		// value in between.
		Dark += Modules[i] == 0;
		Light += Modules[i] == 255;
	}
	Qr->GetPlatformData()->Mips[0]->BulkData.Unlock();
	EXPECT_EQ(Dark + Light, 256 * 256);
	// At least a quarter of each kind rules out a blank or solid picture, which would also pass
	// the sum above.
	EXPECT_GT(Dark, 256 * 256 / 4);
	EXPECT_GT(Light, 256 * 256 / 4);
}

TEST(ZXingScanner, EncodeRefusalsCarryAMessage)
{
	struct FCase
	{
		EZXingFormat Format;
		const TCHAR* Text;
		FIntPoint Size;
	};
	// Refused formats come first, mixed with bad text, then bad sizes. 18 is the first value past
	// MicroQRCode, and 16385 is one more than MaxSize.
	const FCase Cases[] = {
		{EZXingFormat::None, TEXT("x"), {100, 100}},
		{EZXingFormat::QRCode, TEXT(""), {100, 100}},
		{EZXingFormat::EAN13, TEXT("not digits"), {100, 100}},
		{EZXingFormat::DataBar, TEXT("0950110153000"), {100, 100}},    // the writer cannot write these
		{EZXingFormat::MaxiCode, TEXT("x"), {100, 100}},
		{EZXingFormat::MicroQRCode, TEXT("1"), {100, 100}},
		{static_cast<EZXingFormat>(18), TEXT("x"), {100, 100}},
		{EZXingFormat::QRCode, TEXT("x"), {0, 100}},
		{EZXingFormat::QRCode, TEXT("x"), {100, -5}},
		{EZXingFormat::QRCode, TEXT("x"), {16385, 100}},
		{EZXingFormat::Code128, TEXT("x"), {INT32_MAX, 10}},
	};
	for (const FCase& Case : Cases)
	{
		// A new Error for each case, so a message left by an earlier refusal cannot satisfy the
		// check.
		FText Error;
		EXPECT_EQ(UZXingScanner::Encode(Case.Text, Case.Format, Case.Size, 1, Error), nullptr) << int(Case.Format);
		EXPECT_FALSE(Error.IsEmpty()) << int(Case.Format);
	}
}
