/*
 * Converts asset lists between bytes and memory and serves them from one process-wide registry.
 * FAssetRegistryState parses and writes the byte form through the PakBytes reader and writer,
 * where strings are UTF-8, while names and tag values are held as engine strings. IAssetRegistry
 * takes in the contents of loaded states through AppendState and answers queries by object path or
 * package name. One mutex guards its maps and its counter; a state itself takes no lock.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/AssetRegistryState.h"

#include "Modules/ModuleManager.h"
#include "PakBytes.h"

IMPLEMENT_MODULE(FAssetRegistryModule, AssetRegistry)

namespace
{
	std::string Utf8(const FString& S)
	{
		std::string Out;
		PakBytes::Utf16ToUtf8(std::u16string_view(*S, size_t(S.Len())), Out);
		return Out;
	}

	FString Wide(const std::string& S)
	{
		std::u16string Out;
		PakBytes::Utf8ToUtf16(S, Out);
		return FString(std::move(Out));
	}

	FName Name(const std::string& S) { return FName(*Wide(S)); }
}

bool FAssetData::GetTagValue(FName Tag, FString& OutValue) const
{
	const FString* Found = TagsAndValues.Find(Tag);
	if (!Found) return false;
	OutValue = *Found;
	return true;
}

// Both members are emptied first and filled only once the whole input has parsed, so a failed load
// leaves the state empty rather than half filled.
bool FAssetRegistryState::Load(const TArray<uint8>& Bytes, const FAssetRegistryLoadOptions& Options)
{
	Assets.Empty();
	Dependencies.Empty();
	PakBytes::FReader R(Bytes.GetData(), size_t(Bytes.Num()));
	if (R.U32() != AssetRegistryMagic || R.I32() != AssetRegistryVersion || !R.Ok()) return false;

	TArray<FAssetData> NewAssets;
	const int32 NumAssets = R.I32();
	// Each asset takes at least 4 strings and a count of 4 bytes each.
	if (!R.Ok() || NumAssets < 0 || size_t(NumAssets) > R.Remaining() / 20) return false;
	for (int32 I = 0; I < NumAssets; ++I)
	{
		FAssetData Asset;
		Asset.PackageName = Name(R.String());
		Asset.PackagePath = Name(R.String());
		Asset.AssetName = Name(R.String());
		Asset.AssetClass = Name(R.String());
		const int32 NumTags = R.I32();
		// A tag is two strings with a length of 4 bytes each, so 80 remaining bytes allow at most
		// 10 tags. A larger count is refused before the loop starts.
		if (!R.Ok() || NumTags < 0 || size_t(NumTags) > R.Remaining() / 8) return false;
		for (int32 T = 0; T < NumTags; ++T)
		{
			const std::string Key = R.String();
			const std::string Value = R.String();
			if (!R.Ok()) return false;
			Asset.TagsAndValues.Add(Name(Key), Wide(Value));
		}
		if (!R.Ok() || Asset.PackageName.IsNone() || Asset.AssetName.IsNone()) return false;
		NewAssets.Add(MoveTemp(Asset));
	}

	TMap<FName, TArray<FName>> NewDependencies;
	const int32 NumLists = R.I32();
	if (!R.Ok() || NumLists < 0 || size_t(NumLists) > R.Remaining() / 8) return false;
	for (int32 L = 0; L < NumLists; ++L)
	{
		const FName Package = Name(R.String());
		const int32 Count = R.I32();
		if (!R.Ok() || Count < 0 || size_t(Count) > R.Remaining() / 4) return false;
		TArray<FName> List;
		for (int32 D = 0; D < Count; ++D) List.Add(Name(R.String()));
		if (!R.Ok()) return false;
		// The lists are parsed even when they are not wanted, because the reader has to pass them
		// to reach the check for trailing bytes.
		if (Options.bLoadDependencies) NewDependencies.Add(Package, MoveTemp(List));
	}
	if (R.Remaining() != 0) return false;
	Assets = MoveTemp(NewAssets);
	Dependencies = MoveTemp(NewDependencies);
	return true;
}

// The fields must go out in exactly the order in which Load reads them, with each count ahead of
// its items.
void FAssetRegistryState::Save(TArray<uint8>& OutBytes) const
{
	PakBytes::FWriter W;
	W.U32(AssetRegistryMagic);
	W.I32(AssetRegistryVersion);
	W.I32(Assets.Num());
	for (const FAssetData& Asset : Assets)
	{
		W.String(Utf8(Asset.PackageName.ToString()));
		W.String(Utf8(Asset.PackagePath.ToString()));
		W.String(Utf8(Asset.AssetName.ToString()));
		W.String(Utf8(Asset.AssetClass.ToString()));
		W.I32(Asset.TagsAndValues.Num());
		for (const auto& Pair : Asset.TagsAndValues)
		{
			W.String(Utf8(Pair.Key.ToString()));
			W.String(Utf8(Pair.Value));
		}
	}
	W.I32(Dependencies.Num());
	for (const auto& Pair : Dependencies)
	{
		W.String(Utf8(Pair.Key.ToString()));
		W.I32(Pair.Value.Num());
		for (const FName& Dep : Pair.Value) W.String(Utf8(Dep.ToString()));
	}
	OutBytes.Empty();
	for (uint8_t B : W.Data) OutBytes.Add(B);
}

IAssetRegistry& IAssetRegistry::Get()
{
	// Allocated once and not deleted, so the registry stays usable while other static objects are
	// being destroyed.
	static IAssetRegistry* Registry = new IAssetRegistry();
	return *Registry;
}

void IAssetRegistry::AppendState(const FAssetRegistryState& State)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// The object path is the key, so an asset from a later state replaces an earlier one with the
	// same path. A package's dependency list is likewise replaced, not merged.
	for (const FAssetData& Asset : State.GetAssets()) AssetsByPath.Add(Asset.GetObjectPathString(), Asset);
	for (const auto& Pair : State.GetDependencies()) Dependencies.Add(Pair.Key, Pair.Value);
	++NumAppendedStates;
}

const FAssetData* IAssetRegistry::GetAssetByObjectPath(const FString& ObjectPath) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return AssetsByPath.Find(ObjectPath);
}

TArray<FAssetData> IAssetRegistry::GetAssetsByPackageName(FName PackageName) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TArray<FAssetData> Out;
	for (const auto& Pair : AssetsByPath)
	{
		// The map is keyed by object path, so a lookup by package has to visit every asset.
		if (Pair.Value.PackageName == PackageName) Out.Add(Pair.Value);
	}
	return Out;
}

TArray<FName> IAssetRegistry::GetDependencies(FName PackageName) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	const TArray<FName>* Found = Dependencies.Find(PackageName);
	// The list is copied while the lock is held. An unknown package gives an empty array, just
	// like one without dependencies.
	return Found ? *Found : TArray<FName>();
}

int32 IAssetRegistry::GetNumAppendedStates() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return NumAppendedStates;
}
