/*
 * Offers file, directory, process and dialog operations as reflected functions that content can
 * call. Disk work goes through the platform file layer, and failure is reported by a false or
 * empty result, with other results passed back through reference parameters. The text functions
 * work on whole files: they read the lines, combine them in memory and write everything back.
 * Dialogs come from a provider held by the module, and a missing provider looks to the caller like
 * a cancelled dialog. Processes are tracked by id alone, so the later queries take the number that
 * the launch returned.
 */
#include "FileSystemLibraryBPLibrary.h"

#include "FileSystemLibraryDialogs.h"
#include "HAL/FileManager.h"
#include "HAL/PathSafety.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/WindowsCommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

KESTO_IMPLEMENT_STRUCT(FPathProperties, "/Script/FileSystemLibrary")
{
	const auto Flags = UP::VisibleAnywhere | UP::BlueprintReadOnly;
	B.Property(&FPathProperties::CreationDate, "CreationDate", Flags);
	B.Property(&FPathProperties::AccessDate, "AccessDate", Flags);
	B.Property(&FPathProperties::ModificationDate, "ModificationDate", Flags);
	B.Property(&FPathProperties::FileSizeBytes, "FileSizeBytes", Flags);
	B.Property(&FPathProperties::isDirectory, "isDirectory", Flags);
	B.Property(&FPathProperties::isReadOnly, "isReadOnly", Flags);
}

KESTO_IMPLEMENT_CLASS(UFileSystemLibraryBPLibrary, "/Script/FileSystemLibrary", CLASS_None)
{
	using L = UFileSystemLibraryBPLibrary;
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	const EFunctionFlags Callable = FUNC_BlueprintCallable;

	// The lists name the parameters in the order of the C++ signature, outputs included, so both
	// must change together: Files stands first in GetFilesInDirectory, ProcessID last in
	// CreateProcess.
	B.Function<&L::VerifyFile>("VerifyFile", Pure, {"PathToFile"});
	B.Function<&L::VerifyDirectory>("VerifyDirectory", Pure, {"PathToDirectory"});
	B.Function<&L::VerifyAndCreateDirectory>("VerifyAndCreateDirectory", Callable, {"PathToDirectory", "CreateDirectory"});
	B.Function<&L::CopyFile>("CopyFile", Callable, {"PathToFile", "DestinationFilePath"});
	B.Function<&L::MoveFile>("MoveFile", Callable, {"PathToFile", "DestinationFilePath"});
	B.Function<&L::RenameFile>("RenameFile", Callable, {"PathToFile", "NewFileName"});
	B.Function<&L::DeleteFile>("DeleteFile", Callable, {"PathToFile"});
	B.Function<&L::CopyDirectory>("CopyDirectory", Callable, {"PathToDirectory", "NewPathToDirectory", "AllowOvewrite"});
	B.Function<&L::MoveDirectory>("MoveDirectory", Callable, {"PathToDirectory", "NewPathToDirectory", "AllowOvewrite"});
	B.Function<&L::DeleteDirectory>("DeleteDirectory", Callable, {"PathToDirectory"});
	B.Function<&L::GetFileExtension>("GetFileExtension", Pure, {"Path"});
	B.Function<&L::GetFileName>("GetFileName", Pure, {"Path", "IncludeExtension"});
	B.Function<&L::GetFilePath>("GetFilePath", Pure, {"Path"});
	B.Function<&L::GetFilesInDirectory>("GetFilesInDirectory", Pure,
		{"Files", "PathToDirectory", "ExtensionFilter", "OnlyReturnFilenames"});
	B.Function<&L::GetFilesRecursivelyInDirectory>("GetFilesRecursivelyInDirectory", Pure,
		{"Files", "PathToDirectory", "ExtensionFilter", "OnlyReturnFilenames"});
	B.Function<&L::GetFileOrDirectoryProperties>("GetFileOrDirectoryProperties", Pure, {"Properties", "Path"});
	B.Function<&L::GetFileOrDirectorySize>("GetFileOrDirectorySize", Pure, {"FileSizeBytes", "Path"});

	B.Function<&L::LoadTextFileToString>("LoadTextFileToString", Pure, {"FileContent", "PathToFile"});
	B.Function<&L::LoadTextFileToStringArray>("LoadTextFileToStringArray", Pure, {"FileContent", "PathToFile"});
	B.Function<&L::SaveStringArrayToFile>("SaveStringArrayToFile", Callable, {"PathToFile", "FileContent"});
	B.Function<&L::AppendStringArrayToFile>("AppendStringArrayToFile", Callable,
		{"PathToFile", "FileContent", "AppendFileToStringArray"});
	// Declared pure as content knows it, although it writes the file.
	B.Function<&L::InsertStringArrayToFile>("InsertStringArrayToFile", Pure, {"PathToFile", "FileContent", "InsertAtIndex"});

	B.Function<&L::CreateProcess>("CreateProcess", Callable,
		{"PathToExecutable", "Arguments", "LaunchDetached", "LaunchedHidden", "LaunchReallyHidden", "PriorityModifier",
			"UseWorkingDirectory", "WorkingDirectory", "ProcessID"});
	B.Function<&L::IsProcessRunning>("IsProcessRunning", Pure, {"ProcessID"});
	B.Function<&L::GetProcessName>("GetProcessName", Pure, {"ProcessID"});

	B.Function<&L::OpenFileSelectDialog>("OpenFileSelectDialog", Callable, {"FilePath", "DialogTitle", "DefaultPath", "FileTypes"});
	B.Function<&L::OpenFileMultiSelectDialog>("OpenFileMultiSelectDialog", Callable,
		{"FilePaths", "DialogTitle", "DefaultPath", "AllowMultiSelect", "FileTypes"});
	B.Function<&L::OpenSaveFileDialog>("OpenSaveFileDialog", Callable,
		{"SaveToPath", "DialogTitle", "DefaultPath", "DefaultFileName", "FileTypes"});
	B.Function<&L::OpenFolderSelectDialog>("OpenFolderSelectDialog", Callable, {"FolderPath", "DialogTitle", "DefaultPath"});
	B.Function<&L::OpenFolderMultiSelectDialog>("OpenFolderMultiSelectDialog", Callable,
		{"Directories", "DialogTitle", "DefaultPath"});
	B.Function<&L::OpenDirectory>("OpenDirectory", Callable, {"Path"});
}

