/*
 * Runs the log window inside a real Slate application, with mouse clicks, typed text and a clock
 * that the tests move by hand. The fixture creates the application, shows a switcher in a window
 * and ticks it, so that geometry and pixels exist before a test reads them. Tests then add entries
 * through UBLoggerSystem, let time pass, tick again and compare the widgets' state, their cached
 * rectangles or the rendered image with values worked out in the test. Landscape and portrait
 * windows belong to one switcher and share its view settings, which is why several tests act on
 * one and look at the other.
 */
#include "BLoggerSave.h"
#include "BLoggerTestSupport.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "Kismet/GameplayStatics.h"
#include "LogWidget.h"
#include "Misc/MessageDialog.h"
#include "Widgets/Layout/SWidgetSwitcher.h"

namespace
{
	// Takes the time stamp from the caller instead of the clock, so a test can add entries that
	// are out of order, tied or before zero.
	FLogEntry MakeEntry(const TCHAR* Category, EVerbosity Verbosity, const FString& Content, double Seconds)
	{
		FLogEntry Out;
		Out.LogCategory = Category;
		Out.Verbosity = Verbosity;
		Out.Content = Content;
		Out.TimeStamp = FTimespan::FromSeconds(Seconds);
		Out.Origin = TEXT("BP_Test");
		return Out;
	}

	// Works from the cached geometry, so the widget must have been through a frame first. A widget
	// of 100 by 20 units at scale 1.5 whose corner is at (30, 60) gives local (50, 10) and the
	// absolute point (105, 75).
	FVector2D Centre(const TSharedPtr<SWidget>& Widget)
	{
		const FGeometry& G = Widget->GetCachedGeometry();
		return G.LocalToAbsolute(G.GetLocalSize() * 0.5);
	}

	// The rectangle is in absolute pixels, already scaled, so expected values given in Slate units
	// have to be multiplied by the window's scale.
	FSlateRect RectOf(const TSharedPtr<SWidget>& Widget) { return Widget->GetCachedGeometry().GetLayoutBoundingRect(); }

	// The colour covering most pixels of a rectangle, leaving out the dark background and
	// the cell frame (and its anti-aliased edges).
	FColor MostCoveredForeground(const FSlateImage& Image, const FSlateRect& R)
	{
		// Keyed by the exact packed colour. The solid inside of the letters adds up under one key,
		// while blended edge pixels scatter over many shades and stay behind.
		TMap<uint32, int32> Counts;
		FColor Best;
		int32 BestCount = 0;
		// Steps one pixel in from each edge: a rectangle from 10.6 to 50.2 is read from X = 11 to
		// X = 48.
		for (int32 Y = int32(R.Top) + 1; Y < int32(R.Bottom) - 1; ++Y)
			for (int32 X = int32(R.Left) + 1; X < int32(R.Right) - 1; ++X)
			{
				const FColor C = Image.GetPixel(X, Y);
				// Judged by the brightest channel, so a pure blue or yellow passes although its
				// other channels are dark.
				if (FMath::Max3(C.R, C.G, C.B) < 64) continue;
				const int32 N = ++Counts.FindOrAdd(C.ToPackedARGB());
				// Keeps a running maximum, so no second pass over the map is needed; on a tie the
				// colour that got there first stays.
				if (N > BestCount)
				{
					BestCount = N;
					Best = C;
				}
			}
		return Best;
	}
}

// A window with one log widget switcher in it, driven a frame at a time.
class LogWindowTest : public BLoggerTest
{
protected:
	// The base fixture goes first, and the application must exist before Show adds a window to it.
	void SetUp() override
	{
		BLoggerTest::SetUp();
		FSlateApplication::Create();
		// Answers each message box with Ok and keeps its text, so a test can check what the user
		// would have been told. The handler captures the fixture, so TearDown has to drop it.
		Answers = MakeUnique<FMessageDialog::FScopedHandler>([this](EAppMsgType::Type, const FText& Message, const FText&) {
			Dialogs.Add(Message.ToString());
			return EAppReturnType::Ok;
		});
	}
	void TearDown() override
	{
		// Undoes SetUp in reverse: the windows are let go while the application still exists, and
		// the dialog handler stays until the application has shut down.
		Windows.Empty();
		FSlateApplication::Shutdown();
		Answers.Reset();
		BLoggerTest::TearDown();
	}

