/*
 * Saves objects into slot files, loads them back, and checks which files, classes and slot names
 * are refused. The fixture points the project directory at a temporary folder, so slot files land
 * under Saved/SaveGames there and can be read or overwritten directly. One reflected save class
 * carries values of several property kinds, the other a property that cannot be saved. The damage
 * tests build files by hand from a magic, a version, a body size, the body and a SHA-1 digest,
 * because only a file with a fitting digest gets as far as the checks behind it.
 */
#include "FileTestSupport.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

enum class ETestSaveMood : uint8
{
	Calm,
	Bright,
};
KESTO_DECLARE_ENUM(ETestSaveMood)

class UTestSaveGame : public USaveGame
{
	KESTO_DECLARE_CLASS(UTestSaveGame, USaveGame)

public:
	TArray<FString> Names;
	uint32 Mask = 0;
	bool bChecked = false;
	FString Note;
	FColor Tint;
	ETestSaveMood Mood = ETestSaveMood::Calm;
	int32 Pair[2] = {0, 0};
	// Registered as transient below, so a loaded object must show this default 0 although Filled()
	// sets 5.
	int32 NotKept = 0;
};

// Another class with a property of the same name and another type.
class UOtherTestSaveGame : public USaveGame
{
	KESTO_DECLARE_CLASS(UOtherTestSaveGame, USaveGame)

public:
	float Mask = 0.0f;
	TSet<FString> Unsaveable;
};

KESTO_IMPLEMENT_ENUM(ETestSaveMood, "/Script/EngineTests")
{
	B.Value(ETestSaveMood::Calm, "Calm");
	B.Value(ETestSaveMood::Bright, "Bright");
}

KESTO_IMPLEMENT_CLASS(UTestSaveGame, "/Script/EngineTests", CLASS_None)
{
	B.Property(&UTestSaveGame::Names, "Names", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::Mask, "Mask", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::bChecked, "bChecked", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::Note, "Note", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::Tint, "Tint", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::Mood, "Mood", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::Pair, "Pair", UP::VisibleAnywhere);
	B.Property(&UTestSaveGame::NotKept, "NotKept", UP::Transient);
}

KESTO_IMPLEMENT_CLASS(UOtherTestSaveGame, "/Script/EngineTests", CLASS_None)
{
	B.Property(&UOtherTestSaveGame::Mask, "Mask", UP::VisibleAnywhere);
	B.Property(&UOtherTestSaveGame::Unsaveable, "Unsaveable", UP::VisibleAnywhere);
}

namespace
{
	class SaveGameTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The project directory is shared by the whole process, so the old value is kept here
			// and put back in TearDown for the tests that follow.
			PreviousProjectDir = FPaths::ProjectDir();
			FPaths::SetProjectDir(Temp.Path());
		}
		void TearDown() override { FPaths::SetProjectDir(PreviousProjectDir); }

		// Rebuilds the path of a slot independently of the save code: "Slot" gives
		// Saved/SaveGames/Slot.sav below the temporary folder.
		std::string SlotFile(const char* Slot) const { return Temp.Native("Saved/SaveGames/") + Slot + ".sav"; }

		// Makes a new object on each call, so a test can change one and still compare it with a
		// second, untouched one.
		static UTestSaveGame* Filled()
		{
			UTestSaveGame* Save = Cast<UTestSaveGame>(UGameplayStatics::CreateSaveGameObject(UTestSaveGame::StaticClass()));
			// The comma, quotes and brackets inside an element would split or end a text list that
			// does not escape them, and the empty last element would vanish from one that drops
			// blanks, leaving 2 names instead of 3.
			Save->Names = {TEXT("Network"), FString(u8"Grüße, \"quoted\" (x)"), TEXT("")};
			// Above the int32 maximum, so reading it back through a signed 32-bit number would
			// lose it.
			Save->Mask = 0xFFFFFFF0u;
			Save->bChecked = true;
			// A line break and a character that needs four bytes in UTF-8.
			Save->Note = FString(u8"line\nbreak \U0001F600");
			Save->Tint = FColor(1, 2, 3, 4);
			Save->Mood = ETestSaveMood::Bright;
			Save->Pair[0] = -7;
			Save->Pair[1] = 2147483647;
			Save->NotKept = 5;
			return Save;
		}

		KestoTest::FScopedTempDir Temp;
		FString PreviousProjectDir;
	};
}

