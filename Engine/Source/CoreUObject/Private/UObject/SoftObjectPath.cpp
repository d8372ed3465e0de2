/*
 * Splits object paths as text and looks up the object they name; a soft pointer keeps what it
 * found in a weak pointer and searches again once that gives nothing.
 */
#include "ObjectInternals.h"

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	if (Object)
	{
		PathString = Object->GetPathName();
	}
}

void FSoftObjectPath::SetPath(const FString& Path)
{
	// "None" in any letter case clears the path.
	PathString = (Path.Equals(TEXT("None"), ESearchCase::IgnoreCase)) ? FString() : Path;
}

FString FSoftObjectPath::GetLongPackageName() const
{
	const int32 Dot = PathString.Find(TEXT("."), ESearchCase::CaseSensitive);
	return Dot == INDEX_NONE ? PathString : PathString.Left(Dot);
}

FString FSoftObjectPath::GetAssetName() const
{
	const int32 Dot = PathString.Find(TEXT("."), ESearchCase::CaseSensitive);
	if (Dot == INDEX_NONE)
	{
		return FString();
	}
	// For "/Game/Map.Map:Level", Rest is "Map:Level" and the answer is "Map".
	FString Rest = PathString.Mid(Dot + 1);
	const int32 Colon = Rest.Find(TEXT(":"), ESearchCase::CaseSensitive);
	return Colon == INDEX_NONE ? Rest : Rest.Left(Colon);
}

UObject* FSoftObjectPath::ResolveObject() const
{
	return PathString.IsEmpty() ? nullptr : StaticFindObject(nullptr, nullptr, *PathString);
}

UObject* FSoftObjectPtr::Get() const
{
	if (UObject* Cached = Weak.Get())
	{
		return Cached;
	}
	UObject* Resolved = Path.ResolveObject();
	Weak = Resolved;
	return ::IsValid(Resolved) ? Resolved : nullptr;
}
