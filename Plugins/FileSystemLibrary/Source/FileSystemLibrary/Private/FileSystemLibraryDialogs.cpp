/*
 * Prepares what a file or folder dialog needs, hands it to a backend and turns the chosen paths
 * into the form the file functions take. The module owns one dialogs object, which in turn owns
 * one backend; startup creates the pair for the platform, and replacing the backend replaces both.
 * Open and save requests share one routine, while folder requests go to the backend directly
 * because they carry neither file types nor a name. Answers are appended to the caller's array
 * only after the backend has reported success.
 */
#include "FileSystemLibraryDialogs.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FFileSystemLibraryModule, FileSystemLibrary)

void FFileSystemLibraryModule::StartupModule()
{
	Dialogs = MakeUnique<FFileSystemLibraryDialogs>(MakePlatformFileDialogBackend());
}

void FFileSystemLibraryModule::ShutdownModule()
{
	Dialogs.Reset();
}

// The former dialogs object is destroyed here together with its backend, so a pointer taken
// earlier from GetDialogs dangles afterwards. A null backend is accepted and makes every dialog
// return false.
void FFileSystemLibraryModule::SetDialogBackend(TUniquePtr<IFileDialogBackend> Backend)
{
	Dialogs = MakeUnique<FFileSystemLibraryDialogs>(MoveTemp(Backend));
}

namespace
{
	// "Name|patterns|Name|patterns"; empty fields are dropped before pairing, and an
	// odd number of fields gives no file types at all.
	TArray<TPair<FString, FString>> ParseFileTypes(const FString& FileTypes)
	{
		TArray<FString> Fields;
		FileTypes.ParseIntoArray(Fields, TEXT("|"), true);
		TArray<TPair<FString, FString>> Pairs;
		// "Text|*.txt|All|*.*" has four fields and gives two pairs. "Text||Logs|*.log" drops its
		// empty field, is left with three and gives none, rather than pairing names with the wrong
		// patterns.
		if (Fields.Num() % 2 == 0)
		{
			for (int32 I = 0; I < Fields.Num(); I += 2)
			{
				Pairs.Add(TPair<FString, FString>(Fields[I], Fields[I + 1]));
			}
		}
		return Pairs;
	}

	// The extension a pattern list gives a saved name: the first pattern's text after
	// its first "*"; "*.*" gives none, and neither does one still holding wildcards
	// ("*.tx?" would otherwise name a file "notes.tx?").
	FString ExtensionOfPatterns(const FString& Patterns)
	{
		TArray<FString> List;
		Patterns.ParseIntoArray(List, TEXT(";"), true);
		if (List.Num() == 0 || List[0].Equals(TEXT("*.*"), ESearchCase::IgnoreCase))
		{
			return FString();
		}
		const FString& Pattern = List[0];
		// Only the first pattern counts, and the dot stays: "*.txt;*.log" gives ".txt" and
		// "*.tar.gz" gives ".tar.gz". A pattern without a star is taken whole.
		const int32 Star = Pattern.Find(TEXT("*"), ESearchCase::CaseSensitive);
		const FString Extension = Star == INDEX_NONE ? Pattern : Pattern.RightChop(Star + 1);
		if (Extension.Contains(TEXT("*")) || Extension.Contains(TEXT("?")))
		{
			return FString();
		}
		return Extension;
	}

	// Answers are relative to the base directory with forward slashes, the form the
	// file functions take.
	FString ToAnswerForm(const FString& Path)
	{
		FString Relative = IFileManager::Get().ConvertToRelativePath(*Path);
		FPaths::NormalizeFilename(Relative);
		return Relative;
	}

	FString StartFolder(const FString& DefaultPath)
	{
		if (DefaultPath.IsEmpty())
		{
			return FString();
		}
		const FString Absolute = FPaths::ConvertRelativePathToFull(DefaultPath);
		// A start folder that does not exist is ignored: the dialog opens at its own default.
		return FPlatformFileManager::Get().GetPlatformFile().DirectoryExists(*Absolute) ? Absolute : FString();
	}
}

