#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Misc/DateTime.h"

// What a file or directory looks like on disk. A default value is all zero.
struct FPathProperties
{
	KESTO_DECLARE_STRUCT(FPathProperties)

	FDateTime CreationDate;
	FDateTime AccessDate;
	FDateTime ModificationDate;
	// The low 32 bits of the size (content's integers are 32-bit); -1 for a directory.
	int32 FileSizeBytes = 0;
	bool isDirectory = false;
	bool isReadOnly = false;
};

// Files, directories, text files of lines, processes and dialogs for content. Every
// function is synchronous; failures are a false result, and out parameters are
// written only on success.
class UFileSystemLibraryBPLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UFileSystemLibraryBPLibrary, UBlueprintFunctionLibrary)

public:
	// Files and directories.
	static bool VerifyFile(const FString& PathToFile);
	static bool VerifyDirectory(const FString& PathToDirectory);
	static bool VerifyAndCreateDirectory(const FString& PathToDirectory, bool CreateDirectory);
	static bool CopyFile(const FString& PathToFile, const FString& DestinationFilePath);
	static bool MoveFile(const FString& PathToFile, const FString& DestinationFilePath);
	// NewFileName is a name, not a path: separators and ".." are refused.
	static bool RenameFile(const FString& PathToFile, const FString& NewFileName);
	static bool DeleteFile(const FString& PathToFile);
	static bool CopyDirectory(const FString& PathToDirectory, const FString& NewPathToDirectory, bool AllowOvewrite);
	// Refused when the destination is the source or lies inside it.
	static bool MoveDirectory(const FString& PathToDirectory, const FString& NewPathToDirectory, bool AllowOvewrite);
	// Refused for every spelling of the file system's root.
	static bool DeleteDirectory(const FString& PathToDirectory);
	static FString GetFileExtension(const FString& Path);
	static FString GetFileName(const FString& Path, bool IncludeExtension);
	static FString GetFilePath(const FString& Path);
	static bool GetFilesInDirectory(TArray<FString>& Files, const FString& PathToDirectory, const FString& ExtensionFilter,
		bool OnlyReturnFilenames);
	static bool GetFilesRecursivelyInDirectory(TArray<FString>& Files, const FString& PathToDirectory,
		const FString& ExtensionFilter, bool OnlyReturnFilenames);
	static bool GetFileOrDirectoryProperties(FPathProperties& Properties, const FString& Path);
	static bool GetFileOrDirectorySize(int32& FileSizeBytes, const FString& Path);

	// Text files of lines (CR LF after every line; one byte per character when all are
	// ASCII, else UTF-16 LE with a byte-order mark). Files are rewritten through a
	// temporary file, so a failed write leaves the old file whole.
	static bool LoadTextFileToString(FString& FileContent, const FString& PathToFile);
	static bool LoadTextFileToStringArray(TArray<FString>& FileContent, const FString& PathToFile);
	static bool SaveStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent);
	static bool AppendStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent,
		bool AppendFileToStringArray);
	// InsertAtIndex from 0 to the number of lines; outside that nothing is written.
	static bool InsertStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent, int32 InsertAtIndex);

	// Processes, by operating-system id (-1: none).
	static bool CreateProcess(const FString& PathToExecutable, const FString& Arguments, bool LaunchDetached,
		bool LaunchedHidden, bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory,
		const FString& WorkingDirectory, int32& ProcessID);
	static bool IsProcessRunning(int32 ProcessID);
	static FString GetProcessName(int32 ProcessID);

	// Dialogs. Paths come back relative to the base directory with forward slashes.
	static bool OpenFileSelectDialog(FString& FilePath, const FString& DialogTitle, const FString& DefaultPath,
		const FString& FileTypes);
	static bool OpenFileMultiSelectDialog(TArray<FString>& FilePaths, const FString& DialogTitle,
		const FString& DefaultPath, bool AllowMultiSelect, const FString& FileTypes);
	static bool OpenSaveFileDialog(FString& SaveToPath, const FString& DialogTitle, const FString& DefaultPath,
		const FString& DefaultFileName, const FString& FileTypes);
	static bool OpenFolderSelectDialog(FString& FolderPath, const FString& DialogTitle, const FString& DefaultPath);
	static bool OpenFolderMultiSelectDialog(TArray<FString>& Directories, const FString& DialogTitle,
		const FString& DefaultPath);
	// Shows an existing directory in the desktop's file manager (xdg-open).
	static void OpenDirectory(const FString& Path);
};
