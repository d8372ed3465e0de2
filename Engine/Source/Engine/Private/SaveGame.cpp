/*
 * Writes the reflected properties of a save object to a checksummed slot file and rebuilds an
 * object from such a file. Saving turns each non-transient property element into text, then puts a
 * header in front and a digest behind. Loading goes the other way: it verifies size, magic,
 * version, length and digest before it parses anything, then resolves the class and imports the
 * entries one by one. A malformed entry discards the whole object, so callers get a complete load
 * or null. Saving, loading and the existence check share one path function and so refuse the same
 * slot names.
 */
#include "GameFramework/SaveGame.h"
#include "Kismet/GameplayStatics.h"

#include "GameFramework/PlayerController.h"
#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UnrealType.h"

#include <cstring>
#include <string>

DEFINE_LOG_CATEGORY_STATIC(LogSaveGame, Log, All)

KESTO_IMPLEMENT_CLASS(USaveGame, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UGameplayStatics, "/Script/Engine", CLASS_None)
{
	B.Function<&UGameplayStatics::CreateSaveGameObject>("CreateSaveGameObject", FUNC_BlueprintCallable, {"SaveGameClass"});
	B.Function<&UGameplayStatics::SaveGameToSlot>("SaveGameToSlot", FUNC_BlueprintCallable, {"SaveGameObject", "SlotName", "UserIndex"});
	B.Function<&UGameplayStatics::LoadGameFromSlot>("LoadGameFromSlot", FUNC_BlueprintCallable, {"SlotName", "UserIndex"});
	B.Function<&UGameplayStatics::DoesSaveGameExist>("DoesSaveGameExist", FUNC_BlueprintCallable, {"SlotName", "UserIndex"});
	B.Function<&UGameplayStatics::GetGlobalTimeDilation>("GetGlobalTimeDilation", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldContextObject"})
		.Meta("WorldContext", "WorldContextObject");
	B.Function<&UGameplayStatics::GetPlayerController>("GetPlayerController", FUNC_BlueprintCallable | FUNC_BlueprintPure,
		 {"WorldContextObject", "PlayerIndex"})
		.Meta("WorldContext", "WorldContextObject");
}

// The slot file:
//   "KSAV", format version (u32), payload size (u32), payload, SHA-1 of all before it.
// Payload: class path, property count (u32), then per property its name, element index
// (u32), C++ type and value in the reflected text form. Texts are a u32 byte count and
// UTF-8; integers little-endian.
namespace SaveGameFormat
{
	constexpr uint8 Magic[4] = {'K', 'S', 'A', 'V'};
	constexpr uint32 Version = 1;
	// 4 bytes of magic, 4 of version and 4 of payload size.
	constexpr int64 HeaderSize = 12;
	// 67,108,864 bytes, checked when saving; this also keeps the size well within its u32 field.
	constexpr int64 MaxPayload = 64 * 1024 * 1024;

	// Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
	void PutU32(std::string& Out, uint32 Value)
	{
		for (int32 Shift = 0; Shift < 32; Shift += 8)
		{
			Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
		}
	}

	void PutText(std::string& Out, const FString& Text)
	{
		const std::string Utf8 = Text.ToUTF8();
		// The length counts UTF-8 bytes, not characters, so a single accented letter can count as
		// 2.
		PutU32(Out, static_cast<uint32>(Utf8.size()));
		Out += Utf8;
	}

	// Reads within the payload only; any read past its end fails the whole load.
	struct FReader
	{
		// Borrowed, not owned: the buffer has to outlive the reader.
		const uint8* Data;
		int64 Size;
		int64 Pos = 0;
		// Once set it stays set, so a caller can make several reads in a row and check once at the
		// end.
		bool bFailed = false;

		uint32 U32()
		{
			// Compares what is left instead of computing Pos + 4. Pos never passes Size, so the
			// difference is not negative.
			if (Size - Pos < 4)
			{
				bFailed = true;
				return 0;
			}
			const uint32 Value = uint32(Data[Pos]) | uint32(Data[Pos + 1]) << 8 | uint32(Data[Pos + 2]) << 16 | uint32(Data[Pos + 3]) << 24;
			Pos += 4;
			return Value;
		}
		FString Text()
		{
			const uint32 Length = U32();
			// Widened to 64 bits so that a huge length such as 0xFFFFFFFF stays a large positive
			// number and fails the comparison.
			if (bFailed || Size - Pos < int64(Length))
			{
				bFailed = true;
				return FString();
			}
			const std::string Utf8(reinterpret_cast<const char*>(Data + Pos), Length);
			Pos += Length;
			return FString::FromUTF8(Utf8);
		}
	};

	// Sets, maps and both kinds of delegate are refused. Save and load both ask this, so they
	// agree on what a file may contain.
	bool HasTextForm(const FProperty* Property)
	{
		return !(Property->IsA<FSetProperty>() || Property->IsA<FMapProperty>() || Property->IsA<FDelegateProperty>()
			|| Property->IsA<FMulticastDelegateProperty>());
	}
}

namespace
{
	// The name becomes one file name under SaveGames. Separators and the dot names would add a
	// directory step to the path, and control characters are refused as well.
	bool IsPlainSlotName(const FString& SlotName)
	{
		if (SlotName.IsEmpty() || SlotName == TEXT(".") || SlotName == TEXT(".."))
		{
			return false;
		}
		for (int32 Index = 0; Index < SlotName.Len(); ++Index)
		{
			const TCHAR Char = SlotName[Index];
			if (Char < 0x20 || Char == 0x7F || Char == '/' || Char == '\\')
			{
				return false;
			}
		}
		return true;
	}
}

// An empty result means the name was refused; callers test for that before touching the disk.
FString UGameplayStatics::GetSaveGameFilePath(const FString& SlotName)
{
	if (!IsPlainSlotName(SlotName))
	{
		return FString();
	}
	return FPaths::ProjectSavedDir() + TEXT("SaveGames/") + SlotName + TEXT(".sav");
}

USaveGame* UGameplayStatics::CreateSaveGameObject(TSubclassOf<USaveGame> SaveGameClass)
{
	UClass* Class = SaveGameClass.Get();
	if (Class == nullptr || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	return NewObject<USaveGame>(GetTransientPackage(), Class);
}

// UserIndex plays no part in the path, here or in save and load, so two users with the same slot
// name share one file.
bool UGameplayStatics::DoesSaveGameExist(const FString& SlotName, const int32 /*UserIndex*/)
{
	const FString Path = GetSaveGameFilePath(SlotName);
	return !Path.IsEmpty() && IFileManager::Get().FileExists(*Path);
}

bool UGameplayStatics::SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, const int32 /*UserIndex*/)
{
	using namespace SaveGameFormat;
	const FString Path = GetSaveGameFilePath(SlotName);
	if (!IsValid(SaveGameObject) || Path.IsEmpty())
	{
		return false;
	}
	std::string Payload;
	PutText(Payload, SaveGameObject->GetClass()->GetPathName());
	// Collected apart from the payload because the count is stored ahead of the entries and is
	// known only after the loop.
	std::string Properties;
	uint32 Count = 0;
	for (TFieldIterator<FProperty> It(SaveGameObject->GetClass()); It; ++It)
	{
		const FProperty* Property = *It;
		if (Property->HasAnyPropertyFlags(CPF_Transient))
		{
			continue;
		}
		// One such property fails the whole save instead of being dropped silently. The file has
		// not been opened yet, so an existing save stays as it was.
		if (!HasTextForm(Property))
		{
			UE_LOG(LogSaveGame, Warning, TEXT("Cannot save %s: property %s has no text form"), *SaveGameObject->GetName(), *Property->GetName());
			return false;
		}
		// A fixed-size array member is stored as one entry per element: a member declared with [3]
		// gives entries with indices 0, 1 and 2, while a plain member has ArrayDim 1 and gives
		// index 0.
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			FString Value;
			Property->ExportTextItem_Direct(Value, Property->ContainerPtrToValuePtr<void>(SaveGameObject, Index), nullptr, SaveGameObject, 0);
			PutText(Properties, Property->GetName());
			PutU32(Properties, static_cast<uint32>(Index));
			PutText(Properties, Property->GetCPPType());
			PutText(Properties, Value);
			++Count;
		}
	}
	PutU32(Payload, Count);
	Payload += Properties;
	if (int64(Payload.size()) > MaxPayload)
	{
		return false;
	}

	std::string File(reinterpret_cast<const char*>(Magic), 4);
	PutU32(File, Version);
	PutU32(File, static_cast<uint32>(Payload.size()));
	File += Payload;
	uint8 Digest[FSHA1::DigestSize];
	// Covers magic, version, size and payload, so it has to be computed before the digest itself
	// is appended.
	FSHA1::HashBuffer(File.data(), File.size(), Digest);
	File.append(reinterpret_cast<const char*>(Digest), sizeof(Digest));

	FArchive* Writer = IFileManager::Get().CreateFileWriter(*Path);
	if (Writer == nullptr)
	{
		return false;
	}
	Writer->Serialize(File.data(), static_cast<int64>(File.size()));
	// Close supplies the result of the save, so it is called and its answer kept before the writer
	// is deleted.
	const bool bClosed = Writer->Close();
	delete Writer;
	return bClosed;
}

