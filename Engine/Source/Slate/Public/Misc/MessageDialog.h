#pragma once

// A modal message box. Tests (and programs without a screen) answer it through a
// handler; otherwise, on a real display, a modal window with the buttons is shown and the
// call returns when one is pressed; offscreen without a handler it is logged and answers
// as the first button would.

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Templates/Function.h"

namespace EAppMsgType
{
	enum Type : uint8
	{
		Ok,
		YesNo,
		OkCancel,
		YesNoCancel,
	};
}

namespace EAppReturnType
{
	enum Type : uint8
	{
		No,
		Yes,
		YesAll,
		NoAll,
		Cancel,
		Ok,
		Retry,
		Continue,
	};
}

class FMessageDialog
{
public:
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title = FText::GetEmpty());

	using FHandler = TFunction<EAppReturnType::Type(EAppMsgType::Type, const FText& Message, const FText& Title)>;
	// Answers every dialog opened while it lives (the last one made wins).
	class FScopedHandler
	{
	public:
		explicit FScopedHandler(FHandler InHandler);
		~FScopedHandler();

	private:
		FHandler Previous;
	};
};
