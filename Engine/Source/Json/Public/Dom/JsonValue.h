#pragma once

// JSON values as the engine has them: one class per kind, shared through TSharedPtr.
// Reading a value as another kind converts where the conversion is plain (a number
// as text, a numeric string as a number, "true" as a bool) and otherwise answers the
// kind's default (0, false, the empty string, an empty array, a null object).

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "Serialization/JsonTypes.h"
#include "Templates/SharedPointer.h"

class FJsonObject;

class FJsonValue
{
public:
	EJson Type = EJson::None;

	virtual ~FJsonValue() = default;

	double AsNumber() const;
	FString AsString() const;
	bool AsBool() const;
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	const TSharedPtr<FJsonObject>& AsObject() const;

	virtual bool TryGetNumber(double& OutNumber) const { (void)OutNumber; return false; }
	bool TryGetNumber(float& OutNumber) const;
	// Integers: the number rounded to the nearest integer; false outside the type's range.
	bool TryGetNumber(int8& OutNumber) const;
	bool TryGetNumber(int16& OutNumber) const;
	bool TryGetNumber(int32& OutNumber) const;
	bool TryGetNumber(int64& OutNumber) const;
	bool TryGetNumber(uint8& OutNumber) const;
	bool TryGetNumber(uint16& OutNumber) const;
	bool TryGetNumber(uint32& OutNumber) const;
	bool TryGetNumber(uint64& OutNumber) const;
	virtual bool TryGetString(FString& OutString) const { (void)OutString; return false; }
	virtual bool TryGetBool(bool& OutBool) const { (void)OutBool; return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { (void)OutArray; return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { (void)OutObject; return false; }

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	// The text a string value, or a number kept as its text, holds (no copy); null for others.
	virtual const FString* GetHeldText() const { return nullptr; }

	// Same kind and same content (object fields by key, without regard to key order).
	static bool CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs);

protected:
	FJsonValue() = default;
	virtual FString GetType() const = 0;
};

class FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InValue) : Value(InValue) { Type = EJson::String; }
	explicit FJsonValueString(FString&& InValue) : Value(MoveTemp(InValue)) { Type = EJson::String; }
	const FString* GetHeldText() const override { return &Value; }
	bool TryGetString(FString& OutString) const override { OutString = Value; return true; }
	bool TryGetNumber(double& OutNumber) const override;
	bool TryGetBool(bool& OutBool) const override;

protected:
	FString Value;
	FString GetType() const override { return TEXT("String"); }
};

class FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : Value(InValue) { Type = EJson::Number; }
	bool TryGetNumber(double& OutNumber) const override { OutNumber = Value; return true; }
	bool TryGetString(FString& OutString) const override;
	bool TryGetBool(bool& OutBool) const override { OutBool = Value != 0.0; return true; }

protected:
	double Value;
	FString GetType() const override { return TEXT("Number"); }
};

// A number kept as its text, so that integers beyond 2^53 (64-bit identifiers) are
// written and read back exactly. The writer writes the text when it is a JSON number
// token, otherwise the number it reads as.
class FJsonValueNumberString : public FJsonValue
{
public:
	explicit FJsonValueNumberString(const FString& InValue) : Value(InValue) { Type = EJson::Number; }
	const FString* GetHeldText() const override { return &Value; }
	bool TryGetNumber(double& OutNumber) const override;
	bool TryGetString(FString& OutString) const override { OutString = Value; return true; }
	bool TryGetBool(bool& OutBool) const override;

protected:
	FString Value;
	FString GetType() const override { return TEXT("NumberString"); }
};

class FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : Value(InValue) { Type = EJson::Boolean; }
	bool TryGetNumber(double& OutNumber) const override { OutNumber = Value ? 1.0 : 0.0; return true; }
	bool TryGetString(FString& OutString) const override { OutString = Value ? TEXT("true") : TEXT("false"); return true; }
	bool TryGetBool(bool& OutBool) const override { OutBool = Value; return true; }

protected:
	bool Value;
	FString GetType() const override { return TEXT("Boolean"); }
};

class FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InValue) : Value(InValue) { Type = EJson::Array; }
	explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>>&& InValue) : Value(MoveTemp(InValue)) { Type = EJson::Array; }
	bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override { OutArray = &Value; return true; }

protected:
	TArray<TSharedPtr<FJsonValue>> Value;
	FString GetType() const override { return TEXT("Array"); }
};

class FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : Value(MoveTemp(InValue)) { Type = EJson::Object; }
	bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override { OutObject = &Value; return true; }

protected:
	TSharedPtr<FJsonObject> Value;
	FString GetType() const override { return TEXT("Object"); }
};

class FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() { Type = EJson::Null; }

protected:
	FString GetType() const override { return TEXT("Null"); }
};
