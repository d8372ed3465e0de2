/*
 * Exercises the object system from creation to collection: validity and weak pointers, names and
 * paths, class identity and run-time classes, events, reflected function calls, and lookup and
 * loading. Most cases create objects, check one rule and then mark what they made and collect it,
 * so that little is left behind for the next case. Run-time classes take their names from a shared
 * counter, because a class can outlast the test that made it. The event and function cases go
 * through the reflection layer, which matches arguments to the declared parameters before anything
 * is called.
 */
#include <cstddef>

#include <gtest/gtest.h>

#include "Logging/LogMacros.h"
#include "TestTypes.h"

namespace
{
	// Unique names for run-time classes (classes live for the process).
	FName UniqueName(const TCHAR* Base)
	{
		// A plain integer, so calls have to come from one thread at a time. The first call with
		// "HitContent" gives "HitContentX1" if no other name was asked for before.
		static int32 Counter = 0;
		return FName(FString(Base) + TEXT("X") + FString::FromInt(++Counter));
	}
}

TEST(ObjectLifetime, ValidityWeakPointersAndCollection)
{
	UTestThing* A = NewObject<UTestThing>();
	UTestThing* B = NewObject<UTestThing>();
	ASSERT_TRUE(IsValid(A));
	A->BestFriend = B;
	A->Friends.Add(B);
	// A also refers to itself, so the collection has to tell the dead element of the array from
	// the living one.
	A->Friends.Add(A);
	TWeakObjectPtr<UTestThing> WeakB(B);
	EXPECT_EQ(WeakB.Get(), B);

	// The later check expects exactly one object fewer, so nothing may be created between the two
	// counts and no other garbage may be waiting.
	const int32 Before = GetNumLiveObjects();
	B->MarkAsGarbage();
	// Destroyed at once for every reader, before the memory goes.
	EXPECT_FALSE(IsValid(B));
	EXPECT_EQ(WeakB.Get(), nullptr);
	// Passing true lets the weak pointer return an object that is marked but still in memory,
	// which separates the two stages of destruction.
	EXPECT_NE(WeakB.Get(true), nullptr);

	CollectGarbage();
	EXPECT_EQ(GetNumLiveObjects(), Before - 1);
	EXPECT_EQ(WeakB.Get(true), nullptr);
	EXPECT_TRUE(WeakB.IsStale());
	// Reflected references to the freed object were cleared.
	EXPECT_EQ(A->BestFriend, nullptr);
	// Dead elements are set to null in place and not removed, so the length and the index of the
	// living element stay the same.
	ASSERT_EQ(A->Friends.Num(), 2);
	EXPECT_EQ(A->Friends[0], nullptr);
	EXPECT_EQ(A->Friends[1], A);

	// A new object may reuse the slot; the old weak pointer stays stale.
	UTestThing* C = NewObject<UTestThing>();
	EXPECT_EQ(WeakB.Get(), nullptr);
	EXPECT_TRUE(IsValid(C));
	A->MarkAsGarbage();
	C->MarkAsGarbage();
	CollectGarbage();
}

TEST(ObjectLifetime, InnerObjectsGoWithTheirOuter)
{
	UTestThing* Outer = NewObject<UTestThing>();
	UTestThing* Inner = NewObject<UTestThing>(Outer);
	UTestThing* InnerInner = NewObject<UTestThing>(Inner);
	// Watches the innermost object, two steps below the marked one, so a collector that followed
	// outers for one level would fail.
	TWeakObjectPtr<UTestThing> Weak(InnerInner);
	// An object made without an outer lands in the transient package, and its inner objects report
	// that package as well.
	EXPECT_EQ(InnerInner->GetPackage(), GetTransientPackage());
	Outer->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(Weak.IsStale());
}

