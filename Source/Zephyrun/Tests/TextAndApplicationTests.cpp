#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "Components/TextBlock.h"
#include "Fonts/FontMeasure.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "GenericPlatformFunctions.h"
#include "GpuName.h"
#include "Misc/ConfigCacheIni.h"
#include "ProcessTestSupport.h"
#include "UObject/Reflection.h"

using namespace ProcessTest;
using UGPF = UGenericPlatformFunctions;

namespace
{
	FString U(const std::u16string& Text)
	{
		FString Result;
		for (const char16_t C : Text)
		{
			Result.AppendChar(C);
		}
		return Result;
	}

	struct FTextCase
	{
		std::u16string In, Out;
	};

	template <typename FunctionT>
	void ExpectTable(FunctionT Function, std::initializer_list<FTextCase> Cases)
	{
		for (const FTextCase& Case : Cases)
		{
			EXPECT_EQ(Function(U(Case.In)).ToUTF8(), U(Case.Out).ToUTF8()) << U(Case.In).ToUTF8();
		}
	}
}

TEST(EncodeStringsForURL, EscapesTheReservedSetAndNothingElse)
{
	ExpectTable(UGPF::EncodeStringsForURL, {
		{u"()  !#\"*+,'@:;$_[]{}", u"%28%29%20%20%21%23%22%2A%2B%2C%27%40%3A%3B%24%5F%5B%5D%7B%7D"},
		{u"a_b c", u"a%5Fb%20c"},
		{u"100%", u"100%"},
		{u"q=1&r=2/x?y.z~-", u"q=1&r=2/x?y.z~-"},
		{u"%28already%20encoded%29", u"%28already%20encoded%29"},
		{u"caf\u00e9 \u20ac", u"caf\u00e9%20\u20ac"},
		{u"", u""},
	});
	// Independent check: every ASCII character either maps to %XX of its own code or stays.
	for (char16_t C = 1; C < 0x80; ++C)
	{
		const FString Out = UGPF::EncodeStringsForURL(U(std::u16string(1, C)));
		if (Out.Len() == 3)
		{
			EXPECT_EQ(std::strtol(Out.ToUTF8().c_str() + 1, nullptr, 16), C);
			EXPECT_FALSE(std::isalnum(C)) << static_cast<int>(C);
		}
		else
		{
			EXPECT_EQ(Out.Len(), 1);
		}
	}
}

TEST(HTMLTagCleaning, DecodesEachNamedReferenceOnceAndExactly)
{
	ExpectTable(UGPF::HTMLTagCleaning, {
		{u"&quot;", u"\""}, {u"&amp;", u"&"}, {u"&lt;", u"<"}, {u"&gt;", u">"},
		{u"&OElig;", u"\u0152"}, {u"&oelig;", u"\u0153"}, {u"&Scaron;", u"\u0160"}, {u"&scaron;", u"\u0161"},
		{u"&Yuml;", u"\u0178"}, {u"&circ;", u"\u02c6"}, {u"&tilde;", u"\u02dc"}, {u"&ensp;", u"\u2002"},
		{u"&emsp;", u"\u2003"}, {u"&thinsp;", u"\u2009"}, {u"a&zwnj;b", u"ab"}, {u"a&zwj;b", u"ab"},
		{u"a&lrm;b", u"ab"}, {u"a&rlm;b", u"ab"}, {u"&ndash;", u"\u2013"}, {u"&mdash;", u"\u2014"},
		{u"&lsquo;", u"\u2018"}, {u"&rsquo;", u"\u2019"}, {u"&sbquo;", u"\u201a"}, {u"&ldquo;", u"\u201c"},
		{u"&rdquo;", u"\u201d"}, {u"&bdquo;", u"\u201e"}, {u"&dagger;", u"\u2020"}, {u"&Dagger;", u"\u2021"},
		{u"&permil;", u"\u2030"}, {u"&lsaquo;", u"\u2039"}, {u"&rsaquo;", u"\u203a"}, {u"&euro;", u"\u20ac"},
		// wrong case, unknown, numeric and unterminated references stay as written
		{u"&AMP; &Lt; &EURO; &DAGGER; &Oelig;", u"&AMP; &Lt; &EURO; &DAGGER; &Oelig;"},
		{u"&#38; &#x26; &nbsp; &amp &", u"&#38; &#x26; &nbsp; &amp &"},
		// decoded text is not decoded again: escaped markup stays text
		{u"&amp;lt;b&amp;gt;", u"&lt;b&gt;"},
		{u"&amp;quot; &amp;amp;", u"&quot; &amp;"},
		{u"Tom &amp; Jerry", u"Tom & Jerry"},
		{u"<b>bold</b>&nbsp;&euro;5", u"<b>bold</b>&nbsp;\u20ac5"},
		{u"&&lt;;", u"&<;"},
	});
}

