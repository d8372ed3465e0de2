#pragma once

// Whole-file loads and saves of bytes and text.
//
// Loading text: a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) means
// UTF-16; a UTF-8 mark (EF BB BF) means UTF-8; without a mark the bytes are UTF-8 when
// they are valid UTF-8 and otherwise 8-bit text (each byte one character, Latin-1).
//
// Saving text (EEncodingOptions):
//   AutoDetect          one byte per character when every character is below 128,
//                       otherwise UTF-16 little-endian with a byte-order mark
//   ForceAnsi           one byte per character (Latin-1, as FTCHARToANSI: '?' above 255)
//   ForceUnicode        UTF-16 little-endian with a byte-order mark
//   ForceUTF8           UTF-8 with a byte-order mark
//   ForceUTF8WithoutBOM UTF-8
// When appending (FILEWRITE_Append) to a file that is not empty, no byte-order mark is
// written in the middle of it and the file stays one encoding: after an FF FE mark the
// text is added as UTF-16 LE, after an EF BB BF mark as UTF-8; a file without a mark
// gets 8-bit text when every character is below 128 (or ForceAnsi was asked for) and
// UTF-8 otherwise (8-bit text that is all ASCII is valid UTF-8 as well).

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"

class FFileHelper
{
public:
	enum class EEncodingOptions
	{
		AutoDetect,
		ForceAnsi,
		ForceUnicode,
		ForceUTF8,
		ForceUTF8WithoutBOM,
	};

	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1 << 0,
		ErrorMissingHash = 1 << 1,
	};

	// Replaces Result with the whole file. Fails for a missing or unreadable file, a
	// short read, and files larger than an array can hold (2^31 - 1 bytes); Result is
	// then empty.
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = FILEREAD_None);
	// Replaces Result with the decoded text of the file.
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None,
		uint32 ReadFlags = FILEREAD_None);
	// Replaces Result with the lines of the file: split at CR LF, LF or CR; empty lines
	// kept; a final terminator adds no empty line.
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);
	// Decodes bytes as LoadFileToString does.
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	// Writes the bytes (replacing the file unless FILEWRITE_Append).
	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = FILEWRITE_None);
	static bool SaveArrayToFile(const uint8* Data, int64 NumBytes, const TCHAR* Filename,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = FILEWRITE_None);
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename,
		EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = FILEWRITE_None);
	// Every line followed by CR LF, then saved as SaveStringToFile does.
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename,
		EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = FILEWRITE_None);
};