TEST(ObjectNaming, GeneratedNamesAndPaths)
{
	UPackage* Package = CreatePackage(TEXT("/Game/NamingTest"));
	UTestThing* First = NewObject<UTestThing>(Package);
	UTestThing* Second = NewObject<UTestThing>(Package);
	// ClassName_N with the class's counter.
	EXPECT_TRUE(First->GetName().StartsWith(TEXT("TestThing_")));
	EXPECT_NE(First->GetFName(), Second->GetFName());
	UTestThing* Named = NewObject<UTestThing>(Package, FName("Named"));
	UTestThing* Sub = NewObject<UTestThing>(Named, FName("Sub"));
	UTestThing* SubSub = NewObject<UTestThing>(Sub, FName("SubSub"));
	EXPECT_EQ(Named->GetPathName(), FString(TEXT("/Game/NamingTest.Named")));
	// The separator depends on the depth: a dot after the package, a colon after the top-level
	// object, and dots again below that.
	EXPECT_EQ(SubSub->GetPathName(), FString(TEXT("/Game/NamingTest.Named:Sub.SubSub")));
	EXPECT_EQ(Named->GetFullName(), FString(TEXT("TestThing /Game/NamingTest.Named")));
	// With neither class nor outer given, the whole path has to lead to the object.
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/NamingTest.Named:Sub.SubSub")), SubSub);
	// With an outer given, the name is relative to it, so "Sub" is enough.
	EXPECT_EQ(FindObject<UTestThing>(Named, TEXT("Sub")), Sub);
	// A name taken in the same outer is refused.
	EXPECT_EQ(NewObject<UTestThing>(Package, FName("Named")), nullptr);
	Package->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/NamingTest")), nullptr);
}

TEST(ObjectNaming, ANameIsTakenPerOuterAndFollowsRenames)
{
	UPackage* Package = CreatePackage(TEXT("/Game/NamesPerOuter"));
	UTestThing* A = NewObject<UTestThing>(Package, FName("A"));
	UTestThing* B = NewObject<UTestThing>(Package, FName("B"));
	// Many objects of one name, each in its own outer: each is found in its own.
	TArray<UTestThing*> Parts;
	for (int32 I = 0; I < 200; ++I)
	{
		UTestThing* Holder = NewObject<UTestThing>(Package);
		// The same name 200 times is legal because each Part has its own Holder. A lookup that
		// went by name without comparing the outer would return the wrong one.
		Parts.Add(NewObject<UTestThing>(Holder, FName("Part")));
		ASSERT_NE(Parts.Last(), nullptr);
	}
	for (UTestThing* Part : Parts)
	{
		EXPECT_EQ(FindObject<UTestThing>(Part->GetOuter(), TEXT("Part")), Part);
	}
	// A has no Part of its own, although 200 others exist, so the search must not fall back to
	// other outers.
	EXPECT_EQ(FindObject<UTestThing>(A, TEXT("Part")), nullptr);
	// A rename moves the name: the old place is free, the new one taken.
	UObject* FirstHolder = Parts[0]->GetOuter();
	// Rename changes name and outer in one step, so the lookup has to forget the old pair and
	// learn the new one.
	ASSERT_TRUE(Parts[0]->Rename(TEXT("Moved"), A));
	EXPECT_EQ(FindObject<UTestThing>(FirstHolder, TEXT("Part")), nullptr);
	EXPECT_EQ(FindObject<UTestThing>(A, TEXT("Moved")), Parts[0]);
	EXPECT_NE(NewObject<UTestThing>(FirstHolder, FName("Part")), nullptr);
	// "Moved" now belongs to Parts[0] inside A, so the second object is refused with false.
	EXPECT_FALSE(Parts[1]->Rename(TEXT("Moved"), A));
	// Paths without an outer find the object by its name alone.
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/NamesPerOuter.B")), B);
	Package->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/NamesPerOuter")), nullptr);
}

TEST(Classes, NativeClassIdentityAndPackage)
{
	UClass* Class = UTestThing::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("TestThing")));
	EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_Native));
	EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
	UPackage* Package = Class->GetPackage();
	ASSERT_NE(Package, nullptr);
	EXPECT_EQ(Package->GetName(), FString(TEXT("/Script/KestoTests")));
	EXPECT_TRUE(Package->HasAnyPackageFlags(PKG_CompiledIn));
	// Asking again for an existing script package returns the same object and does not make a
	// second one.
	EXPECT_EQ(FindOrCreateScriptPackage(TEXT("/Script/KestoTests")), Package);
	EXPECT_EQ(FTestRecord::StaticStruct()->GetOuter(), Package);
	EXPECT_EQ(StaticEnum<ETestMood>()->GetPackage(), Package);
	// The prefix letter of the C++ name is not part of the reflected name, so UTestThing is found
	// as "TestThing".
	EXPECT_EQ(StaticFindObject(UClass::StaticClass(), nullptr, TEXT("/Script/KestoTests.TestThing")), Class);
	EXPECT_EQ(UObject::StaticClass()->GetPathName(), FString(TEXT("/Script/CoreUObject.Object")));
	// The chain of classes ends here: the class that describes classes is an instance of itself.
	EXPECT_EQ(UClass::StaticClass()->GetClass(), UClass::StaticClass());
	EXPECT_EQ(Package->GetClass(), UPackage::StaticClass());

	const UTestThing* Defaults = GetDefault<UTestThing>();
	EXPECT_TRUE(Defaults->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_EQ(Defaults->GetName(), FString(TEXT("Default__TestThing")));
}