TEST(ByteConversion, RoundTripsEveryNonZeroByte)
{
	TArray<uint8> All;
	for (int Byte = 1; Byte <= 255; ++Byte)
	{
		All.Add(static_cast<uint8>(Byte));
	}
	const FString Text = UGPF::ByteArrayToString(All);
	ASSERT_EQ(Text.Len(), 255);
	for (int32 I = 0; I < Text.Len(); ++I)
	{
		EXPECT_EQ(Text[I], static_cast<TCHAR>(I + 1));
	}
	const TArray<uint8> Back = UGPF::StringToByteArray(Text);
	ASSERT_EQ(Back.Num(), 255);
	for (int32 I = 0; I < Back.Num(); ++I)
	{
		EXPECT_EQ(Back[I], All[I]);
	}

	TArray<uint8> WithZero;
	for (const uint8 Byte : {72, 0, 105, 0})
	{
		WithZero.Add(Byte);
	}
	EXPECT_EQ(UGPF::ByteArrayToString(WithZero).ToUTF8(), "Hi");

	// Low eight bits of each UTF-16 unit: a character beyond the BMP is two units.
	const TArray<uint8> Wide = UGPF::StringToByteArray(U(u"\u00e9\u20ac\U0001F600"));
	ASSERT_EQ(Wide.Num(), 4);
	EXPECT_EQ(Wide[0], 233);
	EXPECT_EQ(Wide[1], 0xAC);
	EXPECT_EQ(Wide[2], 0xD83D & 0xFF);
	EXPECT_EQ(Wide[3], 0xDE00 & 0xFF);
	EXPECT_EQ(UGPF::StringToByteArray(FString()).Num(), 0);
}

TEST(ApplicationInformation, VersionComesFromTheGameIni)
{
	const FString Saved = GGameIni;
	GGameIni = TEXT("/kesto-test/DefaultGame.ini");
	GConfig->LoadFromString(GGameIni, TEXT("[/Script/EngineSettings.GeneralProjectSettings]\nProjectName=KESTO\nProjectVersion=2.31.4\n"));
	EXPECT_EQ(UGPF::GetAppVersion().ToUTF8(), "2.31.4");
	GConfig->LoadFromString(GGameIni, TEXT("[/Script/EngineSettings.GeneralProjectSettings]\nProjectName=KESTO\n"));
	EXPECT_EQ(UGPF::GetAppVersion().ToUTF8(), "");
	GConfig->UnloadFile(GGameIni);
	GGameIni = Saved;

	char Host[256] = {};
	ASSERT_EQ(::gethostname(Host, sizeof(Host) - 1), 0);
	EXPECT_EQ(UGPF::GetCurrentComputerName().ToUTF8(), Host);
	EXPECT_EQ(UGPF::GetDeviceName().ToUTF8(), Host);
	EXPECT_EQ(UGPF::GetDeviceModel().ToUTF8(), "UNKNOWN");
	EXPECT_TRUE(UGPF::IsPackagedGame());
}

TEST(ApplicationInformation, CrashContextSetsReplacesAndRemoves)
{
	FGenericCrashContext::ResetGameData();
	UGPF::SetCrashContext(TEXT("Route"), TEXT("Alps"));
	UGPF::SetCrashContext(TEXT("route"), TEXT("Coast"));
	UGPF::SetCrashContext(TEXT("User"), TEXT("7"));
	auto Data = FGenericCrashContext::GetGameData();
	ASSERT_EQ(Data.size(), 2u);
	EXPECT_EQ(Data[TEXT("ROUTE")].ToUTF8(), "Coast");
	UGPF::SetCrashContext(TEXT("Route"), TEXT(""));
	UGPF::SetCrashContext(TEXT("Missing"), TEXT(""));
	Data = FGenericCrashContext::GetGameData();
	ASSERT_EQ(Data.size(), 1u);
	EXPECT_EQ(Data.begin()->first.ToUTF8(), "User");
	FGenericCrashContext::ResetGameData();
}