	// Returns after the first frames have run, so callers can use Centre and RectOf on the
	// switcher's widgets at once.
	TSharedRef<SLogWidgetSwitcher> Show(bool bPortrait, FVector2D Size)
	{
		TSharedRef<SLogWidgetSwitcher> Switcher = SNew(SLogWidgetSwitcher).bPortrait(bPortrait);
		TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(Size)[Switcher];
		FSlateApplication::Get().AddWindow(Window);
		Windows.Add(Window);
		Frame();
		return Switcher;
	}
	// Ticks the whole application, so all shown windows move on together. Checks that depend on
	// time need Clock advanced before the call.
	void Frame(int32 Count = 2)
	{
		for (int32 I = 0; I < Count; ++I) FSlateApplication::Get().Tick();
	}
	// Fixes the last two arguments, so entries made by these tests differ just in category,
	// verbosity, content and time.
	void Log(const TCHAR* Category, EVerbosity Verbosity, const FString& Content)
	{
		UBLoggerSystem::Log(Category, Verbosity, Content, false, true);
	}
	// Four entries picked for overlaps: two categories that differ only in letter case, two
	// contents that contain "warn" in some case (one of them twice), and a single entry of Warning
	// verbosity.
	void LogSamples()
	{
		Log(TEXT("Network"), EVerbosity::Warning, TEXT("Warning: link slow"));
		// Makes the first entry older than the other three.
		Clock.AdvanceSeconds(0.5);
		Log(TEXT("Game"), EVerbosity::Info, TEXT("Ride started"));
		Log(TEXT("network"), EVerbosity::Error, TEXT("warn again, WARNED"));
		Log(TEXT("Audio"), EVerbosity::Debug, TEXT("buffer ok"));
	}

	// Holds the shown windows; index 0 is the one that tests click in and read pixels from, so a
	// test showing another layout empties the array first.
	TArray<TSharedRef<SWindow>> Windows;
	TArray<FString> Dialogs;
	TUniquePtr<FMessageDialog::FScopedHandler> Answers;
};

