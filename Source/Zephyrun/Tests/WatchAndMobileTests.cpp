/*
 * Checks how the watch session library keeps its message listeners, and that the mobile and camera
 * functions answer false or leave their callbacks alone. The listener list and the mark that a
 * binding is held belong to UIOS_WCSessionManager and outlast a single test, so the fixture clears
 * them before and after its tests. A bind sets the mark, and further binds are ignored until an
 * unbind clears it. Functions are largely called by name through RaiseEvent, as content reaches
 * them, and a listener object with counters reveals unwanted callbacks.
 */
#include "Engine/World.h"
#include "GenericPlatformFunctions.h"
#include "IOS_WCSessionManager.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

// Content's listener: counts calls, so a call that should not happen shows.
class UWatchListener : public UObject
{
	KESTO_DECLARE_CLASS(UWatchListener, UObject)

public:
	// Two handlers with the same body give the tests two delegates that share an object and differ
	// in function name alone.
	void OnMessage(const FString& Message) { Messages.Add(Message); }
	void OnOtherMessage(const FString& Message) { Messages.Add(Message); }
	void OnGranted() { ++Granted; }
	// The argument is unused but has to stay, so that the signature fits the delegate for a denied
	// permission.
	void OnDenied(bool /*restricted*/) { ++Denied; }
	TArray<FString> Messages;
	int32 Granted = 0;
	int32 Denied = 0;
};

// BindUFunction takes a name and not a function pointer, so a handler has to be registered here,
// under the name the tests use, before a delegate can reach it.
KESTO_IMPLEMENT_CLASS(UWatchListener, "/Script/ZephyrunTests", CLASS_None)
{
	B.Function<&UWatchListener::OnMessage>("OnMessage", FUNC_BlueprintCallable, {"Message"});
	B.Function<&UWatchListener::OnOtherMessage>("OnOtherMessage", FUNC_BlueprintCallable, {"Message"});
	B.Function<&UWatchListener::OnGranted>("OnGranted", FUNC_BlueprintCallable, {});
	B.Function<&UWatchListener::OnDenied>("OnDenied", FUNC_BlueprintCallable, {"restricted"});
}

namespace
{
	// Script delegates compare by object and function name, so one built here can be looked for in
	// the listener list or passed to an unbind as a separate copy.
	FWCSessionMessageReceivedDelegate Bound(UObject* Object, const TCHAR* Function)
	{
		FWCSessionMessageReceivedDelegate Delegate;
		Delegate.BindUFunction(Object, FName(Function));
		return Delegate;
	}

	struct FWatchBindingTest : ::testing::Test
	{
		void SetUp() override
		{
			UIOS_WCSessionManager::UnbindAllFromMessageReceived();
			Listener = NewObject<UWatchListener>();
		}
		void TearDown() override
		{
			// Unbinding comes first, so that the list does not keep a delegate to an object
			// already marked as garbage.
			UIOS_WCSessionManager::UnbindAllFromMessageReceived();
			Listener->MarkAsGarbage();
		}
		// A reference to the live list, so each call sees the latest bind or unbind.
		static const TArray<FScriptDelegate>& Listeners() { return UIOS_WCSessionManager::GetMessageListeners().GetInvocationList(); }
		UWatchListener* Listener = nullptr;
	};
}

TEST_F(FWatchBindingTest, OnlyTheFirstBindCountsUntilItIsReleased)
{
	const FWCSessionMessageReceivedDelegate First = Bound(Listener, TEXT("OnMessage"));
	const FWCSessionMessageReceivedDelegate Second = Bound(Listener, TEXT("OnOtherMessage"));
	UIOS_WCSessionManager::BindOnMessageReceived(First);
	UIOS_WCSessionManager::BindOnMessageReceived(Second);
	// The second bind came while the mark was held, so it was dropped: it neither joined the list
	// nor replaced First.
	ASSERT_EQ(Listeners().Num(), 1);
	EXPECT_EQ(Listeners()[0], First);
	EXPECT_TRUE(UIOS_WCSessionManager::IsMessageBindingHeld());

	// Clears the list and the mark together, which is why the bind of Second is accepted this
	// time.
	UIOS_WCSessionManager::UnbindAllFromMessageReceived();
	EXPECT_EQ(Listeners().Num(), 0);
	EXPECT_FALSE(UIOS_WCSessionManager::IsMessageBindingHeld());
	UIOS_WCSessionManager::BindOnMessageReceived(Second);
	ASSERT_EQ(Listeners().Num(), 1);
	EXPECT_EQ(Listeners()[0], Second);

	// Releasing the held one removes it.
	UIOS_WCSessionManager::UnbindFromMessageReceived(Second);
	EXPECT_EQ(Listeners().Num(), 0);
	// Nothing here calls the listeners.
	EXPECT_EQ(Listener->Messages.Num(), 0);
}

