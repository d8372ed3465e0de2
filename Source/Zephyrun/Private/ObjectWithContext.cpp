#include "ObjectWithContext.h"

#include "UObject/Reflection.h"
#include "Zephyrun.h"

#include <vector>

KESTO_IMPLEMENT_CLASS(UObjectWithContext, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&UObjectWithContext::RequiredWorldContext, "RequiredWorldContext", UP::EditAnywhere | UP::BlueprintReadWrite | UP::ExposeOnSpawn)
		.Meta("ExposeOnSpawn", "true");
	B.Function<&UObjectWithContext::GetWorldContextObject>("GetWorldContextObject", FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.Function<&UObjectWithContext::SetWorldContext>("SetWorldContext", FUNC_BlueprintCallable, {"NewWorldContext"});
}

UObject* UObjectWithContext::GetWorldContextObject() const
{
	return RequiredWorldContext;
}

void UObjectWithContext::SetWorldContext(UObject* NewWorldContext)
{
	RequiredWorldContext = NewWorldContext;
}

namespace
{
	// The objects of this thread whose world query is under way. A context chain that
	// comes back to one of them is a cycle: nothing on it has a world of its own.
	thread_local std::vector<const UObject*> GWorldQueriesInProgress;

	struct FWorldQueryScope
	{
		explicit FWorldQueryScope(const UObject* Object) { GWorldQueriesInProgress.push_back(Object); }
		~FWorldQueryScope() { GWorldQueriesInProgress.pop_back(); }
		FWorldQueryScope(const FWorldQueryScope&) = delete;
		FWorldQueryScope& operator=(const FWorldQueryScope&) = delete;
	};

	bool IsWorldQueryInProgress(const UObject* Object)
	{
		for (const UObject* InProgress : GWorldQueriesInProgress)
		{
			if (InProgress == Object)
			{
				return true;
			}
		}
		return false;
	}
}

UWorld* UObjectWithContext::GetWorld() const
{
	if (RequiredWorldContext == nullptr || IsWorldQueryInProgress(this))
	{
		return nullptr;
	}
	FWorldQueryScope Scope(this);
	return RequiredWorldContext->GetWorld();
}