// Computes each expected edge from the column weights and the window's scale, then compares it
// with the rectangles Slate arranged.
TEST_F(LogWindowTest, BothLayoutsPlaceColumnsBarAndCountsByTheirWeights)
{
	struct FCase
	{
		bool bPortrait;
		FVector2D Size;
		// Relative weights that need not add up to 1. The landscape ones total 1.2, so the 0.75
		// column gets 0.75 / 1.2 = 62.5 percent of the header.
		TArray<float> Weights;
		// The part of the filter bar's width that the search box takes.
		float SearchShare;
	};
	const FCase Cases[] = {
		{false, FVector2D(1920, 1080), {0.10f, 0.20f, 0.075f, 0.075f, 0.75f}, 0.8f},
		{true, FVector2D(1080, 1920), {0.15f, 0.85f}, 0.5f},
	};
	for (const FCase& Case : Cases)
	{
		TSharedRef<SLogWidgetSwitcher> Switcher = Show(Case.bPortrait, Case.Size);
		TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(Case.bPortrait);
		EXPECT_EQ(Switcher->WidgetSwitcher->GetActiveWidget(), TSharedPtr<SWidget>(Window));
		// The scale box: the landscape window's units are 1.5 pixels, the portrait's 2.25.
		const float Scale = Case.bPortrait ? 2.25f : 1.5f;
		EXPECT_FLOAT_EQ(Window->HeaderRow->GetCachedGeometry().Scale, Scale);
		// Inside the border's padding of 4 units on each side.
		const FSlateRect Header = RectOf(Window->HeaderRow);
		// 4 units are 6 pixels in landscape and 9 in portrait.
		EXPECT_NEAR(Header.Left, 4.0 * Scale, 0.01);
		float Sum = 0.0f;
		for (float W : Case.Weights) Sum += W;
		const TArray<SHeaderRow::FColumn>& Columns = Window->HeaderRow->GetColumns();
		// Stops the test on a mismatch, because the loop below uses one index for both arrays.
		ASSERT_EQ(Columns.Num(), Case.Weights.Num());
		double Left = Header.Left;
		for (int32 I = 0; I < Columns.Num(); ++I)
		{
			// In a header 1908 pixels wide, the first landscape column gets 1908 * 0.10 / 1.2 =
			// 159 pixels and the last one 1192.5.
			const double Width = (Header.Right - Header.Left) * Case.Weights[I] / Sum;
			const FSlateRect Cell = RectOf(Columns[I].HeaderContent);
			// The header text sits in its column, 4 units in.
			EXPECT_NEAR(Cell.Left, Left + 4.0 * Scale, 0.05) << I;
			EXPECT_NEAR(Cell.Right, Left + Width - 4.0 * Scale, 0.05) << I;
			// The next column starts at the computed edge and not at the measured one, so an error
			// in one column cannot hide an error in the next.
			Left += Width;
		}
		const FSlateRect Bar = RectOf(Window->FilterBar);
		const FSlateRect Search = RectOf(Window->FilterBar->SearchBox);
		EXPECT_NEAR(Search.Right - Search.Left, (Bar.Right - Bar.Left) * Case.SearchShare, 0.05);
		// The counts are collapsed in portrait and present in landscape.
		EXPECT_EQ(Window->CountsText->GetVisibility() == EVisibility::Collapsed, Case.bPortrait);
		// Each layout starts with a fresh application. The windows go first, and creating the
		// application again leaves one for the next pass and for TearDown to shut down.
		Windows.Empty();
		FSlateApplication::Shutdown();
		FSlateApplication::Create();
	}
}

TEST_F(LogWindowTest, CellsAreDrawnInTheVerbosityColoursAndPortraitHidesTheCounts)
{
	// A row of W gives wide strokes, so enough pixels carry the full text colour for the count to
	// be clear.
	Log(TEXT("Network"), EVerbosity::Warning, TEXT("WWWWWWWWWWWWWWWWWWWW"));
	Log(TEXT("Game"), EVerbosity::Info, TEXT("WWWWWWWWWWWWWWWWWWWW"));
	// The value 3 has two bits set, so it matches no single verbosity.
	Log(TEXT("Mixed"), static_cast<EVerbosity>(3), TEXT("WWWWWWWWWWWWWWWWWWWW"));
	TSharedRef<SLogWidgetSwitcher> Switcher = Show(false, FVector2D(1920, 1080));
	TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(false);
	ASSERT_EQ(Window->FilteredEntries.Num(), 3);
	const FSlateImage& Image = Windows[0]->GetRenderedImage();
	struct FProbe
	{
		int32 Row;
		FColor Expected;
	};
	// Yellow; (0, 117, 255) drawn as sRGB (0, 180, 255); a combination of bits in white.
	for (const FProbe& Probe : {FProbe{0, FColor(255, 255, 0)}, FProbe{1, FColor(0, 180, 255)}, FProbe{2, FColor(255, 255, 255)}})
	{
		// A list view makes row widgets just for the items in view, so the row is checked before
		// it is used.
		TSharedPtr<ITableRow> Row = Window->ListView->WidgetFromItem(Window->FilteredEntries[Probe.Row]);
		ASSERT_TRUE(Row.IsValid());
		TSharedPtr<SWidget> Cell = StaticCastSharedRef<SMultiColumnTableRowBase>(Row->AsWidget())->GetWidgetFromColumnId(FName(TEXT("Content")));
		const FColor C = MostCoveredForeground(Image, RectOf(Cell));
		// A difference of 2 per channel allows for rounding when the colour is encoded.
		EXPECT_NEAR(C.R, Probe.Expected.R, 2) << Probe.Row;
		EXPECT_NEAR(C.G, Probe.Expected.G, 2) << Probe.Row;
		EXPECT_NEAR(C.B, Probe.Expected.B, 2) << Probe.Row;
	}
	EXPECT_EQ(Window->CountsText->GetText().ToString(), TEXT("3 entries (0 selected) out of 3 total"));

	// Portrait: where the counts would be, nothing is drawn.
	Windows.Empty();
	// With the landscape window gone from the array, Windows[0] is the portrait one from here on.
	TSharedRef<SLogWidgetSwitcher> Portrait = Show(true, FVector2D(1080, 1920));
	TSharedPtr<SLogWidget> Tall = Portrait->GetLogWidget(true);
	const FSlateImage& TallImage = Windows[0]->GetRenderedImage();
	const FSlateRect Scroll = RectOf(Tall->ScrollToBottomCheckBox);
	// Takes the commonest colour of the strip right of the check box as its background, stopping
	// 10 pixels short of the window's edge.
	const FColor Empty = TallImage.MostCoveredColor(int32(Scroll.Right) + 20, int32(Scroll.Top), 1070, int32(Scroll.Bottom));
	// Any pixel that differs from the background fails. A line of text is much wider than 3
	// pixels, so sampling each third column still meets it.
	for (int32 X = int32(Scroll.Right) + 20; X < 1070; X += 3)
		for (int32 Y = int32(Scroll.Top); Y < int32(Scroll.Bottom); ++Y) ASSERT_EQ(TallImage.GetPixel(X, Y), Empty) << X << "," << Y;
}