TEST(Classes, AbstractClassRefused)
{
	EXPECT_EQ(NewObject<UTestAbstractThing>(), nullptr);
	EXPECT_EQ(NewObject<UBlueprintFunctionLibrary>(), nullptr);
	// Its default object exists all the same.
	EXPECT_NE(UTestAbstractThing::StaticClass()->GetDefaultObject(), nullptr);

	// A run-time subclass of an abstract class can be made (abstract is not inherited).
	UClass* Concrete = UClass::CreateRuntimeClass(UniqueName(TEXT("ConcreteThing")), UTestAbstractThing::StaticClass());
	// The class passed as an argument decides what is made; the template type decides how the
	// result is returned.
	UTestAbstractThing* Object = NewObject<UTestAbstractThing>(nullptr, Concrete);
	ASSERT_NE(Object, nullptr);
	EXPECT_TRUE(Object->IsA<UTestAbstractThing>());
	// And a run-time class flagged abstract is refused.
	UClass* AbstractRuntime = UClass::CreateRuntimeClass(UniqueName(TEXT("AbstractZone")), UTestThing::StaticClass(), nullptr, CLASS_Abstract);
	EXPECT_EQ(NewObject<UTestThing>(nullptr, AbstractRuntime), nullptr);
	Object->MarkAsGarbage();
	CollectGarbage();
}

TEST(Classes, RuntimeClassesDeriveAndHoldProperties)
{
	UClass* Base = UClass::CreateRuntimeClass(UniqueName(TEXT("ContentBase")), UTestThing::StaticClass());
	FProperty* Energy = KestoReflection::AddRuntimeProperty<double>(Base, FName("Energy"), CPF_Edit);
	FProperty* Title = KestoReflection::AddRuntimeProperty<FString>(Base, FName("Title"), CPF_Edit);
	// Derived is made after Base has received its properties, because its own properties are laid
	// out behind the inherited ones.
	UClass* Derived = UClass::CreateRuntimeClass(UniqueName(TEXT("ContentDerived")), Base);
	FProperty* Items = KestoReflection::AddRuntimeProperty<TArray<FString>>(Derived, FName("Items"));

	struct FCase
	{
		UClass* Child;
		UClass* Parent;
		bool bExpected;
	};
	const FCase Cases[] = {
		{Derived, Base, true},
		{Derived, UTestThing::StaticClass(), true},
		{Derived, UObject::StaticClass(), true},
		{Base, Derived, false},
		{UTestThing::StaticClass(), Base, false},
		{Base, Base, true},
	};
	for (const FCase& C : Cases)
	{
		// The relation runs from child to parent and includes the class itself, as the last row
		// with Base twice shows.
		EXPECT_EQ(C.Child->IsChildOf(C.Parent), C.bExpected) << C.Child->GetName().ToUTF8() << " / " << C.Parent->GetName().ToUTF8();
	}

	// Defaults set on the class default object reach new objects.
	UObject* BaseDefaults = Base->GetDefaultObject();
	*Energy->ContainerPtrToValuePtr<double>(BaseDefaults) = 2.5;
	*Title->ContainerPtrToValuePtr<FString>(BaseDefaults) = TEXT("Default title");

	UTestThing* Object = NewObject<UTestThing>(nullptr, Derived);
	ASSERT_NE(Object, nullptr);
	EXPECT_EQ(Object->Health, 100);
	// Run-time properties start behind the native part of the object, so native code finds its own
	// members where the compiler put them.
	EXPECT_GE(Energy->GetOffset_ForInternal(), static_cast<int32>(sizeof(UTestThing)));
	// Items belongs to Derived and must begin no earlier than the end of Title, the last property
	// of Base.
	EXPECT_GE(Items->GetOffset_ForInternal(), Title->GetOffset_ForInternal() + Title->GetSize());
	EXPECT_EQ(*Energy->ContainerPtrToValuePtr<double>(Object), 2.5);
	EXPECT_EQ(*Title->ContainerPtrToValuePtr<FString>(Object), FString(TEXT("Default title")));
	// Leaves the array owning memory, so collecting the object has to destroy run-time properties
	// as well as native members.
	Items->ContainerPtrToValuePtr<TArray<FString>>(Object)->Add(TEXT("freed with the object"));
	EXPECT_TRUE(TSubclassOf<UTestThing>(Derived).Get() == Derived);
	// A class outside the required family turns into null and does not stay behind as a wrong
	// value.
	EXPECT_EQ(TSubclassOf<UTestAbstractThing>(Derived).Get(), nullptr);
	Object->MarkAsGarbage();
	CollectGarbage();
}

