/*
 * Asks the user a question in a modal window and returns the button chosen. A handler installed
 * through FScopedHandler takes over the whole request; if there is none and no window can be
 * shown, the message is logged and the first choice returned. Otherwise Open blocks until the
 * window closes.
 */
#include "Misc/MessageDialog.h"

#include "Framework/Application/SlateApplication.h"
#include "Logging/LogMacros.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

DEFINE_LOG_CATEGORY_STATIC(LogMessageDialog, Log, All);

namespace
{
	FMessageDialog::FHandler& CurrentHandler()
	{
		static FMessageDialog::FHandler Handler;
		return Handler;
	}

	// The order carries meaning: the first entry is the answer when no window can be shown, the
	// last when the window closes without a button. YesNoCancel thus gives Yes in the first case
	// and Cancel in the second.
	TArray<TPair<EAppReturnType::Type, FString>> Buttons(EAppMsgType::Type Type)
	{
		switch (Type)
		{
		case EAppMsgType::YesNo: return {{EAppReturnType::Yes, TEXT("Yes")}, {EAppReturnType::No, TEXT("No")}};
		case EAppMsgType::OkCancel: return {{EAppReturnType::Ok, TEXT("OK")}, {EAppReturnType::Cancel, TEXT("Cancel")}};
		case EAppMsgType::YesNoCancel:
			return {{EAppReturnType::Yes, TEXT("Yes")}, {EAppReturnType::No, TEXT("No")}, {EAppReturnType::Cancel, TEXT("Cancel")}};
		default: return {{EAppReturnType::Ok, TEXT("OK")}};
		}
	}
}

// Previous is initialised before the body replaces the handler. Scopes may be nested, but must end
// in reverse order for the right handler to be restored.
FMessageDialog::FScopedHandler::FScopedHandler(FHandler InHandler) : Previous(CurrentHandler())
{
	CurrentHandler() = MoveTemp(InHandler);
}

FMessageDialog::FScopedHandler::~FScopedHandler() { CurrentHandler() = MoveTemp(Previous); }

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	if (CurrentHandler())
	{
		return CurrentHandler()(MessageType, Message, Title);
	}
	const TArray<TPair<EAppReturnType::Type, FString>> Choices = Buttons(MessageType);
	// The initialisation test comes first, because the application is accessed only if it exists.
	if (!FSlateApplication::IsInitialized() || FSlateApplication::Get().GetPlatformApplication().GetBackend() == EPlatformBackend::Offscreen)
	{
		UE_LOG(LogMessageDialog, Warning, TEXT("%s: %s"), *Title.ToString(), *Message.ToString());
		return Choices[0].Key;
	}
	EAppReturnType::Type Answer = Choices.Last().Key;
	TSharedPtr<SWindow> Window;
	TSharedRef<SHorizontalBox> Row = SNew(SHorizontalBox);
	for (const TPair<EAppReturnType::Type, FString>& Choice : Choices)
	{
		const EAppReturnType::Type Value = Choice.Key;
		// Answer and Window are captured by reference: Window is still null here and gets its
		// value after the loop. This holds because Open doesn't return while the buttons can be
		// clicked. Value is copied, as it differs per button.
		Row->AddSlot().AutoWidth().Padding(FMargin(4.0f))[SNew(SButton).Text(FText::FromString(Choice.Value)).OnClicked([&Answer, &Window, Value]() {
			Answer = Value;
			if (Window.IsValid()) FSlateApplication::Get().RequestDestroyWindow(Window.ToSharedRef());
			return FReply::Handled();
		})];
	}
	Window = SNew(SWindow).Title(Title).ClientSize(FVector2D(420, 160)).ScreenPosition(FVector2D(100, 100)).IsModal(true)
		[SNew(SVerticalBox)
			+ SVerticalBox::Slot().FillHeight(1.0f).Padding(FMargin(12.0f))[SNew(STextBlock).Text(Message).AutoWrapText(true)]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right).Padding(FMargin(8.0f))[Row]];
	// Has to block until the window is closed; the button handlers refer to locals of this
	// function.
	FSlateApplication::Get().AddModalWindow(Window.ToSharedRef(), nullptr);
	Window.Reset();
	return Answer;
}