TEST_F(LogWindowTest, TypingFiltersBothWindowsAndHighlightsOnlyTheMatchedLetters)
{
	LogSamples();
	TSharedRef<SLogWidgetSwitcher> Switcher = Show(false, FVector2D(1920, 1080));
	TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(false);
	FSlateApplication& App = FSlateApplication::Get();
	// The click gives the search box the keyboard focus, which TypeText needs.
	App.ClickAt(Windows[0], Centre(Window->FilterBar->SearchBox));
	App.TypeText(TEXT("WARN"));
	Frame();
	// Typed in capitals, the text comes back in lower case in the shared settings and in the
	// search boxes of both windows, the hidden portrait one included.
	EXPECT_EQ(Switcher->GetViewSettings().SearchText, TEXT("warn"));
	EXPECT_EQ(Window->FilterBar->SearchBox->GetText().ToString(), TEXT("warn"));
	EXPECT_EQ(Switcher->GetLogWidget(true)->FilterBar->SearchBox->GetText().ToString(), TEXT("warn"));
	// "Warning: link slow" and "warn again, WARNED" match; "Ride started" and "buffer ok" do not.
	ASSERT_EQ(Window->FilteredEntries.Num(), 2);
	EXPECT_EQ(Window->FilteredEntries[1]->Content, TEXT("warn again, WARNED"));

	TSharedPtr<ITableRow> Row = Window->ListView->WidgetFromItem(Window->FilteredEntries[1]);
	TSharedPtr<SWidget> Border = StaticCastSharedRef<SMultiColumnTableRowBase>(Row->AsWidget())->GetWidgetFromColumnId(FName(TEXT("Content")));
	// The text block inside the cell's box and border.
	TSharedPtr<SWidget> Block = Border->GetChildren()->GetChildAt(0)->GetChildren()->GetChildAt(0);
	// The cast relies on the cell being border, box, text block in that order; a change to the
	// cell's nesting must be followed here.
	const STextBlock& Text = static_cast<const STextBlock&>(*Block);
	const TSharedPtr<const FSlateTextLayout> Layout = Text.GetCachedLayout();
	ASSERT_TRUE(Layout.IsValid());
	// Ranges leave out their end. In "warn again, WARNED" the matches are characters 0 to 3 and 12
	// to 15, so the final "ED" stays plain.
	TArray<FSlateRect> Expected = Layout->GetRangeRects(0, 4);
	Expected.Append(Layout->GetRangeRects(12, 16));
	ASSERT_EQ(Text.GetHighlightRects().Num(), 2);
	for (int32 I = 0; I < 2; ++I) EXPECT_EQ(Text.GetHighlightRects()[I], Expected[I]);
	// Pixels: under the first highlight, between the letters, the highlight colour; after
	// "warn" (at " again") the cell's own background.
	const FSlateImage& Image = Windows[0]->GetRenderedImage();
	const FGeometry& G = Block->GetCachedGeometry();
	// Encoded the way the renderer stores pixels, so the comparison can be exact.
	const FColor Highlight = FSlateCairoRenderer::Encode(FLinearColor(0.02f, 0.3f, 0.0f, 1.0f));
	// Character 4 is the space after the first match. It has no ink of its own, so its pixel shows
	// whether the highlight runs too far.
	const FSlateRect Again = Layout->GetRangeRects(4, 5)[0];
	const FVector2D Outside = G.LocalToAbsolute(FVector2D((Again.Left + Again.Right) / 2, Again.Top + 1));
	EXPECT_NE(Image.GetPixel(int32(Outside.X), int32(Outside.Y)), Highlight);
	bool bFound = false;
	// Letters cover part of the highlight, so one exact hit is enough. At 1.5 pixels a unit, a
	// step of 0.5 is 0.75 pixels and passes over no pixel column.
	for (double X = Expected[0].Left + 0.5; X < Expected[0].Right && !bFound; X += 0.5)
	{
		const FVector2D P = G.LocalToAbsolute(FVector2D(X, Expected[0].Top + 1));
		bFound = Image.GetPixel(int32(P.X), int32(P.Y)) == Highlight;
	}
	EXPECT_TRUE(bFound);
}

