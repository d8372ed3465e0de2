/*
 * Checks that reflected descriptions of structures, enumerations and functions agree with the C++
 * types, and that values can be read, changed, copied, compared and turned into text through them.
 * Native structures are compared with what the compiler reports, and run-time structures are built
 * property by property, finalized and then used in raw byte buffers. The array, map and set
 * helpers work directly on the container's own memory, so changes made through them show in the
 * native container. Raw buffers follow a fixed order: zero, initialize, use, destroy.
 */
#include <cstddef>

#include <gtest/gtest.h>

#include "Misc/ConfigCacheIni.h"
#include "TestTypes.h"

TEST(StructWalk, NativeStructureFieldsMatchTheDeclaration)
{
	UScriptStruct* Struct = FTestRecord::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("TestRecord")));
	EXPECT_EQ(Struct->GetStructureSize(), static_cast<int32>(sizeof(FTestRecord)));
	EXPECT_EQ(Struct->GetMinAlignment(), static_cast<int32>(alignof(FTestRecord)));

	struct FExpected
	{
		// The reflected name can be longer than the member's: the entry for Speed carries a
		// suffix, while its offset still comes from the plain member.
		const TCHAR* Name;
		size_t Offset;
		// Size of one element, not of the whole member: Fixed has sizeof(float) here and 3 as its
		// ArrayDim.
		size_t Size;
		int32 ArrayDim;
		FFieldClass* Kind;
		// Flags the property must have at least; the loop tests them as a subset, so 0 asks for
		// nothing beyond the access flag.
		uint64 Flags;
	};
	const FExpected Expected[] = {
		{TEXT("bEnabled"), offsetof(FTestRecord, bEnabled), sizeof(bool), 1, FBoolProperty::StaticClass(), CPF_Edit | CPF_BlueprintVisible},
		{TEXT("Small"), offsetof(FTestRecord, Small), sizeof(int8), 1, FInt8Property::StaticClass(), CPF_Edit},
		{TEXT("Speed_12_0123456789ABCDEF0123456789ABCDEF"), offsetof(FTestRecord, Speed), sizeof(double), 1, FDoubleProperty::StaticClass(),
			CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly},
		{TEXT("Tag"), offsetof(FTestRecord, Tag), sizeof(FName), 1, FNameProperty::StaticClass(), CPF_Transient},
		{TEXT("Caption"), offsetof(FTestRecord, Caption), sizeof(FText), 1, FTextProperty::StaticClass(), CPF_Edit},
		{TEXT("Mood"), offsetof(FTestRecord, Mood), sizeof(ETestMood), 1, FEnumProperty::StaticClass(), CPF_Edit},
		{TEXT("Inner"), offsetof(FTestRecord, Inner), sizeof(FTestInner), 1, FStructProperty::StaticClass(), CPF_Edit},
		{TEXT("Numbers"), offsetof(FTestRecord, Numbers), sizeof(TArray<int32>), 1, FArrayProperty::StaticClass(), CPF_Edit},
		{TEXT("Names"), offsetof(FTestRecord, Names), sizeof(TSet<FString>), 1, FSetProperty::StaticClass(), CPF_Edit},
		{TEXT("ByName"), offsetof(FTestRecord, ByName), sizeof(TMap<FName, FTestInner>), 1, FMapProperty::StaticClass(), CPF_Edit},
		{TEXT("Thing"), offsetof(FTestRecord, Thing), sizeof(UTestThing*), 1, FObjectProperty::StaticClass(),
			CPF_PersistentInstance | CPF_ExportObject | CPF_InstancedReference},
		{TEXT("ThingClass"), offsetof(FTestRecord, ThingClass), sizeof(TSubclassOf<UTestThing>), 1, FClassProperty::StaticClass(), CPF_Edit},
		{TEXT("WeakThing"), offsetof(FTestRecord, WeakThing), sizeof(TWeakObjectPtr<UTestThing>), 1, FWeakObjectProperty::StaticClass(), 0},
		{TEXT("Fixed"), offsetof(FTestRecord, Fixed), sizeof(float), 3, FFloatProperty::StaticClass(), CPF_Edit | CPF_Deprecated},
		{TEXT("Big"), offsetof(FTestRecord, Big), sizeof(uint64), 1, FUInt64Property::StaticClass(), CPF_Edit | CPF_ExposeOnSpawn},
	};

	int32 Index = 0;
	for (TFieldIterator<FProperty> It(Struct); It; ++It, ++Index)
	{
		// Stops before the table is read past its end if the structure has more properties than
		// expected.
		ASSERT_LT(Index, static_cast<int32>(std::size(Expected)));
		const FExpected& E = Expected[Index];
		const FProperty* P = *It;
		SCOPED_TRACE(P->GetName().ToUTF8());
		EXPECT_EQ(P->GetName(), FString(E.Name));
		EXPECT_EQ(P->GetOffset_ForInternal(), static_cast<int32>(E.Offset));
		EXPECT_EQ(P->ElementSize, static_cast<int32>(E.Size));
		EXPECT_EQ(P->ArrayDim, E.ArrayDim);
		EXPECT_EQ(P->GetClass(), E.Kind);
		// The given flags, and the access flag every member gets; nothing of another group.
		EXPECT_TRUE(P->HasAllPropertyFlags(E.Flags | CPF_NativeAccessSpecifierPublic));
		EXPECT_FALSE(P->HasAnyPropertyFlags(CPF_Parm | CPF_Config));
	}
	// Catches the opposite case, in which the walk ends early and the last rows of the table were
	// not compared.
	EXPECT_EQ(Index, static_cast<int32>(std::size(Expected)));

	// Kind details the converters rely on.
	const FEnumProperty* Mood = CastField<FEnumProperty>(Struct->FindPropertyByName(FName("Mood")));
	EXPECT_EQ(Mood->GetEnum(), StaticEnum<ETestMood>());
	// The enumeration is stored as a byte, so code that reads the value has to use this property's
	// width and not that of an int.
	EXPECT_EQ(Mood->GetUnderlyingProperty()->GetClass(), FByteProperty::StaticClass());
	const FMapProperty* ByName = CastField<FMapProperty>(Struct->FindPropertyByName(FName("ByName")));
	EXPECT_EQ(ByName->KeyProp->GetClass(), FNameProperty::StaticClass());
	// Key and value are full properties of their own, so the value type can be followed further
	// into its structure.
	EXPECT_EQ(CastField<FStructProperty>(ByName->ValueProp)->Struct, FTestInner::StaticStruct());
	EXPECT_EQ(ByName->GetCPPType(), FString(TEXT("TMap<FName, FTestInner>")));
	EXPECT_EQ(CastField<FClassProperty>(Struct->FindPropertyByName(FName("ThingClass")))->MetaClass, UTestThing::StaticClass());
	EXPECT_TRUE(Struct->FindPropertyByName(FName("Big"))->HasMetaData(FName("ExposeOnSpawn")));
	// An int8 can be created by zeroing, copied as bytes and dropped without a destructor.
	EXPECT_TRUE(Struct->FindPropertyByName(FName("Small"))->HasAllPropertyFlags(CPF_ZeroConstructor | CPF_IsPlainOldData | CPF_NoDestructor));
}