namespace
{
	// Asks the manager on each call rather than caching the reference, so a platform file layer
	// installed later is used too.
	IPlatformFile& PlatformFile()
	{
		return FPlatformFileManager::Get().GetPlatformFile();
	}

	// Shared by the flat and the recursive listing. A missing directory and one without a match
	// both give false, and Files then keeps what the caller had in it. On success its old contents
	// are replaced, not extended.
	bool ListFiles(TArray<FString>& Files, const FString& Directory, const FString& Filter, bool bOnlyNames, bool bRecursive)
	{
		IPlatformFile& File = PlatformFile();
		if (!File.DirectoryExists(*Directory))
		{
			return false;
		}
		TArray<FString> Found;
		if (bRecursive)
		{
			File.FindFilesRecursively(Found, *Directory, *Filter);
		}
		else
		{
			File.FindFiles(Found, *Directory, *Filter);
		}
		if (Found.Num() == 0)
		{
			return false;
		}
		if (bOnlyNames)
		{
			for (FString& Path : Found)
			{
				// The base name loses both directory and extension, so "Saves/Slot1.sav" becomes
				// "Slot1". Files from different subdirectories can therefore give equal entries,
				// and duplicates are kept.
				Path = FPaths::GetBaseFilename(Path);
			}
		}
		Files = MoveTemp(Found);
		return true;
	}

