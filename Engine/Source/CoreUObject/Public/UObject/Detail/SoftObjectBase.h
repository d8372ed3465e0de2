/*
 * Names objects by path text and looks them up on request, so holding a soft reference does not
 * mean that its object exists. The path struct owns the text, the untyped pointer pairs it with a
 * weak reference, and the two templates wrap that pointer and filter what it finds by class.
 * Equality and hashing come down to the path text at each level.
 */
#pragma once

// Soft references: an object's path text ("/Script/Pkg.Name"), resolved to
// the object when one with that path lives. Nothing is loaded from disk here.

#include "UObject/Detail/ClassBase.h"
#include "UObject/Detail/WeakObjectPtrBase.h"

struct FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(const FString& Path) { SetPath(Path); }
	FSoftObjectPath(const TCHAR* Path) { SetPath(FString(Path)); }
	FSoftObjectPath(const UObject* Object);

	void SetPath(const FString& Path);
	const FString& ToString() const { return PathString; }
	// The package part ("/Script/Pkg") and the object part ("Name").
	FString GetLongPackageName() const;
	FString GetAssetName() const;

	// Tests the text only: a path that names no living object is still valid here, unlike IsValid
	// on the pointer types below, which needs an object.
	bool IsValid() const { return !PathString.IsEmpty(); }
	bool IsNull() const { return PathString.IsEmpty(); }
	void Reset() { PathString.Empty(); }

	UObject* ResolveObject() const;
	// No loading exists here: the same as ResolveObject.
	UObject* TryLoad() const { return ResolveObject(); }

	friend bool operator==(const FSoftObjectPath& A, const FSoftObjectPath& B) { return A.PathString == B.PathString; }
	friend bool operator!=(const FSoftObjectPath& A, const FSoftObjectPath& B) { return !(A == B); }
	friend uint32 GetTypeHash(const FSoftObjectPath& P) { return GetTypeHash(P.PathString); }

private:
	FString PathString;
};

using FSoftClassPath = FSoftObjectPath;

struct FSoftObjectPtr
{
	FSoftObjectPtr() = default;
	// Weak starts out null, so at first only the path can lead to the object.
	FSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	FSoftObjectPtr(const UObject* Object) : Path(Object), Weak(Object) {}

	UObject* Get() const;
	const FSoftObjectPath& GetUniqueID() const { return Path; }
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	FString ToString() const { return Path.ToString(); }
	bool IsNull() const { return Path.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	// With a path set but no living object, IsNull and IsValid are both false and this is true.
	// With an empty path this is false.
	bool IsPending() const { return !IsNull() && Get() == nullptr; }
	// Both members go together; clearing only the path would leave Weak referring to the old
	// object.
	void Reset() { Path.Reset(); Weak.Reset(); }

	// Weak is left out, so a pointer made from a path equals one made from an object with the same
	// path text.
	friend bool operator==(const FSoftObjectPtr& A, const FSoftObjectPtr& B) { return A.Path == B.Path; }
	friend bool operator!=(const FSoftObjectPtr& A, const FSoftObjectPtr& B) { return !(A == B); }
	friend uint32 GetTypeHash(const FSoftObjectPtr& P) { return GetTypeHash(P.Path); }

private:
	FSoftObjectPath Path;
	// Mutable, so const methods may change it; equality and the hash do not depend on it, so a
	// hashed key stays stable.
	mutable FWeakObjectPtr Weak;
};

template <typename T>
class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	TSoftObjectPtr(std::nullptr_t) {}
	TSoftObjectPtr(const T* Object) : Soft(static_cast<const UObject*>(Object)) {}
	TSoftObjectPtr(const FSoftObjectPath& Path) : Soft(Path) {}

	// An object of another class gives null, just as a missing one does.
	T* Get() const { return Cast<T>(Soft.Get()); }
	T* LoadSynchronous() const { return Get(); }
	FSoftObjectPath ToSoftObjectPath() const { return Soft.ToSoftObjectPath(); }
	FString ToString() const { return Soft.ToString(); }
	FString GetAssetName() const { return Soft.ToSoftObjectPath().GetAssetName(); }
	FString GetLongPackageName() const { return Soft.ToSoftObjectPath().GetLongPackageName(); }
	bool IsNull() const { return Soft.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	// Asks the untyped pointer: when the path leads to an object that is not a T, IsValid and
	// IsPending are both false.
	bool IsPending() const { return Soft.IsPending(); }
	void Reset() { Soft.Reset(); }
	const FSoftObjectPtr& GetSoftPtr() const { return Soft; }

	friend bool operator==(const TSoftObjectPtr& A, const TSoftObjectPtr& B) { return A.Soft == B.Soft; }
	friend bool operator!=(const TSoftObjectPtr& A, const TSoftObjectPtr& B) { return A.Soft != B.Soft; }
	friend uint32 GetTypeHash(const TSoftObjectPtr& P) { return GetTypeHash(P.Soft); }

private:
	FSoftObjectPtr Soft;
};

template <typename T>
class TSoftClassPtr
{
public:
	TSoftClassPtr() = default;
	TSoftClassPtr(std::nullptr_t) {}
	TSoftClassPtr(const UClass* Class) : Soft(static_cast<const UObject*>(Class)) {}
	TSoftClassPtr(const FSoftObjectPath& Path) : Soft(Path) {}

	// The class, when it lives and derives from T.
	UClass* Get() const
	{
		UClass* C = Cast<UClass>(Soft.Get());
		// The cast has already turned a non-class object into null; this check also rejects a
		// class unrelated to T.
		return (C != nullptr && C->IsChildOf(T::StaticClass())) ? C : nullptr;
	}
	UClass* LoadSynchronous() const { return Get(); }
	FSoftObjectPath ToSoftObjectPath() const { return Soft.ToSoftObjectPath(); }
	FString ToString() const { return Soft.ToString(); }
	bool IsNull() const { return Soft.IsNull(); }
	bool IsValid() const { return Get() != nullptr; }
	bool IsPending() const { return Soft.IsPending(); }
	void Reset() { Soft.Reset(); }
	const FSoftObjectPtr& GetSoftPtr() const { return Soft; }

	friend bool operator==(const TSoftClassPtr& A, const TSoftClassPtr& B) { return A.Soft == B.Soft; }
	friend bool operator!=(const TSoftClassPtr& A, const TSoftClassPtr& B) { return A.Soft != B.Soft; }
	friend uint32 GetTypeHash(const TSoftClassPtr& P) { return GetTypeHash(P.Soft); }

private:
	FSoftObjectPtr Soft;
};
