/*
 * A reply starts from Handled or Unhandled and gathers requests through chained setters, to be
 * read back with the getters. The setters only record: they neither act on a widget nor change
 * whether the event counts as handled.
 */
#pragma once

// What an input handler answers: handled or not, and requests for the application
// (capture the pointer, release it, focus a widget).

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class SWidget;

class FReply
{
public:
	static FReply Handled() { return FReply(true); }
	static FReply Unhandled() { return FReply(false); }

	FReply& CaptureMouse(TSharedRef<SWidget> InWidget)
	{
		MouseCaptor = InWidget;
		return *this;
	}
	FReply& ReleaseMouseCapture()
	{
		// Drops a captor requested earlier in the chain; CaptureMouse called afterwards adds one
		// back but leaves the release flag set.
		MouseCaptor.Reset();
		bReleaseMouseCapture = true;
		return *this;
	}
	FReply& SetUserFocus(TSharedRef<SWidget> InWidget)
	{
		FocusRecipient = InWidget;
		return *this;
	}
	FReply& ClearUserFocus()
	{
		// Leaves FocusRecipient alone, so a reply can carry both requests.
		bClearFocus = true;
		return *this;
	}

	bool IsEventHandled() const { return bHandled; }
	const TSharedPtr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
	bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
	const TSharedPtr<SWidget>& GetUserFocusRecipient() const { return FocusRecipient; }
	bool ShouldClearFocus() const { return bClearFocus; }

private:
	explicit FReply(bool bInHandled) : bHandled(bInHandled) {}
	bool bHandled;
	bool bReleaseMouseCapture = false;
	bool bClearFocus = false;
	TSharedPtr<SWidget> MouseCaptor;
	TSharedPtr<SWidget> FocusRecipient;
};