TEST(StructWalk, ValuesThroughPropertiesOfANativeStructure)
{
	UScriptStruct* Struct = FTestRecord::StaticStruct();
	FTestRecord Record;
	Record.Numbers = {1, 2};
	Record.ByName.Add(FName("a"), FTestInner{1, TEXT("one")});
	Record.ByName.Add(FName("b"), FTestInner{2, TEXT("two")});
	// Removing an entry before adding another means that slot order need not be the order of
	// insertion, which the slot walk below has to cope with.
	Record.ByName.Remove(FName("a"));
	Record.ByName.Add(FName("c"), FTestInner{3, TEXT("three")});

	const FArrayProperty* Numbers = CastField<FArrayProperty>(Struct->FindPropertyByName(FName("Numbers")));
	// The helper gets the address of the member inside Record, so its edits change the native
	// array itself.
	FScriptArrayHelper Array(Numbers, Numbers->ContainerPtrToValuePtr<void>(&Record));
	EXPECT_EQ(Array.Num(), 2);
	// New elements start at zero, giving {1, 2, 0, 0}; writing 9 to index 3 then gives {1, 2, 0,
	// 9}.
	Array.AddValues(2);
	*reinterpret_cast<int32*>(Array.GetRawPtr(3)) = 9;
	EXPECT_EQ(Record.Numbers, (TArray<int32>{1, 2, 0, 9}));
	Array.RemoveValues(0, 1);
	EXPECT_EQ(Record.Numbers, (TArray<int32>{2, 0, 9}));

	// Map entries by storage slot, as the map keeps them.
	const FMapProperty* ByName = CastField<FMapProperty>(Struct->FindPropertyByName(FName("ByName")));
	FScriptMapHelper Map(ByName, ByName->ContainerPtrToValuePtr<void>(&Record));
	EXPECT_EQ(Map.Num(), 2);
	EXPECT_EQ(Map.GetMaxIndex(), Record.ByName.GetMaxIndex());
	for (int32 Slot = 0; Slot < Map.GetMaxIndex(); ++Slot)
	{
		const FSetElementId Id = FSetElementId::FromInteger(Slot);
		// Unused slots must be reported alike by both sides, because reading a key or value from
		// one is not allowed.
		ASSERT_EQ(Map.IsValidIndex(Slot), Record.ByName.IsValidId(Id));
		if (Map.IsValidIndex(Slot))
		{
			EXPECT_EQ(*reinterpret_cast<FName*>(Map.GetKeyPtr(Slot)), Record.ByName.Get(Id).Key);
			// Compares addresses and not contents, which shows that the helper points into the map
			// and not at a copy.
			EXPECT_EQ(reinterpret_cast<FTestInner*>(Map.GetValuePtr(Slot)), &Record.ByName.Get(Id).Value);
		}
	}
	const FName KeyC("c");
	EXPECT_EQ(Map.FindMapIndexWithKey(&KeyC), Record.ByName.FindId(KeyC).AsInteger());
	Map.RemoveAt(Map.FindMapIndexWithKey(&KeyC));
	// The entry removed through the helper is gone for the native map as well, so its key lookup
	// was kept in step.
	EXPECT_FALSE(Record.ByName.Contains(KeyC));

	FTestRecord Copy;
	Struct->CopyScriptStruct(&Copy, &Record);
	EXPECT_EQ(Copy.Numbers, Record.Numbers);
	EXPECT_TRUE(Struct->FindPropertyByName(FName("ByName"))->Identical_InContainer(&Copy, &Record));
	// Changes the count of "b" from 2 to 20 in the copy alone, so the comparison below must look
	// into the values and not stop at the keys.
	Copy.ByName.FindOrAdd(FName("b")).Count = 20;
	EXPECT_FALSE(Struct->FindPropertyByName(FName("ByName"))->Identical_InContainer(&Copy, &Record));

	FString Text;
	const FProperty* Mood = Struct->FindPropertyByName(FName("Mood"));
	Mood->ExportTextItem_Direct(Text, Mood->ContainerPtrToValuePtr<void>(&Record), nullptr, nullptr, PPF_None);
	EXPECT_EQ(Text, FString(TEXT("Busy")));
	// The name is accepted without regard to case, and a non-null result means that the text could
	// be read.
	ASSERT_NE(Mood->ImportText_Direct(TEXT("tired"), Mood->ContainerPtrToValuePtr<void>(&Record), nullptr, PPF_None), nullptr);
	EXPECT_EQ(Record.Mood, ETestMood::Tired);
}