TEST(OpenURL, HandsTheURLToXdgOpenAsOneArgument)
{
	FTempDir Dir;
	const std::string Dump = Dir / "argv";
	CopyProgram(ArgvDumpExe, Dir / "xdg-open");
	const std::string SavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
	ASSERT_EQ(::setenv("PATH", Dir.Path.c_str(), 1), 0);
	ASSERT_EQ(::setenv("KESTO_ARGV_DUMP", Dump.c_str(), 1), 0);

	const auto WaitForDump = [&] {
		for (int I = 0; I < 500 && ReadArgvDump(Dump).size() < 2; ++I)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	};

	const std::string URL = "https://example.org/a b?q=\"x\"&r=$(touch " + (Dir / "owned") + ");x|y";
	UGPF::OpenURLiOS(FString::FromUTF8(URL));
	WaitForDump();
	const std::vector<std::string> Argv = ReadArgvDump(Dump);
	ASSERT_EQ(Argv.size(), 2u);
	EXPECT_EQ(Argv[1], URL);
	EXPECT_FALSE(std::filesystem::exists(Dir / "owned"));

	// An option-like URL and an empty one start nothing.
	std::filesystem::remove(Dump);
	UGPF::OpenURLiOS(TEXT("--help"));
	UGPF::OpenURLiOS(FString());
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_FALSE(std::filesystem::exists(Dump));

	::setenv("PATH", SavedPath.c_str(), 1);
	::unsetenv("KESTO_ARGV_DUMP");
}

namespace
{
	// Every character 6 wide at 10 pt, '.' 2 wide; "AV" kerns by -2.
	struct FCropTextTest : ::testing::Test
	{
		void SetUp() override
		{
			TSharedRef<FSyntheticFontMeasure> Font = MakeShared<FSyntheticFontMeasure>();
			Font->Advances.Add(TEXT('.'), 2.0f);
			Font->SetKerning(TEXT('A'), TEXT('V'), -2.0f);
			FSlateFontMeasureService::Set(Font);
			TextBlock = NewObject<UTextBlock>();
			TextBlock->SetFont(FSlateFontInfo(FName(TEXT("Regular")), 10.0f));
		}
		void TearDown() override
		{
			FSlateFontMeasureService::Set(nullptr);
			TextBlock->MarkAsGarbage();
		}
		UTextBlock* TextBlock = nullptr;
	};
}

// Half = (maxSpace - connector) / 2 in widths at scale 1; the left part ends before the
// last character that fits wholly in Half, the right part starts at the character at
// width - Half, both searched at fontScale.
TEST_F(FCropTextTest, KeepsBothEndsAroundTheConnectorAndMixesItsScales)
{
	const FString Alphabet(TEXT("ABCDEFGHIJKLMNOPQRST")); // 120 wide
	const struct
	{
		const TCHAR* Text;
		float MaxSpace;
		float FontScale;
		const TCHAR* Connector;
		const TCHAR* Expected;
	} Rows[] = {
		// Half 27: D ends at 24 (index 3); at 93 P [90,96) is not past its middle.
		{*Alphabet, 60.0f, 1.0f, TEXT("..."), TEXT("ABC...PQRST")},
		// At scale 2 each character is 12 wide: B ends at 24 (index 1); at 93 H [84,96) is past its middle.
		{*Alphabet, 60.0f, 2.0f, TEXT("..."), TEXT("A...IJKLMNOPQRST")},
		// A text that already fits is cropped all the same: the right part is all of it.
		{TEXT("ABCD"), 60.0f, 1.0f, TEXT("..."), TEXT("ABC...ABCD")},
		// Kerning moves the positions: A [0,4) V [4,10) ..., width 50; Half 10.
		{TEXT("AVAVAVAVAV"), 22.0f, 1.0f, TEXT("."), TEXT("A.AV")},
		// Nothing fits on the left.
		{*Alphabet, 12.0f, 1.0f, TEXT("..."), TEXT("...T")},
	};
	for (const auto& Row : Rows)
	{
		EXPECT_EQ(UGPF::CropText(Row.Text, Row.MaxSpace, Row.FontScale, TextBlock, Row.Connector).ToUTF8(), FString(Row.Expected).ToUTF8())
			<< FString(Row.Text).ToUTF8() << " " << Row.FontScale;
	}
	// Through reflection, as content calls it.
	FString Result = RaiseEventWithResult<FString>(UGPF::StaticClass()->GetDefaultObject(), FName(TEXT("CropText")), Alphabet, 60.0f, 1.0f,
		TextBlock, FString(TEXT("...")));
	EXPECT_EQ(Result, FString(TEXT("ABC...PQRST")));
	// Without a text block there is no font to measure with.
	EXPECT_EQ(UGPF::CropText(Alphabet, 60.0f, 1.0f, nullptr, TEXT("...")), Alphabet);
}

