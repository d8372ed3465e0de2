/*
 * Builds a GTK file chooser from each request, runs it until the user answers, copies the accepted
 * paths out and destroys it. GTK is initialised at the first request, and the outcome of that one
 * attempt is kept for the rest of the process; it is the only state that outlives a call.
 */
#include "FileSystemLibraryDialogs.h"

#include <cstdlib>
#include <mutex>

#include <gtk/gtk.h>

namespace
{
	// GTK's file chooser, opened on demand: a program without a display never
	// initialises GTK, and every dialog then fails as one that cannot be created.
	class FGtkFileDialogBackend final : public IFileDialogBackend
	{
	public:
		bool Show(const FFileDialogRequest& Request, FFileDialogResult& OutResult) override
		{
			if (!EnsureGtk())
			{
				return false;
			}
			const GtkFileChooserAction Action = Request.Kind == EFileDialogKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
				: Request.Kind == EFileDialogKind::Folder                          ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
																				   : GTK_FILE_CHOOSER_ACTION_OPEN;
			// The converter owns the UTF-8 buffer, so it has to stay alive while Title.Get() is in
			// use.
			const FTCHARToUTF8 Title(*Request.Title);
			GtkWidget* Dialog = gtk_file_chooser_dialog_new(Title.Get(), nullptr, Action, "_Cancel", GTK_RESPONSE_CANCEL,
				Request.Kind == EFileDialogKind::Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
			if (!Dialog)
			{
				return false;
			}
			GtkFileChooser* Chooser = GTK_FILE_CHOOSER(Dialog);
			gtk_file_chooser_set_select_multiple(Chooser, Request.bMultiple && Request.Kind != EFileDialogKind::Save);
			if (Request.Kind == EFileDialogKind::Save)
			{
				gtk_file_chooser_set_do_overwrite_confirmation(Chooser, true);
				if (!Request.FileName.IsEmpty())
				{
					gtk_file_chooser_set_current_name(Chooser, FTCHARToUTF8(*Request.FileName).Get());
				}
			}
			if (!Request.Folder.IsEmpty())
			{
				gtk_file_chooser_set_current_folder(Chooser, FTCHARToUTF8(*Request.Folder).Get());
			}
			// Filters are added in the order of Request.FileTypes, so a filter's position here is
			// its file type's index. The chooser takes ownership of them, which leaves these
			// pointers valid only until the dialog is destroyed.
			TArray<GtkFileFilter*> Filters;
			for (const TPair<FString, FString>& Type : Request.FileTypes)
			{
				GtkFileFilter* Filter = gtk_file_filter_new();
				gtk_file_filter_set_name(Filter, FTCHARToUTF8(*Type.Key).Get());
				TArray<FString> Patterns;
				Type.Value.ParseIntoArray(Patterns, TEXT(";"), true);
				for (const FString& Pattern : Patterns)
				{
					gtk_file_filter_add_pattern(Filter, FTCHARToUTF8(*Pattern.TrimStartAndEnd()).Get());
				}
				gtk_file_chooser_add_filter(Chooser, Filter);
				Filters.Add(Filter);
			}

			const bool bAccepted = gtk_dialog_run(GTK_DIALOG(Dialog)) == GTK_RESPONSE_ACCEPT;
			if (bAccepted)
			{
				// The caller owns both the list and its strings: each string is freed once copied,
				// the list nodes after the loop.
				GSList* Names = gtk_file_chooser_get_filenames(Chooser);
				for (GSList* Item = Names; Item; Item = Item->next)
				{
					OutResult.Paths.Add(FString::FromUTF8(static_cast<const char*>(Item->data)));
					g_free(Item->data);
				}
				g_slist_free(Names);
				GtkFileFilter* Chosen = gtk_file_chooser_get_filter(Chooser);
				// With no file types the array is empty and the search gives INDEX_NONE, as the
				// result type requires.
				OutResult.FileTypeIndex = Filters.IndexOfByKey(Chosen);
			}
			gtk_widget_destroy(Dialog);
			// The dialog's own loop has ended by now, so the events left by the destruction are
			// worked off here; otherwise the closed window could stay on the screen.
			while (gtk_events_pending())
			{
				gtk_main_iteration();
			}
			return bAccepted && OutResult.Paths.Num() > 0;
		}

	private:
		static bool EnsureGtk()
		{
			// Static, so all backends share one attempt: a display variable set after a failed
			// first call is not noticed.
			static std::once_flag Once;
			static bool bReady = false;
			std::call_once(Once, [] {
				if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
				{
					// gtk_init_check reports a display that cannot be opened, where gtk_init would
					// end the program.
					bReady = gtk_init_check(nullptr, nullptr);
				}
			});
			return bReady;
		}
	};
}

TUniquePtr<IFileDialogBackend> MakePlatformFileDialogBackend()
{
	return MakeUnique<FGtkFileDialogBackend>();
}
