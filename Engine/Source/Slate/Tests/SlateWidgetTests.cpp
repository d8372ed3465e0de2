/*
 * Drives Slate widgets through a live application and compares their layout, input handling,
 * selection and dialog answers with values worked out by hand. The widget tests build a window
 * through the fixture, whose first tick lays the content out, and then send pointer, key or touch
 * events to points taken from the cached geometry. Callbacks write into local counters and arrays,
 * which the expectations read after the events. Geometry is as old as the last paint, so a test
 * that changes the layout has to tick again before it measures.
 */
#include "Framework/Application/SlateApplication.h"
#include "Misc/MessageDialog.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Layout/SScaleBox.h"
#include "Widgets/Layout/SWidgetSwitcher.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SListView.h"

#include <gtest/gtest.h>

namespace
{
	struct FAppFixture : ::testing::Test
	{
		// gtest runs this pair around each test body. The body's locals are gone by the time
		// TearDown runs, so the test's own widget pointers are released before Shutdown.
		void SetUp() override { FSlateApplication::Create(); }
		void TearDown() override { FSlateApplication::Shutdown(); }

		// Centre and RectOf read geometry that painting caches, so the tick here must come before
		// either is used on the content. It also counts as the content's first tick, which the
		// tick count in the layout test includes.
		TSharedRef<SWindow> MakeWindow(const TSharedRef<SWidget>& Content, FVector2D Size = FVector2D(400, 300))
		{
			TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(Size)[Content];
			FSlateApplication::Get().AddWindow(Window);
			FSlateApplication::Get().Tick();
			return Window;
		}
		// Halves the size in local units and then converts, so scale is applied once. A widget of
		// 190 x 20 units at pixel (10, 4) with scale 2 has its local middle at (95, 10) and gives
		// pixel (200, 24).
		static FVector2D Centre(const TSharedRef<SWidget>& Widget)
		{
			const FGeometry& G = Widget->GetCachedGeometry();
			return G.LocalToAbsolute(G.GetLocalSize() * 0.5);
		}
	};

	// A leaf of a fixed desired size that counts its ticks.
	class SFixed : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SFixed) : _Size(FVector2D(10, 10)) {}
		SLATE_ARGUMENT(FVector2D, Size)
		SLATE_END_ARGS()
		void Construct(const FArguments& InArgs) { Size = InArgs._Size; }

	protected:
		// The size is in local units and ignores the layout scale; scaling comes from the geometry
		// a parent hands down.
		FVector2D ComputeDesiredSize(float) const override { return Size; }
		// Draws nothing and uses no layer of its own. The base class's Paint still records the
		// geometry and the frame, which is what the tests read.
		int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
		FVector2D Size;
	};

	// Absolute pixel bounds as of the widget's last paint.
	FSlateRect RectOf(const TSharedRef<SWidget>& W) { return W->GetCachedGeometry().GetLayoutBoundingRect(); }
}

