/*
 * Checks the reflection data through which content reaches the library: the module, the class, the
 * flags and parameters of its functions and the signatures of its delegates. No library function
 * is run here. The expected names, order and counts are written out by hand, so adding, removing
 * or renaming a function or delegate means changing them here as well.
 */
#include <gtest/gtest.h>

#include "Modules/ModuleManager.h"
#include "SortPluginBPLibrary.h"

TEST(SortPluginRegistration, ModuleClassAndDelegateSignatures)
{
	// The ASSERT forms end the test at once, which matters wherever a later line would use a null
	// pointer or index past the parameters.
	ASSERT_TRUE(FModuleManager::Get().ModuleExists(TEXT("SortPlugin")));
	IModuleInterface* Module = FModuleManager::Get().LoadModule(TEXT("SortPlugin"));
	ASSERT_NE(Module, nullptr);
	EXPECT_NE(dynamic_cast<FDefaultModuleImpl*>(Module), nullptr);

	UClass* Class = USortPluginBPLibrary::StaticClass();
	EXPECT_EQ(Class->GetPathName(), FString(TEXT("/Script/SortPlugin.SortPluginBPLibrary")));
	EXPECT_TRUE(Class->IsChildOf(UBlueprintFunctionLibrary::StaticClass()));

	// Pure functions are exactly the random generators (not RandomItem) and SplitString.
	const TSet<FString> Pure = {TEXT("RandomBoolean"), TEXT("RandomByte"), TEXT("RandomInteger"), TEXT("RandomInteger64"),
		TEXT("RandomFloat"), TEXT("RandomVector"), TEXT("SplitString")};
	int32 Functions = 0;
	// Inherited functions are left out, so the count below covers this class alone.
	for (TFieldIterator<UFunction> It(Class, EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		UFunction* Function = *It;
		++Functions;
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_BlueprintCallable | FUNC_Static)) << Function->GetName().ToUTF8();
		// Comparing the two answers checks both directions: a listed function that is not pure
		// fails, and so does a pure one that is not listed.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), Pure.Contains(Function->GetName())) << Function->GetName().ToUTF8();
		// A Ref function's array is an in-out reference, and it returns nothing.
		if (Function->GetName().EndsWith(TEXT("Ref"), ESearchCase::CaseSensitive))
		{
			const FProperty* Array = Function->GetParameters()[0];
			EXPECT_EQ(Array->GetFName(), FName("Array"));
			EXPECT_TRUE(Array->HasAllPropertyFlags(CPF_OutParm | CPF_ReferenceParm)) << Function->GetName().ToUTF8();
			EXPECT_EQ(Function->GetReturnProperty(), nullptr);
		}
	}
	// 34 sorts, 9 filters, 18 statistics, 10 clamps, 4 searches, 6 random generators, 4 any-type
	// functions and 3 for text. The count also proves that the loop ran, since its checks would
	// pass on an empty class.
	EXPECT_EQ(Functions, 88);

	// The any-type functions are declared over 32-bit integers.
	const UFunction* Extract = Class->FindFunctionByName(FName("ExtractArray"));
	ASSERT_NE(Extract, nullptr);
	const TArray<FProperty*> Params = Extract->GetParameters();
	ASSERT_EQ(Params.Num(), 4);
	EXPECT_EQ(Params[0]->GetCPPType(), TEXT("TArray<int32>"));
	EXPECT_EQ(Params[1]->GetFName(), FName("ArrayB"));
	EXPECT_EQ(Class->FindFunctionByName(FName("ToSet"))->GetParameters()[1]->GetCPPType(), TEXT("TSet<int32>"));

	// The 18 signatures: "<Kind>SortDelegate" (A, B, Result) and
	// "<Kind>FilterDelegate" (Value, Result), all in the package.
	const UFunction* Signatures[] = {FActorFilterDelegate::StaticSignature(), FActorSortDelegate::StaticSignature(),
		FByteFilterDelegate::StaticSignature(), FByteSortDelegate::StaticSignature(), FFloatFilterDelegate::StaticSignature(),
		FFloatSortDelegate::StaticSignature(), FIntFilterDelegate::StaticSignature(), FIntSortDelegate::StaticSignature(),
		FInt64FilterDelegate::StaticSignature(), FInt64SortDelegate::StaticSignature(), FNameFilterDelegate::StaticSignature(),
		FNameSortDelegate::StaticSignature(), FObjectFilterDelegate::StaticSignature(), FObjectSortDelegate::StaticSignature(),
		FStringFilterDelegate::StaticSignature(), FStringSortDelegate::StaticSignature(), FVectorFilterDelegate::StaticSignature(),
		FVectorSortDelegate::StaticSignature()};
	const TCHAR* Kinds[] = {TEXT("Actor"), TEXT("Byte"), TEXT("Float"), TEXT("Int"), TEXT("Int64"), TEXT("Name"), TEXT("Object"),
		TEXT("String"), TEXT("Vector")};
	for (int32 I = 0; I < 18; ++I)
	{
		const bool bSort = I % 2 == 1;
		const FString Expected =
			FString(TEXT("/Script/SortPlugin.")) + Kinds[I / 2] + (bSort ? TEXT("SortDelegate") : TEXT("FilterDelegate")) + TEXT("__DelegateSignature");
		// The reflected name drops the F of the C++ type and gains a suffix, as in
		// ByteSortDelegate__DelegateSignature.
		EXPECT_EQ(Signatures[I]->GetPathName(), Expected);
		const TArray<FProperty*> Parameters = Signatures[I]->GetParameters();
		ASSERT_EQ(Parameters.Num(), bSort ? 3 : 2) << Expected.ToUTF8();
		EXPECT_EQ(Parameters[0]->GetFName(), bSort ? FName("A") : FName("Value"));
		EXPECT_EQ(Parameters.Last()->GetFName(), FName("Result"));
		EXPECT_TRUE(Parameters.Last()->HasAnyPropertyFlags(CPF_OutParm));
		// Strings come by value, the numbers, names and vectors as constant references.
		const bool bByValue = I / 2 == 0 || I / 2 == 6 || I / 2 == 7;
		// Kinds 0, 6 and 7 are Actor, Object and String; the first two are plain pointers, so they
		// carry no const flag either.
		EXPECT_EQ(Parameters[0]->HasAnyPropertyFlags(CPF_ConstParm), !bByValue) << Expected.ToUTF8();
	}
}
