/*
 * Checks how ini text is parsed, converted, changed and cached. The fixture tests write small
 * files into a scratch folder and pass the file's path with each lookup, which is how a
 * FConfigCacheIni finds the file to load or the copy it has cached. Three of them share SampleIni,
 * so an edit there can change what all three expect. A randomised test holds FConfigSection
 * against a simple list, and the last test sets up the global configuration from the project's own
 * Config folder.
 */
#include "Misc/ConfigCacheIni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
	// A scratch folder of its own per test.
	class ConfigTest : public ::testing::Test
	{
	protected:
		// mkdtemp writes the final name into its argument, so Template has to be a writable array.
		// A failed assertion here makes gtest skip the test body.
		void SetUp() override
		{
			char Template[] = "/tmp/kesto-config-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Dir = Template;
		}

		void TearDown() override
		{
			std::system(("rm -rf '" + Dir + "'").c_str());
		}

		// The temporary stream is closed at the end of its statement, so the bytes are in the file
		// before the path is returned. Writing the same name again replaces the old content, which
		// the reload test relies on.
		FString Write(const std::string& Name, const std::string& Bytes)
		{
			const std::string Path = Dir + "/" + Name;
			std::ofstream(Path, std::ios::binary) << Bytes;
			return FString::FromUTF8(Path);
		}

		std::string Dir;
	};

	// The lines up to [Numbers] end in CRLF and the rest in LF, so both endings are covered.
	const char* const SampleIni =
		"; a comment\r\n"
		"# another comment\r\n"
		"Orphan=ignored\r\n"
		"[/Script/EngineSettings.GeneralProjectSettings]\r\n"
		"ProjectVersion=1.2.3\r\n"
		"  Spaced Key  =   spaced value   \r\n"
		"Quoted=\"  keeps \\\"inner\\\" spaces  \"\r\n"
		"Empty=\r\n"
		"[Numbers]\n"
		"Int=42\n"
		"Negative=-7\n"
		"Leading=12abc\n"
		"Float=0.25\n"
		"YesWord=yes\n"
		"OffWord=OFF\n"
		"OneNumber=1\n"
		"Word=maybe\n"
		"Huge=3000000000\n"
		"Tiny=-3000000000\n"
		"[Lists]\n"
		"Item=a\n"
		"+Item=b\n"
		"+Item=b\n"
		".Item=b\n"
		"-Item=a\n"
		"Gone=x\n"
		"!Gone\n"
		"Reset=1\n"
		"Reset=2\n";
}

TEST_F(ConfigTest, ReadsSectionsAndKeysWithoutRegardToCaseAndRemovesQuotes)
{
	const FString Path = Write("Game.ini", SampleIni);
	FConfigCacheIni Config;

	struct FCase
	{
		const TCHAR* Section;
		const TCHAR* Key;
		const TCHAR* Expected;
	};
	// Spelling the section and key in other cases must find the same entry. Reset is given twice
	// without an operator, and the later value, 2, wins.
	const FCase Cases[] = {
		{u"/Script/EngineSettings.GeneralProjectSettings", u"ProjectVersion", u"1.2.3"},
		{u"/script/enginesettings.generalprojectsettings", u"PROJECTVERSION", u"1.2.3"},
		{u"/Script/EngineSettings.GeneralProjectSettings", u"Spaced Key", u"spaced value"},
		{u"/Script/EngineSettings.GeneralProjectSettings", u"Quoted", u"  keeps \"inner\" spaces  "},
		{u"/Script/EngineSettings.GeneralProjectSettings", u"Empty", u""},
		{u"Lists", u"Reset", u"2"},
	};
	for (const FCase& Case : Cases)
	{
		// The starting text shows that a hit really writes: the key Empty exists, so its lookup
		// succeeds and must replace this with an empty string.
		FString Value = TEXT("untouched");
		EXPECT_TRUE(Config.GetString(Case.Section, Case.Key, Value, Path)) << FString(Case.Key).ToUTF8();
		EXPECT_TRUE(Value.Equals(FString(Case.Expected), ESearchCase::CaseSensitive)) << Value.ToUTF8();
	}

	// Misses leave the output alone: unknown key, unknown section, key outside any
	// section, a key that was removed, a file that does not exist.
	const FString Missing = FString::FromUTF8(Dir + "/Missing.ini");
	// Expected is not used for misses, hence the null pointers.
	const FCase Misses[] = {
		{u"Numbers", u"NoSuchKey", nullptr},
		{u"NoSuchSection", u"Int", nullptr},
		{u"", u"Orphan", nullptr},
		{u"Lists", u"Gone", nullptr},
	};
	for (const FCase& Case : Misses)
	{
		FString Value = TEXT("untouched");
		EXPECT_FALSE(Config.GetString(Case.Section, Case.Key, Value, Path));
		EXPECT_EQ(Value, FString(TEXT("untouched")));
	}
	FString Value = TEXT("untouched");
	// Starting values that differ from zero and false, so a getter that cleared its output on a
	// miss would be noticed.
	int32 Int = 5;
	bool Bool = true;
	float Float = 1.5f;
	EXPECT_FALSE(Config.GetString(TEXT("Numbers"), TEXT("Int"), Value, Missing));
	EXPECT_FALSE(Config.GetInt(TEXT("Numbers"), TEXT("Nope"), Int, Path));
	EXPECT_FALSE(Config.GetBool(TEXT("Numbers"), TEXT("Nope"), Bool, Path));
	EXPECT_FALSE(Config.GetFloat(TEXT("Numbers"), TEXT("Nope"), Float, Path));
	EXPECT_EQ(Value, FString(TEXT("untouched")));
	EXPECT_EQ(Int, 5);
	EXPECT_TRUE(Bool);
	EXPECT_EQ(Float, 1.5f);
}