TEST_F(FAppFixture, BoxPanelsScaleBoxAndSwitcherArrangeAsComputedByHand)
{
	TSharedPtr<SFixed> A, B, C, D, Hidden;
	TSharedRef<SWidget> Content = SNew(SScaleBox).Stretch(EStretch::UserSpecified).UserSpecifiedScale(2.0f).HAlign(HAlign_Fill).VAlign(VAlign_Fill)
		[SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(5.0f, 2.0f))[SAssignNew(A, SFixed).Size(FVector2D(30, 20))]
			+ SVerticalBox::Slot().FillHeight(0.25f)
				[SNew(SHorizontalBox)
					+ SHorizontalBox::Slot().FillWidth(0.8f)[SAssignNew(B, SFixed)]
					+ SHorizontalBox::Slot().FillWidth(0.2f)[SAssignNew(C, SFixed)]
					+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SFixed).Size(FVector2D(20, 6))]]
			+ SVerticalBox::Slot().FillHeight(0.75f)
				[SNew(SWidgetSwitcher).WidgetIndex(1)
					+ SWidgetSwitcher::Slot()[SAssignNew(Hidden, SFixed)]
					+ SWidgetSwitcher::Slot().Padding(FMargin(1.0f))[SAssignNew(D, SFixed)]]];
	MakeWindow(Content, FVector2D(400, 300));
	// The scale box makes the content 200 x 150 units of 2 pixels. A: padding 5/2 ->
	// x 10..390, y 4..44 px. Fill space: 150 - 24 = 126 units; 0.25 of it = 31.5.
	struct FRow
	{
		TSharedRef<SWidget> Widget;
		FSlateRect Expected;
	};
	// The 20-unit leaf is taken off the row before the fill weights share the rest: 180 units give
	// B 144 and C 36, so in pixels B ends at 288 and C at 360. The row spans 24 to 55.5 units, or
	// 48 to 111 pixels. D loses one unit on each side: 56.5 to 149 units down, 113 to 298 pixels.
	const FRow Rows[] = {
		{A.ToSharedRef(), FSlateRect(10, 4, 390, 44)},
		// Row 2 from y 24 units: B 0.8 and C 0.2 of 200 - 20 units.
		{B.ToSharedRef(), FSlateRect(0, 48, 288, 111)},
		{C.ToSharedRef(), FSlateRect(288, 48, 360, 111)},
		// Switcher from y 55.5 units, 94.5 high, its slot padded by 1.
		{D.ToSharedRef(), FSlateRect(2, 113, 398, 298)},
	};
	for (const FRow& Row : Rows)
	{
		const FSlateRect R = RectOf(Row.Widget);
		// The tolerance absorbs rounding, since weights such as 0.8 have no exact binary form.
		EXPECT_NEAR(R.Left, Row.Expected.Left, 0.01);
		EXPECT_NEAR(R.Top, Row.Expected.Top, 0.01);
		EXPECT_NEAR(R.Right, Row.Expected.Right, 0.01);
		EXPECT_NEAR(R.Bottom, Row.Expected.Bottom, 0.01);
	}
	// Only the shown child of a switcher ticks and paints.
	FSlateApplication::Get().Tick();
	EXPECT_EQ(Hidden->GetTickCount(), 0);
	// One tick came from MakeWindow and one from the call above.
	EXPECT_EQ(D->GetTickCount(), 2);
	// The frame counter starts at 1, so 0 stands for a widget that was never painted.
	EXPECT_EQ(Hidden->GetLastPaintFrame(), 0u);
}

TEST_F(FAppFixture, ButtonsCheckBoxesAndTheSearchBoxAnswerInputAtTheirGeometry)
{
	int32 Clicks = 0;
	TArray<ECheckBoxState> Changes;
	TArray<FString> Texts;
	TSharedPtr<SButton> Button;
	TSharedPtr<SCheckBox> Check;
	TSharedPtr<SSearchBox> Search;
	TSharedRef<SWindow> Window = MakeWindow(SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Button, SButton).Text(INVTEXT("Press")).OnClicked([&] { ++Clicks; return FReply::Handled(); })]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Check, SCheckBox).IsChecked(ECheckBoxState::Checked).OnCheckStateChanged([&](ECheckBoxState S) { Changes.Add(S); })
			[SNew(STextBlock).Text(INVTEXT("Label"))]]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Search, SSearchBox).OnTextChanged([&](const FText& T) { Texts.Add(T.ToString()); })]);
	FSlateApplication& App = FSlateApplication::Get();
	App.ClickAt(Window, Centre(Button.ToSharedRef()));
	EXPECT_EQ(Clicks, 1);
	// Pressed inside, released outside: no click, and the capture is gone.
	App.DragTo(Window, Centre(Button.ToSharedRef()), FVector2D(390, 290));
	// The count is still 1 from the first click, so the drag added nothing.
	EXPECT_EQ(Clicks, 1);
	EXPECT_FALSE(App.GetMouseCaptor().IsValid());

	// A change made from code must not call the handler. It also leaves the box unchecked, so the
	// click below turns it on and the one recorded state is Checked.
	Check->SetIsChecked(ECheckBoxState::Unchecked);
	EXPECT_TRUE(Changes.IsEmpty());
	App.ClickAt(Window, Centre(Check.ToSharedRef()));
	EXPECT_EQ(Changes, TArray<ECheckBoxState>{ECheckBoxState::Checked});
	EXPECT_TRUE(Check->IsChecked());

	// Typed text and keys go to the focused widget, so the click has to come before them.
	App.ClickAt(Window, Centre(Search.ToSharedRef()));
	EXPECT_TRUE(Search->HasKeyboardFocus());
	App.TypeText(TEXT("WARX"));
	App.PressKey(EKeys::BackSpace);
	App.TypeText(TEXT("N"));
	App.PressKey(EKeys::Home);
	App.PressKey(EKeys::Delete);
	// Four typed letters give four changes, BackSpace the fifth and N the sixth. Home moves the
	// caret without changing the text, so it adds no entry; Delete then removes the W in front of
	// the caret and gives ARN.
	EXPECT_EQ(Texts, (TArray<FString>{TEXT("W"), TEXT("WA"), TEXT("WAR"), TEXT("WARX"), TEXT("WAR"), TEXT("WARN"), TEXT("ARN")}));
	// Setting the text from code is silent as well: the count stays at the seven changes made by
	// keys.
	Search->SetText(INVTEXT("quiet"));
	EXPECT_EQ(Texts.Num(), 7);
}

