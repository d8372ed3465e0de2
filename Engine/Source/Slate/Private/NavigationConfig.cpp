/*
 * Turns a key press into a move of keyboard focus. A config object maps the key to a direction,
 * and the application then picks a target among the focusable widgets recorded in the window's
 * hit-test grid. Next and Previous step through paint order and wrap around, while the arrow
 * directions compare widget centres. The grid is filled by painting, so the choice rests on what
 * the last frame showed.
 */
#include "Framework/Application/NavigationConfig.h"

#include "Framework/Application/SlateApplication.h"

FNavigationConfig::FNavigationConfig()
{
	KeyEventRules.Add(EKeys::Left, EUINavigation::Left);
	KeyEventRules.Add(EKeys::Right, EUINavigation::Right);
	KeyEventRules.Add(EKeys::Up, EUINavigation::Up);
	KeyEventRules.Add(EKeys::Down, EUINavigation::Down);
}

EUINavigation FNavigationConfig::GetNavigationDirectionFromKey(const FKeyEvent& InKeyEvent) const
{
	// Tab with Ctrl or Alt held skips this branch and, as the constructor adds no rule for Tab,
	// ends up as Invalid unless a rule was added elsewhere.
	if (bTabNavigation && InKeyEvent.GetKey() == EKeys::Tab && !InKeyEvent.IsControlDown() && !InKeyEvent.IsAltDown())
	{
		return InKeyEvent.IsShiftDown() ? EUINavigation::Previous : EUINavigation::Next;
	}
	if (bKeyNavigation)
	{
		if (const EUINavigation* Rule = KeyEventRules.Find(InKeyEvent.GetKey()))
		{
			return *Rule;
		}
	}
	return EUINavigation::Invalid;
}

void FSlateApplication::SetNavigationConfig(TSharedRef<FNavigationConfig> InNavigationConfig)
{
	NavigationConfig = InNavigationConfig;
}

bool FSlateApplication::NavigateFromKey(const FKeyEvent& Event)
{
	const EUINavigation Direction = NavigationConfig->GetNavigationDirectionFromKey(Event);
	if (Direction == EUINavigation::Invalid)
	{
		return false;
	}
	TSharedPtr<SWidget> Focused = FocusedWidget.Pin();
	TSharedPtr<SWindow> Window = Focused.IsValid() ? FindWidgetWindow(Focused.ToSharedRef()) : ActiveWindow.Pin();
	if (!Window.IsValid() && Windows.Num() > 0)
	{
		Window = Windows[0];
	}
	if (!Window.IsValid())
	{
		return false;
	}

	// The focusable widgets the window's last frame painted, in paint order, each once.
	struct FCandidate
	{
		TSharedRef<SWidget> Widget;
		FSlateRect Rect;
	};
	TArray<FCandidate> Candidates;
	int32 Current = INDEX_NONE;
	for (const FHittestGrid::FEntry& Entry : Window->GetHittestGrid().GetEntries())
	{
		TSharedPtr<SWidget> Widget = Entry.Widget.Pin();
		if (!Widget.IsValid() || !Widget->SupportsKeyboardFocus() || !Widget->IsEnabled() || !Widget->GetVisibility().IsVisible()
			|| Candidates.ContainsByPredicate([&Widget](const FCandidate& C) { return C.Widget == Widget; }))
		{
			continue;
		}
		// Taken before the Add below, so Num() is the index this widget is about to get.
		if (Widget == Focused)
		{
			Current = Candidates.Num();
		}
		Candidates.Add(FCandidate{Widget.ToSharedRef(), Entry.Rect});
	}
	if (Candidates.Num() == 0)
	{
		return false;
	}

	int32 Target = INDEX_NONE;
	if (Current == INDEX_NONE)
	{
		// With no focused candidate to start from, even an arrow key enters the list at its first
		// widget.
		Target = Direction == EUINavigation::Previous ? Candidates.Num() - 1 : 0;
	}
	else if (Direction == EUINavigation::Next)
	{
		Target = (Current + 1) % Candidates.Num();
	}
	else if (Direction == EUINavigation::Previous)
	{
		// Adding Num() first keeps the dividend from going negative: from index 0 of 4, (0 + 4 -
		// 1) % 4 gives 3, the last one.
		Target = (Current + Candidates.Num() - 1) % Candidates.Num();
	}
	else
	{
		// The nearest widget whose centre lies that way, the distance along the way
		// counting half as much as the distance across it.
		const FSlateRect& From = Candidates[Current].Rect;
		const double FromX = 0.5 * (From.Left + From.Right), FromY = 0.5 * (From.Top + From.Bottom);
		double Best = 0.0;
		for (int32 Index = 0; Index < Candidates.Num(); ++Index)
		{
			const FSlateRect& To = Candidates[Index].Rect;
			const double DX = 0.5 * (To.Left + To.Right) - FromX, DY = 0.5 * (To.Top + To.Bottom) - FromY;
			double Along = 0.0, Across = 0.0;
			switch (Direction)
			{
			case EUINavigation::Left: Along = -DX; Across = DY; break;
			case EUINavigation::Right: Along = DX; Across = DY; break;
			case EUINavigation::Up: Along = -DY; Across = DX; break;
			default: Along = DY; Across = DX; break;
			}
			// Widgets level with the focused one or behind it are no target.
			if (Index == Current || Along <= 0.0)
			{
				continue;
			}
			// A widget 100 along and 10 across scores 120 and beats one 60 along and 40 across,
			// which scores 140.
			const double Score = Along + 2.0 * FMath::Abs(Across);
			// Best means nothing until Target is set, hence the first test. On a tie the widget
			// painted earlier stays.
			if (Target == INDEX_NONE || Score < Best)
			{
				Target = Index;
				Best = Score;
			}
		}
		if (Target == INDEX_NONE)
		{
			// Nothing that way: the key is used up, focus stays.
			return true;
		}
	}
	SetKeyboardFocus(Candidates[Target].Widget, EFocusCause::Navigation);
	return true;
}