TEST_F(ConfigTest, ConvertsNumbersAndBooleansAsTheCLibraryAndTheEngineDo)
{
	const FString Path = Write("Game.ini", SampleIni);
	FConfigCacheIni Config;

	struct FIntCase
	{
		const TCHAR* Key;
		int32 Expected;
	};
	// Parsing stops at the first character that is no digit, so 12abc gives 12. A word without
	// digits gives 0, yet the lookup succeeds because the key exists. 3000000000 is above the
	// int32 maximum of 2147483647 and is clamped to it; the negative one is clamped to the
	// minimum.
	for (const FIntCase& Case : {FIntCase{u"Int", 42}, FIntCase{u"Negative", -7}, FIntCase{u"Leading", 12}, FIntCase{u"Word", 0},
			 FIntCase{u"Huge", MAX_int32}, FIntCase{u"Tiny", MIN_int32}})
	{
		// 99 is none of the expected results, so a getter that wrote nothing would fail.
		int32 Value = 99;
		EXPECT_TRUE(Config.GetInt(TEXT("Numbers"), Case.Key, Value, Path));
		EXPECT_EQ(Value, Case.Expected) << FString(Case.Key).ToUTF8();
	}
	// The text that was clamped above fits in 64 bits and must arrive whole.
	int64 Wide = 0;
	EXPECT_TRUE(Config.GetInt64(TEXT("Numbers"), TEXT("Huge"), Wide, Path));
	EXPECT_EQ(Wide, 3000000000LL);

	struct FBoolCase
	{
		const TCHAR* Key;
		bool Expected;
	};
	// Words are matched without regard to case, a number other than zero such as -7 is true, and
	// an unknown word is false.
	for (const FBoolCase& Case : {FBoolCase{u"YesWord", true}, FBoolCase{u"OffWord", false}, FBoolCase{u"OneNumber", true}, FBoolCase{u"Word", false}, FBoolCase{u"Negative", true}})
	{
		// Starting from the opposite value proves that the getter wrote its answer.
		bool Value = !Case.Expected;
		EXPECT_TRUE(Config.GetBool(TEXT("Numbers"), Case.Key, Value, Path));
		EXPECT_EQ(Value, Case.Expected) << FString(Case.Key).ToUTF8();
	}

	float Float = 0.0f;
	double Double = 0.0;
	EXPECT_TRUE(Config.GetFloat(TEXT("Numbers"), TEXT("Float"), Float, Path));
	EXPECT_TRUE(Config.GetDouble(TEXT("Numbers"), TEXT("Float"), Double, Path));
	// 0.25 is a power of two and exact in both types, so plain equality is right here.
	EXPECT_EQ(Float, 0.25f);
	EXPECT_EQ(Double, 0.25);
}

TEST_F(ConfigTest, ArrayOperatorsAddRemoveAndClearValues)
{
	const FString Path = Write("Game.ini", SampleIni);
	FConfigCacheIni Config;
	TArray<FString> Items;
	// "Item=a", "+Item=b" (added), "+Item=b" (already there), ".Item=b" (added again), "-Item=a".
	EXPECT_EQ(Config.GetArray(TEXT("Lists"), TEXT("item"), Items, Path), 2);
	// Stops the test on a wrong count, before the indexing below could run past the end.
	ASSERT_EQ(Items.Num(), 2);
	// The list goes from a to a,b, stays a,b for the repeated +Item, becomes a,b,b with .Item and
	// ends as b,b when -Item takes out a.
	EXPECT_EQ(Items[0], FString(TEXT("b")));
	EXPECT_EQ(Items[1], FString(TEXT("b")));
	// The ! operator dropped the earlier value x, so nothing is left to list.
	EXPECT_EQ(Config.GetArray(TEXT("Lists"), TEXT("Gone"), Items, Path), 0);
}

