/*
 * Declares the plain data types that the tests convert: an enumeration, nested and derived
 * structures, and a small family of shape classes. FJsonTestRecord gathers the field kinds in one
 * place, and the classes exist to try out instanced objects, class choice and cycles. Fields have
 * fixed defaults, so a test can tell a field that was read from one left alone.
 */
#pragma once

// Native types with every kind of field the converter walks.

#include "CoreMinimal.h"
#include "JsonObjectWrapper.h"
#include "Templates/SubclassOf.h"
#include "UObject/NoExportTypes.h"
#include "UObject/Object.h"
#include "UObject/Reflection.h"

// Tests spell this path out in full class names, so a change here has to be made there too.
#define JSON_TEST_PACKAGE "/Script/DiveZizezo2ZazeTests"

// The values run from 0 to 2 without gaps; the random tests rely on this when they cast a number
// below 3.
enum class EJsonTestSport : uint8
{
	Cycling,
	Running,
	Rowing,
};
KESTO_DECLARE_ENUM(EJsonTestSport)

struct FJsonTestInner
{
	KESTO_DECLARE_STRUCT(FJsonTestInner)
	int32 Count = 0;
	FString Label;
	// Compares the label with regard to case, so a text that comes back in other letters counts as
	// different.
	bool operator==(const FJsonTestInner& Other) const { return Count == Other.Count && Label.Equals(Other.Label, ESearchCase::CaseSensitive); }
};

struct FJsonTestBase
{
	KESTO_DECLARE_STRUCT(FJsonTestBase)
	int32 BaseValue = 0;
};

class UJsonTestShape : public UObject
{
	KESTO_DECLARE_CLASS(UJsonTestShape, UObject)

public:
	FString Name;
	// May point back to an earlier shape, which is how the tests build cycles.
	UJsonTestShape* Child = nullptr;
};

class UJsonTestCircle : public UJsonTestShape
{
	KESTO_DECLARE_CLASS(UJsonTestCircle, UJsonTestShape)

public:
	// Not zero, so a test value such as 4 or 2.5 is distinct from an object whose radius was never
	// read.
	float Radius = 1.0f;
};

class UJsonTestAbstractShape : public UJsonTestShape
{
	KESTO_DECLARE_CLASS(UJsonTestAbstractShape, UJsonTestShape)
};

// Deliberately outside the shape family: a valid class name that a shape field must not accept.
class UJsonTestOther : public UObject
{
	KESTO_DECLARE_CLASS(UJsonTestOther, UObject)

public:
	int32 Secret = 0;
};

// A holder of an instanced shape whose declared class cannot have objects.
struct FJsonTestAbstractHolder
{
	KESTO_DECLARE_STRUCT(FJsonTestAbstractHolder)
	UJsonTestAbstractShape* Shape = nullptr;
};

struct FJsonTestRecord : public FJsonTestBase
{
	KESTO_DECLARE_STRUCT(FJsonTestRecord)
	bool bFlag = false;
	int8 Tiny = 0;
	uint8 Byte = 0;
	int16 Short = 0;
	int32 Count = 0;
	int64 Big = 0;
	uint16 UShort = 0;
	uint32 UInt = 0;
	uint64 UBig = 0;
	float Ratio = 0.0f;
	double Precise = 0.0;
	FString Title;
	FName Tag;
	FText Caption;
	EJsonTestSport Sport = EJsonTestSport::Cycling;
	FJsonTestInner Inner;
	int32 Fixed[3] = {0, 0, 0};
	TArray<int32> Numbers;
	TArray<FJsonTestInner> Inners;
	TSet<FString> Words;
	TMap<int32, FString> ById;
	TMap<EJsonTestSport, float> BySport;
	TMap<FName, int32> ByName;
	UJsonTestShape* Shape = nullptr;
	TArray<UJsonTestShape*> Shapes;
	UJsonTestShape* Referenced = nullptr;
	TSubclassOf<UJsonTestShape> ShapeClass;
	FDateTime When;
	FLinearColor Tint;
	FColor Paint;
	FVector Where;
	FGuid Id;
	FJsonObjectWrapper Extra;
	// This and the next two are the fields that must stay out of written JSON, for lack of an edit
	// flag or because of an excluding one.
	int32 Hidden = 0;
	int32 Temporary = 0;
	int32 Old = 0;
};
