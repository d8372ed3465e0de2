#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// The chunked fingerprint of a file, for the updater's content.
//
// A file no larger than one chunk gets its plain MD5. A larger file is cut into
// chunkSize pieces (the last one may be shorter); each piece's MD5 is written as 32
// uppercase hexadecimal characters, every character of that text is turned into the
// byte of its code minus 1, and the fingerprint is the MD5 of all these bytes, piece
// after piece. Fingerprints are 32 uppercase hexadecimal characters.
class UHashBigFiles : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UHashBigFiles, UBlueprintFunctionLibrary)

public:
	// Reflected as private and pure. The empty text when the file cannot be opened, is
	// empty, is larger than 2,147,483,647 bytes, or chunkSize is not positive;
	// "FileError" when a read of the file fails or comes up short.
	static FString HashBigFile(FString File, int32 chunkSize);

	// The same fingerprint on Threads threads (0: one per core, up to 16; 1: the calling
	// thread alone). The chunk digests are computed in parallel and fed to the outer digest
	// in chunk order; the helpers keep the caller's priority. Not reflected.
	static FString HashBigFileOnThreads(FString File, int32 chunkSize, int32 Threads);
};