TEST_F(LogWindowTest, MenusCountUncheckAndCloseOnAClickOutside)
{
	LogSamples();
	TSharedRef<SLogWidgetSwitcher> Switcher = Show(false, FVector2D(1920, 1080));
	TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(false);
	FSlateApplication& App = FSlateApplication::Get();
	TSharedPtr<SVerbosityFilterComboBox> Verbosity = Window->FilterBar->VerbosityComboBox;
	// The rows of the menu are looked up after it has been opened and a frame has run.
	App.ClickAt(Windows[0], Centre(Verbosity->ComboButton));
	Frame();
	ASSERT_TRUE(Verbosity->ComboButton->IsOpen());
	// Rows: VeryVerbose, Verbose, Debug, Info, Warning, Error, Fatal.
	ASSERT_EQ(Verbosity->VerbosityItems.Num(), 7);
	TSharedPtr<ITableRow> WarningRow = Verbosity->ListView->WidgetFromItem(Verbosity->VerbosityItems[4]);
	ASSERT_TRUE(WarningRow.IsValid());
	TSharedPtr<SWidget> Check = WarningRow->AsWidget()->GetChildren()->GetChildAt(0);
	const STextBlock& Label = static_cast<const STextBlock&>(*Check->GetChildren()->GetChildAt(0));
	// The number is the count of entries with that verbosity; the samples hold one warning.
	EXPECT_EQ(Label.GetText().ToString(), TEXT("Warning (1)"));
	App.ClickAt(Windows[0], Centre(Check));
	Frame();
	// 127 is all seven verbosity bits and 16 is Warning, the fifth, so 111 remains.
	EXPECT_EQ(Switcher->GetViewSettings().VerbosityFilterMask, 127u & ~16u);
	EXPECT_FALSE(Verbosity->AllCheckBox->IsChecked());
	// Four samples less the warning.
	EXPECT_EQ(Window->FilteredEntries.Num(), 3);
	// A point near the bottom right corner, away from the menu.
	App.ClickAt(Windows[0], FVector2D(1900, 1070));
	EXPECT_FALSE(Verbosity->ComboButton->IsOpen());

	// Categories: one row for "Network" and "network", counted whatever the filters.
	TSharedPtr<SCategoryFilterComboBox> Category = Window->FilterBar->CategoryComboBox;
	// One category per name regardless of case, in order of first appearance and with the first
	// spelling.
	EXPECT_EQ(Category->AllCategories, (TArray<FString>{TEXT("Network"), TEXT("Game"), TEXT("Audio")}));
	// The lookup succeeds in capitals because FString keys compare without regard to case.
	EXPECT_EQ(Category->Counts.FindRef(TEXT("NETWORK")), 2);
}