TEST_F(SaveGameTest, ASavedObjectComesBackWithEveryValueButTheTransientOne)
{
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(TEXT("BLoggerSave"), 0));
	EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0), nullptr);
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Filled(), TEXT("BLoggerSave"), 0));
	EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(TEXT("BLoggerSave"), 0));
	EXPECT_TRUE(std::filesystem::is_regular_file(SlotFile("BLoggerSave")));

	UTestSaveGame* Loaded = Cast<UTestSaveGame>(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0));
	ASSERT_NE(Loaded, nullptr);
	const UTestSaveGame* Expected = Filled();
	EXPECT_EQ(Loaded->Names.Num(), 3);
	// The second bound keeps the loop inside the array when the count check above has failed,
	// since EXPECT_EQ does not end the test.
	for (int32 Index = 0; Index < 3 && Index < Loaded->Names.Num(); ++Index)
	{
		EXPECT_TRUE(Loaded->Names[Index].Equals(Expected->Names[Index])) << Loaded->Names[Index].ToUTF8();
	}
	EXPECT_EQ(Loaded->Mask, Expected->Mask);
	EXPECT_TRUE(Loaded->bChecked);
	EXPECT_TRUE(Loaded->Note.Equals(Expected->Note)) << Loaded->Note.ToUTF8();
	EXPECT_EQ(Loaded->Tint, Expected->Tint);
	EXPECT_EQ(Loaded->Mood, ETestSaveMood::Bright);
	EXPECT_EQ(Loaded->Pair[0], -7);
	EXPECT_EQ(Loaded->Pair[1], 2147483647);
	EXPECT_EQ(Loaded->NotKept, 0);

	// Saving again replaces the slot; no temporary file stays behind.
	Loaded->Mask = 3;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Loaded, TEXT("BLoggerSave"), 0));
	EXPECT_EQ(Cast<UTestSaveGame>(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0))->Mask, 3u);
	int32 Files = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Temp.Native("Saved/SaveGames")))
	{
		(void)Entry;
		++Files;
	}
	EXPECT_EQ(Files, 1);
}

TEST_F(SaveGameTest, DamagedTruncatedOrForeignFilesLoadAsNone)
{
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Filled(), TEXT("Slot"), 0));
	const std::string Good = KestoTest::ReadFile(SlotFile("Slot"));
	// The frame alone takes 32 bytes: 4 each for magic, version and body size, and 20 for the
	// SHA-1 digest. A longer file therefore has a body to damage.
	ASSERT_GT(Good.size(), 32u);

	// Overwrites the slot file behind the save system's back and then loads it. The bytes stay in
	// the slot afterwards, which the check on Mask further down relies on.
	auto LoadsAsNone = [&](const std::string& Bytes)
	{
		KestoTest::WriteFile(SlotFile("Slot"), Bytes);
		return UGameplayStatics::LoadGameFromSlot(TEXT("Slot"), 0) == nullptr;
	};
	// Runs from the empty file to one byte short of the full size; the full size is left out
	// because that file is intact.
	for (size_t Length = 0; Length < Good.size(); ++Length)
	{
		EXPECT_TRUE(LoadsAsNone(Good.substr(0, Length))) << "cut at " << Length;
	}
	for (size_t Position = 0; Position < Good.size(); ++Position)
	{
		std::string Damaged = Good;
		// Flipping one bit is sure to change the byte, so no round tests an undamaged file. The
		// loop also runs through the header and the digest itself.
		Damaged[Position] = static_cast<char>(Damaged[Position] ^ 0x20);
		EXPECT_TRUE(LoadsAsNone(Damaged)) << "byte " << Position;
	}
	EXPECT_TRUE(LoadsAsNone(Good + "x"));
	EXPECT_TRUE(LoadsAsNone("[/Script/EngineTests.TestSaveGame]\nMask=3\n"));

	// Intact files (the digest fits) that are still not ours to load: a newer version,
	// a class that is no save game, a value of another type under a known name, and a
	// class whose property has no text form.
	auto Sealed = [](std::string Bytes)
	{
		uint8 Digest[FSHA1::DigestSize];
		// The digest covers everything in front of it, so it is taken before append() changes the
		// string.
		FSHA1::HashBuffer(Bytes.data(), Bytes.size(), Digest);
		return Bytes.append(reinterpret_cast<const char*>(Digest), sizeof(Digest));
	};
	// Builds a body with a single property: class path, the number 1, property name, the number 0,
	// type name and value as text.
	auto Payload = [](const std::string& ClassPath, const std::string& Name, const std::string& Type, const std::string& Value)
	{
		// Strings carry their length in front as four bytes in the machine's own order: on a
		// little-endian machine "Mask" becomes 04 00 00 00 followed by its four letters.
		auto Text = [](const std::string& S) { const uint32 N = uint32(S.size()); return std::string(reinterpret_cast<const char*>(&N), 4) + S; };
		const uint32 One = 1;
		const uint32 Zero = 0;
		return Text(ClassPath) + std::string(reinterpret_cast<const char*>(&One), 4) + Text(Name)
			+ std::string(reinterpret_cast<const char*>(&Zero), 4) + Text(Type) + Text(Value);
	};
	// Seals the file after the version is filled in, so a wrong version still has a fitting digest
	// and is refused for the version alone.
	auto File = [&](uint32 Version, const std::string& Body)
	{
		const uint32 Size = uint32(Body.size());
		return Sealed(std::string("KSAV") + std::string(reinterpret_cast<const char*>(&Version), 4)
			+ std::string(reinterpret_cast<const char*>(&Size), 4) + Body);
	};
	const std::string Ours = Payload("/Script/EngineTests.TestSaveGame", "Mask", "uint32", "3");
	// The hand-made layout has to load once, otherwise the refusals below could come from a
	// mistake in the layout and would prove nothing.
	ASSERT_FALSE(LoadsAsNone(File(1, Ours)));
	EXPECT_EQ(Cast<UTestSaveGame>(UGameplayStatics::LoadGameFromSlot(TEXT("Slot"), 0))->Mask, 3u);
	EXPECT_TRUE(LoadsAsNone(File(2, Ours)));
	EXPECT_TRUE(LoadsAsNone(File(1, Payload("/Script/Engine.GameInstance", "Mask", "uint32", "3"))));
	// The save game base class is refused too, just as CreateSaveGameObject refuses it in the next
	// test.
	EXPECT_TRUE(LoadsAsNone(File(1, Payload("/Script/Engine.SaveGame", "Mask", "uint32", "3"))));
	EXPECT_TRUE(LoadsAsNone(File(1, Payload("/Script/EngineTests.OtherTestSaveGame", "Mask", "uint32", "3"))));
	// The type name fits here, but the text is no number.
	EXPECT_TRUE(LoadsAsNone(File(1, Payload("/Script/EngineTests.TestSaveGame", "Mask", "uint32", "three"))));
	// Pair holds two int32 values, but a single entry may not carry both.
	EXPECT_TRUE(LoadsAsNone(File(1, Payload("/Script/EngineTests.TestSaveGame", "Pair", "int32", "1 2"))));
	// A property the class no longer has is passed over.
	EXPECT_FALSE(LoadsAsNone(File(1, Payload("/Script/EngineTests.TestSaveGame", "Gone", "int32", "1"))));
	// A set cannot be written, so such an object is not saved at all.
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(UGameplayStatics::CreateSaveGameObject(UOtherTestSaveGame::StaticClass()), TEXT("Other"), 0));
	EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(TEXT("Other"), 0));
}