TEST(Events, ContentImplementsAnEventNativeCodeRaises)
{
	UClass* Content = UClass::CreateRuntimeClass(UniqueName(TEXT("HitContent")), UTestThing::StaticClass());
	int32 Calls = 0;
	// Calls is captured by reference and counts real executions. With Health at its default of
	// 100, a damage of 30 leaves 70 and returns false, and 150 leaves -50 and returns true.
	UFunction* Impl = ImplementEvent(Content, FName("OnHit"), [&Calls](UObject* Self, int32 Damage, int32& Remaining) -> bool
	{
		++Calls;
		Remaining = static_cast<UTestThing*>(Self)->Health - Damage;
		return Remaining <= 0;
	});
	ASSERT_NE(Impl, nullptr);
	// The implementation in the content class is linked to the native declaration it overrides.
	EXPECT_EQ(Impl->GetSuperFunction(), UTestThing::StaticClass()->FindFunctionByName(FName("OnHit")));

	UTestThing* Implemented = NewObject<UTestThing>(nullptr, Content);
	int32 Remaining = -1;
	EXPECT_FALSE(Implemented->OnHit(30, Remaining));
	EXPECT_EQ(Remaining, 70);
	EXPECT_TRUE(Implemented->OnHit(150, Remaining));
	EXPECT_EQ(Remaining, -50);
	EXPECT_EQ(Calls, 2);
	// Arguments convert as in a C++ call (a number to the parameter's number type).
	int64 Wide = 0;
	// The double 10.0 becomes the int32 parameter, and the int32 output is widened into the
	// caller's int64: 100 - 10 = 90.
	EXPECT_TRUE(RaiseEvent(Implemented, FName("OnHit"), 10.0, Wide));
	EXPECT_EQ(Wide, 90);
	EXPECT_EQ(Calls, 3);

	// Without content's implementation nothing runs and outputs keep their values.
	UTestThing* Plain = NewObject<UTestThing>();
	// An unusual starting value makes any write to the output visible.
	Remaining = 12345;
	EXPECT_FALSE(Plain->OnHit(30, Remaining));
	EXPECT_EQ(Remaining, 12345);
	// True although no implementation ran: the result says that the event exists and the arguments
	// fit, not that content handled it.
	EXPECT_TRUE(RaiseEvent(Plain, FName("OnHit"), 30, Remaining));
	EXPECT_EQ(Remaining, 12345);
	// Unknown events and mismatched arguments call nothing.
	EXPECT_FALSE(RaiseEvent(Plain, FName("NoSuchEvent")));
	// A string does not convert to the numeric parameter, so the call is refused and Calls stays
	// at 3.
	EXPECT_FALSE(RaiseEvent(Implemented, FName("OnHit"), FString(TEXT("thirty")), Remaining));
	EXPECT_EQ(Calls, 3);
	// An implementation with other parameters is refused.
	EXPECT_EQ(ImplementEvent(Content, FName("OnHit"), [](UObject*, float) {}), nullptr);

	Implemented->MarkAsGarbage();
	Plain->MarkAsGarbage();
	CollectGarbage();
}

