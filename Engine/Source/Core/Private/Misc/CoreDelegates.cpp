#include "Misc/CoreDelegates.h"

FCoreDelegates::FRegisterEncryptionKeyMulticastDelegate& FCoreDelegates::GetRegisterEncryptionKeyMulticastDelegate()
{
	// Never destroyed: modules subscribe from static initialisers and may broadcast at exit.
	static auto* Delegate = new FRegisterEncryptionKeyMulticastDelegate();
	return *Delegate;
}

// Never destroyed: a fatal error may come during static destruction.
FSimpleMulticastDelegate& FCoreDelegates::OnHandleSystemError = *new FSimpleMulticastDelegate();
FSimpleMulticastDelegate& FCoreDelegates::ApplicationWillEnterBackgroundDelegate = *new FSimpleMulticastDelegate();
FSimpleMulticastDelegate& FCoreDelegates::ApplicationHasEnteredForegroundDelegate = *new FSimpleMulticastDelegate();