TEST(StructWalk, RuntimeStructureLaidOutAndHandledThroughItsProperties)
{
	UScriptStruct* Inner = UScriptStruct::CreateRuntimeStruct(nullptr, FName("RuntimeInner"));
	FProperty* Word = KestoReflection::AddRuntimeProperty<FString>(Inner, FName("Word_3_AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), CPF_Edit);
	// Inner has to be finalized before it becomes a field of another structure, since its size and
	// alignment go into that layout.
	Inner->Finalize();

	UScriptStruct* Struct = UScriptStruct::CreateRuntimeStruct(nullptr, FName("RuntimeRecord"));
	FProperty* Flag = KestoReflection::AddRuntimeProperty<bool>(Struct, FName("Flag_1_BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"), CPF_Edit);
	FProperty* Value = KestoReflection::AddRuntimeProperty<double>(Struct, FName("Value_2_CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"), CPF_Edit);
	FProperty* Names = KestoReflection::AddRuntimeProperty<TArray<FString>>(Struct, FName("Names"), CPF_Edit);
	FProperty* Nested = KestoReflection::AddRuntimeStructProperty(Struct, FName("Nested"), Inner, CPF_Edit);
	FProperty* List = KestoReflection::AddRuntimeStructArrayProperty(Struct, FName("List"), Inner, CPF_Edit);
	Struct->Finalize();

	// Each field at its alignment, in declaration order, names kept as given.
	EXPECT_EQ(Flag->GetOffset_ForInternal(), 0);
	// The bool takes one byte, and the double then moves up to the next multiple of 8; 8 + 8 puts
	// Names at 16.
	EXPECT_EQ(Value->GetOffset_ForInternal(), 8);
	EXPECT_EQ(Names->GetOffset_ForInternal(), 16);
	EXPECT_EQ(Nested->GetOffset_ForInternal(), 16 + static_cast<int32>(sizeof(TArray<FString>)));
	EXPECT_EQ(Struct->GetMinAlignment(), 8);
	// The size is rounded up to the alignment, so that elements lying one behind the other in an
	// array stay aligned.
	EXPECT_EQ(Struct->GetStructureSize() % 8, 0);
	EXPECT_EQ(Struct->GetOwnProperties()[0]->GetName(), FString(TEXT("Flag_1_BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB")));

	// Content's defaults.
	*Value->ContainerPtrToValuePtr<double>(Struct->GetDefaultInstance()) = 4.25;

	TArray<uint8> A;
	TArray<uint8> B;
	A.AddZeroed(Struct->GetStructureSize());
	B.AddZeroed(Struct->GetStructureSize());
	// Zeroed bytes are not yet a valid instance; this step constructs the fields and brings in the
	// defaults, such as 4.25 for Value.
	Struct->InitializeStruct(A.GetData());
	Struct->InitializeStruct(B.GetData());
	EXPECT_EQ(*Value->ContainerPtrToValuePtr<double>(A.GetData()), 4.25);
	EXPECT_TRUE(Struct->CompareScriptStruct(A.GetData(), B.GetData()));

	// Written through the bool property itself, which knows how the flag is stored.
	CastField<FBoolProperty>(Flag)->SetPropertyValue_InContainer(A.GetData(), true);
	Names->ContainerPtrToValuePtr<TArray<FString>>(A.GetData())->Add(TEXT("a long enough string to live on the heap"));
	*Word->ContainerPtrToValuePtr<FString>(Nested->ContainerPtrToValuePtr<void>(A.GetData())) = TEXT("nested text on the heap as well");
	FScriptArrayHelper ListHelper(CastField<FArrayProperty>(List), List->ContainerPtrToValuePtr<void>(A.GetData()));
	ListHelper.AddValues(3);
	*Word->ContainerPtrToValuePtr<FString>(ListHelper.GetRawPtr(2)) = TEXT("third element of a run-time array");
	// Inserting one element at the front moves the text from index 2 to index 3 and makes the
	// count 4.
	ListHelper.InsertValues(0, 1);
	EXPECT_EQ(ListHelper.Num(), 4);
	EXPECT_EQ(*Word->ContainerPtrToValuePtr<FString>(ListHelper.GetRawPtr(3)), FString(TEXT("third element of a run-time array")));
	EXPECT_FALSE(Struct->CompareScriptStruct(A.GetData(), B.GetData()));

	// Has to copy in depth: A and B are destroyed separately below, so a shared string or array
	// would be freed twice.
	Struct->CopyScriptStruct(B.GetData(), A.GetData());
	EXPECT_TRUE(Struct->CompareScriptStruct(A.GetData(), B.GetData()));
	FScriptArrayHelper Copied(CastField<FArrayProperty>(List), List->ContainerPtrToValuePtr<void>(B.GetData()));
	EXPECT_EQ(*Word->ContainerPtrToValuePtr<FString>(Copied.GetRawPtr(3)), FString(TEXT("third element of a run-time array")));

	// Destroying releases every owned block (the sanitizer build checks it).
	Struct->DestroyStruct(A.GetData());
	Struct->DestroyStruct(B.GetData());
}

TEST(Enums, NamesValuesAndDisplayNames)
{
	UEnum* Enum = StaticEnum<ETestMood>();
	EXPECT_EQ(Enum->GetName(), FString(TEXT("ETestMood")));
	EXPECT_EQ(Enum->GetCppForm(), UEnum::ECppForm::EnumClass);
	// Three entries and the hidden _MAX one.
	ASSERT_EQ(Enum->NumEnums(), 4);
	struct FExpected
	{
		const TCHAR* FullName;
		const TCHAR* ShortName;
		int64 Value;
		const TCHAR* DisplayName;
	};
	const FExpected Expected[] = {
		{TEXT("ETestMood::Calm"), TEXT("Calm"), 0, TEXT("Very calm")},
		{TEXT("ETestMood::Busy"), TEXT("Busy"), 4, TEXT("Busy")},
		{TEXT("ETestMood::Tired"), TEXT("Tired"), 5, TEXT("Tired")},
		{TEXT("ETestMood::ETestMood_MAX"), TEXT("ETestMood_MAX"), 6, TEXT("ETestMood_MAX")},
	};
	for (int32 I = 0; I < 4; ++I)
	{
		const FExpected& E = Expected[I];
		EXPECT_EQ(Enum->GetNameByIndex(I).ToString(), FString(E.FullName));
		EXPECT_EQ(Enum->GetNameStringByIndex(I), FString(E.ShortName));
		EXPECT_EQ(Enum->GetValueByIndex(I), E.Value);
		// Index and value differ here, for example index 1 has value 4, so the two must not be
		// used in each other's place.
		EXPECT_EQ(Enum->GetIndexByValue(E.Value), I);
		EXPECT_EQ(Enum->GetDisplayNameTextByValue(E.Value).ToString(), FString(E.DisplayName));
		EXPECT_EQ(Enum->GetValueByName(FName(E.FullName)), E.Value);
	}
	EXPECT_EQ(Enum->GetNameByValue(4), FName("ETestMood::Busy"));
	EXPECT_EQ(Enum->GetNameStringByValue(5), FString(TEXT("Tired")));
	// Short names match in any case unless the caller asks for case-sensitive matching, as the two
	// lines below do.
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("busy")), 4);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("Busy"), EGetByNameFlags::CaseSensitive), 4);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("busy"), EGetByNameFlags::CaseSensitive), INDEX_NONE);
	EXPECT_EQ(Enum->GetValueByNameString(TEXT("Sleepy")), INDEX_NONE);
	// The value 3 lies in the gap between 0 and 4, so being below the maximum does not make a
	// number a member.
	EXPECT_EQ(Enum->GetIndexByValue(3), INDEX_NONE);
	EXPECT_EQ(Enum->GetMaxEnumValue(), 6);
	EXPECT_TRUE(Enum->HasMetaData(TEXT("Hidden"), 3));

	// Content's enumerations carry the designer's display names.
	UUserDefinedEnum* Content = UUserDefinedEnum::CreateRuntimeEnum(nullptr, FName("ContentMood"),
		{FText::FromString(TEXT("Happy")), FText::FromString(TEXT("Sad"))});
	// The internal name is generated from the position, while the designer's text is kept apart as
	// the display name.
	EXPECT_EQ(Content->GetNameByIndex(1), FName("ContentMood::NewEnumerator1"));
	EXPECT_EQ(Content->GetDisplayNameTextByValue(1).ToString(), FString(TEXT("Sad")));
	// Two entries were given, and one more is counted, as with the native enumeration.
	EXPECT_EQ(Content->NumEnums(), 3);
}