TEST(Events, NativeDefaultUnlessContentOverrides)
{
	UTestThing* Plain = NewObject<UTestThing>();
	EXPECT_EQ(Plain->Describe(TEXT("thing")), FString(TEXT("thing native")));
	// The text literal has to be converted to the string parameter before the call, as a direct
	// C++ call would do.
	EXPECT_EQ(RaiseEventWithResult<FString>(Plain, FName("Describe"), TEXT("literal")), FString(TEXT("literal native")));

	UClass* Content = UClass::CreateRuntimeClass(UniqueName(TEXT("DescribeContent")), UTestThing::StaticClass());
	ASSERT_NE(ImplementEvent(Content, FName("Describe"),
				  [](UObject*, const FString& Prefix) -> FString { return Prefix + TEXT(" from content"); }),
		nullptr);
	// Made from Content, so the native Describe call on it reaches the override; Plain keeps the
	// native answer.
	UTestThing* Overridden = NewObject<UTestThing>(nullptr, Content);
	EXPECT_EQ(Overridden->Describe(TEXT("thing")), FString(TEXT("thing from content")));
	Plain->MarkAsGarbage();
	Overridden->MarkAsGarbage();
	CollectGarbage();
}

TEST(Functions, ProcessEventWithInOutRefAndReturn)
{
	UFunction* Function = UTestLibrary::StaticClass()->FindFunctionByName(FName("Combine"));
	ASSERT_NE(Function, nullptr);
	EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_Public | FUNC_HasOutParms));

	// The return value is listed as a parameter too, in last place, which makes five for a
	// function with four arguments.
	const TArray<FProperty*> Params = Function->GetParameters();
	ASSERT_EQ(Params.Num(), 5);
	struct FExpected
	{
		const TCHAR* Name;
		uint64 Flags;
	};
	const FExpected Expected[] = {
		{TEXT("In"), CPF_Parm},
		{TEXT("Text"), CPF_Parm | CPF_OutParm | CPF_ConstParm | CPF_ReferenceParm},
		{TEXT("Out"), CPF_Parm | CPF_OutParm},
		{TEXT("InOut"), CPF_Parm | CPF_OutParm | CPF_ReferenceParm},
		{TEXT("ReturnValue"), CPF_Parm | CPF_OutParm | CPF_ReturnParm},
	};
	for (int32 I = 0; I < 5; ++I)
	{
		EXPECT_EQ(Params[I]->GetName(), FString(Expected[I].Name));
		// Masked to the parameter flags, so that other flags on the property do not disturb the
		// comparison.
		EXPECT_EQ(Params[I]->PropertyFlags & CPF_ParmFlags, Expected[I].Flags) << Params[I]->GetName().ToUTF8();
	}
	EXPECT_EQ(Function->GetReturnProperty(), Params[4]);
	FString Names;
	for (TFieldIterator<UFunction> It(UTestLibrary::StaticClass()); It; ++It)
	{
		Names += It->GetName() + TEXT(";");
	}
	EXPECT_EQ(Names, FString(TEXT("Combine;ReverseArray;")));
	// The table holds the class's two native functions, in the same order as the iteration above.
	ASSERT_EQ(UTestLibrary::StaticClass()->NativeFunctionLookupTable.Num(), 2);
	EXPECT_EQ(UTestLibrary::StaticClass()->NativeFunctionLookupTable[1].Name, FName("ReverseArray"));

	// The block has the layout of the C++ structure of the parameters.
	struct FCombineParms
	{
		int32 In;
		FString Text;
		int32 Out;
		TArray<int32> InOut;
		float ReturnValue;
	};
	// ProcessEvent receives an untyped block, so a reflected offset that differs from the
	// compiler's would read or write the wrong member.
	EXPECT_EQ(Params[0]->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FCombineParms, In)));
	EXPECT_EQ(Params[1]->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FCombineParms, Text)));
	EXPECT_EQ(Params[2]->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FCombineParms, Out)));
	EXPECT_EQ(Params[3]->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FCombineParms, InOut)));
	EXPECT_EQ(Params[4]->GetOffset_ForUFunction(), static_cast<int32>(offsetof(FCombineParms, ReturnValue)));
	EXPECT_EQ(Function->ParmsSize, sizeof(FCombineParms));

	// The expected Out equals In plus the length of Text in both calls: 5 + 3 = 8 here and 4 + 2 =
	// 6 below.
	FCombineParms Parms{5, FString(TEXT("abc")), 0, TArray<int32>{1, 2}, 0.f};
	// The function is static, but a call still needs an object to go through, and the class's
	// default object serves for that.
	UObject* Defaults = UTestLibrary::StaticClass()->GetDefaultObject();
	// Inputs are read from the block and results are written back into it, so Out, InOut and
	// ReturnValue are checked in Parms itself.
	Defaults->ProcessEvent(Function, &Parms);
	EXPECT_EQ(Parms.Out, 8);
	EXPECT_EQ(Parms.InOut, (TArray<int32>{1, 2, 5}));
	EXPECT_EQ(Parms.ReturnValue, 2.5f);

	// The same through typed arguments.
	int32 Out = 0;
	TArray<int32> InOut;
	const float Result = [&]
	{
		float R = 0;
		// Out and InOut are written back to the caller's variables, while the return value comes
		// through the pointer to R.
		KestoReflection::CallWithArguments<float>(Defaults, Function, &R, 4, FString(TEXT("xy")), Out, InOut);
		return R;
	}();
	EXPECT_EQ(Result, 2.0f);
	EXPECT_EQ(Out, 6);
	EXPECT_EQ(InOut, (TArray<int32>{4}));
}