	// The lines of an existing, non-empty text file.
	bool ReadLines(const FString& Path, TArray<FString>& OutLines)
	{
		if (!PlatformFile().FileExists(*Path))
		{
			return false;
		}
		// Loading into a local leaves OutLines unchanged when the load fails or gives no lines.
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *Path) || Lines.Num() == 0)
		{
			return false;
		}
		OutLines = MoveTemp(Lines);
		return true;
	}

	// The file manager's writer replaces the file through a temporary one beside it.
	bool WriteLines(const FString& Path, const TArray<FString>& Lines)
	{
		return FFileHelper::SaveStringArrayToFile(Lines, *Path, FFileHelper::EEncodingOptions::AutoDetect, &IFileManager::Get());
	}

	int32 StartProcess(const FString& PathToExecutable, const FString& Arguments, bool bDetached, bool bHidden,
		bool bReallyHidden, int32 PriorityModifier, bool bUseWorkingDirectory, const FString& WorkingDirectory)
	{
		// The library keeps no handle: the process is known by its id from here on.
		uint32 ProcessId = 0;
		// Null, not an empty string, is what tells the platform that no working directory was
		// chosen.
		FPlatformProcess::CreateProc(*PathToExecutable, *Arguments, bDetached, bHidden, bReallyHidden, &ProcessId,
			PriorityModifier, bUseWorkingDirectory ? *WorkingDirectory : nullptr, nullptr, nullptr);
		// -1 is the failure value that CreateProcess tests for, so an id still at 0 is turned into
		// it here.
		return ProcessId == 0 ? -1 : static_cast<int32>(ProcessId);
	}

	FFileSystemLibraryDialogs* Dialogs()
	{
		// The lookup gives null while the module is not loaded. Callers have to test the result
		// before they use it.
		FFileSystemLibraryModule* Module = FModuleManager::GetModulePtr<FFileSystemLibraryModule>(TEXT("FileSystemLibrary"));
		return Module ? Module->GetDialogs() : nullptr;
	}

	// Folder answers end with "/"; both folder functions let several be chosen.
	bool SelectFolders(TArray<FString>& OutFolders, const FString& Title, const FString& DefaultPath)
	{
		FFileSystemLibraryDialogs* Provider = Dialogs();
		TArray<FString> Chosen;
		if (!Provider || !Provider->ShowFolderDialog(Title, DefaultPath, true, Chosen))
		{
			return false;
		}
		for (FString& Folder : Chosen)
		{
			// Empty answers are dropped before the slash is added; otherwise an empty string would
			// become "/", the file system root.
			if (!Folder.IsEmpty())
			{
				// Only a missing slash is added, so "D/Maps" and "D/Maps/" both come out as
				// "D/Maps/".
				if (!Folder.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
				{
					Folder += TEXT("/");
				}
				OutFolders.Add(Folder);
			}
		}
		// A true result means there is at least one entry, which OpenFolderSelectDialog relies on
		// when it reads index 0.
		return OutFolders.Num() > 0;
	}
}

bool UFileSystemLibraryBPLibrary::VerifyFile(const FString& PathToFile)
{
	return PlatformFile().FileExists(*PathToFile);
}

bool UFileSystemLibraryBPLibrary::VerifyDirectory(const FString& PathToDirectory)
{
	return PlatformFile().DirectoryExists(*PathToDirectory);
}

// An existing directory succeeds whatever CreateDirectory says; the flag matters only when the
// directory is absent.
bool UFileSystemLibraryBPLibrary::VerifyAndCreateDirectory(const FString& PathToDirectory, bool CreateDirectory)
{
	IPlatformFile& File = PlatformFile();
	if (File.DirectoryExists(*PathToDirectory))
	{
		return true;
	}
	if (!CreateDirectory)
	{
		return false;
	}
	// The outcome is judged by looking at the disk again, not by the return value, so a directory
	// that something else made in the meantime also counts as success.
	File.CreateDirectoryTree(*PathToDirectory);
	return File.DirectoryExists(*PathToDirectory);
}