TEST(Functions, AnyTypeFunctionReadsTheCallersVariable)
{
	UFunction* Function = UTestLibrary::StaticClass()->FindFunctionByName(FName("ReverseArray"));
	ASSERT_NE(Function, nullptr);
	UObject* Library = UTestLibrary::StaticClass()->GetDefaultObject();

	TArray<FString> Words = {TEXT("a"), TEXT("b"), TEXT("c")};
	// Refers to Words and does not copy it, so the function reverses the caller's own array.
	TFrameVariable<TArray<FString>> WordsArg("Words", Words);
	EXPECT_TRUE(CallFunctionWithFrame(Library, Function, {WordsArg}));
	EXPECT_EQ(Words, (TArray<FString>{TEXT("c"), TEXT("b"), TEXT("a")}));

	TArray<FTestInner> Records = {FTestInner{1, TEXT("x")}, FTestInner{2, TEXT("y")}};
	TFrameVariable<TArray<FTestInner>> RecordsArg("Records", Records);
	EXPECT_TRUE(CallFunctionWithFrame(Library, Function, {RecordsArg}));
	// The same function handles an array of structures, so it has to take the element type from
	// the variable it is given.
	EXPECT_EQ(Records[0].Count, 2);

	// Not an array: the call is abandoned through the frame's flag.
	int32 NotAnArray = 5;
	TFrameVariable<int32> NumberArg("NotAnArray", NotAnArray);
	// The failure comes back as false, and the caller's variable keeps its value.
	EXPECT_FALSE(CallFunctionWithFrame(Library, Function, {NumberArg}));
	EXPECT_EQ(NotAnArray, 5);

	// Through ProcessEvent the declared parameter is the argument.
	struct FParms
	{
		TArray<int32> TargetArray;
	} Parms{{1, 2, 3}};
	Library->ProcessEvent(Function, &Parms);
	EXPECT_EQ(Parms.TargetArray, (TArray<int32>{3, 2, 1}));
}