TEST(ObjectLookup, SoftReferencesIterationAndShortNames)
{
	UPackage* Package = CreatePackage(TEXT("/Game/LookupTest"));
	// The name is distinctive on purpose, because the lookups by short name below do not say which
	// package they mean.
	UTestThing* Thing = NewObject<UTestThing>(Package, FName("Lookup_Target"));
	// Made from text alone; the object is looked up through that path when Get is called.
	TSoftObjectPtr<UTestThing> Soft(FSoftObjectPath(TEXT("/Game/LookupTest.Lookup_Target")));
	EXPECT_EQ(Soft.Get(), Thing);
	EXPECT_EQ(Soft.GetAssetName(), FString(TEXT("Lookup_Target")));
	EXPECT_EQ(Soft.GetLongPackageName(), FString(TEXT("/Game/LookupTest")));
	// The object exists but is of another type than the pointer promises, so Get answers null.
	EXPECT_EQ(TSoftObjectPtr<UTestAbstractThing>(Thing).Get(), nullptr);
	EXPECT_EQ(TSoftClassPtr<UObject>(UTestThing::StaticClass()).Get(), UTestThing::StaticClass());
	EXPECT_EQ(FindFirstObject<UTestThing>(TEXT("Lookup_Target")), Thing);
	EXPECT_EQ(UClass::TryFindTypeSlow<UScriptStruct>(FString(TEXT("TestRecord"))), FTestRecord::StaticStruct());
	EXPECT_EQ(UClass::TryFindTypeSlow<UClass>(FString(TEXT("/Script/KestoTests.TestThing"))), UTestThing::StaticClass());

	int32 Seen = 0;
	for (TObjectIterator<UTestThing> It; It; ++It)
	{
		Seen += (*It == Thing) ? 1 : 0;
		// Default objects are instances of the class too, but the iterator leaves them out.
		EXPECT_FALSE(It->HasAnyFlags(RF_ClassDefaultObject));
	}
	EXPECT_EQ(Seen, 1);
	// From the mark on, the iterator passes over the object, even though it is still in memory.
	Thing->MarkAsGarbage();
	for (TObjectIterator<UTestThing> It; It; ++It)
	{
		EXPECT_NE(*It, Thing);
	}
	// Gone from every path once collected; the soft path stays as text.
	Package->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(Soft.Get(), nullptr);
	// Pending means that a path is set while no living object answers to it.
	EXPECT_TRUE(Soft.IsPending());
	EXPECT_EQ(FindFirstObject<UTestThing>(TEXT("Lookup_Target")), nullptr);
}

TEST(ObjectLifetime, ObjectsOfACollectedRuntimeClassGoWithIt)
{
	UClass* Content = UClass::CreateRuntimeClass(UniqueName(TEXT("ShortLived")), UTestThing::StaticClass());
	UTestThing* Object = NewObject<UTestThing>(nullptr, Content);
	TWeakObjectPtr<UTestThing> Weak(Object);
	// The class alone is marked; its instance cannot live without it and is collected in the same
	// run.
	Content->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(Weak.IsStale());
}