bool UFileSystemLibraryBPLibrary::CopyFile(const FString& PathToFile, const FString& DestinationFilePath)
{
	IPlatformFile& File = PlatformFile();
	// The platform call takes the destination first, the reverse of this function's own
	// parameters. The two flags let others write the source and read the destination while the
	// copy runs.
	return File.FileExists(*PathToFile) &&
		File.CopyFile(*DestinationFilePath, *PathToFile, EPlatformFileRead::AllowWrite, EPlatformFileWrite::AllowRead);
}

bool UFileSystemLibraryBPLibrary::MoveFile(const FString& PathToFile, const FString& DestinationFilePath)
{
	IPlatformFile& File = PlatformFile();
	// The destination comes first here too; swapping the two would move in the wrong direction.
	// The test for an existing file keeps directories out, which have MoveDirectory.
	return File.FileExists(*PathToFile) && File.MoveFile(*DestinationFilePath, *PathToFile);
}

bool UFileSystemLibraryBPLibrary::RenameFile(const FString& PathToFile, const FString& NewFileName)
{
	// A name, not a path: anything else would move the file out of its directory.
	if (NewFileName.IsEmpty() || NewFileName == TEXT(".") || NewFileName == TEXT("..") ||
		NewFileName.Contains(TEXT("/")) || NewFileName.Contains(TEXT("\\")))
	{
		return false;
	}
	IPlatformFile& File = PlatformFile();
	if (!File.FileExists(*PathToFile))
	{
		return false;
	}
	const FString Directory = FPaths::GetPath(PathToFile);
	// The file stays beside its old place: "Logs/a.txt" with "b.txt" gives "Logs/b.txt". A bare
	// "a.txt" has no directory part, and joining it like the others would give "/b.txt", a path at
	// the root.
	const FString NewPath = Directory.IsEmpty() ? NewFileName : Directory + TEXT("/") + NewFileName;
	return File.MoveFile(*NewPath, *PathToFile);
}

bool UFileSystemLibraryBPLibrary::DeleteFile(const FString& PathToFile)
{
	IPlatformFile& File = PlatformFile();
	// A file that is already gone gives false, not success.
	return File.FileExists(*PathToFile) && File.DeleteFile(*PathToFile);
}

namespace
{
	// Common body of copy and move. The source is checked before the destination is created, so a
	// wrong source path leaves no empty directory behind.
	bool CopyTree(const FString& Source, const FString& Destination, bool bOverwrite, bool bRefuseInsideSource)
	{
		IPlatformFile& File = PlatformFile();
		if (!File.DirectoryExists(*Source))
		{
			return false;
		}
		// Moving a tree into itself would copy it and then delete both.
		if (bRefuseInsideSource && FPathSafety::IsSameOrInside(Destination, Source))
		{
			// Refusing before the destination is created leaves the source as it was: moving "A"
			// to "A/B" does not even make "B".
			return false;
		}
		if (!File.DirectoryExists(*Destination))
		{
			File.CreateDirectoryTree(*Destination);
			if (!File.DirectoryExists(*Destination))
			{
				return false;
			}
		}
		return File.CopyDirectoryTree(*Destination, *Source, bOverwrite);
	}
}

bool UFileSystemLibraryBPLibrary::CopyDirectory(const FString& PathToDirectory, const FString& NewPathToDirectory,
	bool AllowOvewrite)
{
	// The last argument switches off the inside-source test, which protects against the deletion
	// that only a move performs.
	return CopyTree(PathToDirectory, NewPathToDirectory, AllowOvewrite, false);
}

bool UFileSystemLibraryBPLibrary::MoveDirectory(const FString& PathToDirectory, const FString& NewPathToDirectory,
	bool AllowOvewrite)
{
	// The source may be deleted only after the whole copy has succeeded. A failed copy returns
	// here with the source kept, and whatever had already reached the destination is not removed.
	if (!CopyTree(PathToDirectory, NewPathToDirectory, AllowOvewrite, true))
	{
		return false;
	}
	IPlatformFile& File = PlatformFile();
	// False can also mean that the copy is complete but the source could not be deleted, so
	// callers must not take it as "nothing changed".
	return File.DirectoryExists(*PathToDirectory) && File.DeleteDirectoryRecursively(*PathToDirectory);
}

