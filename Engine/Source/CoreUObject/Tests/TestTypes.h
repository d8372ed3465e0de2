#pragma once

// Native types registered the way product code registers its own; the tests
// play content against them.

#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Object.h"
#include "UObject/Stack.h"

enum class ETestMood : uint8
{
	Calm,
	Busy = 4,
	Tired,
};
KESTO_DECLARE_ENUM(ETestMood)

struct FTestInner
{
	KESTO_DECLARE_STRUCT(FTestInner)

	int32 Count = 7;
	FString Label;

	bool operator==(const FTestInner& Other) const { return Count == Other.Count && Label.Equals(Other.Label, ESearchCase::CaseSensitive); }
};

class UTestThing;

struct FTestRecord
{
	KESTO_DECLARE_STRUCT(FTestRecord)

	bool bEnabled = true;
	int8 Small = -3;
	double Speed = 1.5;
	FName Tag;
	FText Caption;
	ETestMood Mood = ETestMood::Busy;
	FTestInner Inner;
	TArray<int32> Numbers;
	TSet<FString> Names;
	TMap<FName, FTestInner> ByName;
	UTestThing* Thing = nullptr;
	TSubclassOf<UTestThing> ThingClass;
	TWeakObjectPtr<UTestThing> WeakThing;
	float Fixed[3] = {1.f, 2.f, 3.f};
	uint64 Big = 0;
};

DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(int32, FTestScoreDelegate, int32, Points);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FTestNoticeDelegate, const FString&, Message, int32, Order);

class UTestThing : public UObject
{
	KESTO_DECLARE_CLASS(UTestThing, UObject)

public:
	int32 Health = 100;
	TArray<UTestThing*> Friends;
	UTestThing* BestFriend = nullptr;
	FTestNoticeDelegate OnNotice;

	// An event content implements (the body raises it by name).
	bool OnHit(int32 Damage, int32& Remaining);
	// An event with a native default that content may override.
	FString Describe(const FString& Prefix);
	virtual FString Describe_Implementation(const FString& Prefix);

	// A listener for the delegates.
	void Listen(const FString& Message, int32 Order);
	int32 Score(int32 Points) { return Points * 2 + Health; }

	TArray<FString> Heard;
};

class UTestAbstractThing : public UTestThing
{
	KESTO_DECLARE_CLASS(UTestAbstractThing, UTestThing)
};

class UTestLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UTestLibrary, UBlueprintFunctionLibrary)

public:
	// In, out, reference and return parameters in one call.
	static float Combine(int32 In, const FString& Text, int32& Out, TArray<int32>& InOut);

	// Reverses an array of any element type (the declared type is only a placeholder).
	static void ReverseArray(const TArray<int32>& TargetArray);
	DECLARE_FUNCTION(execReverseArray);
};

// An object that makes a part of itself in its constructor.
class UTestAssembly : public UObject
{
	KESTO_DECLARE_CLASS(UTestAssembly, UObject)

public:
	explicit UTestAssembly(const FObjectInitializer& Initializer);
	UTestThing* Part = nullptr;
};

// Configuration read into the default object.
class UTestSettings : public UObject
{
	KESTO_DECLARE_CLASS(UTestSettings, UObject)

public:
	FString StylePath;
	int32 Retries = 3;
	TArray<FString> Servers;
	FVector Offset;
	int32 NotConfig = 1;
};
