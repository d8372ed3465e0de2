/*
 * Wraps the standard smart pointers so that shared, weak and sole ownership are used through the
 * engine's names. TSharedPtr and TSharedRef hold a std::shared_ptr and TWeakPtr a std::weak_ptr;
 * conversions and casts between them pass that member on, so the results stay on the same
 * reference count. TSharedRef adds the rule that it is not empty, checked where a raw or standard
 * pointer comes in. New objects enter through MakeShared or MakeShareable, Pin() leads from weak
 * back to shared, and TSharedFromThis lets an object find the owners it already has. TUniquePtr
 * stands apart and derives from std::unique_ptr.
 */
#pragma once

// TSharedPtr, TSharedRef, TWeakPtr: thin wrappers over std::shared_ptr and
// std::weak_ptr with the engine's member names. Reference counting is always
// thread-safe; the ESPMode argument is accepted and ignored.

#include <memory>
#include <type_traits>
#include <utility>

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

// Although ignored at run time, the mode is a template argument, so pointers of different modes
// are different classes and meet only through the converting templates.
enum class ESPMode : uint8
{
	NotThreadSafe = 0,
	ThreadSafe = 1,
	// Has the same value as ThreadSafe, so both name the same pointer type.
	Fast = 1,
};

// The default mode is given in these forward declarations only; C++ does not let the definitions
// further down repeat it.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe>
class TWeakPtr;

// What MakeShareable returns: converts to a shared pointer or reference.
template <typename ObjectType>
struct TRawPtrProxy
{
	// Not owned by the proxy: if no pointer is made from it, nothing deletes the object. Convert a
	// proxy once only, since each conversion starts a separate reference count and two of them
	// would delete the object twice.
	ObjectType* Object;
	explicit TRawPtrProxy(ObjectType* InObject) : Object(InObject) {}
};

// Carries a custom deleter along with the object. TSharedPtr has a constructor for it and
// TSharedRef has none, so a reference is reached through ToSharedRef().
template <typename ObjectType, typename DeleterType>
struct TRawPtrProxyWithDeleter
{
	ObjectType* Object;
	DeleterType Deleter;
	TRawPtrProxyWithDeleter(ObjectType* InObject, DeleterType InDeleter) : Object(InObject), Deleter(std::move(InDeleter)) {}
};

template <typename ObjectType, ESPMode Mode>
class TSharedPtr
{
	// Each instantiation is a class of its own, so the converting constructors and comparisons
	// need friendship to reach Ptr in another one.
	template <typename, ESPMode>
	friend class TSharedPtr;
	template <typename, ESPMode>
	friend class TSharedRef;
	template <typename, ESPMode>
	friend class TWeakPtr;

public:
	using ElementType = ObjectType;

	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	TSharedPtr(const TSharedPtr&) = default;
	TSharedPtr(TSharedPtr&&) noexcept = default;
	TSharedPtr& operator=(const TSharedPtr&) = default;
	TSharedPtr& operator=(TSharedPtr&&) noexcept = default;