bool UFileSystemLibraryBPLibrary::DeleteDirectory(const FString& PathToDirectory)
{
	IPlatformFile& File = PlatformFile();
	// The root is refused before the disk is consulted, because the deletion below takes
	// everything under the path with it.
	if (FPathSafety::IsFileSystemRoot(PathToDirectory) || !File.DirectoryExists(*PathToDirectory))
	{
		return false;
	}
	return File.DeleteDirectoryRecursively(*PathToDirectory);
}

FString UFileSystemLibraryBPLibrary::GetFileExtension(const FString& Path)
{
	// The extension comes without its dot: "Maps/Town.umap" gives "umap".
	return FPaths::GetExtension(Path);
}

FString UFileSystemLibraryBPLibrary::GetFileName(const FString& Path, bool IncludeExtension)
{
	// For "Maps/Town.umap" the result is "Town.umap" with the extension and "Town" without it. The
	// true argument strips the directory, which GetCleanFilename does by itself.
	return IncludeExtension ? FPaths::GetCleanFilename(Path) : FPaths::GetBaseFilename(Path, true);
}

FString UFileSystemLibraryBPLibrary::GetFilePath(const FString& Path)
{
	// The slash before the file name is not part of the result: "Maps/Town.umap" gives "Maps".
	return FPaths::GetPath(Path);
}

bool UFileSystemLibraryBPLibrary::GetFilesInDirectory(TArray<FString>& Files, const FString& PathToDirectory,
	const FString& ExtensionFilter, bool OnlyReturnFilenames)
{
	return ListFiles(Files, PathToDirectory, ExtensionFilter, OnlyReturnFilenames, false);
}

bool UFileSystemLibraryBPLibrary::GetFilesRecursivelyInDirectory(TArray<FString>& Files, const FString& PathToDirectory,
	const FString& ExtensionFilter, bool OnlyReturnFilenames)
{
	return ListFiles(Files, PathToDirectory, ExtensionFilter, OnlyReturnFilenames, true);
}

// Properties is written only after both checks have passed, so a false result leaves it untouched.
bool UFileSystemLibraryBPLibrary::GetFileOrDirectoryProperties(FPathProperties& Properties, const FString& Path)
{
	IPlatformFile& File = PlatformFile();
	if (!File.DirectoryExists(*Path) && !File.FileExists(*Path))
	{
		return false;
	}
	const FFileStatData Stat = File.GetStatData(*Path);
	if (!Stat.bIsValid)
	{
		return false;
	}
	Properties.CreationDate = Stat.CreationTime;
	Properties.AccessDate = Stat.AccessTime;
	Properties.ModificationDate = Stat.ModificationTime;
	// The field is a signed 32-bit number and receives the low 32 bits of the size. 4294967301
	// bytes (2^32 + 5) gives 5, and 3000000000 gives -1294967296, because the top bit is read as
	// the sign.
	Properties.FileSizeBytes = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(Stat.FileSize) & 0xFFFFFFFFull));
	Properties.isDirectory = Stat.bIsDirectory;
	Properties.isReadOnly = Stat.bIsReadOnly;
	return true;
}

bool UFileSystemLibraryBPLibrary::GetFileOrDirectorySize(int32& FileSizeBytes, const FString& Path)
{
	// Size is read through the property function, so both report the same 32-bit value and fail
	// under the same conditions.
	FPathProperties Properties;
	if (!GetFileOrDirectoryProperties(Properties, Path))
	{
		return false;
	}
	FileSizeBytes = Properties.FileSizeBytes;
	return true;
}