USaveGame* UGameplayStatics::LoadGameFromSlot(const FString& SlotName, const int32 /*UserIndex*/)
{
	using namespace SaveGameFormat;
	const FString Path = GetSaveGameFilePath(SlotName);
	TArray<uint8> Bytes;
	if (Path.IsEmpty() || !FFileHelper::LoadFileToArray(Bytes, *Path, FILEREAD_Silent))
	{
		return nullptr;
	}
	const int64 Size = Bytes.Num();
	// The smallest possible file is 12 + 20 = 32 bytes. The size test comes first so that the
	// comparison and the header reads stay within the buffer.
	if (Size < HeaderSize + FSHA1::DigestSize || std::memcmp(Bytes.GetData(), Magic, 4) != 0)
	{
		return nullptr;
	}
	// Starts after the magic and spans exactly the two u32 fields, so neither read can fail.
	FReader Header{Bytes.GetData() + 4, 8};
	const uint32 FileVersion = Header.U32();
	const uint32 PayloadSize = Header.U32();
	// The size has to match exactly, which rejects both truncated files and trailing bytes: a file
	// of 132 bytes must declare a payload of 100.
	if (FileVersion != Version || int64(PayloadSize) != Size - HeaderSize - FSHA1::DigestSize)
	{
		return nullptr;
	}
	uint8 Digest[FSHA1::DigestSize];
	FSHA1::HashBuffer(Bytes.GetData(), static_cast<uint64>(Size - FSHA1::DigestSize), Digest);
	if (std::memcmp(Digest, Bytes.GetData() + Size - FSHA1::DigestSize, FSHA1::DigestSize) != 0)
	{
		return nullptr;
	}

	FReader Reader{Bytes.GetData() + HeaderSize, PayloadSize};
	const FString ClassPath = Reader.Text();
	const uint32 Count = Reader.U32();
	if (Reader.bFailed)
	{
		return nullptr;
	}
	UClass* Class = StaticLoadClass(USaveGame::StaticClass(), nullptr, *ClassPath, nullptr, LOAD_NoWarn);
	// The class path comes from the file, so the loaded class is checked again before an object is
	// made from it.
	if (Class == nullptr || !Class->IsChildOf(USaveGame::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	USaveGame* Object = NewObject<USaveGame>(GetTransientPackage(), Class);
	if (Object == nullptr)
	{
		return nullptr;
	}
	bool bLoaded = true;
	// Count is not used to reserve memory. If it claims more entries than the payload holds, the
	// first read past the end stops the loop.
	for (uint32 Entry = 0; Entry < Count && bLoaded; ++Entry)
	{
		const FString Name = Reader.Text();
		const uint32 Index = Reader.U32();
		const FString Type = Reader.Text();
		const FString Value = Reader.Text();
		if (Reader.bFailed)
		{
			bLoaded = false;
			break;
		}
		FProperty* Property = Class->FindPropertyByName(FName(*Name));
		// Entries for properties that no longer exist or have become transient are skipped, so an
		// older save still loads. Properties the file does not mention keep the values the new
		// object started with.
		if (Property == nullptr || Property->HasAnyPropertyFlags(CPF_Transient))
		{
			continue;
		}
		// A changed type is treated as a mismatch, not converted: a value saved as int32 will not
		// load into a float property.
		if (Index >= uint32(Property->ArrayDim) || Property->GetCPPType() != Type || !HasTextForm(Property))
		{
			bLoaded = false;
			break;
		}
		const TCHAR* End = Property->ImportText_Direct(*Value, Property->ContainerPtrToValuePtr<void>(Object, int32(Index)), Object, 0);
		// The import has to consume the whole text. For an integer, "12abc" stops at "abc" and
		// fails the load. End points into Value, so it is examined before Value goes out of scope.
		bLoaded = End != nullptr && *End == 0;
	}
	// Bytes left over after the last entry mean that the count and the payload disagree. The
	// partly filled object is given up, not returned.
	if (!bLoaded || Reader.Pos != Reader.Size)
	{
		Object->MarkAsGarbage();
		return nullptr;
	}
	return Object;
}
