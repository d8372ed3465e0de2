#pragma once

// The file and folder dialogs behind the library's dialog functions. The provider
// (FFileSystemLibraryDialogs) does what does not depend on the desktop: the start
// folder, the file-type pairs, the extension a chosen file type adds to a saved
// name, and the form of the answers (relative to the base directory, forward
// slashes). Showing the dialog is a backend's job: GTK's file chooser where a
// display is there, none on a headless machine (every dialog then fails, as a
// dialog that cannot be created does), or one that a test sets and that plays the
// user.

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

enum class EFileDialogFlags : uint32
{
	None = 0x0,
	Multiple = 0x1,
};

enum class EFileDialogKind : uint8
{
	Open,
	Save,
	Folder,
};

// What the backend is asked to show.
struct FFileDialogRequest
{
	EFileDialogKind Kind = EFileDialogKind::Open;
	bool bMultiple = false;
	FString Title;
	// Save dialogs: the name the dialog starts with (no directory).
	FString FileName;
	// Absolute start folder; empty for the backend's own default.
	FString Folder;
	// (display name, patterns separated by ";"), in order.
	TArray<TPair<FString, FString>> FileTypes;
};

// What the user chose: absolute paths, and the index of the chosen file type
// (INDEX_NONE when there were none).
struct FFileDialogResult
{
	TArray<FString> Paths;
	int32 FileTypeIndex = INDEX_NONE;
};

class IFileDialogBackend
{
public:
	virtual ~IFileDialogBackend() = default;
	// Shows the dialog modally; false when it was cancelled or could not be shown.
	virtual bool Show(const FFileDialogRequest& Request, FFileDialogResult& OutResult) = 0;
};

// The backend for this machine: GTK's when a display can be opened, else none.
TUniquePtr<IFileDialogBackend> MakePlatformFileDialogBackend();

class FFileSystemLibraryDialogs
{
public:
	explicit FFileSystemLibraryDialogs(TUniquePtr<IFileDialogBackend> InBackend) : Backend(MoveTemp(InBackend)) {}
	virtual ~FFileSystemLibraryDialogs() = default;

	virtual bool ShowOpenFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& FileTypes,
		EFileDialogFlags Flags, TArray<FString>& OutFilenames);
	virtual bool ShowSaveFileDialog(const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
		const FString& FileTypes, EFileDialogFlags Flags, TArray<FString>& OutFilenames);
	virtual bool ShowFolderDialog(const FString& DialogTitle, const FString& DefaultPath, bool bMultiple,
		TArray<FString>& OutFolderNames);

private:
	bool RunFileDialog(EFileDialogKind Kind, const FString& DialogTitle, const FString& DefaultPath,
		const FString& DefaultFile, const FString& FileTypes, EFileDialogFlags Flags, TArray<FString>& OutFilenames);

	TUniquePtr<IFileDialogBackend> Backend;
};

class FFileSystemLibraryModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;

	FFileSystemLibraryDialogs* GetDialogs() const { return Dialogs.Get(); }
	// Replaces the dialog backend (tests play the user with one of their own).
	void SetDialogBackend(TUniquePtr<IFileDialogBackend> Backend);

	// The program that shows a directory ("xdg-open" by default; tests record the call).
	const FString& GetDirectoryOpener() const { return DirectoryOpener; }
	void SetDirectoryOpener(const FString& Program) { DirectoryOpener = Program; }

private:
	TUniquePtr<FFileSystemLibraryDialogs> Dialogs;
	FString DirectoryOpener = TEXT("xdg-open");
};