TEST_F(FAppFixture, ListViewMakesRowsInViewOnlySelectsWithModifiersAndScrolls)
{
	TArray<TSharedPtr<int32>> Items;
	for (int32 I = 0; I < 10000; ++I) Items.Add(MakeShared<int32>(I));
	int32 Generated = 0;
	TSharedPtr<SListView<TSharedPtr<int32>>> List;
	// The list is given the address of Items, so the array has to stay alive and in place while
	// the list reads it.
	TSharedRef<SWindow> Window = MakeWindow(SAssignNew(List, SListView<TSharedPtr<int32>>).ListItemsSource(&Items).ItemHeight(24.0f)
		.OnGenerateRow([&Generated](TSharedPtr<int32> Item, const TSharedRef<STableViewBase>& Owner) -> TSharedRef<ITableRow> {
			++Generated;
			return SNew(STableRow<TSharedPtr<int32>>, Owner)[SNew(STextBlock).Text(FText::AsNumber(*Item))];
		}),
		FVector2D(300, 240));
	FSlateApplication& App = FSlateApplication::Get();
	// 240 px of 24 px rows: ten rows, no more.
	EXPECT_EQ(List->GetIndicesInView().Num(), 10);
	// Allows up to two generations for each of the ten visible rows, far below the 10000 items.
	EXPECT_LE(Generated, 20);
	const int32 AfterFirst = Generated;
	App.Tick();
	// A tick with nothing changed must reuse the rows it has.
	EXPECT_EQ(Generated, AfterFirst);

	// Five pixels into a row picks it clearly: y 53 is row 2 and y 125 is row 5. The first
	// modifier flag extends the selection from row 2 to row 5, four items; the second flag then
	// toggles row 3 off and leaves three.
	App.ClickAt(Window, FVector2D(50, 24 * 2 + 5));
	App.ClickAt(Window, FVector2D(50, 24 * 5 + 5), FModifierKeysState{true, false, false});
	EXPECT_EQ(List->GetNumItemsSelected(), 4);
	App.ClickAt(Window, FVector2D(50, 24 * 3 + 5), FModifierKeysState{false, true, false});
	EXPECT_EQ(List->GetNumItemsSelected(), 3);
	EXPECT_FALSE(List->IsItemSelected(Items[3]));

	// The scroll bar dragged far below the window (the capture keeps the drag) ends at the bottom.
	const FSlateRect Bar = RectOf(List->GetScrollBar().ToSharedRef());
	App.DragTo(Window, FVector2D((Bar.Left + Bar.Right) / 2, Bar.Top + 2), FVector2D((Bar.Left + Bar.Right) / 2, 5000), 8);
	App.Tick();
	// The offset counts items, not pixels. With ten rows in view the largest offset is 9990, which
	// puts item 9999 on the last row.
	EXPECT_NEAR(List->GetScrollOffset(), 10000 - 10, 1e-6);
	EXPECT_EQ(List->GetIndicesInView().Last(), 9999);
	// No tick runs between the two requests, so the later one must win.
	List->ScrollToTop();
	List->ScrollToBottom();
	App.Tick();
	EXPECT_EQ(List->GetIndicesInView().Last(), 9999);
	// Jumping across thousands of items must not build the rows passed over.
	EXPECT_LT(Generated, 100);
}

TEST_F(FAppFixture, AMenuOpensInTheWindowAndAPressOutsideClosesIt)
{
	int32 Changed = 0;
	TSharedPtr<SComboButton> Combo;
	TSharedPtr<SCheckBox> Item;
	TSharedRef<SWindow> Window = MakeWindow(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)
		[SAssignNew(Combo, SComboButton).ButtonContent(SNew(STextBlock).Text(INVTEXT("Verbosity")))
			.MenuContent(SAssignNew(Item, SCheckBox).IsChecked(ECheckBoxState::Checked).OnCheckStateChanged([&](ECheckBoxState) { ++Changed; })
				[SNew(STextBlock).Text(INVTEXT("Warning"))])]);
	FSlateApplication& App = FSlateApplication::Get();
	App.ClickAt(Window, Centre(Combo.ToSharedRef()));
	EXPECT_TRUE(Combo->IsOpen());
	// The open menu needs a layout and a paint before its rectangle means anything.
	App.Tick();
	// The menu is below the button.
	EXPECT_GE(RectOf(Item.ToSharedRef()).Top, RectOf(Combo.ToSharedRef()).Bottom - 0.01);
	App.ClickAt(Window, Centre(Item.ToSharedRef()));
	EXPECT_EQ(Changed, 1);
	EXPECT_FALSE(Item->IsChecked());
	// A click inside the menu reaches its item and leaves the menu open; closing takes a press
	// elsewhere.
	EXPECT_TRUE(Combo->IsOpen());
	App.ClickAt(Window, FVector2D(390, 290));
	EXPECT_FALSE(Combo->IsOpen());
	// The press that closed the menu did not toggle the item a second time.
	EXPECT_EQ(Changed, 1);
}