	// Starts a new reference count, so InObject must not already belong to another shared pointer.
	// The standard pointer remembers OtherType for deletion, which means a derived object is
	// destroyed correctly even if ObjectType has no virtual destructor.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	explicit TSharedPtr(OtherType* InObject) : Ptr(InObject)
	{
	}

	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TRawPtrProxy<OtherType>& Proxy) : Ptr(Proxy.Object)
	{
	}

	// The deleter is copied out of the const proxy and runs in place of delete when the last
	// shared owner goes.
	template <typename OtherType, typename DeleterType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TRawPtrProxyWithDeleter<OtherType, DeleterType>& Proxy) : Ptr(Proxy.Object, Proxy.Deleter)
	{
	}

	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TSharedPtr<OtherType, OtherMode>& Other) : Ptr(Other.Ptr)
	{
	}

	// Takes over the reference without changing the count and leaves Other empty.
	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(TSharedPtr<OtherType, OtherMode>&& Other) : Ptr(std::move(Other.Ptr))
	{
	}

	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(const TSharedRef<OtherType, OtherMode>& Other) : Ptr(Other.Ptr)
	{
	}

	// Joins the owners of Other instead of starting a new count; Pin() and the cast functions
	// depend on this. An empty Other gives an empty pointer.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedPtr(std::shared_ptr<OtherType> Other) : Ptr(std::move(Other))
	{
	}

	TSharedPtr& operator=(std::nullptr_t)
	{
		Ptr.reset();
		return *this;
	}

	template <typename OtherType>
	TSharedPtr& operator=(const TRawPtrProxy<OtherType>& Proxy)
	{
		// Releases the old object and begins a new count for the proxy's object.
		Ptr.reset(Proxy.Object);
		return *this;
	}

	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return Ptr != nullptr; }
	ObjectType* Get() const { return Ptr.get(); }
	ObjectType* operator->() const
	{
		check(Ptr != nullptr);
		return Ptr.get();
	}
	template <typename T = ObjectType, typename = std::enable_if_t<!std::is_void_v<T>>>
	T& operator*() const
	{
		check(Ptr != nullptr);
		return *Ptr;
	}
	void Reset() { Ptr.reset(); }
	// Counts shared owners and not weak ones; 0 when empty. While other threads copy or drop
	// pointers the number may be outdated as soon as it is read.
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Ptr.use_count()); }
	bool IsUnique() const { return Ptr.use_count() == 1; }

	// The pointer must be set, because a reference cannot stand for null. The result is one more
	// owner, and this pointer keeps its own share.
	TSharedRef<ObjectType, Mode> ToSharedRef() const
	{
		check(Ptr != nullptr);
		return TSharedRef<ObjectType, Mode>(Ptr);
	}

	// Refers to the member itself, so the result must not outlive this pointer. Copy it to keep
	// the object alive.
	const std::shared_ptr<ObjectType>& GetStd() const { return Ptr; }

	template <typename OtherType, ESPMode OtherMode>
	bool operator==(const TSharedPtr<OtherType, OtherMode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator!=(const TSharedPtr<OtherType, OtherMode>& Other) const { return Ptr != Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator==(const TSharedRef<OtherType, OtherMode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator!=(const TSharedRef<OtherType, OtherMode>& Other) const { return Ptr != Other.Ptr; }
	bool operator==(std::nullptr_t) const { return Ptr == nullptr; }
	bool operator!=(std::nullptr_t) const { return Ptr != nullptr; }
	// Orders by address, which suits sorted containers but says nothing about the objects and may
	// differ from run to run.
	bool operator<(const TSharedPtr& Other) const { return Ptr < Other.Ptr; }

	// Hashes the address, in line with operator==, so two pointers to equal but separate objects
	// are different keys.
	friend uint32 GetTypeHash(const TSharedPtr& P) { return PointerHash(P.Ptr.get()); }

private:
	std::shared_ptr<ObjectType> Ptr;
};

template <typename ObjectType, ESPMode Mode>
class TSharedRef
{
	template <typename, ESPMode>
	friend class TSharedPtr;
	template <typename, ESPMode>
	friend class TSharedRef;
	template <typename, ESPMode>
	friend class TWeakPtr;

public:
	using ElementType = ObjectType;

	// A shared reference always points at an object.
	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	explicit TSharedRef(OtherType* InObject) : Ptr(InObject)
	{
		check(InObject != nullptr);
	}

	template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedRef(const TRawPtrProxy<OtherType>& Proxy) : Ptr(Proxy.Object)
	{
		check(Proxy.Object != nullptr);
	}

	TSharedRef(const TSharedRef&) = default;
	// Moving leaves a copy behind so that the source stays a valid reference.
	TSharedRef(TSharedRef&& Other) : Ptr(Other.Ptr) {}
	TSharedRef& operator=(const TSharedRef&) = default;
	// Copies like the move constructor and for the same reason: a moved-from std::shared_ptr would
	// be null, and Other would break the rule that a reference has an object. The price is a count
	// increment that a real move would avoid.
	TSharedRef& operator=(TSharedRef&& Other)
	{
		Ptr = Other.Ptr;
		return *this;
	}

	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TSharedRef(const TSharedRef<OtherType, OtherMode>& Other) : Ptr(Other.Ptr)
	{
	}

	// Entry point for MakeShared, AsShared() and the reference casts. The check is needed here
	// because a std::shared_ptr may be empty.
	explicit TSharedRef(std::shared_ptr<ObjectType> InPtr) : Ptr(std::move(InPtr))
	{
		check(Ptr != nullptr);
	}

	// Needs no test, since the constructors check for null and moving does not empty the source.
	bool IsValid() const { return true; }
	ObjectType& Get() const { return *Ptr; }
	ObjectType* operator->() const { return Ptr.get(); }
	ObjectType& operator*() const { return *Ptr; }
	int32 GetSharedReferenceCount() const { return static_cast<int32>(Ptr.use_count()); }
	bool IsUnique() const { return Ptr.use_count() == 1; }
	TSharedPtr<ObjectType, Mode> ToSharedPtr() const { return TSharedPtr<ObjectType, Mode>(Ptr); }
	const std::shared_ptr<ObjectType>& GetStd() const { return Ptr; }

	template <typename OtherType, ESPMode OtherMode>
	bool operator==(const TSharedRef<OtherType, OtherMode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator!=(const TSharedRef<OtherType, OtherMode>& Other) const { return Ptr != Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator==(const TSharedPtr<OtherType, OtherMode>& Other) const { return Ptr == Other.Ptr; }
	template <typename OtherType, ESPMode OtherMode>
	bool operator!=(const TSharedPtr<OtherType, OtherMode>& Other) const { return Ptr != Other.Ptr; }
	bool operator<(const TSharedRef& Other) const { return Ptr < Other.Ptr; }

	friend uint32 GetTypeHash(const TSharedRef& P) { return PointerHash(P.Ptr.get()); }

private:
	std::shared_ptr<ObjectType> Ptr;
};

template <typename ObjectType, ESPMode Mode>
class TWeakPtr
{
	template <typename, ESPMode>
	friend class TWeakPtr;

public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t) {}
	TWeakPtr(const TWeakPtr&) = default;
	TWeakPtr(TWeakPtr&&) noexcept = default;
	TWeakPtr& operator=(const TWeakPtr&) = default;
	TWeakPtr& operator=(TWeakPtr&&) noexcept = default;

	// Adds no shared owner, so the object can be destroyed while this pointer still exists. An
	// empty Shared gives an empty weak pointer.
	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TSharedPtr<OtherType, OtherMode>& Shared) : Ptr(Shared.GetStd())
	{
	}

	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TSharedRef<OtherType, OtherMode>& Shared) : Ptr(Shared.GetStd())
	{
	}

	template <typename OtherType, ESPMode OtherMode, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
	TWeakPtr(const TWeakPtr<OtherType, OtherMode>& Other) : Ptr(Other.Ptr)
	{
	}

	TWeakPtr& operator=(std::nullptr_t)
	{
		Ptr.reset();
		return *this;
	}

	// Takes a share in one atomic step, or returns an empty pointer if the object is gone. Keep
	// the result for as long as the object is used.
	TSharedPtr<ObjectType, Mode> Pin() const { return TSharedPtr<ObjectType, Mode>(Ptr.lock()); }
	// A true answer can be outdated at once if another thread drops the last owner. To use the
	// object, call Pin() and test its result instead.
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }
	// An expired or empty pointer pins to null, so it matches a null Other.
	bool HasSameObject(const void* Other) const { return Pin().Get() == Other; }

	// Compares the owners and not the addresses, which still works after the object is gone: two
	// weak pointers taken from one shared pointer stay equal after it expires. Two empty ones are
	// equal too.
	bool operator==(const TWeakPtr& Other) const { return !Ptr.owner_before(Other.Ptr) && !Other.Ptr.owner_before(Ptr); }
	bool operator!=(const TWeakPtr& Other) const { return !(*this == Other); }

	friend uint32 GetTypeHash(const TWeakPtr& P) { return PointerHash(P.Ptr.lock().get()); }

private:
	std::weak_ptr<ObjectType> Ptr;
};