TEST(BaseStructures, EngineValueTypesAreReflected)
{
	struct FCase
	{
		UScriptStruct* Struct;
		const TCHAR* Name;
		int32 Size;
		// Expected property names in iteration order, joined by commas. The order is the reflected
		// one, which for Color begins with B and for Plane with W.
		const TCHAR* Fields;
	};
	const FCase Cases[] = {
		{StaticStruct<FVector>(), TEXT("Vector"), sizeof(FVector), TEXT("X,Y,Z")},
		{StaticStruct<FVector2D>(), TEXT("Vector2D"), sizeof(FVector2D), TEXT("X,Y")},
		{StaticStruct<FRotator>(), TEXT("Rotator"), sizeof(FRotator), TEXT("Pitch,Yaw,Roll")},
		{StaticStruct<FTransform>(), TEXT("Transform"), sizeof(FTransform), TEXT("Rotation,Translation,Scale3D")},
		{StaticStruct<FLinearColor>(), TEXT("LinearColor"), sizeof(FLinearColor), TEXT("R,G,B,A")},
		{StaticStruct<FColor>(), TEXT("Color"), sizeof(FColor), TEXT("B,G,R,A")},
		{StaticStruct<FDateTime>(), TEXT("DateTime"), sizeof(FDateTime), TEXT("Ticks")},
		{StaticStruct<FPlane>(), TEXT("Plane"), sizeof(FPlane), TEXT("W,X,Y,Z")},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(FString(C.Name).ToUTF8());
		EXPECT_EQ(C.Struct->GetName(), FString(C.Name));
		EXPECT_EQ(C.Struct->GetPackage()->GetName(), FString(TEXT("/Script/CoreUObject")));
		EXPECT_EQ(C.Struct->GetStructureSize(), C.Size);
		FString Fields;
		for (TFieldIterator<FProperty> It(C.Struct); It; ++It)
		{
			// The comma goes in front of each name but the first, so the result has none at the
			// end.
			Fields += (Fields.IsEmpty() ? TEXT("") : TEXT(",")) + It->GetName();
		}
		EXPECT_EQ(Fields, FString(C.Fields));
	}
	// The transform's protected parts are reached at their real offsets.
	FTransform T(FQuat(0.0, 0.0, 1.0, 0.0), FVector(1.0, 2.0, 3.0), FVector(4.0, 5.0, 6.0));
	const FProperty* Scale = StaticStruct<FTransform>()->FindPropertyByName(FName("Scale3D"));
	// The scale is (4, 5, 6), so reading 5 as Y shows that the offset leads to the scale and not
	// to the translation, whose Y is 2.
	EXPECT_EQ(Scale->ContainerPtrToValuePtr<FVector>(&T)->Y, 5.0);
}

