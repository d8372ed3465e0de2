#pragma once

// Dynamic delegates: a weakly held object and the name of one of its
// reflected functions, called through ProcessEvent with a parameter block.
// A binding whose object is gone (or lacks the function) is simply not bound.

#include "Containers/Array.h"
#include "UObject/Detail/WeakObjectPtrBase.h"

class FScriptDelegate
{
public:
	FScriptDelegate() = default;

	void BindUFunction(UObject* InObject, const FName& InFunctionName)
	{
		Object = InObject;
		FunctionName = InFunctionName;
	}

	// Bound: the object lives and its class has the function.
	bool IsBound() const;
	bool IsBoundToObject(const void* InUserObject) const { return InUserObject && InUserObject == GetUObject(); }
	bool IsBoundToObjectEvenIfUnreachable(const void* InUserObject) const
	{
		return InUserObject && InUserObject == Object.GetEvenIfUnreachable();
	}
	// The binding can go: its object is gone or it names no function.
	bool IsCompactable() const { return FunctionName.IsNone() || !Object.Get(true); }

	void Unbind()
	{
		Object.Reset();
		FunctionName = FName();
	}
	void Clear() { Unbind(); }

	UObject* GetUObject() const { return Object.Get(); }
	UObject* GetUObjectEvenIfUnreachable() const { return Object.GetEvenIfUnreachable(); }
	FName GetFunctionName() const { return FunctionName; }

	// Calls the bound function on Parms (laid out as that function's
	// parameters); does nothing when not bound.
	void ProcessDelegate(void* Parms) const;

	FString ToString() const;

	friend bool operator==(const FScriptDelegate& A, const FScriptDelegate& B)
	{
		return A.Object == B.Object && A.FunctionName == B.FunctionName;
	}
	friend bool operator!=(const FScriptDelegate& A, const FScriptDelegate& B) { return !(A == B); }
	friend uint32 GetTypeHash(const FScriptDelegate& D) { return HashCombine(GetTypeHash(D.Object), GetTypeHash(D.FunctionName)); }

private:
	FWeakObjectPtr Object;
	FName FunctionName;
};

class FMulticastScriptDelegate
{
public:
	FMulticastScriptDelegate() = default;

	// Any binding whose object still lives.
	bool IsBound() const;
	bool Contains(const FScriptDelegate& InDelegate) const;
	bool Contains(const UObject* InObject, FName InFunctionName) const;

	// Drops dead bindings, then appends (twice bound is called twice).
	void Add(const FScriptDelegate& InDelegate);
	// Adds only when the same binding is not there yet.
	void AddUnique(const FScriptDelegate& InDelegate);
	// Removes one equal binding; the last binding moves into its place.
	void Remove(const FScriptDelegate& InDelegate);
	void Remove(const UObject* InObject, FName InFunctionName);
	// Removes every binding to the object.
	void RemoveAll(const void* Object);
	void Clear() { InvocationList.Empty(); }

	// Calls every live binding in list order over a copy of the list (so
	// bindings added or removed meanwhile do not disturb this pass), all on
	// the same parameter block; dead bindings are dropped afterwards.
	void ProcessMulticastDelegate(void* Parameters) const;

	TArray<UObject*> GetAllObjects() const;
	TArray<UObject*> GetAllObjectsEvenIfUnreachable() const;
	const TArray<FScriptDelegate>& GetInvocationList() const { return InvocationList; }
	int32 Num() const { return InvocationList.Num(); }

	FString ToString() const;

	friend bool operator==(const FMulticastScriptDelegate& A, const FMulticastScriptDelegate& B)
	{
		return A.InvocationList == B.InvocationList;
	}

	// Drops bindings whose object is gone.
	void CompactInvocationList() const;

private:
	mutable TArray<FScriptDelegate> InvocationList;
};