// Base for classes that hand out shared pointers to themselves.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedFromThis : public std::enable_shared_from_this<ObjectType>
{
public:
	// The object must already be held by a shared pointer. In its constructor, on the stack or
	// under a TUniquePtr there is no owner to join, and shared_from_this() throws
	// std::bad_weak_ptr.
	TSharedRef<ObjectType, Mode> AsShared()
	{
		return TSharedRef<ObjectType, Mode>(this->shared_from_this());
	}

	TSharedRef<const ObjectType, Mode> AsShared() const
	{
		return TSharedRef<const ObjectType, Mode>(std::shared_ptr<const ObjectType>(this->shared_from_this()));
	}

	// Goes through AsShared(), so it has the same precondition.
	TWeakPtr<ObjectType, Mode> AsWeak()
	{
		return TWeakPtr<ObjectType, Mode>(AsShared());
	}

	// Tells whether AsShared() has an owner to join; false during construction and after the last
	// owner has let go.
	bool DoesSharedInstanceExist() const { return !this->weak_from_this().expired(); }

protected:
	TSharedFromThis() = default;
	// A copied object is a new one with owners of its own, so copying and assigning leave the link
	// to the owners alone.
	TSharedFromThis(const TSharedFromThis&) {}
	TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
	~TSharedFromThis() = default;
};