TEST_F(LogWindowTest, RefreshCountsNewEntriesAndRowsSaveOldestFirst)
{
	GetMutableDefault<UBLoggerSettings>()->LogFilePath = TEXT("Picked");
	TSharedRef<SLogWidgetSwitcher> Switcher = Show(false, FVector2D(1920, 1080));
	TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(false);
	FSlateApplication& App = FSlateApplication::Get();
	App.ClickAt(Windows[0], Centre(Window->AutoRefreshCheckBox));
	// With automatic refresh off, new entries are counted on the button but not listed until it is
	// pressed.
	EXPECT_FALSE(Switcher->GetViewSettings().IsAutoRefreshChecked);
	Log(TEXT("A"), EVerbosity::Info, TEXT("one"));
	Clock.AdvanceSeconds(1.0);
	Log(TEXT("A"), EVerbosity::Info, TEXT("two"));
	Log(TEXT("A"), EVerbosity::Info, TEXT("three"));
	// Brings the time since the window was shown to 1.01 seconds, the same wait the other tests
	// use before they expect a check for new entries.
	Clock.AdvanceSeconds(0.01);
	Frame();
	EXPECT_EQ(Window->RefreshButtonText->GetText().ToString(), TEXT("Refresh (3)"));
	EXPECT_EQ(Window->FilteredEntries.Num(), 0);
	App.ClickAt(Windows[0], Centre(Window->RefreshButton));
	Frame();
	EXPECT_EQ(Window->RefreshButtonText->GetText().ToString(), TEXT("Refresh"));
	ASSERT_EQ(Window->FilteredEntries.Num(), 3);

	// Select the third row, then Ctrl-click the first: saved oldest first.
	auto RowCentre = [&](int32 Index) { return Centre(Window->ListView->WidgetFromItem(Window->FilteredEntries[Index])->AsWidget()); };
	App.ClickAt(Windows[0], RowCentre(2));
	// The second flag is Ctrl, which adds to the selection instead of replacing it.
	App.ClickAt(Windows[0], RowCentre(0), FModifierKeysState{false, true, false});
	EXPECT_EQ(Window->ListView->GetNumItemsSelected(), 2);
	Frame();
	EXPECT_EQ(Window->CountsText->GetText().ToString(), TEXT("3 entries (2 selected) out of 3 total"));
	App.ClickAt(Windows[0], Centre(Window->SaveSelectionButton));
	const std::string Saved = ReadLog("Picked.log");
	EXPECT_NE(Saved.find("one"), std::string::npos);
	// Row 2 was clicked before row 0, so this order comes from the entries and not from the
	// clicks.
	EXPECT_LT(Saved.find("one"), Saved.find("three"));
	EXPECT_EQ(Saved.find("two"), std::string::npos);
	// Shift-click: the range from the last clicked row.
	App.ClickAt(Windows[0], RowCentre(2), FModifierKeysState{true, false, false});
	EXPECT_EQ(Window->ListView->GetNumItemsSelected(), 3);

	// A file that cannot be written: the message box.
	GetMutableDefault<UBLoggerSettings>()->LogFilePath = TEXT("Picked.log/inside");
	// Picked.log is a plain file by now, so no file can be made beneath it and saving fails.
	App.ClickAt(Windows[0], Centre(Window->SaveLogButton));
	EXPECT_EQ(Dialogs, TArray<FString>{TEXT("Failed to open the specified file for saving!")});
}