TEST_F(FWatchBindingTest, AnUnbindThatMatchedNothingStillClearsTheMark)
{
	const FWCSessionMessageReceivedDelegate First = Bound(Listener, TEXT("OnMessage"));
	const FWCSessionMessageReceivedDelegate Second = Bound(Listener, TEXT("OnOtherMessage"));
	// The list and the mark part ways in this test: 1 listener and marked after this bind, 1 and
	// unmarked after the unmatched unbind, 2 after the next bind.
	UIOS_WCSessionManager::BindOnMessageReceived(First);
	// Never bound: the list stays, the mark goes.
	UIOS_WCSessionManager::UnbindFromMessageReceived(Second);
	EXPECT_EQ(Listeners().Num(), 1);
	EXPECT_FALSE(UIOS_WCSessionManager::IsMessageBindingHeld());
	// So the next bind is accepted beside the first.
	UIOS_WCSessionManager::BindOnMessageReceived(Second);
	ASSERT_EQ(Listeners().Num(), 2);
	EXPECT_EQ(Listeners()[0], First);
	EXPECT_EQ(Listeners()[1], Second);
}

TEST_F(FWatchBindingTest, ABindDropsListenersWhoseObjectsAreGone)
{
	UWatchListener* Gone = NewObject<UWatchListener>();
	UIOS_WCSessionManager::BindOnMessageReceived(Bound(Gone, TEXT("OnMessage")));
	// Matches nothing in the list and is called for its side effect of clearing the mark. Without
	// it the bind below would be ignored and could not show that the dead listener is dropped.
	UIOS_WCSessionManager::UnbindFromMessageReceived(Bound(Listener, TEXT("OnMessage")));
	// Marking alone does not destroy the object; the collection that follows does, and leaves the
	// delegate in the list without a target.
	Gone->MarkAsGarbage();
	CollectGarbage();
	// Through reflection, as content binds.
	UFunction* Bind = UIOS_WCSessionManager::StaticClass()->FindFunctionByName(TEXT("BindOnMessageReceived"));
	ASSERT_NE(Bind, nullptr);
	EXPECT_TRUE(RaiseEvent(UIOS_WCSessionManager::StaticClass()->GetDefaultObject(), FName(TEXT("BindOnMessageReceived")),
		Bound(Listener, TEXT("OnMessage"))));
	// The count tells the outcome: 2 would mean that the dead entry was kept, and an entry other
	// than Listener that the new one was refused.
	ASSERT_EQ(Listeners().Num(), 1);
	EXPECT_EQ(Listeners()[0].GetUObject(), Listener);
}

