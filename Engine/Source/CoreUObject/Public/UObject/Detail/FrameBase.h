#pragma once

// FFrame: what a native entry reads its arguments from. Here it is a short
// list of (property, address) pairs rather than script byte code: a call
// through ProcessEvent lists the function's own parameters inside the
// parameter block; a caller that passes an argument of any type (an array of
// any element type, any structure, any map) lists the property and address of
// the actual variable. A native entry steps through the list; the most recent
// step's property and address are what functions of any type inspect, and
// bArrayContextFailed is how such a function abandons a call whose argument
// is of the wrong container kind.

#include "Logging/LogVerbosity.h"
#include "UObject/Detail/PropertyContainers.h"

struct FFrameArgument
{
	FProperty* Property = nullptr;
	void* Address = nullptr;
};

struct FFrame
{
	// Arguments are the function's parameters (the return value excluded) in Locals.
	FFrame(UObject* InObject, UFunction* InNode, void* InLocals);
	// Arguments as given (properties and addresses of the caller's variables).
	FFrame(UObject* InObject, UFunction* InNode, TArray<FFrameArgument> InArguments);

	UFunction* Node = nullptr;
	UObject* Object = nullptr;
	uint8* Locals = nullptr;
	TArray<FFrameArgument> Arguments;
	int32 NextArgument = 0;

	FProperty* MostRecentProperty = nullptr;
	uint8* MostRecentPropertyAddress = nullptr;
	bool bArrayContextFailed = false;
	bool bAbortingExecution = false;

	// A script warning or error (a node misused by content): the line goes to the log
	// category "LogScript" with the verbosity given. Any thread.
	static void KismetExecutionMessage(const TCHAR* Message, ELogVerbosity::Type Verbosity, FName WarningId = FName());

	bool HasMoreArguments() const { return NextArgument < Arguments.Num(); }

	// Steps to the next argument; copies its value into Result when Result is
	// given and the argument's kind matches TPropertyType.
	template <typename TPropertyType>
	void StepCompiledIn(void* const Result)
	{
		Step(Object, Result, [](const FProperty* P) { return CastField<TPropertyType>(P) != nullptr; });
	}
	void Step(UObject* Context, void* const Result) { Step(Context, Result, nullptr); }

	// Steps to the next argument and answers a reference to its storage (the
	// caller's variable); TemporaryBuffer when there is no such argument.
	template <typename TPropertyType, typename TNativeType>
	TNativeType& StepCompiledInRef(void* const TemporaryBuffer)
	{
		StepCompiledIn<TPropertyType>(nullptr);
		if (MostRecentPropertyAddress != nullptr && CastField<TPropertyType>(MostRecentProperty) != nullptr)
		{
			return *reinterpret_cast<TNativeType*>(MostRecentPropertyAddress);
		}
		return *static_cast<TNativeType*>(TemporaryBuffer);
	}

	// The end of the argument list (P_FINISH).
	void Finish() {}

private:
	void Step(UObject* Context, void* const Result, bool (*KindMatches)(const FProperty*));
};

#define RESULT_PARAM Z_Param__Result
#define RESULT_DECL void* const RESULT_PARAM
#define DECLARE_FUNCTION(func) static void func(UObject* Context, FFrame& Stack, RESULT_DECL)
#define DEFINE_FUNCTION(func) void func(UObject* Context, FFrame& Stack, RESULT_DECL)
#define P_FINISH Stack.Finish()
#define P_NATIVE_BEGIN
#define P_NATIVE_END
#define P_THIS_OBJECT (Context)
#define P_THIS_CAST(ClassType) static_cast<ClassType*>(P_THIS_OBJECT)
#define P_GET_PROPERTY(PropertyType, ParamName) \
	PropertyType::TCppType ParamName = PropertyType::GetDefaultPropertyValue(); \
	Stack.StepCompiledIn<PropertyType>(&ParamName);
#define P_GET_PROPERTY_REF(PropertyType, ParamName) \
	PropertyType::TCppType ParamName##Temp = PropertyType::GetDefaultPropertyValue(); \
	PropertyType::TCppType& ParamName = Stack.StepCompiledInRef<PropertyType, PropertyType::TCppType>(&ParamName##Temp);
#define P_GET_UBOOL(ParamName) \
	bool ParamName = false; \
	Stack.StepCompiledIn<FBoolProperty>(&ParamName);
#define P_GET_OBJECT(ObjectType, ParamName) \
	UObject* ParamName##Temp = nullptr; \
	Stack.StepCompiledIn<FObjectPropertyBase>(&ParamName##Temp); \
	ObjectType* ParamName = static_cast<ObjectType*>(ParamName##Temp);
#define P_GET_STRUCT(StructType, ParamName) \
	StructType ParamName; \
	Stack.StepCompiledIn<FStructProperty>(&ParamName);
#define P_GET_STRUCT_REF(StructType, ParamName) \
	StructType ParamName##Temp; \
	StructType& ParamName = Stack.StepCompiledInRef<FStructProperty, StructType>(&ParamName##Temp);
#define P_GET_TARRAY(ElementType, ParamName) \
	TArray<ElementType> ParamName; \
	Stack.StepCompiledIn<FArrayProperty>(&ParamName);
#define P_GET_TARRAY_REF(ElementType, ParamName) \
	TArray<ElementType> ParamName##Temp; \
	TArray<ElementType>& ParamName = Stack.StepCompiledInRef<FArrayProperty, TArray<ElementType>>(&ParamName##Temp);