TEST_F(LogWindowTest, EntriesListInTimeOrderAndClearsElsewhereAreSeen)
{
	// A time stamp that goes back (an entry made before the logger's start).
	UBLoggerSystem::AddEntry(MakeEntry(TEXT("A"), EVerbosity::Info, TEXT("late"), 5.0), false);
	UBLoggerSystem::AddEntry(MakeEntry(TEXT("A"), EVerbosity::Info, TEXT("early"), -2.0), false);
	// Two entries with equal times must keep the order in which they were added.
	UBLoggerSystem::AddEntry(MakeEntry(TEXT("A"), EVerbosity::Info, TEXT("tie 1"), 1.0), false);
	UBLoggerSystem::AddEntry(MakeEntry(TEXT("A"), EVerbosity::Info, TEXT("tie 2"), 1.0), false);
	UBLoggerSystem::AddEntry(MakeEntry(TEXT("A"), EVerbosity::Info, TEXT("middle"), 3.0), false);
	TSharedRef<SLogWidgetSwitcher> Switcher = Show(false, FVector2D(1920, 1080));
	TSharedPtr<SLogWidget> Window = Switcher->GetLogWidget(false);
	TArray<FString> Order;
	for (const TSharedPtr<FLogEntry>& Entry : Window->AllEntries) Order.Add(Entry->Content);
	EXPECT_EQ(Order, (TArray<FString>{TEXT("early"), TEXT("tie 1"), TEXT("tie 2"), TEXT("middle"), TEXT("late")}));

	// Cleared elsewhere, then as many entries as were loaded: the window still reloads.
	UBLoggerSystem::ClearLog();
	// Five entries again, so a check that compared only the number of entries would see no change.
	for (int32 I = 0; I < 5; ++I) Log(TEXT("B"), EVerbosity::Info, FString::Printf(TEXT("new %d"), I));
	Clock.AdvanceSeconds(1.01);
	Frame();
	ASSERT_EQ(Window->AllEntries.Num(), 5);
	EXPECT_EQ(Window->AllEntries[0]->Content, TEXT("new 0"));
}

TEST_F(LogWindowTest, TwoSwitchersEachCheckOnTheirOwnAndTheShownWindowRefilters)
{
	TSharedRef<SLogWidgetSwitcher> First = Show(false, FVector2D(960, 540));
	TSharedRef<SLogWidgetSwitcher> Second = Show(false, FVector2D(960, 540));
	Log(TEXT("A"), EVerbosity::Warning, TEXT("seen by both"));
	Clock.AdvanceSeconds(1.01);
	Frame();
	// Both must find the entry: if the first switcher's check used up a shared sign of news, the
	// second would stay empty.
	EXPECT_EQ(First->GetLogWidget(false)->AllEntries.Num(), 1);
	EXPECT_EQ(Second->GetLogWidget(false)->AllEntries.Num(), 1);

	// The landscape window hides warnings; the portrait one, shown next, lists by that.
	TSharedPtr<SLogWidget> Portrait = First->GetLogWidget(true);
	// The portrait window is not the shown one, so it is loaded by hand before its list is
	// checked.
	Portrait->Refresh(true);
	EXPECT_EQ(Portrait->FilteredEntries.Num(), 1);
	// Clears the mask through the landscape window; the settings belong to the switcher, so this
	// reaches the portrait window too.
	First->GetLogWidget(false)->FilterBar->VerbosityComboBox->AllCheckBox->SetCheckedStateFromUser(ECheckBoxState::Unchecked);
	EXPECT_EQ(First->GetViewSettings().VerbosityFilterMask, 0u);
	First->SetPortrait(true);
	Frame();
	EXPECT_EQ(First->WidgetSwitcher->GetActiveWidget(), TSharedPtr<SWidget>(Portrait));
	// Listed one entry before; being shown made it filter again by the mask of 0.
	EXPECT_EQ(Portrait->FilteredEntries.Num(), 0);
}