// The indexed section against a plain list of entries worked the simple way,
// over random operations on a few keys (in mixed case) and values.
TEST(ConfigSection, AgreesWithAPlainListUnderRandomOperations)
{
	struct FModelEntry
	{
		std::string Key;
		std::string Value;
	};
	// tolower is undefined for negative values other than EOF, hence the cast to unsigned char
	// first.
	const auto Fold = [](std::string Text)
	{
		for (char& C : Text)
		{
			C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
		}
		return Text;
	};
	// Five spellings fold to three keys, so operations often meet an entry stored under another
	// case. Among the values, a and A stay distinct, because values are compared exactly.
	const char* const Keys[] = {"Key", "KEY", "other", "Other", "third"};
	const char* const Values[] = {"a", "A", "b", "c"};
	// The fixed seed repeats the same operations on every run, so a reported step can be
	// reproduced.
	std::mt19937 Random(33);
	FConfigSection Section;
	std::vector<FModelEntry> Model;
	for (int32 Step = 0; Step < 4000; ++Step)
	{
		const std::string Key = Keys[Random() % 5];
		const std::string Value = Values[Random() % 4];
		const auto SameKey = [&](const FModelEntry& E) { return Fold(E.Key) == Fold(Key); };
		switch (Random() % 6)
		{
		// Set keeps the first entry's position and key spelling, changes its value and drops later
		// entries of that key. With Key=a, other=b, KEY=c, setting KEY to A leaves Key=A, other=b.
		case 0:
		{
			const auto First = std::find_if(Model.begin(), Model.end(), SameKey);
			if (First == Model.end())
			{
				Model.push_back({Key, Value});
			}
			else
			{
				First->Value = Value;
				Model.erase(std::remove_if(First + 1, Model.end(), SameKey), Model.end());
			}
			Section.Set(FString(Key.c_str()), FString(Value.c_str()));
			break;
		}
		// Two of the six cases add without a check, so duplicates build up for the other
		// operations to work on.
		case 1:
		case 2:
			Model.push_back({Key, Value});
			Section.Add(FString(Key.c_str()), FString(Value.c_str()));
			break;
		case 3:
			// Only an entry with the same key and the same value blocks the addition; another
			// value under that key does not.
			if (std::none_of(Model.begin(), Model.end(), [&](const FModelEntry& E) { return SameKey(E) && E.Value == Value; }))
			{
				Model.push_back({Key, Value});
			}
			Section.AddUnique(FString(Key.c_str()), FString(Value.c_str()));
			break;
		case 4:
		{
			// One call removes just the first matching entry, so further duplicates stay.
			const auto Found = std::find_if(Model.begin(), Model.end(), [&](const FModelEntry& E) { return SameKey(E) && E.Value == Value; });
			if (Found != Model.end())
			{
				Model.erase(Found);
			}
			Section.RemoveValue(FString(Key.c_str()), FString(Value.c_str()));
			break;
		}
		default:
			// Removing a whole key happens in about one step in 24 (1/6 * 1/4); more often, the
			// lists would stay too short to test much.
			if (Random() % 4 == 0)
			{
				Model.erase(std::remove_if(Model.begin(), Model.end(), SameKey), Model.end());
				Section.Remove(FString(Key.c_str()));
			}
			break;
		}

		// Comparing everything after each step checks order and original key spelling too, and
		// stops at the first step that goes wrong.
		const std::vector<FConfigSection::FEntry> Entries = Section.GetEntries();
		ASSERT_EQ(Entries.size(), Model.size()) << "step " << Step;
		for (size_t I = 0; I < Model.size(); ++I)
		{
			ASSERT_EQ(Entries[I].Key.ToUTF8(), Model[I].Key) << "step " << Step;
			ASSERT_EQ(Entries[I].Value.ToUTF8(), Model[I].Value) << "step " << Step;
		}
		TArray<FString> Found;
		Section.MultiFind(FString(Key.c_str()), Found);
		std::vector<std::string> Expected;
		for (const FModelEntry& E : Model)
		{
			if (SameKey(E))
			{
				Expected.push_back(E.Value);
			}
		}
		ASSERT_EQ(static_cast<size_t>(Found.Num()), Expected.size()) << "step " << Step;
		// Find has to answer the earliest entry of the key, and null exactly when the key has
		// none.
		const FString* First = Section.Find(FString(Key.c_str()));
		ASSERT_EQ(First != nullptr, !Expected.empty()) << "step " << Step;
		if (First != nullptr)
		{
			ASSERT_EQ(First->ToUTF8(), Expected.front()) << "step " << Step;
		}
	}
}