TEST(TextForms, StructuresArraysAndOwnForms)
{
	UScriptStruct* Struct = FTestRecord::StaticStruct();
	FTestRecord Record;
	// The label holds quotes, a comma and parentheses, the very characters that give the text form
	// its structure.
	Record.Inner = FTestInner{12, TEXT("say \"hi\", then (go)")};
	Record.Numbers = {4, 5, 6};

	const FProperty* Inner = Struct->FindPropertyByName(FName("Inner"));
	FString Text;
	Inner->ExportTextItem_Direct(Text, Inner->ContainerPtrToValuePtr<void>(&Record), nullptr, nullptr, PPF_None);
	// Quotes inside the value are escaped, while the comma and the parentheses need no escape
	// because they stand between quotes.
	EXPECT_EQ(Text, FString(TEXT("(Count=12,Label=\"say \\\"hi\\\", then (go)\")")));
	FTestInner Back;
	ASSERT_NE(Inner->ImportText_Direct(*Text, &Back, nullptr, PPF_None), nullptr);
	EXPECT_EQ(Back, Record.Inner);
	// A field the structure does not have makes the import fail with null; it is not skipped.
	EXPECT_EQ(Inner->ImportText_Direct(TEXT("(Unknown=1)"), &Back, nullptr, PPF_None), nullptr);

	const FProperty* Numbers = Struct->FindPropertyByName(FName("Numbers"));
	Text.Empty();
	Numbers->ExportTextItem_Direct(Text, Numbers->ContainerPtrToValuePtr<void>(&Record), nullptr, nullptr, PPF_None);
	EXPECT_EQ(Text, FString(TEXT("(4,5,6)")));
	TArray<int32> Parsed = {9};
	// Import replaces the earlier content {9} and accepts spaces around the elements.
	ASSERT_NE(Numbers->ImportText_Direct(TEXT("( 7, 8 )"), &Parsed, nullptr, PPF_None), nullptr);
	EXPECT_EQ(Parsed, (TArray<int32>{7, 8}));
	// A broken text changes nothing.
	EXPECT_EQ(Numbers->ImportText_Direct(TEXT("(1,x)"), &Parsed, nullptr, PPF_None), nullptr);
	EXPECT_EQ(Parsed, (TArray<int32>{7, 8}));

	// A date-time writes its own form and reads it (or ISO 8601) back.
	FStructProperty* DateProp = new FStructProperty(nullptr, FName("When"), CPF_None, 0, StaticStruct<FDateTime>());
	const FDateTime When(2024, 1, 31, 10, 20, 30);
	Text.Empty();
	DateProp->ExportTextItem_Direct(Text, &When, nullptr, nullptr, PPF_None);
	EXPECT_EQ(Text, When.ToString());
	FDateTime Read;
	ASSERT_NE(DateProp->ImportText_Direct(*Text, &Read, nullptr, PPF_None), nullptr);
	EXPECT_EQ(Read, When);
	// The ISO text names the same moment, so it must read back as the same value.
	ASSERT_NE(DateProp->ImportText_Direct(TEXT("2024-01-31T10:20:30Z"), &Read, nullptr, PPF_None), nullptr);
	EXPECT_EQ(Read, When);
	// Created without an owner, so this test has to delete it.
	delete DateProp;
}

