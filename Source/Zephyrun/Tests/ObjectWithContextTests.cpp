/*
 * Checks how an object finds its world through a context object, and how zone classes are created
 * and compared. An object's context may be an actor, a world, or another such object, in which
 * case the query goes on along the chain until it finds a world, runs out or meets a cycle. The
 * fixture gives each test a world with one actor and tracks the objects made, so that teardown can
 * release them. Further tests reach the same functions by name through reflection, using classes
 * created at run time.
 */
#include "CPP_BaseZone.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "ObjectWithContext.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
	class ObjectWithContextTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld();
			ASSERT_NE(World, nullptr);
			Actor = World->SpawnActor<AActor>();
			ASSERT_NE(Actor, nullptr);
		}

		void TearDown() override
		{
			// Marking the objects lets the collection below take them, so none is left holding a
			// context from the world destroyed here.
			for (UObject* Object : Made)
			{
				Object->MarkAsGarbage();
			}
			World->DestroyWorld();
			CollectGarbage();
		}

		// Sets the context even when it is null and records the object for teardown. Nested calls
		// build chains: Make(Make(Actor)) is an object whose context is an object whose context is
		// the actor.
		UObjectWithContext* Make(UObject* Context = nullptr)
		{
			UObjectWithContext* Object = NewObject<UObjectWithContext>();
			Object->SetWorldContext(Context);
			Made.Add(Object);
			return Object;
		}

		UWorld* World = nullptr;
		AActor* Actor = nullptr;
		TArray<UObject*> Made;
	};
}

TEST_F(ObjectWithContextTest, WorldQueryFollowsTheContextAndAnswersNoneForACycle)
{
	struct FCase
	{
		const char* What;
		// A function and not a ready object, so each row builds its objects only when its turn
		// comes.
		std::function<UObjectWithContext*()> Build;
		bool bAnswersWorld;
	};
	const FCase Cases[] = {
		{"fresh object", [this] { return Make(); }, false},
		{"actor in a world", [this] { return Make(Actor); }, true},
		{"actor, then reset to empty", [this] { UObjectWithContext* O = Make(Actor); O->SetWorldContext(nullptr); return O; }, false},
		{"the world itself", [this] { return Make(World); }, true},
		{"an object without a world", [this] { return Make(NewObject<UObject>()); }, false},
		{"chain of two to an actor", [this] { return Make(Make(Actor)); }, true},
		{"chain of three to an actor", [this] { return Make(Make(Make(Actor))); }, true},
		{"chain ending without a world", [this] { return Make(Make()); }, false},
		{"context is itself", [this] { UObjectWithContext* O = Make(); O->SetWorldContext(O); return O; }, false},
		{"two that point at each other",
			[this] {
				UObjectWithContext* A = Make();
				// A must exist before anything can point at it, so the loop is closed in a second
				// step: the new object points at A, then A at the new object.
				A->SetWorldContext(Make(A));
				return A;
			},
			false},
		{"a chain that runs into a cycle",
			[this] {
				UObjectWithContext* A = Make();
				UObjectWithContext* B = Make(A);
				A->SetWorldContext(B);
				// Two objects lead into the loop of A and B, and the start is not part of it. A
				// walk that only watched for a return to its start would never end here.
				return Make(Make(B));
			},
			false},
	};
	for (const FCase& Case : Cases)
	{
		UObjectWithContext* Object = Case.Build();
		EXPECT_EQ(Object->GetWorld(), Case.bAnswersWorld ? World : nullptr) << Case.What;
		// Asking twice gives the same answer: nothing is left behind by a cycle.
		EXPECT_EQ(Object->GetWorld(), Case.bAnswersWorld ? World : nullptr) << Case.What;
	}
	EXPECT_EQ(Make()->GetWorldContextObject(), nullptr);
	// The getter returns the context as it was set, without looking for a world.
	EXPECT_EQ(Make(Actor)->GetWorldContextObject(), Actor);
}

TEST_F(ObjectWithContextTest, NothingIsCachedAndADestroyedContextLeavesNoWorld)
{
	UObjectWithContext* Object = Make(Actor);
	EXPECT_EQ(Object->GetWorld(), World);

	UWorld* Other = UWorld::CreateWorld();
	AActor* Elsewhere = Other->SpawnActor<AActor>();
	// The answer must change with the very next query, which a world remembered from the first one
	// would prevent.
	Object->SetWorldContext(Elsewhere);
	EXPECT_EQ(Object->GetWorld(), Other);

	// Collecting the destroyed context clears the reflected reference to it.
	Elsewhere->Destroy();
	CollectGarbage();
	EXPECT_EQ(Object->GetWorldContextObject(), nullptr);
	EXPECT_EQ(Object->GetWorld(), nullptr);
	// The fixture knows only its own world, so this test has to destroy the second one itself.
	Other->DestroyWorld();
}

