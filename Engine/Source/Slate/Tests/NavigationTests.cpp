/*
 * Checks how keyboard focus moves between widgets on Tab and arrow keys, how a navigation config
 * switches each kind off, and that a widget which uses a key keeps focus. The fixture starts the
 * application, shows a two by two grid and ticks once; the tests then press keys and compare the
 * focused widget with the expected one. Windows are released before the application shuts down.
 */
#include "Framework/Application/NavigationConfig.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBoxPanel.h"

#include <gtest/gtest.h>

namespace
{
	// A focusable square that takes no keys itself.
	class SFocusable : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SFocusable) {}
		SLATE_END_ARGS()
		void Construct(const FArguments&) {}
		bool SupportsKeyboardFocus() const override { return true; }

	protected:
		// With this fixed size the grid has its second column 40 units to the right and its second
		// row 30 units down, which gives the arrow keys clear neighbours.
		FVector2D ComputeDesiredSize(float) const override { return FVector2D(40, 30); }
		int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
	};

	// A 2 x 2 grid of focusable squares:  A B / C D.
	struct FNavigationFixture : ::testing::Test
	{
		void SetUp() override
		{
			FSlateApplication::Create();
			Window = SNew(SWindow).ClientSize(FVector2D(200, 100))
				[SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight()
						[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SAssignNew(A, SFocusable)]
							+ SHorizontalBox::Slot().AutoWidth()[SAssignNew(B, SFocusable)]]
					+ SVerticalBox::Slot().AutoHeight()
						[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SAssignNew(C, SFocusable)]
							+ SHorizontalBox::Slot().AutoWidth()[SAssignNew(D, SFocusable)]]];
			FSlateApplication::Get().AddWindow(Window.ToSharedRef());
			// One tick lays the window out, so the squares have positions before a key is pressed.
			FSlateApplication::Get().Tick();
		}
		void TearDown() override
		{
			// The fixture's window reference goes first, while the application still exists.
			Window.Reset();
			FSlateApplication::Shutdown();
		}
		static TSharedPtr<SWidget> Focused() { return FSlateApplication::Get().GetKeyboardFocusedWidget(); }
		static void Press(const FKey& Key, bool bShift = false)
		{
			FModifierKeysState Modifiers;
			Modifiers.bShift = bShift;
			FSlateApplication::Get().PressKey(Key, Modifiers);
		}

		TSharedPtr<SWindow> Window;
		TSharedPtr<SFocusable> A, B, C, D;
	};
}

TEST_F(FNavigationFixture, TabAndArrowKeysMoveFocusBetweenFocusableWidgets)
{
	FSlateApplication& App = FSlateApplication::Get();
	// Tab cycles in paint order and wraps; Shift+Tab goes back.
	Press(EKeys::Tab);
	EXPECT_EQ(Focused(), A);
	// The first Tab, with nothing focused, landed on A; four more visit the rest and come back to
	// A.
	const TSharedPtr<SFocusable> TabOrder[] = {B, C, D, A};
	for (const TSharedPtr<SFocusable>& Expected : TabOrder)
	{
		Press(EKeys::Tab);
		EXPECT_EQ(Focused(), Expected);
	}
	// From A, the first in the order, going back wraps to D, the last.
	Press(EKeys::Tab, true);
	EXPECT_EQ(Focused(), D);

	// Arrows go to the neighbour that way; nothing that way keeps focus.
	const struct
	{
		TSharedPtr<SFocusable> From;
		FKey Key;
		TSharedPtr<SFocusable> To;
	} Moves[] = {
		{A, EKeys::Right, B},
		{B, EKeys::Down, D},
		{D, EKeys::Left, C},
		{C, EKeys::Up, A},
		{A, EKeys::Left, A},
		{A, EKeys::Up, A},
		{D, EKeys::Right, D},
	};
	for (const auto& Move : Moves)
	{
		// Each move sets its own starting widget, so a failed row does not upset the next.
		App.SetKeyboardFocus(Move.From);
		Press(Move.Key);
		EXPECT_EQ(Focused(), Move.To);
	}
}

TEST_F(FNavigationFixture, TheApplicationsConfigTurnsEachKindOfNavigationOff)
{
	FSlateApplication& App = FSlateApplication::Get();
	const FNavigationConfig Default;
	EXPECT_TRUE(Default.bTabNavigation && Default.bKeyNavigation && Default.bAnalogNavigation);

	TSharedRef<FNavigationConfig> NoTab = MakeShared<FNavigationConfig>();
	NoTab->bTabNavigation = false;
	App.SetNavigationConfig(NoTab);
	EXPECT_EQ(App.GetNavigationConfig(), NoTab);
	App.SetKeyboardFocus(A);
	// With Tab off focus stays on A, while Right still reaches B: the two switches are
	// independent.
	Press(EKeys::Tab);
	EXPECT_EQ(Focused(), A);
	Press(EKeys::Right);
	EXPECT_EQ(Focused(), B);

	// A fresh config has Tab on again, so from B the Left key does nothing and Tab goes on to C.
	TSharedRef<FNavigationConfig> NoKeys = MakeShared<FNavigationConfig>();
	NoKeys->bKeyNavigation = false;
	App.SetNavigationConfig(NoKeys);
	Press(EKeys::Left);
	EXPECT_EQ(Focused(), B);
	Press(EKeys::Tab);
	EXPECT_EQ(Focused(), C);
}

TEST(Navigation, AWidgetThatTakesTheKeyKeepsIt)
{
	// This test has no fixture, so it starts and stops the application itself. The inner block
	// destroys the widgets and the local window reference before Shutdown.
	FSlateApplication::Create();
	{
		TSharedPtr<SEditableTextBox> Box;
		TSharedPtr<SFocusable> After;
		TSharedRef<SWindow> Window = SNew(SWindow).ClientSize(FVector2D(300, 100))
			[SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[SAssignNew(Box, SEditableTextBox).Text(FText::FromString(TEXT("ab")))]
				+ SHorizontalBox::Slot().AutoWidth()[SAssignNew(After, SFocusable)]];
		FSlateApplication::Get().AddWindow(Window);
		FSlateApplication::Get().Tick();
		FSlateApplication::Get().SetKeyboardFocus(Box);
		// The text box moves its caret with Right, so focus stays.
		FSlateApplication::Get().PressKey(EKeys::Right);
		EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Box);
		// The text box leaves Tab to navigation, so focus moves on to the square.
		FSlateApplication::Get().PressKey(EKeys::Tab);
		EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), After);
	}
	FSlateApplication::Shutdown();
}