TEST(ObjectLifetime, NoWorldAlongTheOuters)
{
	UTestThing* Outer = NewObject<UTestThing>();
	UTestThing* Inner = NewObject<UTestThing>(Outer);
	EXPECT_EQ(Inner->GetWorld(), nullptr);
	EXPECT_EQ(GetTransientPackage()->GetWorld(), nullptr);
	Outer->MarkAsGarbage();
	CollectGarbage();
}

TEST(ObjectNaming, PartsMadeInTheConstructor)
{
	UTestAssembly* Assembly = NewObject<UTestAssembly>();
	ASSERT_NE(Assembly->Part, nullptr);
	EXPECT_EQ(Assembly->Part->GetOuter(), Assembly);
	// The flag records that the part was created by its owner's constructor and not added later.
	EXPECT_TRUE(Assembly->Part->HasAnyFlags(RF_DefaultSubObject));
	EXPECT_EQ(Assembly->Part->GetPathName(), Assembly->GetPathName() + TEXT(":Part"));
	const UTestAssembly* Defaults = GetDefault<UTestAssembly>();
	// The default object has a part of its own, which serves as the template and is not shared
	// with instances.
	EXPECT_TRUE(Defaults->Part->HasAnyFlags(RF_ArchetypeObject));
	EXPECT_NE(Defaults->Part, Assembly->Part);
	// Taken before the mark, since Assembly and its members may not be read after the collection.
	TWeakObjectPtr<UTestThing> Part(Assembly->Part);
	Assembly->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(Part.IsStale());
}

TEST(ObjectLookup, LoadingAsksTheLoadersForWhatDoesNotLive)
{
	UPackage* Package = CreatePackage(TEXT("/Game/LoadTest"));
	UTestThing* Living = NewObject<UTestThing>(Package, FName("Living"));
	int32 Asked = 0;
	// The loader captures Asked and Package by reference, so it has to be removed before this test
	// returns.
	const int32 Loader = AddObjectLoader([&](const UClass* /*Class*/, const FString& Path) -> UObject*
	{
		++Asked;
		if (Path == FString(TEXT("/Game/LoadTest.Made")))
		{
			return NewObject<UTestThing>(Package, FName("Made"));
		}
		// A loader that answers something of another kind is not believed.
		return Path == FString(TEXT("/Game/LoadTest.Wrong")) ? static_cast<UObject*>(Package) : nullptr;
	});
	FLogCapture Log;
	EXPECT_EQ(LoadObject<UTestThing>(nullptr, TEXT("/Game/LoadTest.Living")), Living);
	EXPECT_EQ(LoadObject<UTestThing>(nullptr, TEXT("TestThing'/Game/LoadTest.Living'")), Living);
	// Both spellings, the plain path and the one with the class in front, led to a living object,
	// so no loader was asked.
	EXPECT_EQ(Asked, 0);
	UTestThing* Made = LoadObject<UTestThing>(nullptr, TEXT("/Game/LoadTest.Made"));
	ASSERT_NE(Made, nullptr);
	// The first load left a living object at that path, so the second finds it directly and Asked
	// stays at 1.
	EXPECT_EQ(LoadObject<UTestThing>(nullptr, TEXT("/Game/LoadTest.Made")), Made);
	EXPECT_EQ(Asked, 1);
	EXPECT_EQ(Log.Count(TEXT("Failed to find object")), 0);
	// The loader answers with the package, which is not a UTestThing; the caller gets null and one
	// line is logged.
	EXPECT_EQ(LoadObject<UTestThing>(nullptr, TEXT("/Game/LoadTest.Wrong")), nullptr);
	EXPECT_EQ(Log.Count(TEXT("Failed to find object 'TestThing /Game/LoadTest.Wrong'")), 1);
	// The class is found but does not derive from the requested base, so the result is null.
	EXPECT_EQ(LoadClass<UTestAbstractThing>(nullptr, TEXT("/Script/KestoTests.TestThing"), nullptr, LOAD_NoWarn), nullptr);
	EXPECT_EQ(LoadClass<UObject>(nullptr, TEXT("/Script/KestoTests.TestThing")), UTestThing::StaticClass());
	RemoveObjectLoader(Loader);
	Package->MarkAsGarbage();
	CollectGarbage();
}
