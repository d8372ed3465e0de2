/*
 * Gives reflected properties their run-time behaviour: walking field ownership, comparing and
 * copying values through untyped pointers, naming their C++ type, and turning values into text and
 * back. Text import and export recurse through the property tree, so a struct or array writes its
 * brackets and separators and hands each member or element to that property with PPF_Delimited. An
 * import method takes a position in the buffer and returns the position just past what it
 * consumed, or null on failure, which is how nested parsers hand over to one another. Container
 * properties own their inner properties and reach the stored data through type-erased operations
 * objects, which the script helpers wrap with bounds checks.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ObjectInternals.h"

// ---- fields ----
FFieldClass* FField::StaticClass()
{
	// A function-local static is built on the first call, so the class object is ready whichever
	// file's static initialisers ask for it first.
	static FFieldClass Class(TEXT("Field"), nullptr);
	return &Class;
}

KESTO_IMPLEMENT_FIELD(FProperty)
KESTO_IMPLEMENT_FIELD(FNumericProperty)
KESTO_IMPLEMENT_FIELD(FInt8Property)
KESTO_IMPLEMENT_FIELD(FInt16Property)
KESTO_IMPLEMENT_FIELD(FIntProperty)
KESTO_IMPLEMENT_FIELD(FInt64Property)
KESTO_IMPLEMENT_FIELD(FUInt16Property)
KESTO_IMPLEMENT_FIELD(FUInt32Property)
KESTO_IMPLEMENT_FIELD(FUInt64Property)
KESTO_IMPLEMENT_FIELD(FFloatProperty)
KESTO_IMPLEMENT_FIELD(FDoubleProperty)
KESTO_IMPLEMENT_FIELD(FByteProperty)
KESTO_IMPLEMENT_FIELD(FBoolProperty)
KESTO_IMPLEMENT_FIELD(FEnumProperty)
KESTO_IMPLEMENT_FIELD(FStrProperty)
KESTO_IMPLEMENT_FIELD(FNameProperty)
KESTO_IMPLEMENT_FIELD(FTextProperty)
KESTO_IMPLEMENT_FIELD(FStructProperty)
KESTO_IMPLEMENT_FIELD(FObjectPropertyBase)
KESTO_IMPLEMENT_FIELD(FObjectProperty)
KESTO_IMPLEMENT_FIELD(FClassProperty)
KESTO_IMPLEMENT_FIELD(FWeakObjectProperty)
KESTO_IMPLEMENT_FIELD(FSoftObjectProperty)
KESTO_IMPLEMENT_FIELD(FSoftClassProperty)
KESTO_IMPLEMENT_FIELD(FArrayProperty)
KESTO_IMPLEMENT_FIELD(FSetProperty)
KESTO_IMPLEMENT_FIELD(FMapProperty)
KESTO_IMPLEMENT_FIELD(FDelegateProperty)
KESTO_IMPLEMENT_FIELD(FMulticastDelegateProperty)
KESTO_IMPLEMENT_FIELD(FMulticastInlineDelegateProperty)

UStruct* FField::GetOwnerStruct() const
{
	// An inner property is owned by another field, so the walk climbs field by field until it
	// meets a UObject. For the element of an array member that means element, array property, then
	// struct. The first UObject ends the search, and the result is null if it is not a UStruct.
	for (FFieldVariant O = Owner; O.IsValid();)
	{
		if (O.IsUObject())
		{
			return Cast<UStruct>(O.ToUObject());
		}
		O = O.ToField()->Owner;
	}
	return nullptr;
}

UClass* FField::GetOwnerClass() const
{
	UStruct* S = GetOwnerStruct();
	// The search starts with the struct itself, so a direct member of a class finds that class at
	// once, while a parameter of a function goes on through the function's outers.
	for (UObject* O = S; O; O = O->GetOuter())
	{
		if (UClass* C = Cast<UClass>(O))
		{
			return C;
		}
	}
	return nullptr;
}

UObject* FField::GetOwnerUObject() const
{
	return GetOwnerStruct();
}

FString FField::GetPathName() const
{
	const UStruct* S = GetOwnerStruct();
	// Containers between the field and its struct are left out of the path: an array's element
	// property gives "StructPath:ElementName". Without an owning struct only the bare name
	// remains.
	return (S ? S->GetPathName() + TEXT(":") : FString()) + GetName();
}

FString FField::GetFullName() const
{
	return GetClass()->GetName() + TEXT(" ") + GetPathName();
}

FString FField::GetMetaData(FName Key) const
{
	// A missing key and a key with an empty value look the same to the caller, since both give an
	// empty string.
	const FString* Found = MetaData.Find(Key);
	return Found ? *Found : FString();
}

// ---- FProperty ----
FProperty::FProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize, int32 InAlignment)
	: FField(InOwner, InName), ElementSize(InElementSize), PropertyFlags(InFlags), Offset_Internal(InOffset), Alignment(InAlignment)
{
}

// Handles all ArrayDim elements of a fixed-size array member. ArrayDim counts elements of the
// member itself and has nothing to do with the length of a dynamic array value.
void FProperty::InitializeValue(void* Dest) const
{
	InitializeValueInternal(Dest, ArrayDim);
}

void FProperty::DestroyValue(void* Dest) const
{
	DestroyValueInternal(Dest, ArrayDim);
}

void FProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
	// Self-copy is filtered out here because CopyValuesInternal may use memcpy, as FEnumProperty
	// does, and memcpy must not be given overlapping ranges.
	if (Dest != Src)
	{
		CopyValuesInternal(Dest, Src, ArrayDim);
	}
}

void FProperty::CopySingleValue(void* Dest, const void* Src) const
{
	if (Dest != Src)
	{
		CopyValuesInternal(Dest, Src, 1);
	}
}

// Destroys before initializing, so that whatever the old value holds is released before its memory
// is reused. Dest must already contain a live value.
void FProperty::ClearValue(void* Dest) const
{
	DestroyValueInternal(Dest, ArrayDim);
	InitializeValueInternal(Dest, ArrayDim);
}

// Fallback for types without a hash of their own. A constant agrees with equality, but puts all
// values in the same bucket.
uint32 FProperty::GetValueTypeHash(const void* Src) const
{
	(void)Src;
	return 0;
}

// Compares the field class alone. Overrides call this first and cast Other to their own type only
// after it succeeds, so the order of their && operands matters; it also filters out a null Other.
bool FProperty::SameType(const FProperty* Other) const
{
	return Other && GetClass() == Other->GetClass();
}

void FProperty::ExportTextItem_Direct(FString& ValueStr, const void*, const void*, UObject*, int32, UObject*) const
{
	(void)ValueStr;
}

// The base type has no text form, so import reports failure, while the export above appends
// nothing.
const TCHAR* FProperty::ImportText_Direct(const TCHAR*, void*, UObject*, int32) const
{
	return nullptr;
}

// ---- numbers ----
namespace
{
	// Passes null through, so a caller may test the pointer after skipping. Line breaks are not
	// skipped, just spaces and tabs.
	const TCHAR* SkipSpaces(const TCHAR* Buffer)
	{
		while (Buffer && (*Buffer == TEXT(' ') || *Buffer == TEXT('\t')))
		{
			++Buffer;
		}
		return Buffer;
	}

	// The longest prefix of Buffer that reads as a number, in ASCII.
	std::string NumberPrefix(const TCHAR* Buffer, int32& OutLen)
	{
		std::string Text;
		int32 I = 0;
		auto At = [&](int32 K) { return Buffer[K]; };
		if (At(I) == TEXT('+') || At(I) == TEXT('-'))
		{
			Text.push_back(static_cast<char>(At(I++)));
		}
		// Digits on either side of the point are enough, so "5." and ".5" both count as numbers,
		// while "-" and "." alone do not.
		bool bDigits = false;
		while (At(I) >= TEXT('0') && At(I) <= TEXT('9'))
		{
			Text.push_back(static_cast<char>(At(I++)));
			bDigits = true;
		}
		if (At(I) == TEXT('.'))
		{
			Text.push_back('.');
			++I;
			while (At(I) >= TEXT('0') && At(I) <= TEXT('9'))
			{
				Text.push_back(static_cast<char>(At(I++)));
				bDigits = true;
			}
		}
		if (bDigits && (At(I) == TEXT('e') || At(I) == TEXT('E')))
		{
			// The exponent is read ahead with J and accepted only if a digit follows. For "12e" or
			// "12e+" the prefix stays "12" with length 2, and the rest is left to the caller;
			// "12e+3" is taken whole with length 5.
			int32 J = I + 1;
			std::string Exp = "e";
			if (At(J) == TEXT('+') || At(J) == TEXT('-'))
			{
				Exp.push_back(static_cast<char>(At(J++)));
			}
			if (At(J) >= TEXT('0') && At(J) <= TEXT('9'))
			{
				while (At(J) >= TEXT('0') && At(J) <= TEXT('9'))
				{
					Exp.push_back(static_cast<char>(At(J++)));
				}
				Text += Exp;
				I = J;
			}
		}
		// Without a digit the length goes back to 0, even if a sign or point was passed, so the
		// length and the empty text agree.
		OutLen = bDigits ? I : 0;
		return bDigits ? Text : std::string();
	}
}

FString KestoReflection::NumberToString(int64 Value)
{
	return FString(std::to_string(Value).c_str());
}

FString KestoReflection::NumberToString(uint64 Value)
{
	return FString(std::to_string(Value).c_str());
}

FString KestoReflection::NumberToString(float Value)
{
	return FString::SanitizeFloat(Value);
}

FString KestoReflection::NumberToString(double Value)
{
	return FString::SanitizeFloat(Value);
}

// Reads one number from the start of Text and offers it in several forms. Integer text sets the
// signed, unsigned and floating results; text with a point or exponent sets just OutFloat. When it
// returns false, none of the outputs has been touched.
bool KestoReflection::ParseNumber(const TCHAR* Text, int64& OutSigned, uint64& OutUnsigned, double& OutFloat, bool& bOutIsFloat)
{
	if (!Text)
	{
		return false;
	}
	int32 Len = 0;
	const std::string Number = NumberPrefix(SkipSpaces(Text), Len);
	if (Number.empty())
	{
		return false;
	}
	// The spelling decides and not the value, so "3.0" and "3e0" are floating although they are
	// whole numbers.
	bOutIsFloat = Number.find_first_of(".eE") != std::string::npos;
	errno = 0;
	OutFloat = std::strtod(Number.c_str(), nullptr);
	if (!bOutIsFloat)
	{
		// strtoll and strtoull set errno on overflow but do not clear it on success, so it must be
		// zero before the call for the ERANGE test to mean anything.
		errno = 0;
		// The sign picks the parser so that the full range of both types can be read. "-1" gives
		// signed -1 and unsigned 18446744073709551615; "18446744073709551615" gives the same pair
		// by the other branch. One past that sets ERANGE and is reported as floating.
		if (Number[0] == '-')
		{
			OutSigned = std::strtoll(Number.c_str(), nullptr, 10);
			OutUnsigned = static_cast<uint64>(OutSigned);
		}
		else
		{
			OutUnsigned = std::strtoull(Number.c_str(), nullptr, 10);
			OutSigned = static_cast<int64>(OutUnsigned);
		}
		if (errno == ERANGE)
		{
			// Beyond 64 bits: keep the magnitude as a floating value.
			bOutIsFloat = true;
		}
	}
	return true;
}

void FNumericProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	ValueStr += GetNumericPropertyValueToString(PropertyValue);
}

const TCHAR* FNumericProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32) const
{
	Buffer = SkipSpaces(Buffer);
	int32 Len = 0;
	// The prefix is scanned here to reject text that is no number and to learn how far to advance;
	// the conversion itself is left to SetNumericPropertyValueFromString. Text after the number,
	// such as a ',' or ')', stays for the caller.
	if (!Buffer || NumberPrefix(Buffer, Len).empty())
	{
		return nullptr;
	}
	SetNumericPropertyValueFromString(PropertyPtr, Buffer);
	return Buffer + Len;
}

FString FByteProperty::GetCPPType(FString*, uint32) const
{
	// A byte may carry an enumeration, and then its C++ type is the wrapper around that
	// enumeration instead of a plain uint8.
	return Enum ? FString(TEXT("TEnumAsByte<")) + Enum->CppType + TEXT(">") : FString(TEXT("uint8"));
}

bool FByteProperty::SameType(const FProperty* Other) const
{
	// Two byte properties with different enumerations differ, and so do a plain byte and an
	// enumeration byte, where one of the pointers is null.
	return FProperty::SameType(Other) && static_cast<const FByteProperty*>(Other)->Enum == Enum;
}

void FByteProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
	int32 PortFlags, UObject* ExportRootScope) const
{
	const uint8 Value = *static_cast<const uint8*>(PropertyValue);
	FString Name;
	// A value without an enumeration entry falls through to the numeric export, so it is still
	// written, as a number.
	if (Enum && Enum->FindNameStringByValue(Name, Value))
	{
		ValueStr += Name;
		return;
	}
	TProperty_Numeric<uint8>::ExportTextItem_Direct(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

namespace
{
	// An identifier-like word (enumeration names, "None", "True").
	FString ReadWord(const TCHAR*& Buffer)
	{
		// Moves the caller's Buffer past the word. The ':' is part of a word so that scoped names
		// such as "EColor::Red" are read whole.
		FString Word;
		while (*Buffer && (FChar::IsAlnum(*Buffer) || *Buffer == TEXT('_') || *Buffer == TEXT(':')))
		{
			Word.AppendChar(*Buffer++);
		}
		return Word;
	}

	// Accepts an entry name or a number that is a valid value of the enumeration. Enum must not be
	// null. OutValue is written only on success, and the result points just past the text that was
	// used.
	const TCHAR* ImportEnumValue(const UEnum* Enum, const TCHAR* Buffer, int64& OutValue)
	{
		Buffer = SkipSpaces(Buffer);
		// Digits also count as word characters, so "3" is first tried as a name and has moved
		// Buffer. The numeric attempt therefore begins again from Start, which also covers "-1",
		// where the word is empty.
		const TCHAR* Start = Buffer;
		const FString Word = ReadWord(Buffer);
		if (!Word.IsEmpty())
		{
			const int32 Index = Enum->GetIndexByNameString(Word);
			if (Index != INDEX_NONE)
			{
				OutValue = Enum->GetValueByIndex(Index);
				return Buffer;
			}
		}
		int64 S = 0;
		uint64 U = 0;
		double F = 0;
		bool bFloat = false;
		int32 Len = 0;
		// Floating spellings and integers beyond 64 bits are turned down through bFloat, and so is
		// a number that the enumeration does not contain.
		if (!NumberPrefix(Start, Len).empty() && KestoReflection::ParseNumber(Start, S, U, F, bFloat) && !bFloat && Enum->IsValidEnumValue(S))
		{
			OutValue = S;
			return Start + Len;
		}
		return nullptr;
	}
}

const TCHAR* FByteProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const
{
	// With an enumeration the text must pass ImportEnumValue; there is no fallback to a plain
	// number, so a value outside the enumeration fails and leaves the byte as it was.
	if (Enum)
	{
		int64 Value = 0;
		const TCHAR* End = ImportEnumValue(Enum, Buffer, Value);
		if (End)
		{
			*static_cast<uint8*>(PropertyPtr) = static_cast<uint8>(Value);
		}
		return End;
	}
	return TProperty_Numeric<uint8>::ImportText_Direct(Buffer, PropertyPtr, OwnerObject, PortFlags);
}

// ---- bool ----
FBoolProperty::FBoolProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset)
	: FProperty(InOwner, InName, static_cast<EPropertyFlags>(InFlags | CPF_ZeroConstructor | CPF_IsPlainOldData | CPF_NoDestructor
		| CPF_HasGetValueTypeHash), InOffset, sizeof(bool), alignof(bool))
{
	SetNativeTypeId(KestoTypeId<bool>());
}

bool FBoolProperty::Identical(const void* A, const void* B, uint32) const
{
	// A null B stands for the default value, which is false for a bool. Other Identical methods in
	// these types use the same convention.
	return GetPropertyValue(A) == (B ? GetPropertyValue(B) : false);
}

void FBoolProperty::InitializeValueInternal(void* Dest, int32 Count) const
{
	// Elements are addressed one byte apart, here and in the copy below, which relies on
	// sizeof(bool) being 1.
	for (int32 I = 0; I < Count; ++I)
	{
		static_cast<uint8*>(Dest)[I] = 0;
	}
}

void FBoolProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 I = 0; I < Count; ++I)
	{
		SetPropertyValue(static_cast<uint8*>(Dest) + I, GetPropertyValue(static_cast<const uint8*>(Src) + I));
	}
}

void FBoolProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	ValueStr += GetPropertyValue(PropertyValue) ? TEXT("True") : TEXT("False");
}

// Accepts True, Yes and 1, or False, No and 0, with the words in either case. The whole word must
// match, so "Truely" fails, while "True,B=1" stops at the comma and returns a pointer to it. The
// property is not written when nothing matches.
const TCHAR* FBoolProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32) const
{
	Buffer = SkipSpaces(Buffer);
	const TCHAR* Start = Buffer;
	FString Word = ReadWord(Buffer);
	if (Word.IsEmpty() && (*Start == TEXT('0') || *Start == TEXT('1')))
	{
		Word.AppendChar(*Start);
		Buffer = Start + 1;
	}
	if (Word.Equals(TEXT("True"), ESearchCase::IgnoreCase) || Word.Equals(TEXT("Yes"), ESearchCase::IgnoreCase) || Word == TEXT("1"))
	{
		SetPropertyValue(PropertyPtr, true);
		return Buffer;
	}
	if (Word.Equals(TEXT("False"), ESearchCase::IgnoreCase) || Word.Equals(TEXT("No"), ESearchCase::IgnoreCase) || Word == TEXT("0"))
	{
		SetPropertyValue(PropertyPtr, false);
		return Buffer;
	}
	return nullptr;
}

// ---- enumerations ----
FEnumProperty::FEnumProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UEnum* InEnum,
	FNumericProperty* InUnderlying)
	: FProperty(InOwner, InName, static_cast<EPropertyFlags>(InFlags | CPF_ZeroConstructor | CPF_IsPlainOldData | CPF_NoDestructor
		| CPF_HasGetValueTypeHash), InOffset, InUnderlying->ElementSize, InUnderlying->GetMinAlignment()),
	  Enum(InEnum), UnderlyingProp(InUnderlying)
{
	// InUnderlying must not be null: the initializer list has already taken its size and
	// alignment. This property becomes its owner, so that owner walks pass through here, and
	// deletes it in the destructor.
	UnderlyingProp->SetOwner(this);
}

FEnumProperty::~FEnumProperty()
{
	delete UnderlyingProp;
}

bool FEnumProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	// Storage is that of the underlying number, so comparing and hashing are passed on to it,
	// including a null B.
	return UnderlyingProp->Identical(A, B, PortFlags);
}

uint32 FEnumProperty::GetValueTypeHash(const void* Src) const
{
	return UnderlyingProp->GetValueTypeHash(Src);
}

FString FEnumProperty::GetCPPType(FString*, uint32) const
{
	return Enum ? Enum->CppType : UnderlyingProp->GetCPPType();
}

bool FEnumProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && static_cast<const FEnumProperty*>(Other)->Enum == Enum;
}

void FEnumProperty::InitializeValueInternal(void* Dest, int32 Count) const
{
	// Zero is the initial value whether or not the enumeration has an entry for it. ElementSize
	// comes from the underlying number, so one memset covers the whole fixed array.
	std::memset(Dest, 0, static_cast<size_t>(ElementSize * Count));
}

void FEnumProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	std::memcpy(Dest, Src, static_cast<size_t>(ElementSize * Count));
}

void FEnumProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	// The value is widened to a signed 64-bit integer whatever the underlying width, because the
	// enumeration is searched by int64. The same number is written if no name is found.
	const int64 Value = UnderlyingProp->GetSignedIntPropertyValue(PropertyValue);
	FString Name;
	if (Enum && Enum->FindNameStringByValue(Name, Value))
	{
		ValueStr += Name;
	}
	else
	{
		ValueStr += KestoReflection::NumberToString(Value);
	}
}

const TCHAR* FEnumProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32) const
{
	int64 Value = 0;
	// Without an enumeration there is nothing to check the text against, so the import fails even
	// for a plain number.
	const TCHAR* End = Enum ? ImportEnumValue(Enum, Buffer, Value) : nullptr;
	if (End)
	{
		// Written through the underlying property so that the 64-bit value is stored in the width
		// that the enumeration really has.
		UnderlyingProp->SetIntPropertyValue(PropertyPtr, Value);
	}
	return End;
}

// ---- strings ----
namespace
{
	// A quoted text with \" and \\ escapes; unquoted, the rest of the buffer
	// (inside a structure or array text: up to the next ',' or ')').
	const TCHAR* ImportStringText(const TCHAR* Buffer, FString& Out, int32 PortFlags)
	{
		// Out is emptied first, so it holds just this text; after a failure it may hold the part
		// read so far, and callers must go by the returned pointer.
		Out.Empty();
		if (*Buffer == TEXT('"'))
		{
			++Buffer;
			while (*Buffer && *Buffer != TEXT('"'))
			{
				// A backslash makes the next character literal, whatever it is: \" gives a quote,
				// and \n gives the letter n, not a line break. A backslash right before the end of
				// the buffer is kept as it is, and the missing closing quote then fails the
				// import.
				if (*Buffer == TEXT('\\') && Buffer[1])
				{
					++Buffer;
				}
				Out.AppendChar(*Buffer++);
			}
			if (*Buffer != TEXT('"'))
			{
				return nullptr;
			}
			return Buffer + 1;
		}
		// Unquoted text is allowed to contain ',' and ')' when it stands alone. Inside a
		// containing text those characters belong to the container, so reading stops before them
		// and leaves them unread.
		const bool bDelimited = (PortFlags & PPF_Delimited) != 0;
		while (*Buffer && !(bDelimited && (*Buffer == TEXT(',') || *Buffer == TEXT(')'))))
		{
			Out.AppendChar(*Buffer++);
		}
		return Buffer;
	}

	void ExportStringText(FString& ValueStr, const FString& Value, int32 PortFlags)
	{
		// The quoted form is needed only within another text, where a bare ',' or ')' would end
		// the value early. Escaping mirrors ImportStringText: the value a"b is written as "a\"b"
		// and read back as a"b.
		if (!(PortFlags & PPF_Delimited))
		{
			ValueStr += Value;
			return;
		}
		ValueStr += TEXT("\"");
		for (int32 I = 0; I < Value.Len(); ++I)
		{
			const TCHAR C = Value[I];
			if (C == TEXT('"') || C == TEXT('\\'))
			{
				ValueStr.AppendChar(TEXT('\\'));
			}
			ValueStr.AppendChar(C);
		}
		ValueStr += TEXT("\"");
	}
}

void FStrProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	ExportStringText(ValueStr, *static_cast<const FString*>(PropertyValue), PortFlags);
}

const TCHAR* FStrProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags) const
{
	// Parsed into a local first, so an unclosed quote leaves the property's string untouched. The
	// name and text imports below work the same way.
	FString Value;
	const TCHAR* End = ImportStringText(Buffer, Value, PortFlags);
	if (End)
	{
		*static_cast<FString*>(PropertyPtr) = Value;
	}
	return End;
}

void FNameProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	ExportStringText(ValueStr, static_cast<const FName*>(PropertyValue)->ToString(), PortFlags);
}

const TCHAR* FNameProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags) const
{
	FString Value;
	const TCHAR* End = ImportStringText(Buffer, Value, PortFlags);
	if (End)
	{
		*static_cast<FName*>(PropertyPtr) = FName(Value);
	}
	return End;
}

bool FTextProperty::Identical(const void* A, const void* B, uint32) const
{
	const FText& ValueA = *static_cast<const FText*>(A);
	// The default text is empty, so comparison with a null B becomes a test for emptiness.
	return B ? ValueA.IdenticalTo(*static_cast<const FText*>(B)) : ValueA.IsEmpty();
}

void FTextProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags, UObject*) const
{
	// The text travels as its plain display string, and import builds a new text from that string
	// with FText::FromString.
	ExportStringText(ValueStr, static_cast<const FText*>(PropertyValue)->ToString(), PortFlags);
}

const TCHAR* FTextProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32 PortFlags) const
{
	FString Value;
	const TCHAR* End = ImportStringText(Buffer, Value, PortFlags);
	if (End)
	{
		*static_cast<FText*>(PropertyPtr) = FText::FromString(Value);
	}
	return End;
}

// ---- structures ----
FStructProperty::FStructProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UScriptStruct* InStruct)
	: FProperty(InOwner, InName, InFlags, InOffset, InStruct->GetStructureSize(), InStruct->GetMinAlignment()), Struct(InStruct)
{
	// Traits of the struct are carried over to the property, so code that looks at the property's
	// flags need not ask the struct. InStruct must not be null, as its size and alignment were
	// read in the initializer list.
	uint64 Flags = 0;
	if (InStruct->StructFlags & STRUCT_IsPlainOldData) { Flags |= CPF_IsPlainOldData; }
	if (InStruct->StructFlags & STRUCT_NoDestructor) { Flags |= CPF_NoDestructor; }
	if (InStruct->HasStructTypeHash()) { Flags |= CPF_HasGetValueTypeHash; }
	SetPropertyFlags(Flags);
}

bool FStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	if (B)
	{
		return Struct->CompareScriptStruct(A, B, PortFlags);
	}
	// Against the default value.
	std::vector<uint8> Default(static_cast<size_t>(std::max(1, ElementSize)));
	// The raw buffer becomes a real default instance only through InitializeStruct, and
	// DestroyStruct must end it, because the vector frees bytes and runs no member destructors.
	// The size is at least 1, so data() points to real storage even for an ElementSize of 0.
	Struct->InitializeStruct(Default.data());
	const bool bSame = Struct->CompareScriptStruct(A, Default.data(), PortFlags);
	Struct->DestroyStruct(Default.data());
	return bSame;
}

uint32 FStructProperty::GetValueTypeHash(const void* Src) const
{
	return Struct->GetStructTypeHash(Src);
}

FString FStructProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("F")) + Struct->GetName();
}

bool FStructProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && static_cast<const FStructProperty*>(Other)->Struct == Struct;
}

bool FStructProperty::ContainsObjectReference() const
{
	// Nested structs answer through the same method, so one reference at any depth is enough for a
	// yes.
	for (TFieldIterator<FProperty> It(Struct); It; ++It)
	{
		if (It->ContainsObjectReference())
		{
			return true;
		}
	}
	return false;
}

void FStructProperty::ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const
{
	for (TFieldIterator<FProperty> It(Struct); It; ++It)
	{
		// Members without references are skipped before any address is worked out. Each element of
		// a fixed-size array member is visited on its own, since the member's method handles a
		// single value.
		if (It->ContainsObjectReference())
		{
			for (int32 I = 0; I < It->ArrayDim; ++I)
			{
				It->ClearDeadReferences(It->ContainerPtrToValuePtr<void>(Value, I), IsDead);
			}
		}
	}
}

void FStructProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent, int32,
	UObject* ExportRootScope) const
{
	// An export hook on the struct replaces the generic form completely, brackets included.
	if (UScriptStruct::FExportTextFunc Hook = Struct->GetExportTextHook())
	{
		Hook(ValueStr, PropertyValue);
		return;
	}
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (TFieldIterator<FProperty> It(Struct); It; ++It)
	{
		// Each element of a fixed-size array member is written as an entry of its own. A plain
		// member gives "A=1"; a member B of dimension 2 gives "B(0)=1,B(1)=2", the index form that
		// ImportText_Direct reads back.
		for (int32 I = 0; I < It->ArrayDim; ++I)
		{
			ValueStr += bFirst ? TEXT("") : TEXT(",");
			bFirst = false;
			ValueStr += It->GetName();
			if (It->ArrayDim > 1)
			{
				ValueStr += FString::Printf(TEXT("(%d)"), I);
			}
			ValueStr += TEXT("=");
			// PPF_Delimited makes nested strings quote themselves, which keeps their commas and
			// brackets apart from those of the struct. The default pointer is null, so members
			// equal to their default are still written.
			It->ExportTextItem_Direct(ValueStr, It->ContainerPtrToValuePtr<void>(PropertyValue, I), nullptr, Parent, PPF_Delimited,
				ExportRootScope);
		}
	}
	ValueStr += TEXT(")");
}

// Reads "(Name=Value,...)" with the members in any order. Values go straight into PropertyPtr as
// they are read, and members not mentioned keep the value they had, so the struct must be
// initialized before the call.
const TCHAR* FStructProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32) const
{
	Buffer = SkipSpaces(Buffer);
	if (UScriptStruct::FImportTextFunc Hook = Struct->GetImportTextHook())
	{
		// The hook gets text in the struct's own format. Text that opens with '(' is read member
		// by member even when a hook exists, so the generic form works for all structs.
		if (*Buffer != TEXT('('))
		{
			return Hook(Buffer, PropertyPtr);
		}
	}
	if (*Buffer++ != TEXT('('))
	{
		return nullptr;
	}
	for (;;)
	{
		Buffer = SkipSpaces(Buffer);
		// Ends both "()" and a list whose last entry was followed by a comma, as in "(A=1,)".
		if (*Buffer == TEXT(')'))
		{
			return Buffer + 1;
		}
		FString Name;
		// Stops at '(' as well as '=', because an index may stand between the name and the value.
		// For "B(1)=3" the name is "B" and the index is read next.
		while (*Buffer && *Buffer != TEXT('=') && *Buffer != TEXT('(') && *Buffer != TEXT(',') && *Buffer != TEXT(')'))
		{
			Name.AppendChar(*Buffer++);
		}
		int32 Index = 0;
		if (*Buffer == TEXT('('))
		{
			Index = 0;
			++Buffer;
			while (*Buffer >= TEXT('0') && *Buffer <= TEXT('9'))
			{
				// Builds the index digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. Empty
				// brackets count as index 0.
				Index = Index * 10 + (*Buffer++ - TEXT('0'));
			}
			if (*Buffer++ != TEXT(')'))
			{
				return nullptr;
			}
		}
		// FNAME_Find looks the name up without registering it, so misspelt members in a text do
		// not add entries to the name table.
		FProperty* Field = Struct->FindPropertyByName(FName(Name.TrimStartAndEnd(), FNAME_Find));
		// The checks run left to right: the field must exist before its ArrayDim is read, and the
		// '=' is consumed only once the member and index are known to be good.
		if (!Field || Index >= Field->ArrayDim || *Buffer++ != TEXT('='))
		{
			return nullptr;
		}
		Buffer = Field->ImportText_Direct(SkipSpaces(Buffer), Field->ContainerPtrToValuePtr<void>(PropertyPtr, Index), OwnerObject, PPF_Delimited);
		if (!Buffer)
		{
			return nullptr;
		}
		// A comma is consumed here, but a ')' is left for the test at the top of the loop, which
		// is the one place that returns success. Any other character means the member's parser
		// stopped too early.
		Buffer = SkipSpaces(Buffer);
		if (*Buffer == TEXT(','))
		{
			++Buffer;
		}
		else if (*Buffer != TEXT(')'))
		{
			return nullptr;
		}
	}
}

void FStructProperty::InitializeValueInternal(void* Dest, int32 Count) const
{
	Struct->InitializeStruct(Dest, Count);
}

void FStructProperty::DestroyValueInternal(void* Dest, int32 Count) const
{
	Struct->DestroyStruct(Dest, Count);
}

void FStructProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	Struct->CopyScriptStruct(Dest, Src, Count);
}

// ---- object references ----
bool FObjectPropertyBase::SameType(const FProperty* Other) const
{
	// The cast to the shared base is valid once the field classes match, whichever reference type
	// this is.
	return FProperty::SameType(Other) && static_cast<const FObjectPropertyBase*>(Other)->PropertyClass == PropertyClass;
}

FString FObjectPropertyBase::ClassCppName(const UClass* Class) const
{
	if (!Class)
	{
		return FString(TEXT("UObject"));
	}
	// Actors carry 'A', every other object 'U'.
	for (const UClass* C = Class; C; C = C->GetSuperClass())
	{
		// The prefix depends on ancestry: a class Pawn below the native Actor becomes "APawn", and
		// one without Actor among its parents becomes "UPawn". IsNative keeps a non-native class
		// that happens to be called Actor from counting.
		if (C->GetFName() == FName("Actor") && C->IsNative())
		{
			return FString(TEXT("A")) + Class->GetName();
		}
	}
	return FString(TEXT("U")) + Class->GetName();
}

void FObjectPropertyBase::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	const UObject* Object = GetObjectPropertyValue(PropertyValue);
	// A null reference is written as the word None, which the import recognises and turns back
	// into null.
	ValueStr += Object ? Object->GetPathName() : FString(TEXT("None"));
}

namespace
{
	// Reads an object path up to a delimiter of a containing text.
	const TCHAR* ReadPath(const TCHAR* Buffer, FString& Out)
	{
		Out.Empty();
		Buffer = SkipSpaces(Buffer);
		// A quoted path may contain spaces and commas; an unquoted one ends at either of them or
		// at ')'. Empty unquoted text is a failure, while an empty pair of quotes is returned as
		// an empty path.
		if (*Buffer == TEXT('"'))
		{
			return ImportStringText(Buffer, Out, PPF_Delimited);
		}
		while (*Buffer && *Buffer != TEXT(',') && *Buffer != TEXT(')') && *Buffer != TEXT(' '))
		{
			Out.AppendChar(*Buffer++);
		}
		return Out.IsEmpty() ? nullptr : Buffer;
	}
}

const TCHAR* FObjectPropertyBase::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32) const
{
	FString Path;
	const TCHAR* End = ReadPath(Buffer, Path);
	if (!End)
	{
		return nullptr;
	}
	// None has to be tested before the lookup, since it means a null reference and is not the path
	// of an object.
	if (Path.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		SetObjectPropertyValue(PropertyPtr, nullptr);
		return End;
	}
	// The lookup is limited to PropertyClass, so a path to an object of another class is not
	// accepted. A failed lookup returns before the slot is written.
	UObject* Found = StaticFindObject(PropertyClass, nullptr, *Path);
	if (!Found)
	{
		return nullptr;
	}
	SetObjectPropertyValue(PropertyPtr, Found);
	return End;
}

FString FObjectProperty::GetCPPType(FString*, uint32) const
{
	return ClassCppName(PropertyClass) + TEXT("*");
}

void FObjectProperty::ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const
{
	// The slot is a plain pointer that is overwritten in place. The null test comes first, so
	// IsDead is asked about real pointers only.
	UObject** Slot = static_cast<UObject**>(Value);
	if (*Slot && IsDead(*Slot))
	{
		*Slot = nullptr;
	}
}

FClassProperty::FClassProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* InMetaClass)
	: FObjectProperty(InOwner, InName, InFlags, InOffset, UClass::StaticClass()), MetaClass(InMetaClass)
{
}

FString FClassProperty::GetCPPType(FString*, uint32) const
{
	// The wrapper flag separates two spellings of one kind of property: with it the type names the
	// MetaClass, without it the limit is not visible in the C++ type.
	if (HasAnyPropertyFlags(CPF_UObjectWrapper))
	{
		return FString(TEXT("TSubclassOf<")) + ClassCppName(MetaClass) + TEXT(">");
	}
	return FString(TEXT("UClass*"));
}

bool FClassProperty::SameType(const FProperty* Other) const
{
	return FObjectProperty::SameType(Other) && static_cast<const FClassProperty*>(Other)->MetaClass == MetaClass;
}

const TCHAR* FClassProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const
{
	// The base import writes into a temporary, so the MetaClass limit can be tested before the
	// real slot changes. The result can be cast to UClass because the constructor passes
	// UClass::StaticClass() as the class to look for.
	void* Temp = nullptr;
	const TCHAR* End = FObjectProperty::ImportText_Direct(Buffer, &Temp, OwnerObject, PortFlags);
	UClass* Class = static_cast<UClass*>(static_cast<UObject*>(Temp));
	// A null Class comes from the text None and is allowed. A null MetaClass sets no limit.
	if (!End || (Class && MetaClass && !Class->IsChildOf(MetaClass)))
	{
		return nullptr;
	}
	SetObjectPropertyValue(PropertyPtr, Class);
	return End;
}

FString FWeakObjectProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("TWeakObjectPtr<")) + ClassCppName(PropertyClass) + TEXT(">");
}

FString FSoftObjectProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("TSoftObjectPtr<")) + ClassCppName(PropertyClass) + TEXT(">");
}

void FSoftObjectProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) const
{
	const FSoftObjectPtr& Soft = *static_cast<const FSoftObjectPtr*>(PropertyValue);
	// Writes the stored path and does not resolve the object, so a reference to something not
	// loaded keeps its text.
	ValueStr += Soft.IsNull() ? FString(TEXT("None")) : Soft.ToString();
}

const TCHAR* FSoftObjectProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject*, int32) const
{
	FString Path;
	// Unlike the hard reference import, no object is looked up: the path is stored as given, and
	// text naming an object that does not exist still succeeds.
	const TCHAR* End = ReadPath(Buffer, Path);
	if (!End)
	{
		return nullptr;
	}
	*static_cast<FSoftObjectPtr*>(PropertyPtr) =
		Path.Equals(TEXT("None"), ESearchCase::IgnoreCase) ? FSoftObjectPtr() : FSoftObjectPtr(FSoftObjectPath(Path));
	return End;
}

FSoftClassProperty::FSoftClassProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* InMetaClass)
	: FSoftObjectProperty(InOwner, InName, InFlags, InOffset, UClass::StaticClass()), MetaClass(InMetaClass)
{
}

FString FSoftClassProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("TSoftClassPtr<")) + ClassCppName(MetaClass) + TEXT(">");
}

bool FSoftClassProperty::SameType(const FProperty* Other) const
{
	// The base comparison sees UClass on both sides, so only the MetaClass can tell two soft class
	// properties apart.
	return FSoftObjectProperty::SameType(Other) && static_cast<const FSoftClassProperty*>(Other)->MetaClass == MetaClass;
}

// ---- containers ----
void FContainerPropertyBase::InitializeValueInternal(void* Dest, int32 Count) const
{
	// The operations object handles one container at a time, so a fixed-size array of containers
	// is stepped through here. ElementSize is the size of the container object itself, not of the
	// elements it holds.
	for (int32 I = 0; I < Count; ++I)
	{
		ContainerOps->Construct(static_cast<uint8*>(Dest) + I * ElementSize);
	}
}

void FContainerPropertyBase::DestroyValueInternal(void* Dest, int32 Count) const
{
	for (int32 I = 0; I < Count; ++I)
	{
		ContainerOps->Destruct(static_cast<uint8*>(Dest) + I * ElementSize);
	}
}

void FContainerPropertyBase::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 I = 0; I < Count; ++I)
	{
		ContainerOps->Copy(static_cast<uint8*>(Dest) + I * ElementSize, static_cast<const uint8*>(Src) + I * ElementSize);
	}
}

// Turns "the n-th entry" into a slot number, skipping holes. With slots 0 and 2 filled and slot 1
// empty, logical index 1 gives slot 2. The cost grows with the slots passed, so a loop over all
// entries is better written over the slots directly.
int32 FScriptSparseOps::FindInternalIndex(const void* Container, int32 LogicalIndex) const
{
	if (LogicalIndex < 0)
	{
		return INDEX_NONE;
	}
	for (int32 I = 0, Seen = 0; I < GetMaxIndex(Container); ++I)
	{
		// Seen advances only for filled slots, because && does not evaluate the increment for a
		// hole. It is compared before it is raised, so the first entry has logical index 0.
		if (IsValidIndex(Container, I) && Seen++ == LogicalIndex)
		{
			return I;
		}
	}
	return INDEX_NONE;
}

void FScriptSparseOps::RemoveRange(void* Container, int32 Index, int32 Count) const
{
	// Walks upward by the original slot numbers, which relies on RemoveAt leaving later slots
	// where they are. A hole anywhere in the range is an error, not something to skip.
	for (int32 I = Index; I < Index + Count; ++I)
	{
		checkf(IsValidIndex(Container, I), TEXT("Slot %d holds no entry"), I);
		RemoveAt(Container, I);
	}
}

// ---- arrays ----
FArrayProperty::FArrayProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InInner,
	FScriptArrayOps* InOps)
	: FContainerPropertyBase(InOwner, InName, InFlags, InOffset, InOps), Inner(InInner), Ops(InOps)
{
	// The array property takes ownership: the element property reports it as owner and is deleted
	// in the destructor, so it must not be shared with another container.
	Inner->SetOwner(this);
}

FArrayProperty::~FArrayProperty()
{
	delete Inner;
}

bool FArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const int32 NumA = Ops->Num(A);
	// A null B counts as an empty array. DataB is then null as well, but the length test lets just
	// an empty A through, and the loop that would use DataB does not run.
	const int32 NumB = B ? Ops->Num(B) : 0;
	if (NumA != NumB)
	{
		return false;
	}
	// GetData takes a mutable pointer, hence the const_cast; the elements are only read.
	uint8* DataA = Ops->GetData(const_cast<void*>(A));
	uint8* DataB = B ? Ops->GetData(const_cast<void*>(B)) : nullptr;
	for (int32 I = 0; I < NumA; ++I)
	{
		if (!Inner->Identical(DataA + I * Inner->ElementSize, DataB + I * Inner->ElementSize, PortFlags))
		{
			return false;
		}
	}
	return true;
}

FString FArrayProperty::GetCPPType(FString*, uint32) const
{
	// The name is built from the inside out, so an array of plain bytes gives "TArray<uint8>" and
	// nested containers nest their names.
	return FString(TEXT("TArray<")) + Inner->GetCPPType() + TEXT(">");
}

bool FArrayProperty::SameType(const FProperty* Other) const
{
	// Matching containers are not enough; the element types must match too, and that test recurses
	// into nested containers.
	return FProperty::SameType(Other) && Inner->SameType(static_cast<const FArrayProperty*>(Other)->Inner);
}

void FArrayProperty::ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const
{
	uint8* Data = Ops->GetData(Value);
	const int32 Num = Ops->Num(Value);
	for (int32 I = 0; I < Num; ++I)
	{
		Inner->ClearDeadReferences(Data + I * Inner->ElementSize, IsDead);
	}
}

void FArrayProperty::ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent, int32,
	UObject* ExportRootScope) const
{
	FScriptArrayHelper Helper(this, PropertyValue);
	ValueStr += TEXT("(");
	for (int32 I = 0; I < Helper.Num(); ++I)
	{
		ValueStr += I > 0 ? TEXT(",") : TEXT("");
		// Elements are written as delimited text and without a default to compare with, so their
		// number and order survive the round trip.
		Inner->ExportTextItem_Direct(ValueStr, Helper.GetRawPtr(I), nullptr, Parent, PPF_Delimited, ExportRootScope);
	}
	ValueStr += TEXT(")");
}

const TCHAR* FArrayProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32) const
{
	Buffer = SkipSpaces(Buffer);
	if (*Buffer++ != TEXT('('))
	{
		return nullptr;
	}
	// Read into a fresh array so that a failure leaves the value as it was.
	std::vector<uint8> Temp(static_cast<size_t>(ElementSize));
	// The vector supplies raw bytes; Construct makes them an array, and the Destruct at the end
	// must match it. For that reason the loop below leaves by break and not by return.
	Ops->Construct(Temp.data());
	FScriptArrayHelper Helper(this, Temp.data());
	const TCHAR* Result = nullptr;
	for (;;)
	{
		Buffer = SkipSpaces(Buffer);
		// A closing bracket is accepted here only for "()". After a comma an element must follow,
		// so "(1,)" fails for numbers, because the number parser is handed the ')'.
		if (*Buffer == TEXT(')') && Helper.Num() == 0)
		{
			Result = Buffer + 1;
			break;
		}
		// The element is added before it is parsed, since the inner import writes into an existing
		// value.
		const int32 Index = Helper.AddValue();
		Buffer = Inner->ImportText_Direct(Buffer, Helper.GetRawPtr(Index), OwnerObject, PPF_Delimited);
		if (!Buffer)
		{
			break;
		}
		Buffer = SkipSpaces(Buffer);
		if (*Buffer == TEXT(')'))
		{
			Result = Buffer + 1;
			break;
		}
		if (*Buffer++ != TEXT(','))
		{
			break;
		}
	}
	if (Result)
	{
		// Result is set only at a closing bracket, so a partly read list is dropped here and the
		// target keeps its old contents.
		Ops->Copy(PropertyPtr, Temp.data());
	}
	Ops->Destruct(Temp.data());
	return Result;
}

uint8* FScriptArrayHelper::GetRawPtr(int32 Index) const
{
	const int32 Count = Num();
	// Asking for index 0 of an empty array is allowed and gives the data pointer, so code can
	// fetch the start of the storage without testing the length. That pointer must not be read
	// from.
	if (Count == 0 && Index == 0)
	{
		return Property->GetOps().GetData(Array);
	}
	checkf(Index >= 0 && Index < Count, TEXT("Array index out of bounds: %d into an array of size %d"), Index, Count);
	return Property->GetOps().GetData(Array) + Index * ElementSize;
}

int32 FScriptArrayHelper::AddValues(int32 Count)
{
	check(Count >= 0);
	const int32 OldNum = Num();
	// Returns the index of the first new element: adding 2 to an array of 3 resizes it to 5 and
	// returns 3. Pointers from GetRawPtr must be fetched again afterwards, as resizing can move
	// the storage.
	Property->GetOps().Resize(Array, OldNum + Count);
	return OldNum;
}

void FScriptArrayHelper::InsertValues(int32 Index, int32 Count)
{
	// Index may equal the length, which appends at the end.
	checkf(Index >= 0 && Index <= Num() && Count >= 0, TEXT("Insert at %d into an array of size %d"), Index, Num());
	Property->GetOps().Insert(Array, Index, Count);
}

void FScriptArrayHelper::RemoveValues(int32 Index, int32 Count)
{
	// The range may end exactly at the length: with 5 elements, removing 2 at index 3 is allowed,
	// while removing 3 there is not.
	checkf(Index >= 0 && Count >= 0 && Index + Count <= Num(), TEXT("Remove %d at %d from an array of size %d"), Count, Index, Num());
	Property->GetOps().Remove(Array, Index, Count);
}

void FScriptArrayHelper::SwapValues(int32 A, int32 B)
{
	checkf(IsValidIndex(A) && IsValidIndex(B), TEXT("Swap %d and %d in an array of size %d"), A, B, Num());
	Property->GetOps().Swap(Array, A, B);
}

// ---- sets ----
FSetProperty::FSetProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InElementProp,
	FScriptSetOps* InOps)
	: FContainerPropertyBase(InOwner, InName, InFlags, InOffset, InOps), ElementProp(InElementProp), Ops(InOps)
{
	ElementProp->SetOwner(this);
}

FSetProperty::~FSetProperty()
{
	delete ElementProp;
}

bool FSetProperty::Identical(const void* A, const void* B, uint32) const
{
	const int32 NumA = Ops->Num(A);
	if (!B)
	{
		return NumA == 0;
	}
	if (NumA != Ops->Num(B))
	{
		return false;
	}
	void* MutableA = const_cast<void*>(A);
	// With equal counts and no duplicates in a set, finding each element of A in B proves them
	// equal, in whatever order they are stored. The loop runs to GetMaxIndex and not to Num,
	// because holes can push entries to higher slots.
	for (int32 I = 0; I < Ops->GetMaxIndex(A); ++I)
	{
		if (Ops->IsValidIndex(A, I) && Ops->FindElementIndex(B, Ops->GetElementPtr(MutableA, I)) == INDEX_NONE)
		{
			return false;
		}
	}
	return true;
}

FString FSetProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("TSet<")) + ElementProp->GetCPPType() + TEXT(">");
}

bool FSetProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ElementProp->SameType(static_cast<const FSetProperty*>(Other)->ElementProp);
}

uint8* FScriptSetHelper::GetElementPtr(int32 Index) const
{
	// Index is a slot number, so being below the maximum is not enough; the slot must also hold an
	// element.
	checkf(IsValidIndex(Index), TEXT("Set index %d is no element (max index %d)"), Index, GetMaxIndex());
	return Property->GetOps().GetElementPtr(Set, Index);
}

bool FScriptSetHelper::RemoveElement(const void* Element)
{
	// Looks the element up by value and then removes by slot. A missing element is a normal result
	// and gives false.
	const int32 Index = FindElementIndex(Element);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	RemoveAt(Index);
	return true;
}

// ---- maps ----
FMapProperty::FMapProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InKeyProp,
	FProperty* InValueProp, FScriptMapOps* InOps)
	: FContainerPropertyBase(InOwner, InName, InFlags, InOffset, InOps), KeyProp(InKeyProp), ValueProp(InValueProp), Ops(InOps)
{
	// Key and value properties both belong to the map from here on, and the destructor deletes
	// both.
	KeyProp->SetOwner(this);
	ValueProp->SetOwner(this);
}

FMapProperty::~FMapProperty()
{
	delete KeyProp;
	delete ValueProp;
}

bool FMapProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const int32 NumA = Ops->Num(A);
	if (!B)
	{
		return NumA == 0;
	}
	if (NumA != Ops->Num(B))
	{
		return false;
	}
	void* MutableA = const_cast<void*>(A);
	void* MutableB = const_cast<void*>(B);
	for (int32 I = 0; I < Ops->GetMaxIndex(A); ++I)
	{
		if (!Ops->IsValidIndex(A, I))
		{
			continue;
		}
		// Entries are paired by key, as the same key may sit in different slots of the two maps.
		// The key must be found before the values are compared, since J is no usable slot
		// otherwise.
		const int32 J = Ops->FindMapIndexWithKey(B, Ops->GetKeyPtr(MutableA, I));
		if (J == INDEX_NONE || !ValueProp->Identical(Ops->GetValuePtr(MutableA, I), Ops->GetValuePtr(MutableB, J), PortFlags))
		{
			return false;
		}
	}
	return true;
}

FString FMapProperty::GetCPPType(FString*, uint32) const
{
	return FString(TEXT("TMap<")) + KeyProp->GetCPPType() + TEXT(", ") + ValueProp->GetCPPType() + TEXT(">");
}

bool FMapProperty::SameType(const FProperty* Other) const
{
	if (!FProperty::SameType(Other))
	{
		return false;
	}
	const FMapProperty* M = static_cast<const FMapProperty*>(Other);
	return KeyProp->SameType(M->KeyProp) && ValueProp->SameType(M->ValueProp);
}

void FMapProperty::ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const
{
	// Keys are left alone: changing a key in place would break the map's hash.
	if (!ValueProp->ContainsObjectReference())
	{
		return;
	}
	for (int32 I = 0; I < Ops->GetMaxIndex(Value); ++I)
	{
		if (Ops->IsValidIndex(Value, I))
		{
			ValueProp->ClearDeadReferences(Ops->GetValuePtr(Value, I), IsDead);
		}
	}
}

uint8* FScriptMapHelper::GetKeyPtr(int32 Index) const
{
	checkf(IsValidIndex(Index), TEXT("Map index %d is no entry (max index %d)"), Index, GetMaxIndex());
	return Property->GetOps().GetKeyPtr(Map, Index);
}

uint8* FScriptMapHelper::GetValuePtr(int32 Index) const
{
	checkf(IsValidIndex(Index), TEXT("Map index %d is no entry (max index %d)"), Index, GetMaxIndex());
	return Property->GetOps().GetValuePtr(Map, Index);
}

uint8* FScriptMapHelper::FindValueFromKey(const void* KeyPtr) const
{
	const int32 Index = FindMapIndexWithKey(KeyPtr);
	// Null means the key is absent, so a caller can tell that apart from a key with a default
	// value.
	return Index == INDEX_NONE ? nullptr : GetValuePtr(Index);
}

uint8* FScriptMapHelper::FindOrAdd(const void* KeyPtr)
{
	// The operations object returns the slot of the existing or new entry, and the checked
	// accessor turns it into the address of the value.
	return GetValuePtr(Property->GetOps().FindOrAdd(Map, KeyPtr));
}

bool FScriptMapHelper::RemovePair(const void* KeyPtr)
{
	const int32 Index = FindMapIndexWithKey(KeyPtr);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	RemoveAt(Index);
	return true;
}

// ---- delegates ----
namespace
{
	FString DelegateTypeName(const UFunction* Signature)
	{
		if (!Signature)
		{
			return FString(TEXT("FScriptDelegate"));
		}
		FString Name = Signature->GetName();
		// Cuts the name at the signature suffix: "OnHit__DelegateSignature" has it at position 5,
		// so the result is "FOnHit". A name without the suffix is used whole.
		const int32 Suffix = Name.Find(TEXT("__DelegateSignature"), ESearchCase::CaseSensitive);
		return FString(TEXT("F")) + (Suffix == INDEX_NONE ? Name : Name.Left(Suffix));
	}
}

FString FDelegateProperty::GetCPPType(FString*, uint32) const
{
	return DelegateTypeName(SignatureFunction);
}

bool FDelegateProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && static_cast<const FDelegateProperty*>(Other)->SignatureFunction == SignatureFunction;
}

FString FMulticastDelegateProperty::GetCPPType(FString*, uint32) const
{
	// A missing signature is handled here because DelegateTypeName would answer with the
	// single-cast type name.
	return SignatureFunction ? DelegateTypeName(SignatureFunction) : FString(TEXT("FMulticastScriptDelegate"));
}

bool FMulticastDelegateProperty::SameType(const FProperty* Other) const
{
	// Signatures are compared by pointer, so two functions with the same parameters still count as
	// different delegate types.
	return FProperty::SameType(Other) && static_cast<const FMulticastDelegateProperty*>(Other)->SignatureFunction == SignatureFunction;
}