TEST_F(LogWindowTest, TheViewportShapePicksTheWindowAndChoicesPersistButNotTheSearch)
{
	ProcessNewlyLoadedUObjects();
	// Rooted, like the widget below, so garbage collection leaves them alone until the end of the
	// test.
	GEngine = NewObject<UGameEngine>();
	GEngine->AddToRoot();
	FGameWindow::SetRequestedSize(FIntPoint(1080, 1920));
	ULogWidget* Widget = NewObject<ULogWidget>();
	Widget->AddToRoot();
	// No style asset in a test: the rows use the default style.
	Widget->GlobalBLoggerStyle = nullptr;
	FGameWindow::Get().AddViewportWidgetContent(Widget->TakeWidget(), 0);
	FSlateApplication::Get().Tick();
	EXPECT_TRUE(Widget->IsPortrait());
	EXPECT_EQ(Widget->GetSwitcher()->GetActiveIndex(), 0);
	struct FShape
	{
		FIntPoint Size;
		int32 Index;
	};
	// Index 0 is portrait and 1 is landscape. The square shape counts as landscape, so only a
	// viewport taller than wide gets the portrait window.
	for (const FShape& Shape : {FShape{FIntPoint(1920, 1080), 1}, FShape{FIntPoint(1000, 1000), 1}, FShape{FIntPoint(1080, 1920), 0}})
	{
		FGameWindow::Get().Resize(Shape.Size);
		FSlateApplication::Get().Tick();
		EXPECT_EQ(Widget->GetSwitcher()->GetActiveIndex(), Shape.Index) << Shape.Size.X;
	}

	TSharedPtr<SLogWidget> Shown = Widget->GetSwitcher()->GetLogWidget(true);
	FSlateApplication::Get().ClickAt(FGameWindow::Get().GetWindow(), Centre(Shown->AutoRefreshCheckBox));
	Log(TEXT("Hidden"), EVerbosity::Info, TEXT("x"));
	// Automatic refresh was just switched off, so the new category has to be loaded by hand before
	// it can be unchecked.
	Shown->Refresh(true);
	Shown->FilterBar->CategoryComboBox->AllCheckBox->SetCheckedStateFromUser(ECheckBoxState::Unchecked);
	FSlateApplication::Get().ClickAt(FGameWindow::Get().GetWindow(), Centre(Shown->FilterBar->SearchBox));
	FSlateApplication::Get().TypeText(TEXT("typed"));
	EXPECT_FALSE(Widget->GetSwitcher()->GetViewSettings().SearchText.IsEmpty());

	FGameWindow::Get().RemoveViewportWidgetContent(Widget->TakeWidget());
	// Once the Slate side is released, the choices are expected in the save slot that is read
	// next.
	Widget->ReleaseSlateResources(true);
	FSlateApplication::Get().Tick();
	UBLoggerSave* Save = static_cast<UBLoggerSave*>(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0));
	ASSERT_NE(Save, nullptr);
	EXPECT_FALSE(Save->IsAutoRefreshChecked);
	EXPECT_EQ(Save->FilteredCategories, TArray<FString>{TEXT("Hidden")});

	// Builds the Slate widgets anew, which should start from the saved choices. The local
	// reference keeps them alive, as no viewport holds them now.
	TSharedRef<SWidget> Again = Widget->TakeWidget();
	EXPECT_FALSE(Widget->GetSwitcher()->GetViewSettings().IsAutoRefreshChecked);
	EXPECT_EQ(Widget->GetSwitcher()->GetViewSettings().FilteredCategories, TArray<FString>{TEXT("Hidden")});
	EXPECT_TRUE(Widget->GetSwitcher()->GetViewSettings().SearchText.IsEmpty());

	// The widget lets go of its Slate parts before the window is destroyed, and the global engine
	// pointer is cleared for the tests that follow.
	Widget->ReleaseSlateResources(true);
	Widget->RemoveFromRoot();
	FGameWindow::Destroy();
	GEngine->RemoveFromRoot();
	GEngine = nullptr;
}