TEST(Config, DefaultObjectReadsItsConfiguration)
{
	// Serves as the key under which the settings are stored; the content comes from the string
	// below and not from a file on disk.
	const FString File = FString(TEXT(KESTO_BINARY_DIR)) + TEXT("/CoreUObjectTestsGame.ini");
	GConfig->LoadFromString(File, FString(TEXT("[/Script/KestoTests.TestSettings]\n"
											  "StylePath=\"/Game/Styles/Main\"\n"
											  "Retries=not a number\n"
											  "+Servers=alpha\n"
											  "+Servers=beta\n"
											  "Offset=(X=1,Y=2.5,Z=-3)\n"
											  "NotConfig=7\n")));
	UTestSettings* Settings = NewObject<UTestSettings>();
	// Reads the section named after the class's path from the given file key into this object.
	Settings->LoadConfig(nullptr, *File);
	EXPECT_EQ(Settings->StylePath, FString(TEXT("/Game/Styles/Main")));
	// The text for Retries cannot be read as a number, so the member keeps its earlier value of 3.
	EXPECT_EQ(Settings->Retries, 3);
	EXPECT_EQ(Settings->Servers, (TArray<FString>{TEXT("alpha"), TEXT("beta")}));
	EXPECT_EQ(Settings->Offset, FVector(1.0, 2.5, -3.0));
	// The section holds a value of 7, but loading leaves this member alone, so it stays at 1.
	EXPECT_EQ(Settings->NotConfig, 1);
	// The configuration is shared by the whole process, so the entry is taken out again for the
	// tests that follow.
	GConfig->UnloadFile(File);
	Settings->MarkAsGarbage();
	CollectGarbage();
}

