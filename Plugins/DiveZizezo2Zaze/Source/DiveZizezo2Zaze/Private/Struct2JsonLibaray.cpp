/*
 * Turns reflected structures into JSON text and back by walking their properties at run time.
 * StructToJsonString streams fields straight into a JSON writer through FStreamWriter, which hands
 * the rarer kinds of value to FWriter, a second writer that builds JSON value objects; both must
 * give the same text. JsonStringToStruct parses the text into objects first, and FReader then
 * looks up each property's cleaned name in them. Blueprint calls come in through the two exec
 * functions, which find out the structure's type from the script frame. Nesting is bounded by
 * MaxDepth in both directions, and cleaned names are cached per thread.
 */
#include "Struct2JsonLibaray.h"

#include <cmath>
#include <limits>

#include "HAL/UnrealMemory.h"
#include "JsonObjectConverter.h"
#include "JsonObjectWrapper.h"
#include "Math/Color.h"
#include "Misc/DateTime.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/NoExportTypes.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, DiveZizezo2Zaze)

KESTO_IMPLEMENT_CLASS(UStruct2JsonLibaray, DIVEZIZEZO2ZAZE_PACKAGE, CLASS_None)
{
	// The exec functions do the work for Blueprint, because the type of the structure argument is
	// known only when the call is made. The names listed here follow the order in which the exec
	// functions step through the arguments.
	B.CustomThunk<&UStruct2JsonLibaray::Json2Struct>("Json2Struct", &UStruct2JsonLibaray::execJson2Struct, FUNC_BlueprintCallable,
		{"JsonStr", "OutStruct"});
	B.CustomThunk<&UStruct2JsonLibaray::Struct2Json>("Struct2Json", &UStruct2JsonLibaray::execStruct2Json, FUNC_BlueprintCallable,
		{"InStruct", "JsonStr", "bPretty", "bOmitEmpty"});
}

KESTO_IMPLEMENT_CLASS(UWrapperStructProperty, DIVEZIZEZO2ZAZE_PACKAGE, CLASS_None)
{
}

namespace
{
	// The key instanced objects carry their class in; made when the module loads.
	const FString ClassNameKey = TEXT("_ClassName");

	using FInt128 = __int128;

	// The property's kind by its field class: a few pointer compares, where a dynamic_cast
	// across libraries compares type names.
	template <typename T>
	const T* FastCast(const FProperty* Property)
	{
		// Null gives null. Derived classes match too: an FClassProperty passes as an
		// FObjectProperty, so code that wants object references alone tests for FClassProperty as
		// well.
		return Property && Property->GetClass()->IsChildOf(T::StaticClass()) ? static_cast<const T*>(Property) : nullptr;
	}

	// Own fields in declaration order, then the parent's; Visit answers false to stop.
	template <typename VisitType>
	bool ForEachField(const UStruct* Type, VisitType&& Visit)
	{
		// Starts at the most derived type, so where names repeat, the parent's field is the later
		// one.
		for (const UStruct* Level = Type; Level; Level = Level->GetSuperStruct())
		{
			for (const FProperty* Property : Level->GetOwnProperties())
			{
				if (!Visit(Property))
				{
					return false;
				}
			}
		}
		return true;
	}

	// Fields' JSON keys. Cleaning is a function of the name alone, so each thread keeps the
	// names it has cleaned.
	class FCleanedNames
	{
	public:
		// Binds to the cache of the constructing thread, so an instance must be used on that
		// thread.
		FCleanedNames() : Cleaned(ThreadCache()) {}
		const FString& Of(const FProperty* Property)
		{
			const FName Name = Property->GetFName();
			if (const FString* Found = Cleaned.Find(Name))
			{
				return *Found;
			}
			// Cleaning takes several string operations, so each distinct name pays for it once per
			// thread.
			return Cleaned.Add(Name, UStruct2JsonLibaray::CleanPropertyName(Name.ToString()));
		}

	private:
		static TMap<FName, FString>& ThreadCache()
		{
			// Being thread-local, the cache needs no lock.
			thread_local TMap<FName, FString> Cache;
			return Cache;
		}
		TMap<FName, FString>& Cleaned;
	};

	// Also counts fields that will be skipped, so the result is an upper bound, good enough for
	// reserving space.
	int32 CountFields(const UStruct* Type)
	{
		int32 Count = 0;
		for (const UStruct* Level = Type; Level; Level = Level->GetSuperStruct())
		{
			Count += Level->GetOwnProperties().Num();
		}
		return Count;
	}

	// Compares for the exact type; a structure derived from the wrapper is treated as an ordinary
	// one.
	bool IsWrapper(const UStruct* Struct)
	{
		return Struct == FJsonObjectWrapper::StaticStruct();
	}

	// ---- integers: every value saturates at the field's range ----

	struct FIntRange
	{
		// 128 bits hold both the smallest int64 and the largest uint64, so one comparison serves
		// all integer types.
		FInt128 Min;
		FInt128 Max;
	};