bool UFileSystemLibraryBPLibrary::LoadTextFileToString(FString& FileContent, const FString& PathToFile)
{
	TArray<FString> Lines;
	if (!ReadLines(PathToFile, Lines))
	{
		return false;
	}
	// The text is rebuilt from split lines, not copied from the file, so each line ends in "\n",
	// the last one included: a file holding "a\r\nb" gives "a\nb\n".
	FString Text;
	for (const FString& Line : Lines)
	{
		Text += Line;
		Text += TEXT("\n");
	}
	FileContent = MoveTemp(Text);
	return true;
}

bool UFileSystemLibraryBPLibrary::LoadTextFileToStringArray(TArray<FString>& FileContent, const FString& PathToFile)
{
	// A file without lines is reported as false, not as success with an empty array.
	return ReadLines(PathToFile, FileContent);
}

bool UFileSystemLibraryBPLibrary::SaveStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent)
{
	// Unlike append and insert, this does not read the file first, so it can create a new one; the
	// old contents of an existing file are replaced.
	return WriteLines(PathToFile, FileContent);
}

bool UFileSystemLibraryBPLibrary::AppendStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent,
	bool AppendFileToStringArray)
{
	TArray<FString> Lines;
	// The file must exist and hold at least one line. Otherwise the call returns false and writes
	// nothing.
	if (!ReadLines(PathToFile, Lines))
	{
		return false;
	}
	// The flag decides which part comes first. With file lines a, b and FileContent x, true writes
	// x, a, b and false writes a, b, x.
	TArray<FString> Combined = AppendFileToStringArray ? FileContent : Lines;
	Combined.Append(AppendFileToStringArray ? Lines : FileContent);
	return WriteLines(PathToFile, Combined);
}

bool UFileSystemLibraryBPLibrary::InsertStringArrayToFile(const FString& PathToFile, const TArray<FString>& FileContent,
	int32 InsertAtIndex)
{
	TArray<FString> Lines;
	// The index is checked against the lines just read, so the read has to come first in this
	// condition. An index equal to the line count is allowed and puts the new lines at the end.
	if (!ReadLines(PathToFile, Lines) || InsertAtIndex < 0 || InsertAtIndex > Lines.Num())
	{
		return false;
	}
	TArray<FString> Combined;
	Combined.Reserve(Lines.Num() + FileContent.Num());
	// The result is the lines before the index, the new lines, then the rest: a, b, c with x
	// inserted at 1 becomes a, x, b, c. At 0 this loop adds nothing, and at 3 the last loop adds
	// nothing.
	for (int32 I = 0; I < InsertAtIndex; ++I)
	{
		Combined.Add(Lines[I]);
	}
	Combined.Append(FileContent);
	for (int32 I = InsertAtIndex; I < Lines.Num(); ++I)
	{
		Combined.Add(Lines[I]);
	}
	return WriteLines(PathToFile, Combined);
}

bool UFileSystemLibraryBPLibrary::CreateProcess(const FString& PathToExecutable, const FString& Arguments,
	bool LaunchDetached, bool LaunchedHidden, bool LaunchReallyHidden, int32 PriorityModifier, bool UseWorkingDirectory,
	const FString& WorkingDirectory, int32& ProcessID)
{
	// ProcessID is assigned on failure too and then holds -1, so an earlier id does not survive in
	// the caller's variable.
	ProcessID = StartProcess(PathToExecutable, Arguments, LaunchDetached, LaunchedHidden, LaunchReallyHidden,
		PriorityModifier, UseWorkingDirectory, WorkingDirectory);
	return ProcessID != -1;
}

bool UFileSystemLibraryBPLibrary::IsProcessRunning(int32 ProcessID)
{
	// The sign test comes before the cast, because the -1 of a failed launch would turn into
	// 4294967295 and be looked up as a real id. With no handle held, the system may reuse an id
	// after the process ends, and the answer then concerns the newer process.
	return ProcessID > 0 && FPlatformProcess::IsApplicationRunning(static_cast<uint32>(ProcessID));
}

FString UFileSystemLibraryBPLibrary::GetProcessName(int32 ProcessID)
{
	// The same guard as in IsProcessRunning; 0 and negative ids give an empty name without asking
	// the platform.
	return ProcessID > 0 ? FPlatformProcess::GetApplicationName(static_cast<uint32>(ProcessID)) : FString();
}