TEST(StructWalk, RuntimeSetsAndMapsKeepTheSparseStorageRules)
{
	UScriptStruct* Value = UScriptStruct::CreateRuntimeStruct(nullptr, FName("RuntimeMapValue"));
	FProperty* Text = KestoReflection::AddRuntimeProperty<FString>(Value, FName("Text"));
	// Needed before Value is used as the map's value type and the set's element type, because
	// their slots are sized from it.
	Value->Finalize();

	UScriptStruct* Holder = UScriptStruct::CreateRuntimeStruct(nullptr, FName("RuntimeMapHolder"));
	FMapProperty* Map = CastField<FMapProperty>(KestoReflection::AddRuntimeField(Holder,
		KestoReflection::MakeRuntimeMapProperty(Holder, FName("ByKey"), KestoReflection::MakeParameter<FString>(FName("ByKey_Key"), CPF_None),
			KestoReflection::MakeStructProperty(nullptr, FName("ByKey"), Value))));
	FSetProperty* Set = CastField<FSetProperty>(KestoReflection::AddRuntimeField(Holder,
		KestoReflection::MakeRuntimeSetProperty(Holder, FName("Unique"), KestoReflection::MakeStructProperty(nullptr, FName("Unique"), Value))));
	Holder->Finalize();

	TArray<uint8> A;
	A.AddZeroed(Holder->GetStructureSize());
	Holder->InitializeStruct(A.GetData());
	FScriptMapHelper Helper(Map, Map->ContainerPtrToValuePtr<void>(A.GetData()));
	// Adds or overwrites one entry and returns its slot, which lets the checks below follow where
	// each key is stored.
	auto Put = [&](const TCHAR* Key, const TCHAR* Payload)
	{
		const FString K(Key);
		// Returns the address of the value, new or existing. The pointer is used at once, since a
		// later addition may move the storage.
		uint8* V = Helper.FindOrAdd(&K);
		*Text->ContainerPtrToValuePtr<FString>(V) = FString(Payload) + TEXT(" with enough text to live on the heap");
		return Helper.FindMapIndexWithKey(&K);
	};
	EXPECT_EQ(Put(TEXT("a"), TEXT("one")), 0);
	EXPECT_EQ(Put(TEXT("b"), TEXT("two")), 1);
	EXPECT_EQ(Put(TEXT("c"), TEXT("three")), 2);
	Helper.RemoveAt(1);
	EXPECT_FALSE(Helper.IsValidIndex(1));
	EXPECT_EQ(Helper.Num(), 2);
	// The maximum index counts slots and not entries: slots 0 and 2 are in use and 1 is a hole, so
	// 3 slots hold 2 entries.
	EXPECT_EQ(Helper.GetMaxIndex(), 3);
	// Translates a position among the valid entries into a slot: position 1 is the second entry,
	// which lies in slot 2 behind the hole.
	EXPECT_EQ(Helper.FindInternalIndex(1), 2);
	// The hole freed last is filled first; the other entries keep their slots.
	EXPECT_EQ(Put(TEXT("d"), TEXT("four")), 1);
	// The key is already there, so its slot is reused and the value overwritten, and the count
	// stays at 3.
	EXPECT_EQ(Put(TEXT("a"), TEXT("uno")), 0);
	EXPECT_EQ(Helper.Num(), 3);
	const FString KeyA(TEXT("a"));
	EXPECT_TRUE(Text->ContainerPtrToValuePtr<FString>(Helper.FindValueFromKey(&KeyA))->StartsWith(TEXT("uno")));

	FScriptSetHelper SetHelper(Set, Set->ContainerPtrToValuePtr<void>(A.GetData()));
	TArray<uint8> Element;
	Element.AddZeroed(Value->GetStructureSize());
	Value->InitializeStruct(Element.GetData());
	*Text->ContainerPtrToValuePtr<FString>(Element.GetData()) = TEXT("same value added twice to a set of content structures");
	EXPECT_EQ(SetHelper.AddElement(Element.GetData()), 0);
	// An equal element is not stored again; the call returns the index of the existing one.
	EXPECT_EQ(SetHelper.AddElement(Element.GetData()), 0);
	EXPECT_EQ(SetHelper.Num(), 1);
	// Strings are the same value without regard to case, as in a TSet<FString>.
	*Text->ContainerPtrToValuePtr<FString>(Element.GetData()) = TEXT("SAME VALUE ADDED TWICE TO A SET OF CONTENT STRUCTURES");
	// Hash and comparison both have to ignore case for this to work, or the element would be
	// looked for in the wrong place.
	EXPECT_EQ(SetHelper.AddElement(Element.GetData()), 0);
	// The set holds its own copy, so the temporary element can be destroyed while the set lives
	// on.
	Value->DestroyStruct(Element.GetData());

	TArray<uint8> B;
	B.AddZeroed(Holder->GetStructureSize());
	Holder->InitializeStruct(B.GetData());
	Holder->CopyScriptStruct(B.GetData(), A.GetData());
	EXPECT_TRUE(Holder->CompareScriptStruct(A.GetData(), B.GetData()));
	FScriptMapHelper Copied(Map, Map->ContainerPtrToValuePtr<void>(B.GetData()));
	// The copy finds the key in the same slot as the source, which also shows that its hash lookup
	// works.
	EXPECT_EQ(Copied.FindMapIndexWithKey(&KeyA), 0);
	// Removes from B alone; the comparison below would still succeed if the two holders shared
	// their storage.
	Copied.RemoveAt(0);
	EXPECT_FALSE(Holder->CompareScriptStruct(A.GetData(), B.GetData()));

	Holder->DestroyStruct(A.GetData());
	Holder->DestroyStruct(B.GetData());
}
