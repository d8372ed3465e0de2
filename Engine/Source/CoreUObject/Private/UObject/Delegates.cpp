/*
 * Binds script functions to objects by name and calls them, for one binding or a list of them. A
 * binding holds a weak object and a function name, so the function is looked up again at each call
 * and a destroyed target simply stops resolving. Single calls go through ProcessDelegate;
 * broadcasts end in ProcessMulticastWithSignature, which runs over a copy of the list and then
 * compacts the original. Adding compacts the list as well, so dead bindings do not pile up.
 */
#include "ObjectInternals.h"

bool FScriptDelegate::IsBound() const
{
	UObject* Target = Object.Get();
	return Target && !FunctionName.IsNone() && Target->FindFunction(FunctionName) != nullptr;
}

// Parms is passed on to ProcessEvent as the function's parameter block. An unresolved binding is
// logged and leaves Parms untouched.
void FScriptDelegate::ProcessDelegate(void* Parms) const
{
	UObject* Target = Object.Get();
	UFunction* Function = Target && !FunctionName.IsNone() ? Target->FindFunction(FunctionName) : nullptr;
	if (!Function)
	{
		KestoObjects::LogWarning(TEXT("ProcessDelegate: %s is not bound"), *ToString());
		return;
	}
	Target->ProcessEvent(Function, Parms);
}

FString FScriptDelegate::ToString() const
{
	// Garbage targets are included, so that a warning can still name the object that went away.
	UObject* Target = Object.Get(true);
	return (Target ? Target->GetPathName() : FString(TEXT("None"))) + TEXT(".") + FunctionName.ToString();
}

// Looks at the objects alone: a live target whose class lacks the named function still counts
// here, unlike in FScriptDelegate::IsBound.
bool FMulticastScriptDelegate::IsBound() const
{
	for (const FScriptDelegate& D : InvocationList)
	{
		if (D.GetUObject() != nullptr)
		{
			return true;
		}
	}
	return false;
}

bool FMulticastScriptDelegate::Contains(const FScriptDelegate& InDelegate) const
{
	return InvocationList.Contains(InDelegate);
}

bool FMulticastScriptDelegate::Contains(const UObject* InObject, FName InFunctionName) const
{
	for (const FScriptDelegate& D : InvocationList)
	{
		if (D.GetFunctionName() == InFunctionName && D.IsBoundToObjectEvenIfUnreachable(InObject))
		{
			return true;
		}
	}
	return false;
}

// Const because a broadcast on a const delegate has to tidy the list as well.
void FMulticastScriptDelegate::CompactInvocationList() const
{
	InvocationList.RemoveAll([](const FScriptDelegate& D) { return D.IsCompactable(); });
}

void FMulticastScriptDelegate::Add(const FScriptDelegate& InDelegate)
{
	CompactInvocationList();
	InvocationList.Add(InDelegate);
}

void FMulticastScriptDelegate::AddUnique(const FScriptDelegate& InDelegate)
{
	CompactInvocationList();
	if (!InvocationList.Contains(InDelegate))
	{
		InvocationList.Add(InDelegate);
	}
}

void FMulticastScriptDelegate::Remove(const FScriptDelegate& InDelegate)
{
	const int32 Index = InvocationList.Find(InDelegate);
	if (Index != INDEX_NONE)
	{
		// The last binding moves into the gap, so the calling order may change: removing A from A,
		// B, C leaves C, B.
		InvocationList.RemoveAtSwap(Index);
	}
}

// Drops the first match and returns at once. Unreachable targets match too, so an object can still
// unbind itself while it is being destroyed.
void FMulticastScriptDelegate::Remove(const UObject* InObject, FName InFunctionName)
{
	for (int32 I = 0; I < InvocationList.Num(); ++I)
	{
		const FScriptDelegate& D = InvocationList[I];
		if (D.GetFunctionName() == InFunctionName && D.IsBoundToObjectEvenIfUnreachable(InObject))
		{
			InvocationList.RemoveAtSwap(I);
			return;
		}
	}
}

void FMulticastScriptDelegate::RemoveAll(const void* InObject)
{
	InvocationList.RemoveAll([InObject](const FScriptDelegate& D) { return D.IsBoundToObjectEvenIfUnreachable(InObject); });
}

void FMulticastScriptDelegate::ProcessMulticastDelegate(void* Parameters) const
{
	KestoReflection::ProcessMulticastWithSignature(*this, Parameters, nullptr);
}

void KestoReflection::ProcessMulticastWithSignature(const FMulticastScriptDelegate& Delegate, void* Parameters, const UFunction* Signature)
{
	// A listener may free this delegate's owner; it is freed after the compaction below.
	FCollectGarbageDeferral Deferral;
	// A copy: a listener may add or remove bindings (or destroy objects) meanwhile.
	const TArray<FScriptDelegate> Copy = Delegate.GetInvocationList();
	bool bNeedsCompaction = false;
	for (const FScriptDelegate& D : Copy)
	{
		UObject* Target = D.GetUObject();
		UFunction* Function = Target ? Target->FindFunction(D.GetFunctionName()) : nullptr;
		if (!Function)
		{
			// Compaction waits until the loop is over; IsCompactable then decides which bindings
			// really go.
			bNeedsCompaction = true;
			continue;
		}
		// The listener would read Parameters with its own layout, so one with other parameters is
		// skipped. A null Signature turns this test off.
		if (Signature && !Function->IsSignatureCompatibleWith(Signature))
		{
			KestoObjects::LogError(TEXT("Broadcast: %s does not have the parameters of %s; skipped"), *Function->GetPathName(),
				*Signature->GetName());
			continue;
		}
		Target->ProcessEvent(Function, Parameters);
	}
	if (bNeedsCompaction)
	{
		Delegate.CompactInvocationList();
	}
}

TArray<UObject*> FMulticastScriptDelegate::GetAllObjects() const
{
	TArray<UObject*> Result;
	for (const FScriptDelegate& D : InvocationList)
	{
		if (UObject* O = D.GetUObject())
		{
			Result.Add(O);
		}
	}
	return Result;
}

TArray<UObject*> FMulticastScriptDelegate::GetAllObjectsEvenIfUnreachable() const
{
	TArray<UObject*> Result;
	for (const FScriptDelegate& D : InvocationList)
	{
		if (UObject* O = D.GetUObjectEvenIfUnreachable())
		{
			Result.Add(O);
		}
	}
	return Result;
}

FString FMulticastScriptDelegate::ToString() const
{
	FString Result(TEXT("("));
	for (int32 I = 0; I < InvocationList.Num(); ++I)
	{
		if (I > 0)
		{
			Result += TEXT(", ");
		}
		Result += InvocationList[I].ToString();
	}
	return Result + TEXT(")");
}
