#pragma once

// Weak references: an index into the global object table plus the serial
// number the slot had when the reference was made. A slot that was freed and
// reused has a new serial number, so an old reference answers none.

#include <type_traits>

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "UObject/Detail/ObjectBase.h"

struct FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(std::nullptr_t) {}
	FWeakObjectPtr(const UObject* Object) { operator=(Object); }

	FWeakObjectPtr& operator=(const UObject* Object);

	// The object, or none when it was destroyed or is marked as garbage.
	UObject* Get() const;
	UObject* Get(bool bEvenIfGarbage) const;
	UObject* GetEvenIfUnreachable() const { return Get(true); }

	bool IsValid() const { return Get() != nullptr; }
	bool IsValid(bool bEvenIfGarbage) const { return Get(bEvenIfGarbage) != nullptr; }
	// Was set once, and the object is gone.
	bool IsStale(bool bIncludingGarbage = true) const;
	// Was never set (or was reset).
	bool IsExplicitlyNull() const { return ObjectIndex == INDEX_NONE; }
	void Reset() { ObjectIndex = INDEX_NONE; ObjectSerialNumber = 0; }

	friend bool operator==(const FWeakObjectPtr& A, const FWeakObjectPtr& B)
	{
		return (A.ObjectIndex == B.ObjectIndex && A.ObjectSerialNumber == B.ObjectSerialNumber)
			// Two references to objects that are gone compare equal, as two nulls do.
			|| (!A.IsValid(true) && !B.IsValid(true));
	}
	friend bool operator!=(const FWeakObjectPtr& A, const FWeakObjectPtr& B) { return !(A == B); }
	// Same slot and serial, whether or not the object lives (for containers).
	bool HasSameIndexAndSerialNumber(const FWeakObjectPtr& Other) const
	{
		return ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber;
	}
	friend uint32 GetTypeHash(const FWeakObjectPtr& P)
	{
		return HashCombine(static_cast<uint32>(P.ObjectIndex), static_cast<uint32>(P.ObjectSerialNumber));
	}

	int32 GetObjectIndex() const { return ObjectIndex; }
	int32 GetObjectSerialNumber() const { return ObjectSerialNumber; }

private:
	int32 ObjectIndex = INDEX_NONE;
	int32 ObjectSerialNumber = 0;
};

template <typename T>
class TWeakObjectPtr
{
public:
	using ElementType = T;

	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const TWeakObjectPtr&) = default;
	TWeakObjectPtr& operator=(const TWeakObjectPtr&) = default;

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(U* Object) : Weak(static_cast<const UObject*>(static_cast<const T*>(Object))) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeakPtr()) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr& operator=(U* Object)
	{
		Weak = static_cast<const UObject*>(static_cast<const T*>(Object));
		return *this;
	}

	T* Get() const { return static_cast<T*>(Weak.Get()); }
	T* Get(bool bEvenIfGarbage) const { return static_cast<T*>(Weak.Get(bEvenIfGarbage)); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	explicit operator bool() const { return Weak.IsValid(); }

	bool IsValid() const { return Weak.IsValid(); }
	bool IsValid(bool bEvenIfGarbage) const { return Weak.IsValid(bEvenIfGarbage); }
	bool IsStale(bool bIncludingGarbage = true) const { return Weak.IsStale(bIncludingGarbage); }
	bool IsExplicitlyNull() const { return Weak.IsExplicitlyNull(); }
	void Reset() { Weak.Reset(); }

	const FWeakObjectPtr& GetWeakPtr() const { return Weak; }

	template <typename U>
	friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr<U>& B) { return A.Weak == B.GetWeakPtr(); }
	template <typename U>
	friend bool operator!=(const TWeakObjectPtr& A, const TWeakObjectPtr<U>& B) { return !(A.Weak == B.GetWeakPtr()); }
	friend bool operator==(const TWeakObjectPtr& A, const T* B) { return A.Get() == B; }
	friend bool operator!=(const TWeakObjectPtr& A, const T* B) { return A.Get() != B; }
	friend bool operator==(const TWeakObjectPtr& A, std::nullptr_t) { return !A.IsValid(); }
	friend bool operator!=(const TWeakObjectPtr& A, std::nullptr_t) { return A.IsValid(); }
	friend uint32 GetTypeHash(const TWeakObjectPtr& P) { return GetTypeHash(P.Weak); }

private:
	FWeakObjectPtr Weak;
};

template <typename T>
TWeakObjectPtr<T> MakeWeakObjectPtr(T* Object)
{
	return TWeakObjectPtr<T>(Object);
}

// Object pointers are plain pointers here (there is no incremental collector
// that would need a barrier).
template <typename T>
using TObjectPtr = T*;

template <typename T>
T* ToRawPtr(T* Ptr)
{
	return Ptr;
}