bool UFileSystemLibraryBPLibrary::OpenFileSelectDialog(FString& FilePath, const FString& DialogTitle,
	const FString& DefaultPath, const FString& FileTypes)
{
	FFileSystemLibraryDialogs* Provider = Dialogs();
	TArray<FString> Chosen;
	// The count is tested as well as the result, since Chosen[0] is read below. FilePath is
	// assigned only on success.
	if (!Provider || !Provider->ShowOpenFileDialog(DialogTitle, DefaultPath, FileTypes, EFileDialogFlags::None, Chosen) ||
		Chosen.Num() == 0)
	{
		return false;
	}
	FilePath = Chosen[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFileMultiSelectDialog(TArray<FString>& FilePaths, const FString& DialogTitle,
	const FString& DefaultPath, bool AllowMultiSelect, const FString& FileTypes)
{
	FFileSystemLibraryDialogs* Provider = Dialogs();
	const EFileDialogFlags Flags = AllowMultiSelect ? EFileDialogFlags::Multiple : EFileDialogFlags::None;
	// The provider receives the caller's array itself, with no local in between, so what FilePaths
	// holds after a false result depends on the provider.
	return Provider && Provider->ShowOpenFileDialog(DialogTitle, DefaultPath, FileTypes, Flags, FilePaths) &&
		FilePaths.Num() > 0;
}

bool UFileSystemLibraryBPLibrary::OpenSaveFileDialog(FString& SaveToPath, const FString& DialogTitle,
	const FString& DefaultPath, const FString& DefaultFileName, const FString& FileTypes)
{
	FFileSystemLibraryDialogs* Provider = Dialogs();
	TArray<FString> Chosen;
	// The order matters: the provider is tested before it is used, and the count before Chosen[0]
	// is read. An empty path is refused too, so success gives the caller a path that is not empty.
	if (!Provider ||
		!Provider->ShowSaveFileDialog(DialogTitle, DefaultPath, DefaultFileName, FileTypes, EFileDialogFlags::None, Chosen) ||
		Chosen.Num() == 0 || Chosen[0].IsEmpty())
	{
		return false;
	}
	SaveToPath = Chosen[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFolderSelectDialog(FString& FolderPath, const FString& DialogTitle,
	const FString& DefaultPath)
{
	TArray<FString> Folders;
	if (!SelectFolders(Folders, DialogTitle, DefaultPath))
	{
		return false;
	}
	// The dialog may return several folders; the first is taken, and SelectFolders has already
	// given it a closing slash.
	FolderPath = Folders[0];
	return true;
}

bool UFileSystemLibraryBPLibrary::OpenFolderMultiSelectDialog(TArray<FString>& Directories, const FString& DialogTitle,
	const FString& DefaultPath)
{
	return SelectFolders(Directories, DialogTitle, DefaultPath);
}

void UFileSystemLibraryBPLibrary::OpenDirectory(const FString& Path)
{
	FFileSystemLibraryModule* Module = FModuleManager::GetModulePtr<FFileSystemLibraryModule>(TEXT("FileSystemLibrary"));
	// With no return value, a module that is not loaded or a directory that does not exist ends
	// the call silently. The module is needed because it names the program that opens directories.
	if (!Module || !PlatformFile().DirectoryExists(*Path))
	{
		return;
	}
	// An absolute path is one argument that cannot be read as an option ("-x").
	const FString Absolute = FPaths::ConvertRelativePathToFull(Path);
	// Quoting keeps a path with spaces together: "/My Maps" would otherwise arrive as two
	// arguments. The program is started detached, and neither its id nor its handle is kept, so
	// nothing here waits for it or learns whether it started.
	FPlatformProcess::CreateProc(*Module->GetDirectoryOpener(), *FWindowsCommandLine::QuoteArgument(Absolute), true,
		false, false, nullptr, 0, nullptr, nullptr, nullptr);
}