TEST_F(ConfigTest, ReadsUtf16FilesWithAByteOrderMarkAndUtf8WithOne)
{
	// "[S]\r\nKey=Grüße €\r\n" in UTF-16 little-endian, as iconv would write it.
	const std::u16string Text = u"[S]\r\nKey=Gr\u00FC\u00DFe \u20AC\r\n";
	// FF FE is the byte order mark of little-endian UTF-16.
	std::string Le = "\xFF\xFE";
	for (char16_t C : Text)
	{
		// Low byte first: the euro sign, U+20AC, becomes AC 20.
		Le.push_back(static_cast<char>(C & 0xFF));
		Le.push_back(static_cast<char>(C >> 8));
	}
	const FString Utf16Path = Write("Utf16.ini", Le);
	// The literal is split before the e because a hexadecimal escape takes in every hex digit that
	// follows; unsplit, \x9F would swallow the e.
	const FString Utf8Path = Write("Utf8.ini", "\xEF\xBB\xBF[S]\nKey=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n");

	FConfigCacheIni Config;
	for (const FString& Path : {Utf16Path, Utf8Path})
	{
		FString Value;
		EXPECT_TRUE(Config.GetString(TEXT("S"), TEXT("Key"), Value, Path));
		EXPECT_TRUE(Value.Equals(FString(u"Gr\u00FC\u00DFe \u20AC"), ESearchCase::CaseSensitive)) << Value.ToUTF8();
	}
}

TEST_F(ConfigTest, SetValuesAndReloadsReplaceTheCachedFile)
{
	const FString Path = Write("Engine.ini", "[A]\nKey=old\n");
	FConfigCacheIni Config;
	FString Value;
	EXPECT_TRUE(Config.GetString(TEXT("A"), TEXT("Key"), Value, Path));
	EXPECT_EQ(Value, FString(TEXT("old")));

	// The lower-case key must change the existing Key, while SetInt below creates section B, which
	// the file lacks.
	Config.SetString(TEXT("A"), TEXT("key"), TEXT("set"), Path);
	Config.SetInt(TEXT("B"), TEXT("Count"), 3, Path);
	int32 Count = 0;
	EXPECT_TRUE(Config.GetString(TEXT("A"), TEXT("Key"), Value, Path));
	EXPECT_TRUE(Config.GetInt(TEXT("b"), TEXT("count"), Count, Path));
	EXPECT_EQ(Value, FString(TEXT("set")));
	EXPECT_EQ(Count, 3);

	// Once cached, the file is not read again until asked to.
	Write("Engine.ini", "[A]\nKey=new\n");
	EXPECT_TRUE(Config.GetString(TEXT("A"), TEXT("Key"), Value, Path));
	EXPECT_EQ(Value, FString(TEXT("set")));
	// An explicit load replaces the cached copy as a whole: Key takes the file's value and section
	// B, which existed only in the cache, is gone.
	EXPECT_TRUE(Config.LoadFile(Path));
	EXPECT_TRUE(Config.GetString(TEXT("A"), TEXT("Key"), Value, Path));
	EXPECT_EQ(Value, FString(TEXT("new")));
	EXPECT_FALSE(Config.GetInt(TEXT("B"), TEXT("Count"), Count, Path));

	// Here Path only names the cached entry to replace; the content comes from the string, and its
	// quotes are removed as in a file.
	Config.LoadFromString(Path, TEXT("[A]\nKey=\"from text\"\n"));
	EXPECT_TRUE(Config.GetString(TEXT("A"), TEXT("Key"), Value, Path));
	EXPECT_EQ(Value, FString(TEXT("from text")));
}

TEST(ConfigSystem, ReadsTheProjectsDefaultFiles)
{
	// This sets GConfig, GGameIni and GEngineIni for the whole process, unlike the local caches
	// used above.
	FConfigCacheIni::InitializeConfigSystem(FString::FromUTF8(std::string(KESTO_SOURCE_DIR) + "/Config"));
	EXPECT_TRUE(GGameIni.EndsWith(TEXT("/Config/DefaultGame.ini")));
	EXPECT_TRUE(GEngineIni.EndsWith(TEXT("/Config/DefaultEngine.ini")));
	FString Version;
	int32 FrameRate = 0;
	EXPECT_TRUE(GConfig->GetString(TEXT("/Script/EngineSettings.GeneralProjectSettings"), TEXT("ProjectVersion"), Version, GGameIni));
	// Only presence and a positive rate are checked, so the project can change its version or
	// frame rate without touching this test.
	EXPECT_FALSE(Version.IsEmpty());
	EXPECT_TRUE(GConfig->GetInt(TEXT("/Script/Engine.Engine"), TEXT("FixedFrameRate"), FrameRate, GEngineIni));
	EXPECT_GT(FrameRate, 0);
}