	// Answers false and leaves Out as it was when the property is none of the eight integer kinds.
	bool GetIntRange(const FNumericProperty* Property, FIntRange& Out)
	{
		// The argument is there for its type alone: Range(uint8()) gives 0 to 255.
		auto Range = [&Out](auto Tag)
		{
			using T = decltype(Tag);
			Out = FIntRange{std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
			return true;
		};
		const FFieldClass* Class = Property->GetClass();
		if (Class == FIntProperty::StaticClass()) { return Range(int32()); }
		if (Class == FInt64Property::StaticClass()) { return Range(int64()); }
		if (Class == FByteProperty::StaticClass()) { return Range(uint8()); }
		if (Class == FInt8Property::StaticClass()) { return Range(int8()); }
		if (Class == FInt16Property::StaticClass()) { return Range(int16()); }
		if (Class == FUInt16Property::StaticClass()) { return Range(uint16()); }
		if (Class == FUInt32Property::StaticClass()) { return Range(uint32()); }
		if (Class == FUInt64Property::StaticClass()) { return Range(uint64()); }
		return false;
	}

	// Clamps instead of wrapping: 300 stored in a uint8 field becomes 255, and -5 in a uint16
	// field becomes 0.
	void StoreInteger(const FNumericProperty* Property, void* Data, FInt128 Value)
	{
		FIntRange Range{0, 0};
		// A property without an integer range takes the value as a floating-point number.
		if (!GetIntRange(Property, Range))
		{
			Property->SetFloatingPointPropertyValue(Data, static_cast<double>(Value));
			return;
		}
		Value = Value < Range.Min ? Range.Min : (Value > Range.Max ? Range.Max : Value);
		// The two setters split the work by sign: a value above the int64 maximum fits only as
		// unsigned, and a negative one only as signed.
		if (Value < 0)
		{
			Property->SetIntPropertyValue(Data, static_cast<int64>(Value));
		}
		else
		{
			Property->SetIntPropertyValue(Data, static_cast<uint64>(Value));
		}
	}

	// Lies outside the range of all field types, yet is small enough that ten times it still fits
	// in 128 bits.
	constexpr FInt128 WideLimit = static_cast<FInt128>(std::numeric_limits<uint64>::max()) * 4;

	// Decimal digits from Text[Pos] on (after an optional sign), saturating far beyond
	// 64 bits; stops at the first other character.
	FInt128 ReadDecimal(const FString& Text, int32 Pos)
	{
		// "-12abc" gives -12, and a text that does not start with a digit after its sign gives 0.
		bool bNegative = false;
		if (Pos < Text.Len() && (Text[Pos] == TEXT('-') || Text[Pos] == TEXT('+')))
		{
			bNegative = Text[Pos] == TEXT('-');
			++Pos;
		}
		FInt128 Value = 0;
		for (; Pos < Text.Len() && Text[Pos] >= TEXT('0') && Text[Pos] <= TEXT('9'); ++Pos)
		{
			// One more digit can carry the value past the limit, and the digit after that brings
			// it back to the limit. Either way it is far above 64 bits and StoreInteger clamps it.
			Value = Value >= WideLimit ? WideLimit : Value * 10 + (Text[Pos] - TEXT('0'));
		}
		return bNegative ? -Value : Value;
	}

	// "12" is an integer token; "1.0" and "1e3" are not and take the way through a double.
	bool IsIntegerToken(const FString& Text)
	{
		return JsonText::IsNumberToken(Text) && !Text.Contains(TEXT("."), ESearchCase::CaseSensitive) &&
			!Text.Contains(TEXT("e"), ESearchCase::IgnoreCase);
	}

	// A JSON number truncated toward zero, from its digits when it has them.
	FInt128 TruncatedNumber(const FJsonValue& Value)
	{
		FString Digits;
		// Reading the digits keeps 9007199254740993 exact, where a double would round it to
		// 9007199254740992.
		if (Value.Type == EJson::Number && Value.TryGetString(Digits) && IsIntegerToken(Digits))
		{
			return ReadDecimal(Digits, 0);
		}
		const double Number = Value.AsNumber();
		// Only NaN differs from itself. It has no integer value, and converting it would be
		// undefined behaviour.
		if (Number != Number)
		{
			return 0;
		}
		const double Limit = static_cast<double>(WideLimit);
		// Converting a double that does not fit the integer type is undefined as well, so
		// infinities and huge numbers are cut off first.
		if (Number >= Limit || Number <= -Limit)
		{
			return Number > 0 ? WideLimit : -WideLimit;
		}
		// Rounds toward zero: 2.7 gives 2 and -2.7 gives -2.
		return static_cast<FInt128>(std::trunc(Number));
	}

	// ---- temporary values of a property (map keys, set elements) ----

	class FPropertyValue
	{
	public:
		// Owns raw memory of the property's size and alignment with an initialized value in it.
		// The property must outlive the object, as the destructor needs it.
		explicit FPropertyValue(const FProperty* InProperty) : Property(InProperty)
		{
			Memory = FMemory::Malloc(static_cast<SIZE_T>(Property->GetSize()), static_cast<uint32>(Property->GetMinAlignment()));
			Property->InitializeValue(Memory);
		}
		~FPropertyValue()
		{
			// The value is destroyed before its memory is freed; a string or an array in it owns
			// memory of its own.
			Property->DestroyValue(Memory);
			FMemory::Free(Memory);
		}
		// A copy would destroy and free the same memory a second time.
		FPropertyValue(const FPropertyValue&) = delete;
		FPropertyValue& operator=(const FPropertyValue&) = delete;
		void* Get() const { return Memory; }

	private:
		const FProperty* Property;
		void* Memory;
	};

	// Gives the engine's own text form, for kinds of property that have no JSON form of their own.
	FString ExportText(const FProperty* Property, const void* Value)
	{
		FString Text;
		Property->ExportTextItem_Direct(Text, Value, nullptr, nullptr, PPF_None);
		return Text;
	}

	// ---- writing ----

	class FWriter
	{
	public:
		// Builds JSON value objects in memory. Leaving out empty values applies to the fields of
		// structures and objects; elements of arrays and entries of maps are kept even when empty.
		explicit FWriter(bool bInOmitEmpty) : bOmitEmpty(bInOmitEmpty) {}

		// The fields of a structure or object that take part, into Out; false when one gives no value.
		bool WriteFields(const UStruct* Type, const void* Data, FJsonObject& Out, int32 Depth)
		{
			// A structure right at the limit is still written, while arrays, sets, maps and
			// instanced objects already stop there.
			if (Depth > UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			Out.Values.Reserve(Out.Values.Num() + CountFields(Type));
			return ForEachField(Type, [&](const FProperty* Property)
			{
				// Takes fields marked for editing, without transient and deprecated ones.
				// FStreamWriter::TakesPart holds the same condition, and the two must change
				// together.
				if (!Property->HasAnyPropertyFlags(CPF_Edit) || Property->HasAnyPropertyFlags(CPF_Transient | CPF_Deprecated))
				{
					return true;
				}
				TSharedPtr<FJsonValue> Value = PropertyValue(Property, Property->ContainerPtrToValuePtr<void>(Data), false, Depth);
				// A field without a value fails the whole structure, whereas containers just skip
				// such an element.
				if (!Value.IsValid())
				{
					return false;
				}
				if (!bOmitEmpty || !IsEmpty(*Value))
				{
					// Adding a name that is already present replaces its value, so among fields
					// with one cleaned name the last visited wins.
					Out.Values.Add(Names.Of(Property), MoveTemp(Value));
				}
				return true;
			});
		}

		bool WriteStruct(const UScriptStruct* Struct, const void* Data, FJsonObject& Out, int32 Depth)
		{
			if (IsWrapper(Struct))
			{
				// The wrapper's own JSON fields go out unchanged, empty ones included. A wrapper
				// that holds no object adds nothing and still succeeds.
				if (const TSharedPtr<FJsonObject>& Held = static_cast<const FJsonObjectWrapper*>(Data)->JsonObject)
				{
					for (const auto& Pair : Held->Values)
					{
						Out.SetField(Pair.Key, Pair.Value);
					}
				}
				return true;
			}
			return WriteFields(Struct, Data, Out, Depth);
		}

		// Zero, false, empty text, an empty container and null all count as empty.
		static bool IsEmpty(const FJsonValue& Value)
		{
			switch (Value.Type)
			{
			case EJson::String: return Value.AsString().IsEmpty();
			case EJson::Number: return Value.AsNumber() == 0.0;
			case EJson::Boolean: return !Value.AsBool();
			case EJson::Array: return Value.AsArray().IsEmpty();
			// Works upward: a nested structure whose fields were all left out is an empty object
			// and so is left out itself.
			case EJson::Object: return !Value.AsObject().IsValid() || Value.AsObject()->Values.IsEmpty();
			default: return true;
			}
		}

		// A field's value: an array for a fixed-size array, else the scalar rule.
		TSharedPtr<FJsonValue> PropertyValue(const FProperty* Property, const void* Value, bool bInstancedByContainer, int32 Depth)
		{
			// ArrayDim is above 1 only for fixed-size arrays such as int32 Slots[4].
			if (Property->ArrayDim <= 1)
			{
				return ScalarValue(Property, Value, bInstancedByContainer, Depth);
			}
			TArray<TSharedPtr<FJsonValue>> Elements;
			// Elements lie ElementSize bytes apart, so for four-byte elements they start at 0, 4,
			// 8 and so on.
			for (int32 I = 0; I < Property->ArrayDim; ++I)
			{
				TSharedPtr<FJsonValue> Element =
					ScalarValue(Property, static_cast<const uint8*>(Value) + I * Property->ElementSize, bInstancedByContainer, Depth);
				if (Element.IsValid())
				{
					Elements.Add(MoveTemp(Element));
				}
			}
			return MakeShared<FJsonValueArray>(MoveTemp(Elements));
		}

		static TSharedPtr<FJsonValue> Integer(FInt128 Value)
		{
			// Beyond 2^53 a double would round: keep the digits.
			constexpr FInt128 Exact = FInt128(1) << 53;
			// The bound is 9007199254740992. Within it each integer has an exact double; past it
			// the number is kept as its digits.
			if (Value > Exact || Value < -Exact)
			{
				// Only a negative value goes through int64; the others go through uint64, which
				// also holds the upper half of its range.
				return MakeShared<FJsonValueNumberString>(Value < 0 ? LexToString(static_cast<int64>(Value)) : LexToString(static_cast<uint64>(Value)));
			}
			return MakeShared<FJsonValueNumber>(static_cast<double>(Value));
		}

		// "EColor::Red" becomes "Red"; a name without a scope stays as it is.
		static FString NameWithoutScope(const FString& Name)
		{
			const int32 Scope = Name.Find(TEXT("::"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
			return Scope == INDEX_NONE ? Name : Name.RightChop(Scope + 2);
		}

		// Picks the JSON form by the property's kind. An invalid pointer means "no value", which
		// differs from JSON null: the caller drops the element or fails the structure.
		TSharedPtr<FJsonValue> ScalarValue(const FProperty* Property, const void* Value, bool bInstancedByContainer, int32 Depth)
		{
			if (const FEnumProperty* EnumProperty = FastCast<FEnumProperty>(Property))
			{
				FString Name;
				EnumProperty->GetEnum()->FindNameStringByValue(Name, EnumProperty->GetUnderlyingProperty()->GetSignedIntPropertyValue(Value));
				return MakeShared<FJsonValueString>(NameWithoutScope(Name));
			}
			if (const FNumericProperty* Numeric = FastCast<FNumericProperty>(Property))
			{
				// An enumeration kept in a plain numeric property is written by its display name,
				// while the enumeration property above is written by its name in code.
				if (const UEnum* Enum = Numeric->GetIntPropertyEnum())
				{
					const int64 EnumValue = Numeric->GetSignedIntPropertyValue(Value);
					// A number that belongs to no enumerator is written as empty text.
					const bool bKnown = Enum->GetIndexByValue(EnumValue) != INDEX_NONE;
					return MakeShared<FJsonValueString>(bKnown ? Enum->GetDisplayNameTextByValue(EnumValue).ToString() : FString());
				}
				if (Numeric->IsFloatingPoint())
				{
					// JSON has no NaN or infinity.
					const double Number = Numeric->GetFloatingPointPropertyValue(Value);
					if (!std::isfinite(Number))
					{
						return MakeShared<FJsonValueNull>();
					}
					return MakeShared<FJsonValueNumber>(Number);
				}
				if (Numeric->IsInteger())
				{
					FIntRange Range{0, 0};
					// The range is used only for its sign here. Read as signed, the largest uint64
					// would come out as -1.
					GetIntRange(Numeric, Range);
					return Integer(Range.Min < 0 ? FInt128(Numeric->GetSignedIntPropertyValue(Value))
												 : FInt128(Numeric->GetUnsignedIntPropertyValue(Value)));
				}
				return TSharedPtr<FJsonValue>();
			}
			if (const FBoolProperty* Bool = FastCast<FBoolProperty>(Property))
			{
				return MakeShared<FJsonValueBoolean>(Bool->GetPropertyValue(Value));
			}
			if (FastCast<FStrProperty>(Property))
			{
				return MakeShared<FJsonValueString>(*static_cast<const FString*>(Value));
			}
			if (FastCast<FTextProperty>(Property))
			{
				return MakeShared<FJsonValueString>(static_cast<const FText*>(Value)->ToString());
			}
			// The mark may sit on the container and not on its inner property, so it is handed
			// down to elements, keys and values.
			const bool bInstanced = bInstancedByContainer || Property->HasAnyPropertyFlags(CPF_PersistentInstance);
			if (const FArrayProperty* Array = FastCast<FArrayProperty>(Property))
			{
				if (Depth >= UStruct2JsonLibaray::MaxDepth)
				{
					return TSharedPtr<FJsonValue>();
				}
				FScriptArrayHelper Helper(Array, Value);
				TArray<TSharedPtr<FJsonValue>> Elements;
				Elements.Reserve(Helper.Num());
				for (int32 I = 0; I < Helper.Num(); ++I)
				{
					// An element without a value is left out, and the rest of the array is still
					// written.
					if (TSharedPtr<FJsonValue> Element = PropertyValue(Array->Inner, Helper.GetRawPtr(I), bInstanced, Depth + 1))
					{
						Elements.Add(MoveTemp(Element));
					}
				}
				return MakeShared<FJsonValueArray>(MoveTemp(Elements));
			}
			if (const FSetProperty* Set = FastCast<FSetProperty>(Property))
			{
				if (Depth >= UStruct2JsonLibaray::MaxDepth)
				{
					return TSharedPtr<FJsonValue>();
				}
				FScriptSetHelper Helper(Set, Value);
				TArray<TSharedPtr<FJsonValue>> Elements;
				// A set stores its elements in slots that may have holes after removals, so the
				// loop runs to the highest slot and skips unused ones.
				for (int32 Slot = 0; Slot < Helper.GetMaxIndex(); ++Slot)
				{
					if (!Helper.IsValidIndex(Slot))
					{
						continue;
					}
					if (TSharedPtr<FJsonValue> Element = PropertyValue(Set->ElementProp, Helper.GetElementPtr(Slot), bInstanced, Depth + 1))
					{
						Elements.Add(MoveTemp(Element));
					}
				}
				return MakeShared<FJsonValueArray>(MoveTemp(Elements));
			}
			if (const FMapProperty* Map = FastCast<FMapProperty>(Property))
			{
				return MapValue(Map, Value, bInstanced, Depth);
			}
			if (const FStructProperty* StructProperty = FastCast<FStructProperty>(Property))
			{
				const UScriptStruct* Struct = StructProperty->Struct;
				// Structures with their own text form are written as one string. The wrapper is
				// excepted because its JSON is to be written as JSON.
				if (!IsWrapper(Struct) && Struct->GetExportTextHook())
				{
					FString Text;
					Struct->GetExportTextHook()(Text, Value);
					return MakeShared<FJsonValueString>(Text);
				}
				const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
				// Each nested structure adds a level of depth, even without a container between.
				if (!WriteStruct(Struct, Value, *Object, Depth + 1))
				{
					return TSharedPtr<FJsonValue>();
				}
				return MakeShared<FJsonValueObject>(Object);
			}
			if (const FObjectProperty* ObjectProperty = FastCast<FObjectProperty>(Property))
			{
				const UObject* Object = ObjectProperty->GetObjectPropertyValue(Value);
				// Only an instanced object is written out with its fields. Null, class references
				// and references to shared objects go on to the text form below.
				if (Object && bInstanced && !FastCast<FClassProperty>(Property))
				{
					return InstancedObjectValue(Object, Depth);
				}
			}
			return MakeShared<FJsonValueString>(ExportText(Property, Value));
		}

		// Writes a map as a JSON object, turning each key into text.
		TSharedPtr<FJsonValue> MapValue(const FMapProperty* Map, const void* Value, bool bInstanced, int32 Depth)
		{
			if (Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return TSharedPtr<FJsonValue>();
			}
			FScriptMapHelper Helper(Map, Value);
			const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
			// Keys that are names or enumerations go through the converter's case rule; other keys
			// keep their text exactly.
			const bool bStandardize = FastCast<FEnumProperty>(Map->KeyProp) || FastCast<FNameProperty>(Map->KeyProp);
			for (int32 Slot = 0; Slot < Helper.GetMaxIndex(); ++Slot)
			{
				if (!Helper.IsValidIndex(Slot))
				{
					continue;
				}
				const TSharedPtr<FJsonValue> Key = PropertyValue(Map->KeyProp, Helper.GetKeyPtr(Slot), bInstanced, Depth + 1);
				const TSharedPtr<FJsonValue> Entry = PropertyValue(Map->ValueProp, Helper.GetValuePtr(Slot), bInstanced, Depth + 1);
				if (!Key.IsValid() || !Entry.IsValid())
				{
					continue;
				}
				FString KeyText;
				// A key that does not convert to a string, such as a structure written as an
				// object, uses the engine's text form instead.
				if (!Key->TryGetString(KeyText))
				{
					KeyText = ExportText(Map->KeyProp, Helper.GetKeyPtr(Slot));
				}
				if (KeyText.IsEmpty())
				{
					// The slot number keeps several keys without text apart, as in "Unparsed Key
					// 0" and "Unparsed Key 3".
					KeyText = FString::Printf(TEXT("Unparsed Key %d"), Slot);
				}
				// Two keys that end up with the same text share one field, and the later entry
				// replaces the earlier.
				Object->SetField(bStandardize ? FJsonObjectConverter::StandardizeCase(KeyText) : KeyText, Entry);
			}
			return MakeShared<FJsonValueObject>(Object);
		}

		TSharedPtr<FJsonValue> InstancedObjectValue(const UObject* Object, int32 Depth)
		{
			// An object that refers back to one being written would never end.
			if (ObjectsBeingWritten.Contains(Object) || Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return TSharedPtr<FJsonValue>();
			}
			// The array is a stack of the objects on the current path, not a list of all objects
			// written. An object may therefore appear twice side by side, but not inside itself.
			ObjectsBeingWritten.Add(Object);
			const TSharedPtr<FJsonObject> Fields = MakeShared<FJsonObject>();
			// Goes in before the fields, so that FReader can make an object of the same class.
			Fields->SetStringField(ClassNameKey, Object->GetClass()->GetName());
			const bool bOk = WriteFields(Object->GetClass(), Object, *Fields, Depth + 1);
			// Runs whether or not the fields succeeded, so the stack matches the nesting again.
			ObjectsBeingWritten.Pop();
			return bOk ? MakeShared<FJsonValueObject>(Fields) : TSharedPtr<FJsonValue>();
		}

		bool bOmitEmpty;
		FCleanedNames Names;
		TArray<const UObject*> ObjectsBeingWritten;
	};

	// Writes straight into the JSON writer, without building JSON values first. The result
	// is the same text as FWriter's objects give: a value that turns out empty (when empty
	// ones are left out) or gives none is rolled back; a structure whose cleaned field names
	// repeat (the later value takes the first one's place) and maps (whose key texts might
	// repeat) go through FWriter's objects.
	template <class JsonWriterType>
	class FStreamWriter
	{
	public:
		// Keeps a reference to the JSON writer, which must outlive this object.
		FStreamWriter(JsonWriterType& InJson, bool bInOmitEmpty) : Json(InJson), Values(bInOmitEmpty), bOmitEmpty(bInOmitEmpty) {}

		// Writes the members alone; the caller opens and closes the braces, since the outermost
		// structure and a nested one are opened differently.
		bool WriteStructBody(const UScriptStruct* Struct, const void* Data, int32 Depth)
		{
			if (IsWrapper(Struct))
			{
				if (const TSharedPtr<FJsonObject>& Held = static_cast<const FJsonObjectWrapper*>(Data)->JsonObject)
				{
					for (const auto& Pair : Held->Values)
					{
						FJsonSerializer::SerializeField(Pair.Key, Pair.Value, ToRef());
					}
				}
				return true;
			}
			return WriteFields(Struct, Data, Depth);
		}

	private:
		// None means no usable value, so text already written for it has to be rolled back or the
		// whole result given up. Empty means that a value was written but counts as empty, and the
		// caller decides whether it stays. Value is the ordinary case.
		enum class EWritten
		{
			None,
			Empty,
			Value
		};

		// Wraps the writer in a shared reference that owns nothing, as the serializer's functions
		// ask for one. Letting go of it does not delete the writer, and it must not be kept longer
		// than the writer lives.
		const TSharedRef<JsonWriterType> ToRef() { return TSharedRef<JsonWriterType>(std::shared_ptr<JsonWriterType>(std::shared_ptr<JsonWriterType>(), &Json)); }

		// Whether two fields that take part share a cleaned name. A function of the names alone,
		// kept per thread by the sequence of names.
		bool HasRepeatedNames(const UStruct* Type)
		{
			// Mixes the names of the fields that take part, in order, into one number, so a type
			// met before is answered without cleaning and comparing its names again.
			uint64 Key = 0x9E3779B97F4A7C15ull;
			int32 Count = 0;
			ForEachField(Type, [&](const FProperty* Property)
			{
				if (TakesPart(Property))
				{
					const FName Name = Property->GetFName();
					Key = (Key ^ (static_cast<uint64>(Name.GetComparisonIndex()) << 32 ^ static_cast<uint32>(Name.GetNumber()))) * 0x100000001B3ull;
					Key ^= Key >> 29;
					++Count;
				}
				return true;
			});
			// Fewer than two names cannot repeat, so the cache is not asked.
			if (Count < 2)
			{
				return false;
			}
			thread_local TMap<uint64, bool> Known;
			if (const bool* Found = Known.Find(Key))
			{
				return *Found;
			}
			TSet<FString> Seen;
			bool bRepeated = false;
			ForEachField(Type, [&](const FProperty* Property)
			{
				bool bAlready = false;
				if (TakesPart(Property))
				{
					// Two fields whose names differ only in the suffix that CleanPropertyName cuts
					// off meet here as the same text.
					Seen.Add(Values.Names.Of(Property), &bAlready);
				}
				bRepeated = bRepeated || bAlready;
				// The first repeat settles the answer, so the walk stops.
				return !bRepeated;
			});
			Known.Add(Key, bRepeated);
			return bRepeated;
		}

		// Must stay the same as the condition in FWriter::WriteFields, or the two writers would
		// disagree on which fields to write.
		static bool TakesPart(const FProperty* Property)
		{
			return Property->HasAnyPropertyFlags(CPF_Edit) && !Property->HasAnyPropertyFlags(CPF_Transient | CPF_Deprecated);
		}

		bool WriteFields(const UStruct* Type, const void* Data, int32 Depth)
		{
			if (Depth > UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			// Text already streamed cannot have one field's value replaced by a later one, so such
			// a type is collected in an object first and then written from it.
			if (HasRepeatedNames(Type))
			{
				FJsonObject Object;
				if (!Values.WriteFields(Type, Data, Object, Depth))
				{
					return false;
				}
				for (const auto& Pair : Object.Values)
				{
					FJsonSerializer::SerializeField(Pair.Key, Pair.Value, ToRef());
				}
				return true;
			}
			return ForEachField(Type, [&](const FProperty* Property)
			{
				if (!TakesPart(Property))
				{
					return true;
				}
				// Whether a value is empty is known only after it has been written, so the
				// position before its key is noted and the text taken back if need be.
				const typename JsonWriterType::FMark Before = Json.Mark();
				const EWritten Written = PropertyValue(&Values.Names.Of(Property), Property, Property->ContainerPtrToValuePtr<void>(Data), false, Depth);
				if (Written == EWritten::None)
				{
					// Leaves unfinished text behind. The caller passes the failure up until an
					// element rolls it back or WriteStructText drops the text.
					return false;
				}
				if (Written == EWritten::Empty && bOmitEmpty)
				{
					Json.RollBack(Before);
				}
				return true;
			});
		}

		EWritten PropertyValue(const FString* Key, const FProperty* Property, const void* Value, bool bInstancedByContainer, int32 Depth)
		{
			if (Property->ArrayDim <= 1)
			{
				return ScalarValue(Key, Property, Value, bInstancedByContainer, Depth);
			}
			// A null Key means that the value is an array element, which has no name in JSON. The
			// same holds for the other methods that take Key.
			Key ? Json.WriteArrayStart(*Key) : Json.WriteArrayStart();
			for (int32 I = 0; I < Property->ArrayDim; ++I)
			{
				// The last argument sends the element straight to ScalarValue. PropertyValue would
				// see the same array size again and never end.
				Element(Property, static_cast<const uint8*>(Value) + I * Property->ElementSize, bInstancedByContainer, Depth, true);
			}
			return EndArray();
		}

		// An element that gives no value is left out. Elements of a fixed-size array are
		// single values of the field's own property.
		void Element(const FProperty* Property, const void* Value, bool bInstancedByContainer, int32 Depth, bool bFixedArrayElement = false)
		{
			// The mark lies before the element, so a roll back also removes brackets and fields
			// that were written before it failed. Empty elements stay: an array of two zeros is
			// written as two zeros.
			const typename JsonWriterType::FMark Before = Json.Mark();
			const EWritten Written = bFixedArrayElement ? ScalarValue(nullptr, Property, Value, bInstancedByContainer, Depth)
														: PropertyValue(nullptr, Property, Value, bInstancedByContainer, Depth);
			if (Written == EWritten::None)
			{
				Json.RollBack(Before);
			}
		}

		EWritten EndArray()
		{
			// Has to be asked before the array is closed, as afterwards the current scope is the
			// one around it.
			const bool bAny = Json.CurrentScopeHasElements();
			Json.WriteArrayEnd();
			return bAny ? EWritten::Value : EWritten::Empty;
		}

		EWritten String(const FString* Key, const FString& Text)
		{
			Key ? Json.WriteValue(*Key, Text) : Json.WriteValue(Text);
			return Text.IsEmpty() ? EWritten::Empty : EWritten::Value;
		}

		EWritten ScalarValue(const FString* Key, const FProperty* Property, const void* Value, bool bInstancedByContainer, int32 Depth)
		{
			const FFieldClass* Class = Property->GetClass();
			// Numbers that stand for an enumeration are passed over here and reach FWriter at the
			// end of the method.
			if (Class->IsChildOf(FNumericProperty::StaticClass()) && !static_cast<const FNumericProperty*>(Property)->GetIntPropertyEnum())
			{
				const FNumericProperty* Numeric = static_cast<const FNumericProperty*>(Property);
				if (Numeric->IsFloatingPoint())
				{
					// As a double, as the number value FWriter makes; JSON has no NaN or infinity.
					const double Number = Numeric->GetFloatingPointPropertyValue(Value);
					if (!std::isfinite(Number))
					{
						Key ? Json.WriteNull(*Key) : Json.WriteNull();
						// Null counts as empty here just as in FWriter::IsEmpty, so a NaN field
						// disappears when empty values are left out.
						return EWritten::Empty;
					}
					Key ? Json.WriteValue(*Key, Number) : Json.WriteValue(Number);
					return Number == 0.0 ? EWritten::Empty : EWritten::Value;
				}
				if (!Numeric->IsInteger())
				{
					return EWritten::None;
				}
				FIntRange Range{0, 0};
				GetIntRange(Numeric, Range);
				// Chooses the signed or unsigned getter by the type's range. The number goes out
				// as a 64-bit integer, so its digits are exact without the special case that
				// FWriter has for large values.
				if (Range.Min < 0)
				{
					const int64 Number = Numeric->GetSignedIntPropertyValue(Value);
					Key ? Json.WriteValue(*Key, Number) : Json.WriteValue(Number);
					return Number == 0 ? EWritten::Empty : EWritten::Value;
				}
				const uint64 Number = Numeric->GetUnsignedIntPropertyValue(Value);
				Key ? Json.WriteValue(*Key, Number) : Json.WriteValue(Number);
				return Number == 0 ? EWritten::Empty : EWritten::Value;
			}
			// From here on classes are compared for equality, which is quicker than walking up
			// their parents. A derived property class matches none of these tests and goes to
			// FWriter.
			if (Class == FBoolProperty::StaticClass())
			{
				const bool bValue = static_cast<const FBoolProperty*>(Property)->GetPropertyValue(Value);
				Key ? Json.WriteValue(*Key, bValue) : Json.WriteValue(bValue);
				return bValue ? EWritten::Value : EWritten::Empty;
			}
			if (Class == FStrProperty::StaticClass())
			{
				return String(Key, *static_cast<const FString*>(Value));
			}
			const bool bInstanced = bInstancedByContainer || Property->HasAnyPropertyFlags(CPF_PersistentInstance);
			if (Class == FArrayProperty::StaticClass())
			{
				// Checked before the bracket is written, so nothing has to be taken back.
				if (Depth >= UStruct2JsonLibaray::MaxDepth)
				{
					return EWritten::None;
				}
				const FArrayProperty* Array = static_cast<const FArrayProperty*>(Property);
				FScriptArrayHelper Helper(Array, Value);
				Key ? Json.WriteArrayStart(*Key) : Json.WriteArrayStart();
				for (int32 I = 0; I < Helper.Num(); ++I)
				{
					Element(Array->Inner, Helper.GetRawPtr(I), bInstanced, Depth + 1);
				}
				return EndArray();
			}
			if (Class == FSetProperty::StaticClass())
			{
				if (Depth >= UStruct2JsonLibaray::MaxDepth)
				{
					return EWritten::None;
				}
				const FSetProperty* Set = static_cast<const FSetProperty*>(Property);
				FScriptSetHelper Helper(Set, Value);
				Key ? Json.WriteArrayStart(*Key) : Json.WriteArrayStart();
				for (int32 Slot = 0; Slot < Helper.GetMaxIndex(); ++Slot)
				{
					// Slots can be unused, as in FWriter's loop over sets.
					if (Helper.IsValidIndex(Slot))
					{
						Element(Set->ElementProp, Helper.GetElementPtr(Slot), bInstanced, Depth + 1);
					}
				}
				return EndArray();
			}
			if (Class == FStructProperty::StaticClass())
			{
				const UScriptStruct* Struct = static_cast<const FStructProperty*>(Property)->Struct;
				if (!IsWrapper(Struct) && Struct->GetExportTextHook())
				{
					FString Text;
					Struct->GetExportTextHook()(Text, Value);
					return String(Key, Text);
				}
				Key ? Json.WriteObjectStart(*Key) : Json.WriteObjectStart();
				// On failure the object is left open on purpose: the callers either roll back to
				// before it or give up the text.
				if (!WriteStructBody(Struct, Value, Depth + 1))
				{
					return EWritten::None;
				}
				// Asked while the object's own scope is still the current one.
				const bool bAny = Json.CurrentScopeHasElements();
				Json.WriteObjectEnd();
				return bAny ? EWritten::Value : EWritten::Empty;
			}
			// The exact comparison keeps class references out. A null object also falls through
			// and is written as text by FWriter.
			if (Class == FObjectProperty::StaticClass() && bInstanced)
			{
				if (const UObject* Object = static_cast<const FObjectProperty*>(Property)->GetObjectPropertyValue(Value))
				{
					return InstancedObject(Key, Object, Depth);
				}
			}
			// Enumerations, maps, texts, names, references and the rest: as FWriter makes them.
			const TSharedPtr<FJsonValue> Made = Values.PropertyValue(Property, Value, bInstancedByContainer, Depth);
			if (!Made.IsValid())
			{
				return EWritten::None;
			}
			// The final false keeps the writer open, as more text follows this value.
			Key ? FJsonSerializer::SerializeField(*Key, Made, ToRef()) : FJsonSerializer::Serialize(Made, FString(), ToRef(), false);
			return FWriter::IsEmpty(*Made) ? EWritten::Empty : EWritten::Value;
		}

		EWritten InstancedObject(const FString* Key, const UObject* Object, int32 Depth)
		{
			// Tested before anything is written, against the same stack that FWriter uses. A cycle
			// is thus found even if part of it runs through a map, which FWriter handles.
			if (Values.ObjectsBeingWritten.Contains(Object) || Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return EWritten::None;
			}
			Values.ObjectsBeingWritten.Add(Object);
			Key ? Json.WriteObjectStart(*Key) : Json.WriteObjectStart();
			Json.WriteValue(ClassNameKey, Object->GetClass()->GetName());
			const bool bOk = WriteFields(Object->GetClass(), Object, Depth + 1);
			// Closes the object after a failure too; the caller then rolls it back or gives up.
			Json.WriteObjectEnd();
			Values.ObjectsBeingWritten.Pop();
			// A written object is not empty even if all its fields were left out, because it
			// carries its class name.
			return bOk ? EWritten::Value : EWritten::None;
		}

		JsonWriterType& Json;
		// Besides making the rarer values, it lends its name cache and its stack of objects being
		// written.
		FWriter Values;
		bool bOmitEmpty;
	};

	// The policy decides between indented and condensed text and is fixed at compile time, so
	// StructToJsonString picks one of two versions.
	template <class PolicyType>
	bool WriteStructText(const UScriptStruct* Struct, const void* Data, FString& OutJson, bool bOmitEmpty)
	{
		// Written into a local string, so a failure in the structure leaves the caller's OutJson
		// untouched.
		FString Text;
		const TSharedRef<TJsonWriter<TCHAR, PolicyType>> Json = TJsonWriterFactory<TCHAR, PolicyType>::Create(&Text);
		Json->WriteObjectStart();
		FStreamWriter<TJsonWriter<TCHAR, PolicyType>> Writer(*Json, bOmitEmpty);
		if (!Writer.WriteStructBody(Struct, Data, 0))
		{
			return false;
		}
		// The outer braces belong here, as WriteStructBody writes only what stands between them.
		Json->WriteObjectEnd();
		const bool bOk = Json->Close();
		OutJson = MoveTemp(Text);
		return bOk;
	}

	// ---- reading ----

	class FReader
	{
		FCleanedNames Names;

	public:
		// Walks the type's fields and looks each one up in the JSON, so JSON names without a field
		// are ignored, and fields that are missing or null in the JSON keep their present value. A
		// value that does not fit ends the reading with false; fields set before it stay set.
		bool ReadFields(const FJsonObject& Json, const UStruct* Type, void* Data, UObject* ContainingObject, int32 Depth)
		{
			if (IsWrapper(Type))
			{
				FJsonObjectWrapper& Wrapper = *static_cast<FJsonObjectWrapper*>(Data);
				// Takes a new object, so later changes to the field list of one do not show in the
				// other; the values themselves are shared between them.
				Wrapper.JsonObject = MakeShared<FJsonObject>(Json);
				return true;
			}
			// Counts JSON fields not yet matched, so that the walk over a large type can stop
			// early.
			int32 Remaining = Json.Values.Num();
			if (Remaining == 0)
			{
				return true;
			}
			// Comes after the test for an empty object, which is thus accepted at any depth.
			if (Depth > UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			// Each JSON field counts once, however many fields share its cleaned name.
			TArray<bool> Counted;
			// Indexed by slot in the JSON map and not by position. Slots can outnumber the fields
			// after a removal, such as that of the class name in NewObjectValue, so the highest
			// slot sets the size.
			Counted.SetNumZeroed(Json.Values.GetMaxIndex());
			bool bOk = true;
			ForEachField(Type, [&](const FProperty* Property)
			{
				// Looser than the writers: transient and deprecated fields are not written but are
				// read if the JSON has them.
				if (!Property->HasAnyPropertyFlags(CPF_Edit))
				{
					return true;
				}
				const FSetElementId Id = Json.Values.FindId(Names.Of(Property));
				if (!Id.IsValidId())
				{
					return true;
				}
				const TSharedPtr<FJsonValue>& Value = Json.Values.Get(Id).Value;
				if (Value.IsValid() && !Value->IsNull() &&
					!FieldValue(*Value, Property, Property->ContainerPtrToValuePtr<void>(Data), Type, ContainingObject, Depth))
				{
					bOk = false;
					return false;
				}
				if (!Counted[Id.AsInteger()])
				{
					Counted[Id.AsInteger()] = true;
					// With two JSON fields and ten fields in the type, the walk ends at the second
					// match.
					return --Remaining > 0;
				}
				return true;
			});
			return bOk;
		}

	private:
		bool FieldValue(const FJsonValue& Value, const FProperty* Property, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			// Arrays and sets accept a JSON array and nothing else; a lone value is not turned
			// into an array of one.
			if (FastCast<FArrayProperty>(Property) || FastCast<FSetProperty>(Property))
			{
				return Value.Type == EJson::Array && Scalar(Value, Property, Data, OwnerType, OwnerObject, Depth);
			}
			if (Value.Type != EJson::Array)
			{
				// A single value sets the field, or the first element if the field is a fixed-size
				// array.
				return Scalar(Value, Property, Data, OwnerType, OwnerObject, Depth);
			}
			const TArray<TSharedPtr<FJsonValue>>& Elements = Value.AsArray();
			// Stops at the shorter of the two: surplus JSON elements are ignored and surplus field
			// elements keep their value. A plain field has an ArrayDim of 1, so [5, 6] sets it to
			// 5.
			for (int32 I = 0; I < Elements.Num() && I < Property->ArrayDim; ++I)
			{
				const FJsonValueNull Null;
				// A missing element is passed on as JSON null, so Scalar gets a proper value to
				// look at.
				const FJsonValue& Element = Elements[I].IsValid() ? *Elements[I] : static_cast<const FJsonValue&>(Null);
				if (!Scalar(Element, Property, static_cast<uint8*>(Data) + I * Property->ElementSize, OwnerType, OwnerObject, Depth))
				{
					return false;
				}
			}
			return true;
		}

		static int64 EnumValueByName(const UEnum* Enum, const FString& Name)
		{
			const int32 Index = Enum->GetIndexByNameString(Name);
			// An unknown name is no error and reads as the value 0.
			return Index == INDEX_NONE ? 0 : Enum->GetValueByIndex(Index);
		}

		bool Scalar(const FJsonValue& Value, const FProperty* Property, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			if (const FEnumProperty* EnumProperty = FastCast<FEnumProperty>(Property))
			{
				const FNumericProperty* Underlying = EnumProperty->GetUnderlyingProperty();
				if (Value.Type == EJson::String)
				{
					Underlying->SetIntPropertyValue(Data, EnumValueByName(EnumProperty->GetEnum(), Value.AsString()));
				}
				else
				{
					// Numbers are clamped to the range of the enumeration's underlying type.
					StoreInteger(Underlying, Data, TruncatedNumber(Value));
				}
				return true;
			}
			if (const FNumericProperty* Numeric = FastCast<FNumericProperty>(Property))
			{
				const UEnum* Enum = Numeric->GetIntPropertyEnum();
				if (Enum && Value.Type == EJson::String)
				{
					// The text is taken as a display name first, which is what the writer gives
					// for this kind of property, and then looked up as an enumerator.
					Numeric->SetIntPropertyValue(Data, EnumValueByName(Enum, EnumNameFromDisplayName(Enum, Value.AsString())));
					return true;
				}
				if (Numeric->IsFloatingPoint())
				{
					Numeric->SetFloatingPointPropertyValue(Data, Value.AsNumber());
				}
				else if (Value.Type == EJson::String)
				{
					const FString Text = Value.AsString();
					int32 Start = 0;
					// Spaces before the number are skipped and text after it is ignored, so "
					// 42px" reads as 42. ReadDecimal itself accepts no leading spaces.
					while (Start < Text.Len() && FChar::IsWhitespace(Text[Start]))
					{
						++Start;
					}
					StoreInteger(Numeric, Data, ReadDecimal(Text, Start));
				}
				else
				{
					StoreInteger(Numeric, Data, TruncatedNumber(Value));
				}
				return true;
			}
			if (const FBoolProperty* Bool = FastCast<FBoolProperty>(Property))
			{
				Bool->SetPropertyValue(Data, Value.AsBool());
				return true;
			}
			if (FastCast<FStrProperty>(Property))
			{
				*static_cast<FString*>(Data) = Value.AsString();
				return true;
			}
			if (const FArrayProperty* Array = FastCast<FArrayProperty>(Property))
			{
				return ArrayValue(Value, Array, Data, OwnerType, OwnerObject, Depth);
			}
			if (const FMapProperty* Map = FastCast<FMapProperty>(Property))
			{
				return MapValue(Value, Map, Data, OwnerType, OwnerObject, Depth);
			}
			if (const FSetProperty* Set = FastCast<FSetProperty>(Property))
			{
				return SetValue(Value, Set, Data, OwnerType, OwnerObject, Depth);
			}
			if (FastCast<FTextProperty>(Property))
			{
				if (Value.Type == EJson::String)
				{
					*static_cast<FText*>(Data) = FText::FromString(Value.AsString());
					return true;
				}
				// Text may also come as an object, which the engine's converter takes apart.
				return Value.Type == EJson::Object && Value.AsObject().IsValid() &&
					FJsonObjectConverter::GetTextFromObject(Value.AsObject().ToSharedRef(), *static_cast<FText*>(Data));
			}
			if (const FStructProperty* StructProperty = FastCast<FStructProperty>(Property))
			{
				if (Value.Type == EJson::Object)
				{
					// Passes the structure as the new owner type but keeps the object around it,
					// which NewObjectValue uses to choose an outer.
					return Value.AsObject().IsValid() && Depth < UStruct2JsonLibaray::MaxDepth &&
						ReadFields(*Value.AsObject(), StructProperty->Struct, Data, OwnerObject, Depth + 1);
				}
				return Value.Type == EJson::String && StructFromString(Value.AsString(), StructProperty, Data);
			}
			// Class references are kept out, so they are read by the text import at the end.
			if (const FObjectProperty* ObjectProperty = FastCast<FObjectProperty>(Property); ObjectProperty && !FastCast<FClassProperty>(Property))
			{
				if (Value.Type == EJson::Object)
				{
					return Value.AsObject().IsValid() && NewObjectValue(*Value.AsObject(), ObjectProperty, Data, OwnerType, OwnerObject, Depth);
				}
				if (Value.Type == EJson::String)
				{
					// A string names an existing object, while a JSON object above describes a new
					// one to be made.
					return Property->ImportText_Direct(*Value.AsString(), Data, nullptr, PPF_None) != nullptr;
				}
				// Other kinds, such as numbers, leave the reference as it is and do not fail the
				// reading.
				return true;
			}
			// Names, class references and the remaining kinds are read from the engine's text
			// form, the counterpart of ExportText.
			return Property->ImportText_Direct(*Value.AsString(), Data, nullptr, PPF_None) != nullptr;
		}

		// Content's enumerations are matched by the designer's names, in any letter case.
		static FString EnumNameFromDisplayName(const UEnum* Enum, const FString& Text)
		{
			const UUserDefinedEnum* ContentEnum = Cast<UUserDefinedEnum>(Enum);
			if (!ContentEnum)
			{
				// Enumerations declared in code have no designer's names to search, so the text is
				// used unchanged.
				return Text;
			}
			// Both sides are put into capitals, so the comparison itself can be exact.
			const FString Upper = FText::FromString(Text).ToUpper().ToString();
			for (const auto& Pair : ContentEnum->DisplayNameMap)
			{
				if (Pair.Value.ToUpper().ToString().Equals(Upper, ESearchCase::CaseSensitive))
				{
					return Pair.Key.ToString();
				}
			}
			// Without a match the text goes back as it came; it may still be an enumerator's
			// internal name.
			return Text;
		}

		bool ArrayValue(const FJsonValue& Value, const FArrayProperty* Array, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			if (Value.Type != EJson::Array || Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			const TArray<TSharedPtr<FJsonValue>>& Elements = Value.AsArray();
			FScriptArrayHelper Helper(Array, Data);
			// Gives the array exactly as many elements as the JSON has, so surplus old ones are
			// dropped.
			Helper.Resize(Elements.Num());
			for (int32 I = 0; I < Elements.Num(); ++I)
			{
				// A null element is skipped but keeps its place, so the elements after it stay at
				// their index.
				if (Elements[I].IsValid() && !Elements[I]->IsNull() &&
					!FieldValue(*Elements[I], Array->Inner, Helper.GetRawPtr(I), OwnerType, OwnerObject, Depth + 1))
				{
					return false;
				}
			}
			return true;
		}

		bool MapValue(const FJsonValue& Value, const FMapProperty* Map, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			if (Value.Type != EJson::Object || !Value.AsObject().IsValid() || Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			const FJsonObject& Object = *Value.AsObject();
			FScriptMapHelper Helper(Map, Data);
			// The JSON replaces the map's contents; old pairs do not survive.
			Helper.EmptyValues(Object.Values.Num());
			for (const auto& Pair : Object.Values)
			{
				if (!Pair.Value.IsValid() || Pair.Value->IsNull())
				{
					continue;
				}
				// Key and value are built in temporary storage first, because a pair's place in
				// the map depends on the finished key. Both are destroyed at the end of each pass.
				FPropertyValue Key(Map->KeyProp);
				FPropertyValue Entry(Map->ValueProp);
				// The key is read as if it were a JSON string, so it follows the rules for
				// strings: "5" becomes 5 for an integer key.
				if (!FieldValue(FJsonValueString(Pair.Key), Map->KeyProp, Key.Get(), OwnerType, OwnerObject, Depth + 1) ||
					!FieldValue(*Pair.Value, Map->ValueProp, Entry.Get(), OwnerType, OwnerObject, Depth + 1))
				{
					return false;
				}
				Helper.AddPair(Key.Get(), Entry.Get());
			}
			Helper.Rehash();
			return true;
		}

		bool SetValue(const FJsonValue& Value, const FSetProperty* Set, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			if (Value.Type != EJson::Array || Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			FScriptSetHelper Helper(Set, Data);
			// Adds to what the set already holds, unlike MapValue, which empties its container
			// first.
			for (const TSharedPtr<FJsonValue>& Element : Value.AsArray())
			{
				if (!Element.IsValid() || Element->IsNull())
				{
					continue;
				}
				// An element is completed before it is added, since its value decides where the
				// set puts it.
				FPropertyValue NewElement(Set->ElementProp);
				if (!FieldValue(*Element, Set->ElementProp, NewElement.Get(), OwnerType, OwnerObject, Depth + 1))
				{
					return false;
				}
				Helper.AddElement(NewElement.Get());
			}
			Helper.Rehash();
			return true;
		}

		static bool StructFromString(const FString& Text, const FStructProperty* Property, void* Data)
		{
			const UScriptStruct* Struct = Property->Struct;
			// The engine's own colour and date-time structures (a content structure that
			// happens to share the name is not one of them).
			if (Struct == StaticStruct<FLinearColor>())
			{
				*static_cast<FLinearColor*>(Data) = FLinearColor(FColor::FromHex(Text));
				// The colour is read as hexadecimal digits, and the answer is true whatever the
				// text was.
				return true;
			}
			if (Struct == StaticStruct<FColor>())
			{
				*static_cast<FColor*>(Data) = FColor::FromHex(Text);
				return true;
			}
			if (Struct == StaticStruct<FDateTime>())
			{
				FDateTime& Out = *static_cast<FDateTime*>(Data);
				// Three words are accepted in any letter case in place of a date, and "now" is the
				// time of reading in UTC.
				if (Text.Equals(TEXT("min"), ESearchCase::IgnoreCase))
				{
					Out = FDateTime::MinValue();
					return true;
				}
				if (Text.Equals(TEXT("max"), ESearchCase::IgnoreCase))
				{
					Out = FDateTime::MaxValue();
					return true;
				}
				if (Text.Equals(TEXT("now"), ESearchCase::IgnoreCase))
				{
					Out = FDateTime::UtcNow();
					return true;
				}
				// ISO 8601 is tried first and the engine's own date format second.
				return FDateTime::ParseIso8601(*Text, Out) || FDateTime::Parse(Text, Out);
			}
			// A structure's own import gets the first try; if it refuses the text, the general
			// property import follows.
			if (Struct->GetImportTextHook() && Struct->GetImportTextHook()(*Text, Data))
			{
				return true;
			}
			return Property->ImportText_Direct(*Text, Data, nullptr, PPF_None) != nullptr;
		}

		// Only a class that is the declared one or derives from it, and that can have
		// objects, is taken from "_ClassName"; anything else falls back to the declared class.
		static UClass* ClassForNewObject(const FString& Name, UClass* Declared)
		{
			UClass* Found = nullptr;
			if (!Name.IsEmpty())
			{
				// A name with a slash is taken as a full path; a bare name is searched for among
				// the loaded classes.
				Found = Name.Contains(TEXT("/"), ESearchCase::CaseSensitive) ? UClass::TryFindTypeSlow<UClass>(Name)
																			 : Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *Name));
			}
			// The name comes from the JSON text, so the class must prove to be of the declared
			// kind before it can be put into the field.
			if (Found && Declared && Found->IsChildOf(Declared) && !Found->HasAnyClassFlags(CLASS_Abstract))
			{
				return Found;
			}
			// May itself be abstract or null, which NewObjectValue checks before it makes
			// anything.
			return Declared;
		}

		bool NewObjectValue(FJsonObject& Json, const FObjectProperty* Property, void* Data, const UStruct* OwnerType, UObject* OwnerObject,
			int32 Depth)
		{
			if (Depth >= UStruct2JsonLibaray::MaxDepth)
			{
				return false;
			}
			const FString ClassName = Json.GetStringField(ClassNameKey);
			// Taken out once read, as no field matches it: it would keep ReadFields' count above
			// zero and make it walk the whole type. This changes the parsed JSON object itself.
			Json.RemoveField(ClassNameKey);
			UClass* Class = ClassForNewObject(ClassName, Property->PropertyClass);
			if (!Class || Class->HasAnyClassFlags(CLASS_Abstract))
			{
				return false;
			}
			// The new object belongs to the object whose class declares the field. For a field
			// inside a structure, or when there is no object around, it goes to the transient
			// package.
			UObject* Outer = Cast<UClass>(OwnerType) && OwnerObject ? OwnerObject : GetTransientPackage();
			UObject* Object = NewObject<UObject>(Outer, Class);
			if (!Object)
			{
				return false;
			}
			// Set before the fields are read, so on a failure further down the field already
			// refers to the new, partly filled object.
			Property->SetObjectPropertyValue(Data, Object);
			// The new object is its own fields' owner, so objects nested in it get it as their
			// outer.
			return ReadFields(Json, Class, Object, Object, Depth + 1);
		}
	};
}

// Removes the number and the 32-character identifier that content structures append:
// "Health_5_0123456789ABCDEF0123456789ABCDEF" becomes "Health".
FString UStruct2JsonLibaray::CleanPropertyName(const FString& Name)
{
	int32 Last = INDEX_NONE;
	// Decided by length alone. In "Max_Speed" the part after the last underscore has 5 characters,
	// so the name is returned whole.
	if (!Name.FindLastChar(TEXT('_'), Last) || Name.Len() - Last - 1 != 32)
	{
		return Name;
	}
	const FString Head = Name.Left(Last);
	int32 Previous = INDEX_NONE;
	// Cuts at the second underscore from the end, so underscores in the readable part survive:
	// "Max_Speed_12" plus an identifier gives "Max_Speed". If there is no second underscore,
	// nothing is left.
	return Head.FindLastChar(TEXT('_'), Previous) ? Head.Left(Previous) : FString();
}

// Data must point to an instance of Struct, which is not checked; a null for either answers false.
bool UStruct2JsonLibaray::StructToJsonString(const UScriptStruct* Struct, const void* Data, FString& OutJson, bool bPretty, bool bOmitEmpty)
{
	if (!Struct || !Data)
	{
		return false;
	}
	return bPretty ? WriteStructText<TPrettyJsonPrintPolicy<TCHAR>>(Struct, Data, OutJson, bOmitEmpty)
				   : WriteStructText<TCondensedJsonPrintPolicy<TCHAR>>(Struct, Data, OutJson, bOmitEmpty);
}

// Text that does not parse leaves the structure untouched. If reading fails later on, the fields
// set before that point keep their new values.
bool UStruct2JsonLibaray::JsonStringToStruct(const FString& Json, const UScriptStruct* Struct, void* Data)
{
	if (!Struct || !Data)
	{
		return false;
	}
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Json), Object))
	{
		return false;
	}
	FReader Reader;
	// There is no object around the structure, so objects made for its own fields go to the
	// transient package.
	return Reader.ReadFields(*Object, Struct, Data, nullptr, 0);
}

// Stands in for the Blueprint node's signature; called directly from C++ it converts nothing and
// answers false. StructToJsonString is the function for C++ callers.
bool UStruct2JsonLibaray::Struct2Json(const int32&, FString&, bool, bool)
{
	return false;
}

// As with Struct2Json, JsonStringToStruct is the one to call from C++.
bool UStruct2JsonLibaray::Json2Struct(const FString&, const int32&)
{
	return false;
}

namespace
{
	// A call whose argument is no structure is abandoned through the frame (and answers false).
	void Answer(FFrame& Stack, void* const Result, bool bHadStruct, bool bValue)
	{
		if (!bHadStruct)
		{
			Stack.bArrayContextFailed = true;
		}
		// The result address may be null, in which case there is nowhere to put the answer.
		if (Result)
		{
			*static_cast<bool*>(Result) = bHadStruct && bValue;
		}
	}
}

DEFINE_FUNCTION(UStruct2JsonLibaray::execStruct2Json)
{
	(void)Context;
	// Evaluates the argument without copying it anywhere, leaving its property and address in the
	// frame.
	Stack.StepCompiledIn<FStructProperty>(nullptr);
	// Both must be picked up now, because stepping to the next argument replaces them. Another
	// kind of argument gives null here.
	const FStructProperty* StructProperty = FastCast<FStructProperty>(Stack.MostRecentProperty);
	const void* StructAddress = Stack.MostRecentPropertyAddress;
	P_GET_PROPERTY_REF(FStrProperty, JsonStr);
	P_GET_UBOOL(bPretty);
	P_GET_UBOOL(bOmitEmpty);
	P_FINISH;
	const bool bHadStruct = StructProperty && StructAddress;
	FString Json;
	const bool bOk = bHadStruct && StructToJsonString(StructProperty->Struct, StructAddress, Json, bPretty, bOmitEmpty);
	// The caller's string is replaced only after a success.
	if (bOk)
	{
		JsonStr = MoveTemp(Json);
	}
	Answer(Stack, RESULT_PARAM, bHadStruct, bOk);
}

DEFINE_FUNCTION(UStruct2JsonLibaray::execJson2Struct)
{
	(void)Context;
	// The arguments are stepped in the order of the declaration, so here the text comes before the
	// structure.
	P_GET_PROPERTY(FStrProperty, JsonStr);
	Stack.StepCompiledIn<FStructProperty>(nullptr);
	const FStructProperty* StructProperty = FastCast<FStructProperty>(Stack.MostRecentProperty);
	// Points at the caller's own variable, so the fields are read straight into it.
	void* StructAddress = Stack.MostRecentPropertyAddress;
	P_FINISH;
	const bool bHadStruct = StructProperty && StructAddress;
	// The left side is tested first, so StructProperty is not followed when the argument was no
	// structure.
	Answer(Stack, RESULT_PARAM, bHadStruct, bHadStruct && JsonStringToStruct(JsonStr, StructProperty->Struct, StructAddress));
}
