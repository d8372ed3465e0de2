/*
 * Registers the enum, structs, delegate signature and classes with the reflection system, and
 * gives the classes small bodies whose results are easy to check. Each builder block ties a C++
 * member to the string it is looked up by. Events run in two steps: the C++ method raises the
 * event by name, and the registration under that same name decides what answers.
 */
#include "TestTypes.h"

KESTO_IMPLEMENT_ENUM(ETestMood, "/Script/KestoTests")
{
	// The stored values are not consecutive: Calm is 0, Busy is 4 and Tired follows as 5, so a
	// value and its position in this list differ.
	B.Value(ETestMood::Calm, "Calm", "Very calm");
	B.Value(ETestMood::Busy, "Busy");
	B.Value(ETestMood::Tired, "Tired");
}

KESTO_IMPLEMENT_STRUCT(FTestInner, "/Script/KestoTests")
{
	B.Property(&FTestInner::Count, "Count", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FTestInner::Label, "Label", UP::EditAnywhere);
}

KESTO_IMPLEMENT_STRUCT(FTestRecord, "/Script/KestoTests")
{
	B.Property(&FTestRecord::bEnabled, "bEnabled", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FTestRecord::Small, "Small", UP::EditAnywhere);
	B.Property(&FTestRecord::Speed, "Speed_12_0123456789ABCDEF0123456789ABCDEF", UP::EditAnywhere | UP::BlueprintReadOnly);
	B.Property(&FTestRecord::Tag, "Tag", UP::Transient);
	B.Property(&FTestRecord::Caption, "Caption", UP::EditAnywhere);
	B.Property(&FTestRecord::Mood, "Mood", UP::EditAnywhere);
	B.Property(&FTestRecord::Inner, "Inner", UP::EditAnywhere);
	B.Property(&FTestRecord::Numbers, "Numbers", UP::EditAnywhere);
	B.Property(&FTestRecord::Names, "Names", UP::EditAnywhere);
	B.Property(&FTestRecord::ByName, "ByName", UP::EditAnywhere);
	B.Property(&FTestRecord::Thing, "Thing", UP::Instanced);
	B.Property(&FTestRecord::ThingClass, "ThingClass", UP::EditAnywhere);
	B.Property(&FTestRecord::WeakThing, "WeakThing", UP::None);
	B.Property(&FTestRecord::Fixed, "Fixed", UP::EditAnywhere | UP::Deprecated);
	B.Property(&FTestRecord::Big, "Big", UP::EditAnywhere | UP::ExposeOnSpawn);
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FTestNoticeDelegate, "/Script/KestoTests")

KESTO_IMPLEMENT_CLASS(UTestThing, "/Script/KestoTests", CLASS_None)
{
	B.Property(&UTestThing::Health, "Health", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&UTestThing::Friends, "Friends", UP::None);
	B.Property(&UTestThing::BestFriend, "BestFriend", UP::None);
	B.Property(&UTestThing::OnNotice, "OnNotice", UP::BlueprintAssignable);
	B.Event<&UTestThing::OnHit>("OnHit", FUNC_BlueprintEvent, {"Damage", "Remaining"});
	// The native body is bound under the plain name "Describe", the name Describe() raises, so the
	// two strings must stay equal.
	B.NativeEvent<&UTestThing::Describe_Implementation>("Describe", FUNC_BlueprintEvent | FUNC_BlueprintCallable, {"Prefix"});
	B.Function<&UTestThing::Listen>("Listen", FUNC_BlueprintCallable, {"Message", "Order"});
	B.Function<&UTestThing::Score>("Score", FUNC_BlueprintCallable, {"Points"});
}

// There is no native body to fall back on here, unlike Describe; the arguments go out in the order
// of the registered parameter names.
bool UTestThing::OnHit(int32 Damage, int32& Remaining)
{
	return RaiseEventWithResult<bool>(this, FName("OnHit"), Damage, Remaining);
}

FString UTestThing::Describe(const FString& Prefix)
{
	return RaiseEventWithResult<FString>(this, FName("Describe"), Prefix);
}

FString UTestThing::Describe_Implementation(const FString& Prefix)
{
	return Prefix + TEXT(" native");
}

// Leaves a trace of each call in order: "Hi" with order 2 adds "Hi#2".
void UTestThing::Listen(const FString& Message, int32 Order)
{
	Heard.Add(Message + TEXT("#") + FString::FromInt(Order));
}

KESTO_IMPLEMENT_CLASS(UTestAbstractThing, "/Script/KestoTests", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UTestLibrary, "/Script/KestoTests", CLASS_None)
{
	// Out and InOut are both non-const references in C++, so the Ref flag is what marks InOut as
	// also carrying a value in.
	B.Function<&UTestLibrary::Combine>("Combine", FUNC_BlueprintCallable, {"In", "Text", "Out", {"InOut", UP::Ref}});
	B.CustomThunk<&UTestLibrary::ReverseArray>("ReverseArray", &UTestLibrary::execReverseArray, FUNC_BlueprintCallable, {"TargetArray"});
}

// A direct C++ call leaves the array alone; the reversing is done in execReverseArray, which the
// registration names as the thunk.
void UTestLibrary::ReverseArray(const TArray<int32>&)
{
}

DEFINE_FUNCTION(UTestLibrary::execReverseArray)
{
	// With no destination given, the step only records the argument's property and address, which
	// must be read before another step replaces them.
	Stack.StepCompiledIn<FArrayProperty>(nullptr);
	const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Stack.MostRecentProperty);
	void* ArrayAddress = Stack.MostRecentPropertyAddress;
	if (!ArrayProperty)
	{
		Stack.bArrayContextFailed = true;
		return;
	}
	P_FINISH;
	FScriptArrayHelper Helper(ArrayProperty, ArrayAddress);
	// Swaps inward from both ends: five elements swap 0 with 4 and 1 with 3, and the middle stays.
	// An empty array starts with J at -1, so nothing runs.
	for (int32 I = 0, J = Helper.Num() - 1; I < J; ++I, --J)
	{
		Helper.SwapValues(I, J);
	}
	(void)Context;
	(void)RESULT_PARAM;
}

KESTO_IMPLEMENT_CLASS(UTestSettings, "/Script/KestoTests", CLASS_None)
{
	B.Config("Game");
	B.Property(&UTestSettings::StylePath, "StylePath", UP::Config | UP::EditAnywhere);
	B.Property(&UTestSettings::Retries, "Retries", UP::Config);
	B.Property(&UTestSettings::Servers, "Servers", UP::Config);
	B.Property(&UTestSettings::Offset, "Offset", UP::Config);
	// The one property here without the Config flag, in contrast to the four above.
	B.Property(&UTestSettings::NotConfig, "NotConfig", UP::EditAnywhere);
}

// Out is overwritten while InOut keeps its elements and grows by one: In 5 with "abc" sets Out to
// 8, appends 5 and returns 2.5.
float UTestLibrary::Combine(int32 In, const FString& Text, int32& Out, TArray<int32>& InOut)
{
	Out = In + Text.Len();
	InOut.Add(In);
	return static_cast<float>(In) * 0.5f;
}

KESTO_IMPLEMENT_CLASS(UTestAssembly, "/Script/KestoTests", CLASS_None)
{
	B.Property(&UTestAssembly::Part, "Part", UP::VisibleAnywhere);
}

UTestAssembly::UTestAssembly(const FObjectInitializer& Initializer)
{
	Part = Initializer.CreateDefaultSubobject<UTestThing>(this, FName("Part"));
}
