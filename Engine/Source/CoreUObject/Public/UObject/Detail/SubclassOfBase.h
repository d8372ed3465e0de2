#pragma once

// TSubclassOf<T>: a class reference restricted to T and its subclasses. It
// may hold any class; Get() answers the class only when it derives from T
// (else none). It has the layout of a plain UClass pointer.

#include "UObject/Detail/ClassBase.h"

template <typename T>
class TSubclassOf
{
public:
	using ElementType = T;

	TSubclassOf() = default;
	TSubclassOf(std::nullptr_t) {}
	TSubclassOf(UClass* From) : Class(From) {}
	template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
	TSubclassOf(const TSubclassOf<U>& From) : Class(*From) {}

	TSubclassOf& operator=(UClass* From)
	{
		Class = From;
		return *this;
	}

	UClass* Get() const
	{
		return (Class != nullptr && Class->IsChildOf(T::StaticClass())) ? Class : nullptr;
	}
	UClass* operator*() const { return Get(); }
	UClass* operator->() const { return Get(); }
	operator UClass*() const { return Get(); }

	T* GetDefaultObject() const
	{
		UClass* C = Get();
		return C ? static_cast<T*>(C->GetDefaultObject()) : nullptr;
	}

	friend uint32 GetTypeHash(const TSubclassOf& S) { return PointerHash(S.Get()); }

private:
	UClass* Class = nullptr;
};

static_assert(sizeof(TSubclassOf<UObject>) == sizeof(UClass*), "TSubclassOf has the layout of a class pointer");