TEST(MobileOnlyFunctions, AnswerNoAndDoNothing)
{
	// The functions are static, so the class default objects serve as targets and no instance is
	// needed.
	UObject* Watch = UIOS_WCSessionManager::StaticClass()->GetDefaultObject();
	UObject* Platform = UGenericPlatformFunctions::StaticClass()->GetDefaultObject();
	const struct
	{
		UObject* Library;
		const TCHAR* Function;
	} Queries[] = {{Watch, TEXT("IsWatchPaired")}, {Watch, TEXT("IsWatchAppInstalled")}, {Watch, TEXT("IsWatchAppRunning")},
		{Platform, TEXT("IsIosTablet")}};
	for (const auto& Query : Queries)
	{
		UFunction* Function = Query.Library->GetClass()->FindFunctionByName(FName(Query.Function));
		// Makes sure that the false expected below is the answer of an existing function and not
		// the result of a failed lookup.
		ASSERT_NE(Function, nullptr) << FString(Query.Function).ToUTF8();
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Static | FUNC_BlueprintCallable));
		EXPECT_FALSE(RaiseEventWithResult<bool>(Query.Library, FName(Query.Function)));
	}
	// A pure function has no execution pin in a graph, so this flag decides the shape of the node.
	// The two queries differ in it, and both forms are pinned.
	EXPECT_TRUE(UIOS_WCSessionManager::StaticClass()->FindFunctionByName(TEXT("IsWatchPaired"))->HasAnyFunctionFlags(FUNC_BlueprintPure));
	EXPECT_FALSE(UGenericPlatformFunctions::StaticClass()->FindFunctionByName(TEXT("IsIosTablet"))->HasAnyFunctionFlags(FUNC_BlueprintPure));

	const TCHAR* Commands[] = {TEXT("InitializeWCSession"), TEXT("DisconnectWatch"), TEXT("PingAppleWatch"), TEXT("StartWorkoutWatch"),
		TEXT("StopWorkoutWatch"), TEXT("SendWorkoutHasEndedToWatch"), TEXT("StartHRMonitoring"), TEXT("StopHRMonitoring")};
	for (const TCHAR* Command : Commands)
	{
		// Checks that the call by name is accepted; the name in the message tells which command
		// failed.
		EXPECT_TRUE(RaiseEvent(Watch, FName(Command))) << FString(Command).ToUTF8();
	}
	// Passes four values, in line with the parameter count checked next.
	EXPECT_TRUE(RaiseEvent(Watch, FName(TEXT("SendDataToWatch")), int32(420), 0.85f, TArray<FColor>{FColor::Red, FColor::Blue}, int32(3)));
	EXPECT_EQ(UIOS_WCSessionManager::StaticClass()->FindFunctionByName(TEXT("SendDataToWatch"))->GetParameters().Num(), 4);
	EXPECT_TRUE(RaiseEvent(Platform, FName(TEXT("ActivateIOSAudioFeaturePlayback"))));
	EXPECT_TRUE(RaiseEvent(Platform, FName(TEXT("DeactivateIOSAudioFeaturePlayback"))));
	EXPECT_FALSE(UGenericPlatformFunctions::IsIosTablet());
}

TEST(MacCameraPermission, AskingCallsNeitherCallback)
{
	UWorld* World = UWorld::CreateWorld();
	// Play begins before the actor is spawned, so that the later tick runs in a world already in
	// play.
	World->BeginPlay();
	AMacCameraPermission* Permission = World->SpawnActor<AMacCameraPermission>();
	ASSERT_NE(Permission, nullptr);
	EXPECT_TRUE(Permission->PrimaryActorTick.bCanEverTick);
	EXPECT_TRUE(Permission->IsActorTickEnabled());
	UWatchListener* Listener = NewObject<UWatchListener>();
	FOnPermissionGrantedDelegate Granted;
	Granted.BindUFunction(Listener, TEXT("OnGranted"));
	FOnPermissionDeniedDelegate Denied;
	Denied.BindUFunction(Listener, TEXT("OnDenied"));
	EXPECT_TRUE(RaiseEvent(Permission, FName(TEXT("askForPermission")), Granted, Denied));
	// A tick gives a callback put off to the next frame the chance to run before the counters are
	// read.
	World->Tick(0.1f);
	EXPECT_EQ(Listener->Granted, 0);
	EXPECT_EQ(Listener->Denied, 0);
	// The members exist for content's classes and are not visible to it; nothing stored.
	for (const TCHAR* Name : {TEXT("OnPermissionGrantedDelegate"), TEXT("OnPermissionDeniedDelegate")})
	{
		FProperty* Property = AMacCameraPermission::StaticClass()->FindPropertyByName(Name);
		ASSERT_NE(Property, nullptr);
		EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_BlueprintVisible | CPF_Edit));
		// Both delegates were handed over above, yet the members stay unbound. The two delegate
		// types share FScriptDelegate as their base, so one read serves for both.
		EXPECT_FALSE(Property->ContainerPtrToValuePtr<FScriptDelegate>(Permission)->IsBound());
	}
	// This test runs outside the fixture, so it has to release its listener and its world itself.
	Listener->MarkAsGarbage();
	World->DestroyWorld();
}