// A shared reference to this, typed as the calling class (for classes deriving
// from a TSharedFromThis base).
template <typename ObjectType>
auto SharedThis(ObjectType* This)
{
	using RefType = decltype(This->AsShared());
	// The cast keeps the existing reference count and changes only the static type. It is needed
	// because AsShared() returns the type that the base was declared with, which may be a parent
	// of ObjectType.
	return TSharedRef<ObjectType>(std::static_pointer_cast<ObjectType>(RefType(This->AsShared()).GetStd()));
}

// Object and reference count share one allocation, so its memory is returned only when the last
// weak pointer is gone too, though the destructor runs with the last shared owner. The constructor
// must be accessible to std::make_shared; for one that is not, pass a new object to MakeShareable.
template <typename ObjectType, ESPMode Mode = ESPMode::ThreadSafe, typename... ArgTypes>
TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<ObjectType, Mode>(std::make_shared<ObjectType>(std::forward<ArgTypes>(Args)...));
}

template <typename ObjectType>
TRawPtrProxy<ObjectType> MakeShareable(ObjectType* InObject)
{
	return TRawPtrProxy<ObjectType>(InObject);
}

template <typename ObjectType, typename DeleterType>
TRawPtrProxyWithDeleter<ObjectType, DeleterType> MakeShareable(ObjectType* InObject, DeleterType&& InDeleter)
{
	return TRawPtrProxyWithDeleter<ObjectType, DeleterType>(InObject, std::forward<DeleterType>(InDeleter));
}

// Nothing is verified at run time: the object must really be a CastToType. The result shares
// ownership with InPtr, and null stays null.
template <typename CastToType, typename CastFromType, ESPMode Mode>
TSharedPtr<CastToType, Mode> StaticCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InPtr)
{
	return TSharedPtr<CastToType, Mode>(std::static_pointer_cast<CastToType>(InPtr.GetStd()));
}

