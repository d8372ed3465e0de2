/*
 * Holds one value slot and an optional getter: Get reruns a bound getter, stores its answer in the
 * slot and returns a reference to the slot, while Set drops the getter so that a fixed value takes
 * over.
 */
#pragma once

// A widget argument that is either a value or a getter read at every use.

#include "CoreMinimal.h"
#include "Templates/Function.h"

template <typename ObjectType>
class TAttribute
{
public:
	using FGetter = TFunction<ObjectType()>;

	TAttribute() : Value(), bIsSet(false) {}
	template <typename OtherType, typename = std::enable_if_t<std::is_constructible_v<ObjectType, const OtherType&>>>
	TAttribute(const OtherType& InValue) : Value(InValue), bIsSet(true)
	{
	}
	static TAttribute Create(FGetter InGetter)
	{
		TAttribute Attribute;
		Attribute.Getter = MoveTemp(InGetter);
		Attribute.bIsSet = true;
		return Attribute;
	}
	template <typename SourceType>
	static TAttribute CreateSP(SourceType* Object, ObjectType (SourceType::*Method)() const)
	{
		return Create([Weak = Object->AsWeak(), Object, Method]() {
			// The temporary from Pin lives to the end of the full expression, so the object stays
			// alive during the call; once it is gone, the answer is a default-constructed
			// ObjectType.
			return Weak.Pin().IsValid() ? (Object->*Method)() : ObjectType();
		});
	}

	const ObjectType& Get() const
	{
		if (Getter)
		{
			Value = Getter();
		}
		return Value;
	}
	const ObjectType& Get(const ObjectType& DefaultValue) const { return bIsSet ? Get() : DefaultValue; }
	void Set(const ObjectType& InValue)
	{
		Getter = nullptr;
		Value = InValue;
		bIsSet = true;
	}
	void Bind(FGetter InGetter)
	{
		Getter = MoveTemp(InGetter);
		bIsSet = true;
	}
	bool IsSet() const { return bIsSet; }
	bool IsBound() const { return static_cast<bool>(Getter); }

private:
	mutable ObjectType Value;
	FGetter Getter;
	bool bIsSet;
};
