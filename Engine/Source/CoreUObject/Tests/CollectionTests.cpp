/*
 * Builds small graphs of packages, classes, structures and objects, runs the garbage collector
 * over them, and checks what goes, what stays and when the collection happens. The cases keep weak
 * pointers to what they expect to lose, mark something as garbage, call CollectGarbage and then
 * ask the weak pointers, because raw pointers to collected objects dangle. Two cases are about
 * timing: one asks for a collection from inside a delegate broadcast, the other races two threads
 * to a class's default object. Run-time classes get fresh names, so repeated rounds do not
 * collide.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestTypes.h"

namespace
{
	FName FreshName(const TCHAR* Base)
	{
		// Atomic and pre-incremented, so each call gets its own number even across threads; the
		// first call with "Raced" gives "RacedC1".
		static std::atomic<int32> Counter{0};
		return FName(FString(Base) + TEXT("C") + FString::FromInt(++Counter));
	}
}

// Whatever cannot outlive a collected object goes with it, however it hangs
// off it: through outers, classes, super classes and super structures, in
// chains of any length.
TEST(Collection, EverythingThatDependsOnWhatGoesGoesToo)
{
	UPackage* Package = CreatePackage(TEXT("/Game/CollectionChains"));
	UClass* Base = UClass::CreateRuntimeClass(FreshName(TEXT("ChainBase")), UTestAssembly::StaticClass(), Package);
	UClass* Derived = UClass::CreateRuntimeClass(FreshName(TEXT("ChainDerived")), Base, Package);
	UClass* Deeper = UClass::CreateRuntimeClass(FreshName(TEXT("ChainDeeper")), Derived, Package);
	UScriptStruct* BaseStruct = UScriptStruct::CreateRuntimeStruct(Base, FreshName(TEXT("ChainStruct")));
	UScriptStruct* DerivedStruct = UScriptStruct::CreateRuntimeStruct(Package, FreshName(TEXT("ChainStructDerived")), BaseStruct);

	UObject* OfBase = NewObject<UObject>(Package, Base);
	UObject* OfDeeper = NewObject<UObject>(Package, Deeper);
	UTestThing* InsideOfBase = NewObject<UTestThing>(OfBase);
	UTestThing* InsideInside = NewObject<UTestThing>(InsideOfBase);
	UTestThing* Survivor = NewObject<UTestThing>(Package);
	// A reference from a surviving object into the doomed chain. It must not keep InsideInside
	// alive, and the collection has to reset it to null.
	Survivor->BestFriend = InsideInside;

	struct FCase
	{
		const char* What;
		// Weak, so the table can still be asked after the objects' memory is gone.
		TWeakObjectPtr<UObject> Object;
	};
	FCase Gone[] = {
		{"derived class", Derived},
		{"class derived from the derived class", Deeper},
		{"default object of the deeper class", Deeper->GetDefaultObject()},
		{"default subobject of that default object", static_cast<UTestAssembly*>(Deeper->GetDefaultObject())->Part},
		{"object of the deeper class", OfDeeper},
		{"its default subobject", static_cast<UTestAssembly*>(OfDeeper)->Part},
		{"object of the base class", OfBase},
		{"object inside it", InsideOfBase},
		{"object inside that", InsideInside},
		{"structure inside the base class", BaseStruct},
		{"structure derived from that", DerivedStruct},
	};
	for (const FCase& C : Gone)
	{
		// Guards against an empty success: an entry that was null from the start would prove
		// nothing about the collection.
		ASSERT_NE(C.Object.Get(), nullptr) << C.What;
	}

	// Base is the single thing marked; the other entries have to be found through their dependence
	// on it.
	Base->MarkAsGarbage();
	CollectGarbage();
	for (const FCase& C : Gone)
	{
		EXPECT_TRUE(C.Object.IsStale()) << C.What;
		// Get(true) also returns objects that are marked but not yet freed, so null here means the
		// object is really gone.
		EXPECT_EQ(C.Object.Get(true), nullptr) << C.What;
	}
	EXPECT_TRUE(IsValid(Survivor));
	EXPECT_EQ(Survivor->BestFriend, nullptr);
	EXPECT_EQ(Survivor->GetPathName(), FString(TEXT("/Game/CollectionChains.")) + Survivor->GetName());
	Package->MarkAsGarbage();
	CollectGarbage();
}

// A default object collected on its own is made again when its class is next used.
TEST(Collection, ADefaultObjectCollectedAloneIsMadeAgain)
{
	UClass* Class = UClass::CreateRuntimeClass(FreshName(TEXT("Remade")), UTestThing::StaticClass());
	TWeakObjectPtr<UObject> First(Class->GetDefaultObject());
	First.Get()->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(First.IsStale());
	UObject* Again = Class->GetDefaultObject();
	ASSERT_NE(Again, nullptr);
	EXPECT_TRUE(IsValid(Again));
	UTestThing* Object = NewObject<UTestThing>(nullptr, Class);
	EXPECT_EQ(Object->Health, 100);
	Class->MarkAsGarbage();
	CollectGarbage();
}

// A listener that frees the delegate's owner: the broadcast finishes its walk
// and its clean-up of dead bindings first, then the collection runs.
TEST(Collection, AskedForDuringABroadcastRunsWhenItEnds)
{
	UClass* Content = UClass::CreateRuntimeClass(FreshName(TEXT("CollectingListener")), UTestThing::StaticClass());
	UTestThing* Source = NewObject<UTestThing>();
	TWeakObjectPtr<UTestThing> WeakSource(Source);
	bool bStillThereInside = false;
	AddScriptFunction(Content, FName("OnNoticeHeard"), FUNC_BlueprintCallable, {"Message", "Order"},
		[&](UObject*, const FString&, int32)
		{
			// The lambda holds Source by reference, so the owner of the running broadcast is
			// marked while its list is still being walked.
			Source->MarkAsGarbage();
			CollectGarbage();
			// Non-null shows that the CollectGarbage call just above was put off, since Get(true)
			// sees a marked object until it is freed.
			bStillThereInside = WeakSource.Get(true) != nullptr;
		});
	UTestThing* Dead = NewObject<UTestThing>();
	UTestThing* Collector = NewObject<UTestThing>(nullptr, Content);
	UTestThing* After = NewObject<UTestThing>();
	Source->OnNotice.AddDynamic(Dead, &UTestThing::Listen);
	FScriptDelegate Binding;
	Binding.BindUFunction(Collector, FName("OnNoticeHeard"));
	Source->OnNotice.Add(Binding);
	Source->OnNotice.AddDynamic(After, &UTestThing::Listen);
	// Marked before the broadcast, so the walk meets a dead binding first and has something to
	// clean up.
	Dead->MarkAsGarbage();

	Source->OnNotice.Broadcast(TEXT("last"), 1);
	EXPECT_TRUE(bStillThereInside);
	EXPECT_TRUE(WeakSource.IsStale());
	// After is bound behind Collector, so its one message shows that the walk went on past the
	// listener that asked for the collection.
	EXPECT_EQ(After->Heard, (TArray<FString>{TEXT("last#1")}));

	// Outside any broadcast a collection runs at once again.
	TWeakObjectPtr<UTestThing> WeakAfter(After);
	After->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(WeakAfter.IsStale());
	Collector->MarkAsGarbage();
	CollectGarbage();
}

// Two threads that first use a class's default object at the same moment get
// the same one, made once (the thread sanitizer build checks the publication).
TEST(Collection, FirstUseOfADefaultObjectFromTwoThreads)
{
	for (int32 Round = 0; Round < 20; ++Round)
	{
		UClass* Class = UClass::CreateRuntimeClass(FreshName(TEXT("Raced")), UTestThing::StaticClass());
		std::atomic<int32> Ready{0};
		UObject* Seen[2] = {nullptr, nullptr};
		std::vector<std::thread> Threads;
		for (int32 T = 0; T < 2; ++T)
		{
			Threads.emplace_back([&, T]
			{
				Ready.fetch_add(1);
				// Spins until both threads have arrived, which brings the two GetDefaultObject
				// calls as close together as possible.
				while (Ready.load() < 2)
				{
				}
				// Each thread writes its own element, and the main thread reads them after the
				// joins, so the array needs no lock.
				Seen[T] = Class->GetDefaultObject();
			});
		}
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		ASSERT_NE(Seen[0], nullptr);
		EXPECT_EQ(Seen[0], Seen[1]);
		TArray<UObject*> Named;
		GetObjectsWithOuter(Class->GetOuter(), Named, false);
		int32 Defaults = 0;
		for (UObject* O : Named)
		{
			// Equal pointers alone would not reveal a second default object made and then dropped
			// from use, so objects of that name are counted too.
			Defaults += O->GetFName() == Class->GetDefaultObjectName() ? 1 : 0;
		}
		EXPECT_EQ(Defaults, 1);
		Class->MarkAsGarbage();
		CollectGarbage();
	}
}