TEST_F(SaveGameTest, SlotNamesStayPlainFileNamesAndAFailedWriteKeepsTheOldSave)
{
	// Names that are empty, mean a folder, contain a path separator of either kind or hold a
	// control character.
	for (const TCHAR* Bad : {TEXT(""), TEXT("."), TEXT(".."), TEXT("../Escaped"), TEXT("a/b"), TEXT("a\\b"), TEXT("tab\there")})
	{
		EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Filled(), Bad, 0)) << FString(Bad).ToUTF8();
		EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Bad, 0));
		EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Bad, 0), nullptr);
	}
	// This is where "../Escaped" would end up if the name were joined to the save folder
	// unchecked.
	EXPECT_FALSE(std::filesystem::exists(Temp.Native("Saved/Escaped.sav")));
	EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(nullptr, TEXT("Slot"), 0));
	EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(USaveGame::StaticClass()), nullptr);
	EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(nullptr), nullptr);

	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Filled(), TEXT("Slot"), 0));
	const std::string Before = KestoTest::ReadFile(SlotFile("Slot"));
	{
		KestoTest::FFaultInjectingPlatformFile Faults;
		// Ten bytes end inside the 12-byte header, so the write breaks off whatever the size of
		// the body.
		Faults.FailWritesAfterBytes = 10;
		UTestSaveGame* Changed = Filled();
		Changed->Mask = 1;
		EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Changed, TEXT("Slot"), 0));
	}
	// The old file must be the same byte for byte, which rules out writing straight over it.
	// Loading it gives the old Mask and not the 1 of the failed save.
	EXPECT_EQ(KestoTest::ReadFile(SlotFile("Slot")), Before);
	EXPECT_EQ(Cast<UTestSaveGame>(UGameplayStatics::LoadGameFromSlot(TEXT("Slot"), 0))->Mask, 0xFFFFFFF0u);
}