TEST(PrimaryGpu, TheBootCardNamedFromThePciIdList)
{
	FTempDir Dir;
	const auto Write = [](const std::string& Path, const std::string& Text) {
		std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
		std::ofstream(Path) << Text;
	};
	const std::string Drm = Dir / "drm";
	const std::string Ids = Dir / "pci.ids";
	// No card: nothing to name.
	EXPECT_EQ(ZephyrunGpu::ReadPrimaryGpuBrand(Drm, {Ids}), "");
	// card0 is an integrated adapter, card1 the one the firmware booted on; a connector and
	// a render node are not cards.
	Write(Drm + "/card0/device/vendor", "0x8086\n");
	Write(Drm + "/card0/device/device", "0x3e9b\n");
	Write(Drm + "/card0/device/boot_vga", "0\n");
	Write(Drm + "/card1/device/vendor", "0x10DE\n");
	Write(Drm + "/card1/device/device", "0x1b80\n");
	Write(Drm + "/card1/device/boot_vga", "1\n");
	Write(Drm + "/card1-HDMI-A-1/status", "connected\n");
	Write(Drm + "/renderD128/device/vendor", "0x1002\n");
	EXPECT_EQ(ZephyrunGpu::ReadPrimaryGpuBrand(Drm, {Ids}), "PCI 10de:1b80");
	Write(Ids, "# comment\n8086  Intel Corporation\n\t3e9b  CoffeeLake-H GT2 [UHD Graphics 630]\n"
			   "10de  NVIDIA Corporation\n\t1b80  GP104 [GeForce GTX 1080]\n\t\t1043 8591  Subsystem line\n1002  AMD\n");
	EXPECT_EQ(ZephyrunGpu::ReadPrimaryGpuBrand(Drm, {Dir / "missing.ids", Ids}), "NVIDIA Corporation GP104 [GeForce GTX 1080]");
	// Without a boot card the first card counts.
	Write(Drm + "/card1/device/boot_vga", "0\n");
	EXPECT_EQ(ZephyrunGpu::ReadPrimaryGpuBrand(Drm, {Ids}), "Intel Corporation CoffeeLake-H GT2 [UHD Graphics 630]");
	// The machine's own answer is a text (this one has no DRM card: empty).
	const bool bHasCard = std::filesystem::exists("/sys/class/drm/card0");
	EXPECT_EQ(UGPF::GetPrimaryGPUBrand().IsEmpty(), !bHasCard);
}

TEST(ClipboardFunctions, CopyThenPasteTwiceThroughReflection)
{
	UObject* Library = UGPF::StaticClass()->GetDefaultObject();
	const FString Text(u8"Strecke: 42 km – “fast”");
	EXPECT_TRUE(RaiseEvent(Library, FName(TEXT("CopyToClipboard")), Text));
	EXPECT_EQ(RaiseEventWithResult<FString>(Library, FName(TEXT("PasteFromClipboard"))), Text);
	EXPECT_EQ(UGPF::PasteFromClipboard(), Text);
	UGPF::CopyToClipboard(FString());
	EXPECT_TRUE(UGPF::PasteFromClipboard().IsEmpty());
}
