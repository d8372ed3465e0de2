/*
 * Reads and writes whole files as bytes, strings or lines, converting between the file's encoding
 * and UTF-16. Loading fetches the bytes first, then BufferToString picks the encoding from a
 * byte-order mark or, without one, from whether the bytes are valid UTF-8. Saving builds the
 * complete byte array in memory before it opens the writer, and the result of Close decides
 * success. Appending first looks at the head of the file so that the new text can follow its
 * encoding.
 */
#include "Misc/FileHelper.h"

#include <memory>
#include <string>

#include "Containers/StringConv.h"

namespace
{
	constexpr uint8 Utf16LeMark[] = {0xFF, 0xFE};
	constexpr uint8 Utf16BeMark[] = {0xFE, 0xFF};
	constexpr uint8 Utf8Mark[] = {0xEF, 0xBB, 0xBF};

	bool StartsWithMark(const uint8* Buffer, int64 Size, const uint8* Mark, int64 MarkSize)
	{
		if (Size < MarkSize)
		{
			return false;
		}
		for (int64 Index = 0; Index < MarkSize; ++Index)
		{
			if (Buffer[Index] != Mark[Index])
			{
				return false;
			}
		}
		return true;
	}

	// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
	bool IsValidUtf8(const uint8* Bytes, int64 Size)
	{
		int64 Index = 0;
		while (Index < Size)
		{
			const uint8 Lead = Bytes[Index];
			int32 Extra = 0;
			uint32 Min = 0;
			uint32 CodePoint = 0;
			if (Lead < 0x80)
			{
				++Index;
				continue;
			}
			else if ((Lead & 0xE0) == 0xC0)
			{
				Extra = 1;
				Min = 0x80;
				CodePoint = Lead & 0x1F;
			}
			else if ((Lead & 0xF0) == 0xE0)
			{
				Extra = 2;
				Min = 0x800;
				CodePoint = Lead & 0x0F;
			}
			else if ((Lead & 0xF8) == 0xF0)
			{
				Extra = 3;
				Min = 0x10000;
				CodePoint = Lead & 0x07;
			}
			else
			{
				return false;
			}
			if (Index + Extra >= Size)
			{
				return false;
			}
			for (int32 Step = 1; Step <= Extra; ++Step)
			{
				const uint8 Next = Bytes[Index + Step];
				if ((Next & 0xC0) != 0x80)
				{
					return false;
				}
				CodePoint = (CodePoint << 6) | (Next & 0x3F);
			}
			// Min rejects overlong forms: C0 80 decodes to 0, below 0x80. E2 82 AC gives 2, 130,
			// then 8364 (U+20AC), which passes because it is at least 0x800.
			if (CodePoint < Min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
			{
				return false;
			}
			Index += 1 + Extra;
		}
		return true;
	}

	bool AllBelow128(const FString& String)
	{
		for (TCHAR Ch : String.GetView())
		{
			if (Ch > 127)
			{
				return false;
			}
		}
		return true;
	}

	void AppendUtf16Le(TArray<uint8>& Out, const FString& String)
	{
		for (TCHAR Ch : String.GetView())
		{
			// Low byte first whatever the machine's byte order, to agree with Utf16LeMark: U+0041
			// becomes 41 00.
			Out.Add(static_cast<uint8>(Ch & 0xFF));
			Out.Add(static_cast<uint8>(Ch >> 8));
		}
	}

	void AppendBytes(TArray<uint8>& Out, const std::string& Bytes)
	{
		Out.Append(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
	}

	// The encoding of a text appended to an existing, non-empty file: the one the file
	// starts with, so that no byte-order mark lands in the middle of it and the file
	// stays one encoding (8-bit text that is all ASCII is also valid UTF-8).
	bool EncodingForAppend(IFileManager& FileManager, const TCHAR* Filename, const FString& String,
		FFileHelper::EEncodingOptions Requested, FFileHelper::EEncodingOptions& OutEncoding)
	{
		using EEncodingOptions = FFileHelper::EEncodingOptions;
		// The reader is released on return, before the caller opens the same file for writing.
		std::unique_ptr<FArchive> Reader(FileManager.CreateFileReader(Filename));
		const int64 ExistingSize = Reader ? Reader->TotalSize() : 0;
		if (ExistingSize <= 0)
		{
			// With no text to follow, OutEncoding is left alone and the caller writes as for a new
			// file.
			return false;
		}
		uint8 Head[3] = {0, 0, 0};
		const int64 HeadSize = ExistingSize < 3 ? ExistingSize : 3;
		Reader->Serialize(Head, HeadSize);
		if (StartsWithMark(Head, HeadSize, Utf16LeMark, 2))
		{
			OutEncoding = EEncodingOptions::ForceUnicode;
		}
		else if (StartsWithMark(Head, HeadSize, Utf8Mark, 3))
		{
			OutEncoding = EEncodingOptions::ForceUTF8WithoutBOM;
		}
		else if (Requested == EEncodingOptions::ForceAnsi || AllBelow128(String))
		{
			// Plain ASCII has the same bytes in Latin-1 and UTF-8, so it fits an unmarked file of
			// either kind.
			OutEncoding = EEncodingOptions::ForceAnsi;
		}
		else
		{
			// Without a mark, BufferToString tries UTF-8 before Latin-1, so this text reads back
			// correctly if the rest of the file is valid UTF-8 too.
			OutEncoding = EEncodingOptions::ForceUTF8WithoutBOM;
		}
		return true;
	}

	TArray<uint8> Encode(const FString& String, FFileHelper::EEncodingOptions Encoding, bool bWithMark)
	{
		using EEncodingOptions = FFileHelper::EEncodingOptions;
		if (Encoding == EEncodingOptions::AutoDetect)
		{
			// One byte per character when that loses nothing, otherwise UTF-16: "é" in a new file
			// is saved as FF FE E9 00.
			Encoding = AllBelow128(String) ? EEncodingOptions::ForceAnsi : EEncodingOptions::ForceUnicode;
		}
		TArray<uint8> Bytes;
		switch (Encoding)
		{
		case EEncodingOptions::ForceUnicode:
			if (bWithMark)
			{
				Bytes.Append(Utf16LeMark, 2);
			}
			AppendUtf16Le(Bytes, String);
			break;
		case EEncodingOptions::ForceUTF8:
			if (bWithMark)
			{
				Bytes.Append(Utf8Mark, 3);
			}
			AppendBytes(Bytes, KestoUtf::Utf16ToUtf8(String.GetView()));
			break;
		case EEncodingOptions::ForceUTF8WithoutBOM:
			AppendBytes(Bytes, KestoUtf::Utf16ToUtf8(String.GetView()));
			break;
		default:
			AppendBytes(Bytes, KestoUtf::Utf16ToLatin1(String.GetView()));
			break;
		}
		return Bytes;
	}
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	Result.Reset();
	std::unique_ptr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename, Flags));
	if (!Reader)
	{
		return false;
	}
	const int64 TotalSize = Reader->TotalSize();
	if (TotalSize < 0 || TotalSize > MAX_int32)
	{
		return false;
	}
	Result.SetNumUninitialized(static_cast<int32>(TotalSize));
	Reader->Serialize(Result.GetData(), TotalSize);
	// Close has the last word on whether the read worked; on failure the bytes are thrown away so
	// that no partial content reaches the caller.
	if (!Reader->Close())
	{
		Result.Empty();
		return false;
	}
	return true;
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	if (Size <= 0)
	{
		Result.Empty();
		return;
	}
	const bool bLittleEndian = StartsWithMark(Buffer, Size, Utf16LeMark, 2);
	if (bLittleEndian || StartsWithMark(Buffer, Size, Utf16BeMark, 2))
	{
		std::u16string Units;
		Units.reserve(static_cast<size_t>(Size / 2));
		// An odd last byte is not half a character of anything: it is dropped.
		for (int32 Index = 2; Index + 1 < Size; Index += 2)
		{
			const uint8 First = Buffer[Index];
			const uint8 Second = Buffer[Index + 1];
			// The mark decides the order: 41 00 after FF FE and 00 41 after FE FF both give
			// U+0041.
			Units.push_back(static_cast<char16_t>(bLittleEndian ? (First | (Second << 8)) : ((First << 8) | Second)));
		}
		Result = FString(MoveTemp(Units));
		return;
	}
	const int32 Skip = StartsWithMark(Buffer, Size, Utf8Mark, 3) ? 3 : 0;
	const char* Text = reinterpret_cast<const char*>(Buffer + Skip);
	const size_t Length = static_cast<size_t>(Size - Skip);
	if (Skip > 0 || IsValidUtf8(Buffer, Size))
	{
		Result = FString(KestoUtf::Utf8ToUtf16(std::string_view(Text, Length)));
	}
	else
	{
		// Latin-1 has a character for each byte value, which makes it the last resort: 63 61 66 E9
		// is not valid UTF-8, as E9 needs two more bytes, and becomes "café".
		Result = FString(KestoUtf::Latin1ToUtf16(std::string_view(Text, Length)));
	}
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions /*VerifyFlags*/, uint32 ReadFlags)
{
	TArray<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Filename, ReadFlags))
	{
		return false;
	}
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	FString Text;
	if (!LoadFileToString(Text, Filename))
	{
		return false;
	}
	// Cleared only now, so a failed load leaves the caller's lines as they were.
	Result.Empty();
	const std::u16string_view View = Text.GetView();
	size_t LineStart = 0;
	size_t Index = 0;
	while (Index < View.size())
	{
		const char16_t Ch = View[Index];
		if (Ch == u'\r' || Ch == u'\n')
		{
			Result.Add(FString(View.substr(LineStart, Index - LineStart)));
			// CR LF counts as one break, while CR or LF alone also ends a line: "a\r\n\r\nb" gives
			// "a", "" and "b".
			Index += (Ch == u'\r' && Index + 1 < View.size() && View[Index + 1] == u'\n') ? 2 : 1;
			LineStart = Index;
			continue;
		}
		++Index;
	}
	// A text that ends with a break adds no empty last line.
	if (LineStart < View.size())
	{
		Result.Add(FString(View.substr(LineStart)));
	}
	return true;
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return SaveArrayToFile(Array.GetData(), Array.Num(), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveArrayToFile(const uint8* Data, int64 NumBytes, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	std::unique_ptr<FArchive> Writer(FileManager->CreateFileWriter(Filename, WriteFlags));
	if (!Writer)
	{
		return false;
	}
	// Serialize takes a non-const pointer because the same call fills the buffer when reading; a
	// writer only takes bytes from it.
	Writer->Serialize(const_cast<uint8*>(Data), NumBytes);
	return Writer->Close();
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	EEncodingOptions Encoding = EncodingOptions;
	// EncodingForAppend runs only for appends and replaces Encoding only when it returns true.
	// Otherwise the requested encoding stays and a mark is allowed.
	const bool bAppendsToText = (WriteFlags & FILEWRITE_Append) != 0 && EncodingForAppend(*FileManager, Filename, String, EncodingOptions, Encoding);
	const TArray<uint8> Bytes = Encode(String, Encoding, !bAppendsToText);
	return SaveArrayToFile(Bytes, Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	FString Text;
	for (const FString& Line : Lines)
	{
		Text += Line;
		// The last line gets a break too, so LoadFileToStringArray returns the same lines, as long
		// as none of them contains a break itself.
		Text += TEXT("\r\n");
	}
	return SaveStringToFile(Text, Filename, EncodingOptions, FileManager, WriteFlags);
}
