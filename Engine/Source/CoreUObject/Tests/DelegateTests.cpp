/*
 * Checks dynamic delegates, which bind an object and a function by name and hold the object
 * weakly. The single-cast case follows one binding from unbound to bound to dead, the multicast
 * case follows a listener list through broadcasts, removals and a collection, and the last case
 * binds a function that exists in a run-time class and looks up the delegate's reflected
 * signature. Listeners record what they hear, so the order and number of calls can be read back
 * afterwards.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"

TEST(Delegates, SingleCastBindsByNameWeakly)
{
	UTestThing* Target = NewObject<UTestThing>();
	Target->Health = 10;
	FTestScoreDelegate Delegate;
	EXPECT_FALSE(Delegate.IsBound());
	// Executing an unbound delegate is allowed and yields the return type's zero value.
	EXPECT_EQ(Delegate.Execute(3), 0);

	Delegate.BindDynamic(Target, &UTestThing::Score);
	EXPECT_TRUE(Delegate.IsBound());
	EXPECT_EQ(Delegate.GetFunctionName(), FName("Score"));
	EXPECT_EQ(Delegate.Execute(3), 16);

	// A function of other parameters is not called.
	FTestScoreDelegate Wrong;
	// Binding by name does not compare parameters here; the mismatch shows when the delegate is
	// executed, which then reports false.
	Wrong.BindUFunction(Target, FName("Listen"));
	EXPECT_FALSE(Wrong.ExecuteIfBound(1));

	Target->MarkAsGarbage();
	// The binding counts as dead from the mark on, before any collection has run.
	EXPECT_FALSE(Delegate.IsBound());
	EXPECT_FALSE(Delegate.ExecuteIfBound(3));
	CollectGarbage();
	EXPECT_FALSE(Delegate.IsBound());
	EXPECT_EQ(FTestScoreDelegate::StaticSignature()->GetName(), FString(TEXT("TestScoreDelegate__DelegateSignature")));
}

TEST(Delegates, MulticastBroadcastsInOrderAndSkipsDestroyed)
{
	UTestThing* Source = NewObject<UTestThing>();
	UTestThing* A = NewObject<UTestThing>();
	UTestThing* B = NewObject<UTestThing>();
	UTestThing* C = NewObject<UTestThing>();
	Source->OnNotice.AddDynamic(A, &UTestThing::Listen);
	Source->OnNotice.AddDynamic(B, &UTestThing::Listen);
	Source->OnNotice.AddDynamic(C, &UTestThing::Listen);
	// A is already bound to Listen, so the unique form adds nothing and the count stays at 3.
	Source->OnNotice.AddUniqueDynamic(A, &UTestThing::Listen);
	EXPECT_EQ(Source->OnNotice.Num(), 3);

	Source->OnNotice.Broadcast(TEXT("first"), 1);
	B->MarkAsGarbage();
	Source->OnNotice.Broadcast(TEXT("second"), 2);
	EXPECT_EQ(A->Heard, (TArray<FString>{TEXT("first#1"), TEXT("second#2")}));
	EXPECT_EQ(B->Heard, (TArray<FString>{TEXT("first#1")}));
	EXPECT_EQ(C->Heard, (TArray<FString>{TEXT("first#1"), TEXT("second#2")}));

	CollectGarbage();
	Source->OnNotice.Broadcast(TEXT("third"), 3);
	// B's binding has been dropped by now, which takes the list from 3 to 2.
	EXPECT_EQ(Source->OnNotice.Num(), 2);
	EXPECT_TRUE(Source->OnNotice.IsAlreadyBound(C, &UTestThing::Listen));
	Source->OnNotice.RemoveDynamic(A, &UTestThing::Listen);
	EXPECT_FALSE(Source->OnNotice.IsAlreadyBound(A, &UTestThing::Listen));
	Source->OnNotice.Broadcast(TEXT("fourth"), 4);
	// A heard the first three broadcasts and was removed before the fourth.
	EXPECT_EQ(A->Heard.Num(), 3);
	EXPECT_EQ(C->Heard.Last(), FString(TEXT("fourth#4")));

	// Binding the same listener twice calls it twice.
	Source->OnNotice.Clear();
	Source->OnNotice.AddDynamic(A, &UTestThing::Listen);
	Source->OnNotice.AddDynamic(A, &UTestThing::Listen);
	Source->OnNotice.Broadcast(TEXT("twice"), 5);
	// Three messages from before plus two from the double binding.
	EXPECT_EQ(A->Heard.Num(), 5);

	// B is left out because it has already been collected, and its pointer dangles.
	for (UTestThing* O : {Source, A, C})
	{
		O->MarkAsGarbage();
	}
	CollectGarbage();
}

TEST(Delegates, ContentListenerAndTheSignatureInThePackage)
{
	UClass* Content = UClass::CreateRuntimeClass(FName("NoticeListenerContent"), UTestThing::StaticClass());
	FString Got;
	// Got is captured by reference and must outlive every broadcast that reaches this function.
	AddScriptFunction(Content, FName("OnNoticeHeard"), FUNC_BlueprintCallable, {"Message", "Order"},
		[&Got](UObject*, const FString& Message, int32 Order) { Got = Message + FString::FromInt(Order); });
	UTestThing* Listener = NewObject<UTestThing>(nullptr, Content);
	FTestNoticeDelegate Notice;
	FScriptDelegate Binding;
	Binding.BindUFunction(Listener, FName("OnNoticeHeard"));
	Notice.Add(Binding);
	Notice.Broadcast(TEXT("hello"), 7);
	EXPECT_EQ(Got, FString(TEXT("hello7")));

	UFunction* Signature = FTestNoticeDelegate::StaticSignature();
	EXPECT_TRUE(Signature->HasAllFunctionFlags(FUNC_Delegate | FUNC_MulticastDelegate));
	EXPECT_EQ(Signature->GetPathName(), FString(TEXT("/Script/KestoTests.TestNoticeDelegate__DelegateSignature")));
	const FMulticastDelegateProperty* Property =
		CastField<FMulticastDelegateProperty>(UTestThing::StaticClass()->FindPropertyByName(FName("OnNotice")));
	ASSERT_NE(Property, nullptr);
	EXPECT_EQ(Property->SignatureFunction, Signature);
	Listener->MarkAsGarbage();
	CollectGarbage();
}