template <typename CastToType, typename CastFromType, ESPMode Mode>
TSharedRef<CastToType, Mode> StaticCastSharedRef(const TSharedRef<CastFromType, Mode>& InRef)
{
	return TSharedRef<CastToType, Mode>(std::static_pointer_cast<CastToType>(InRef.GetStd()));
}

template <typename CastToType, typename CastFromType, ESPMode Mode>
TSharedPtr<CastToType, Mode> ConstCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InPtr)
{
	return TSharedPtr<CastToType, Mode>(std::const_pointer_cast<CastToType>(InPtr.GetStd()));
}

template <typename CastToType, typename CastFromType, ESPMode Mode>
TSharedRef<CastToType, Mode> ConstCastSharedRef(const TSharedRef<CastFromType, Mode>& InRef)
{
	return TSharedRef<CastToType, Mode>(std::const_pointer_cast<CastToType>(InRef.GetStd()));
}

// Empty when the object is not a CastToType, so test the result. CastFromType must be polymorphic.
template <typename CastToType, typename CastFromType, ESPMode Mode>
TSharedPtr<CastToType, Mode> DynamicCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InPtr)
{
	return TSharedPtr<CastToType, Mode>(std::dynamic_pointer_cast<CastToType>(InPtr.GetStd()));
}

// TUniquePtr: std::unique_ptr with the engine's member names.
template <typename T, typename Deleter = std::default_delete<T>>
class TUniquePtr : public std::unique_ptr<T, Deleter>
{
	using Super = std::unique_ptr<T, Deleter>;

public:
	using Super::Super;
	// Inheriting constructors does not bring in the default and move constructors, so they are
	// declared here.
	TUniquePtr() = default;
	TUniquePtr(TUniquePtr&&) noexcept = default;
	TUniquePtr& operator=(TUniquePtr&&) noexcept = default;
	TUniquePtr& operator=(std::nullptr_t)
	{
		Super::reset();
		return *this;
	}

	// Lets a pointer to a derived class become one to its base, leaving Other empty. Unlike
	// TSharedPtr, the default deleter deletes through the base type, so that base needs a virtual
	// destructor.
	template <typename U, typename E, typename = std::enable_if_t<std::is_convertible_v<typename std::unique_ptr<U, E>::pointer, typename Super::pointer>>>
	TUniquePtr(TUniquePtr<U, E>&& Other) noexcept : Super(std::move(static_cast<std::unique_ptr<U, E>&>(Other)))
	{
	}

	template <typename U, typename E, typename = std::enable_if_t<std::is_convertible_v<typename std::unique_ptr<U, E>::pointer, typename Super::pointer>>>
	TUniquePtr& operator=(TUniquePtr<U, E>&& Other) noexcept
	{
		Super::operator=(std::move(static_cast<std::unique_ptr<U, E>&>(Other)));
		return *this;
	}

	bool IsValid() const { return Super::get() != nullptr; }
	auto Get() const { return Super::get(); }
	// Gives up ownership without deleting; the caller must now free the object.
	auto Release() { return Super::release(); }
	void Reset(typename Super::pointer NewPtr = typename Super::pointer()) { Super::reset(NewPtr); }
};

// Refuses array types, which leaves unbounded ones to the overload below. A bounded array such as
// int[4] matches neither.
template <typename T, typename... ArgTypes>
std::enable_if_t<!std::is_array_v<T>, TUniquePtr<T>> MakeUnique(ArgTypes&&... Args)
{
	return TUniquePtr<T>(new T(std::forward<ArgTypes>(Args)...));
}

template <typename T>
std::enable_if_t<std::is_unbounded_array_v<T>, TUniquePtr<T>> MakeUnique(SIZE_T Size)
{
	// The trailing parentheses value-initialise the elements, so an array of int starts as zeros.
	return TUniquePtr<T>(new std::remove_extent_t<T>[Size]());
}