// A false return leaves OutFilenames as it was; on success answers are added after whatever it
// already holds.
bool FFileSystemLibraryDialogs::RunFileDialog(EFileDialogKind Kind, const FString& DialogTitle, const FString& DefaultPath,
	const FString& DefaultFile, const FString& FileTypes, EFileDialogFlags Flags, TArray<FString>& OutFilenames)
{
	if (!Backend)
	{
		return false;
	}
	FFileDialogRequest Request;
	Request.Kind = Kind;
	// Multiple counts for open dialogs only, so a save request carrying the flag still asks for
	// one name. The casts are there because a scoped enum has no & of its own.
	Request.bMultiple = Kind == EFileDialogKind::Open && (static_cast<uint32>(Flags) & static_cast<uint32>(EFileDialogFlags::Multiple));
	if (Kind == EFileDialogKind::Save && !DefaultFile.IsEmpty())
	{
		// A directory in DefaultFile is cut off: "out/notes.txt" starts as "notes.txt". The start
		// folder comes from DefaultPath alone.
		Request.FileName = FPaths::GetCleanFilename(DefaultFile);
	}
	Request.Title = DialogTitle;
	Request.Folder = StartFolder(DefaultPath);
	Request.FileTypes = ParseFileTypes(FileTypes);

	FFileDialogResult Result;
	if (!Backend->Show(Request, Result))
	{
		return false;
	}
	if (Kind == EFileDialogKind::Open)
	{
		bool bAny = false;
		for (const FString& Path : Result.Paths)
		{
			OutFilenames.Add(ToAnswerForm(Path));
			bAny = true;
		}
		return bAny;
	}
	if (Result.Paths.Num() == 0)
	{
		return false;
	}
	FString Path = Result.Paths[0];
	// INDEX_NONE, or an index beyond the parsed pairs, leaves the chosen path as the backend gave
	// it.
	if (Request.FileTypes.IsValidIndex(Result.FileTypeIndex))
	{
		const FString Extension = ExtensionOfPatterns(Request.FileTypes[Result.FileTypeIndex].Value);
		FString Directory = FPaths::GetPath(Path);
		FString Name = FPaths::GetCleanFilename(Path);
		// A typed extension wins over the chosen file type: with "*.txt" chosen, "/d/notes"
		// becomes "/d/notes.txt" but "/d/notes.md" stays.
		if (FPaths::GetExtension(Name).IsEmpty() && !Extension.IsEmpty())
		{
			Name = FPaths::SetExtension(Name, Extension);
		}
		Directory.PathAppend(*Name, Name.Len());
		Path = Directory;
	}
	OutFilenames.Add(ToAnswerForm(Path));
	return true;
}

bool FFileSystemLibraryDialogs::ShowOpenFileDialog(const FString& DialogTitle, const FString& DefaultPath,
	const FString& FileTypes, EFileDialogFlags Flags, TArray<FString>& OutFilenames)
{
	return RunFileDialog(EFileDialogKind::Open, DialogTitle, DefaultPath, FString(), FileTypes, Flags, OutFilenames);
}

bool FFileSystemLibraryDialogs::ShowSaveFileDialog(const FString& DialogTitle, const FString& DefaultPath,
	const FString& DefaultFile, const FString& FileTypes, EFileDialogFlags Flags, TArray<FString>& OutFilenames)
{
	return RunFileDialog(EFileDialogKind::Save, DialogTitle, DefaultPath, DefaultFile, FileTypes, Flags, OutFilenames);
}

bool FFileSystemLibraryDialogs::ShowFolderDialog(const FString& DialogTitle, const FString& DefaultPath, bool bMultiple,
	TArray<FString>& OutFolderNames)
{
	if (!Backend)
	{
		return false;
	}
	FFileDialogRequest Request;
	Request.Kind = EFileDialogKind::Folder;
	Request.bMultiple = bMultiple;
	Request.Title = DialogTitle;
	Request.Folder = StartFolder(DefaultPath);
	FFileDialogResult Result;
	if (!Backend->Show(Request, Result))
	{
		return false;
	}
	bool bAny = false;
	for (const FString& Path : Result.Paths)
	{
		OutFolderNames.Add(ToAnswerForm(Path));
		bAny = true;
	}
	// True promises at least one added folder, so a backend that reports success without a path
	// still counts as a failure.
	return bAny;
}