TEST_F(FAppFixture, MessageDialogsAreAnsweredByTheHandler)
{
	TArray<FString> Seen;
	{
		// The handler answers dialogs while it is in scope; the closing brace of this block ends
		// that, which the last expectation of the test depends on.
		FMessageDialog::FScopedHandler Handler([&Seen](EAppMsgType::Type, const FText& Message, const FText&) {
			Seen.Add(Message.ToString());
			return EAppReturnType::Cancel;
		});
		// Cancel is not the first button of this type, so the answer must have come from the
		// handler and not from the default.
		EXPECT_EQ(FMessageDialog::Open(EAppMsgType::OkCancel, INVTEXT("Sure?")), EAppReturnType::Cancel);
	}
	EXPECT_EQ(Seen, TArray<FString>{TEXT("Sure?")});
	// Offscreen without a handler: the first button's answer.
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, INVTEXT("Go?")), EAppReturnType::Yes);
}

namespace
{
	// Takes every touch start; records the events it gets.
	class STouchRecorder : public SFixed
	{
	public:
		FReply OnTouchStarted(const FGeometry&, const FPointerEvent& E) override { return Record(TEXT("start"), E); }
		FReply OnTouchMoved(const FGeometry&, const FPointerEvent& E) override { return Record(TEXT("move"), E); }
		FReply OnTouchEnded(const FGeometry&, const FPointerEvent& E) override { return Record(TEXT("end"), E); }
		// Logs the kind of event and the finger's index, such as "start 1". Returning Handled from
		// the start is what claims the touch for this widget.
		FReply Record(const TCHAR* What, const FPointerEvent& E)
		{
			Events.Add(FString::Printf(TEXT("%s %u"), What, E.GetPointerIndex()));
			return FReply::Handled();
		}
		TArray<FString> Events;
	};
}

TEST_F(FAppFixture, EachTouchGoesToTheWidgetThatTookItsStart)
{
	TSharedPtr<STouchRecorder> Left, Right;
	TSharedRef<SWindow> Window = MakeWindow(SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(1.0f)[SAssignNew(Left, STouchRecorder)]
		+ SHorizontalBox::Slot().FillWidth(1.0f)[SAssignNew(Right, STouchRecorder)]);
	FSlateApplication& App = FSlateApplication::Get();
	// The same point is passed for both positions, so the event carries no movement; Finger is the
	// index that Record prints.
	auto Touch = [](uint32 Finger, const FVector2D& At) { return FPointerEvent(Finger, At, At, {}, FKey(), 0.0f, FModifierKeysState(), true); };
	// Each recorder gets half of the 400 x 300 window, so the two centres are (100, 150) and (300,
	// 150).
	const FVector2D InLeft = Centre(Left.ToSharedRef());
	const FVector2D InRight = Centre(Right.ToSharedRef());

	// Finger 1 starts on the left, moves and lifts over the right widget; finger 2 starts on the right.
	App.ProcessTouchStartedEvent(Window, Touch(1, InLeft));
	App.ProcessTouchStartedEvent(Window, Touch(2, InRight));
	App.ProcessTouchMovedEvent(Window, Touch(1, InRight));
	App.ProcessTouchEndedEvent(Window, Touch(1, InRight));
	App.ProcessTouchMovedEvent(Window, Touch(2, InLeft));
	// Left gets the move and the end although both happened over the right widget.
	EXPECT_EQ(Left->Events, (TArray<FString>{TEXT("start 1"), TEXT("move 1"), TEXT("end 1")}));
	// Finger 2 is never lifted, so its move over the left widget still belongs to Right.
	EXPECT_EQ(Right->Events, (TArray<FString>{TEXT("start 2"), TEXT("move 2")}));

	// Once ended, the finger's next move goes by the hit test again.
	App.ProcessTouchMovedEvent(Window, Touch(1, InRight));
	// Lifting finger 1 released it from Left, so Right now receives its move without having seen a
	// start.
	EXPECT_EQ(Right->Events.Last(), TEXT("move 1"));
}