TEST_F(ObjectWithContextTest, ContentReachesTheContextThroughReflection)
{
	UClass* Class = UObjectWithContext::StaticClass();
	EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_TRUE(Class->GetName().Equals(TEXT("ObjectWithContext"), ESearchCase::CaseSensitive));

	FProperty* Context = Class->FindPropertyByName(TEXT("RequiredWorldContext"));
	ASSERT_NE(Context, nullptr);
	EXPECT_TRUE(Context->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible | CPF_ExposeOnSpawn));
	// Not read-only, so content can write it, and not transient, so its value is saved.
	EXPECT_FALSE(Context->HasAnyPropertyFlags(CPF_BlueprintReadOnly | CPF_EditConst | CPF_Transient));
	UObjectWithContext* Native = Make(Actor);
	// The reflected offset must equal the member's real byte distance from the start of the
	// object; otherwise reflection would read and write some other memory.
	EXPECT_EQ(Context->GetOffset_ForInternal(),
		reinterpret_cast<const char*>(&Native->RequiredWorldContext) - reinterpret_cast<const char*>(Native));
	EXPECT_EQ(*Context->ContainerPtrToValuePtr<UObject*>(Native), Actor);

	UFunction* Get = Class->FindFunctionByName(TEXT("GetWorldContextObject"));
	UFunction* Set = Class->FindFunctionByName(TEXT("SetWorldContext"));
	ASSERT_NE(Get, nullptr);
	ASSERT_NE(Set, nullptr);
	EXPECT_TRUE(Get->HasAllFunctionFlags(FUNC_BlueprintPure | FUNC_Const | FUNC_Native));
	EXPECT_TRUE(Set->HasAllFunctionFlags(FUNC_BlueprintCallable | FUNC_Native));
	// A pure function promises to change nothing, which holds for the getter but not for the
	// setter.
	EXPECT_FALSE(Set->HasAnyFunctionFlags(FUNC_BlueprintPure | FUNC_Const));

	// A content class derived from it, driven only through reflection.
	UClass* ContentClass = UClass::CreateRuntimeClass(TEXT("BP_ContextUser_C"), Class);
	ASSERT_NE(ContentClass, nullptr);
	UObject* Object = NewObject<UObject>(nullptr, ContentClass);
	ASSERT_NE(Object, nullptr);
	// Not built by Make, so it has to be added by hand to be released in teardown.
	Made.Add(Object);
	// The cast passes the argument as UObject* and not as AActor*, since the call by name has no
	// C++ declaration to convert it.
	EXPECT_TRUE(RaiseEvent(Object, TEXT("SetWorldContext"), static_cast<UObject*>(Actor)));
	EXPECT_EQ(RaiseEventWithResult<UObject*>(Object, TEXT("GetWorldContextObject")), Actor);
	EXPECT_EQ(Object->GetWorld(), World);
}

TEST(CPP_BaseZone, CannotBeInstantiatedButContentZonesCan)
{
	EXPECT_TRUE(UCPP_BaseZone::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_EQ(NewObject<UCPP_BaseZone>(), nullptr);

	UClass* Forest = UClass::CreateRuntimeClass(TEXT("Zone_Forest_C"), UCPP_BaseZone::StaticClass());
	ASSERT_NE(Forest, nullptr);
	// The abstract flag is not passed on to the derived class, which is why the instance below can
	// be made.
	EXPECT_FALSE(Forest->HasAnyClassFlags(CLASS_Abstract));
	UObject* Instance = NewObject<UObject>(nullptr, Forest);
	ASSERT_NE(Instance, nullptr);
	Instance->MarkAsGarbage();
	CollectGarbage();

	// Any zone list takes it.
	TArray<TSubclassOf<UCPP_BaseZone>> Zones;
	Zones.Add(Forest);
	EXPECT_EQ(Zones[0].Get(), Forest);
}

TEST(CPP_BaseZone, ZoneIdentityReducesEntriesBeforeComparing)
{
	UClass* Base = UCPP_BaseZone::StaticClass();
	UClass* Forest = UClass::CreateRuntimeClass(TEXT("Zone_Forest_Identity_C"), Base);
	UClass* City = UClass::CreateRuntimeClass(TEXT("Zone_City_Identity_C"), Base);
	// Derives from Forest, yet counts as a different zone: the comparison asks for the same class,
	// not for a common ancestor.
	UClass* DeepForest = UClass::CreateRuntimeClass(TEXT("Zone_DeepForest_Identity_C"), Forest);
	// Not derived from the zone base, so it reduces to null. That makes it equal to an empty entry
	// and to the actor class, but not to Forest.
	UClass* NotAZone = UClass::CreateRuntimeClass(TEXT("NotAZone_Identity_C"), UObject::StaticClass());
	UClass* Actor = AActor::StaticClass();

	struct FCase
	{
		UClass* A;
		UClass* B;
		bool bSame;
	};
	const FCase Cases[] = {
		{Forest, Forest, true},
		{Forest, City, false},
		{Forest, DeepForest, false},
		{Base, Base, true},
		{Forest, nullptr, false},
		{nullptr, nullptr, true},
		{nullptr, NotAZone, true},
		{NotAZone, Actor, true},
		{NotAZone, Forest, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(UCPP_BaseZone::IsSameZone(Case.A, Case.B), Case.bSame)
			<< (Case.A ? Case.A->GetName().ToUTF8() : "none") << " vs " << (Case.B ? Case.B->GetName().ToUTF8() : "none");
		// Asks again with the two swapped, as the result must not depend on their order.
		EXPECT_EQ(UCPP_BaseZone::IsSameZone(Case.B, Case.A), Case.bSame);
	}
	EXPECT_EQ(UCPP_BaseZone::ReduceZoneEntry(NotAZone), nullptr);
	// A real zone class reduces to itself and not to its parent Forest.
	EXPECT_EQ(UCPP_BaseZone::ReduceZoneEntry(DeepForest), DeepForest);
}
