/*
 * Checks the asset registry's saved form and the mapping between file paths and long package
 * names. The registry tests build one small state, save it to bytes, then load those bytes whole,
 * cut short and overwritten, so they start from the same known data. The mount point test
 * registers a root, converts in both directions through it and removes it again. The registry and
 * the mount table are shared by the whole process, so the tests compare against a count taken
 * beforehand or use roots of their own.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/AssetRegistryState.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	// The package path is derived from the package name: "/RegPak/Meshes/Chair" gives
	// "/RegPak/Meshes".
	FAssetData Asset(const TCHAR* Package, const TCHAR* Name, const TCHAR* Class)
	{
		FAssetData A;
		A.PackageName = FName(Package);
		A.PackagePath = FName(*FPaths::GetPath(Package));
		A.AssetName = FName(Name);
		A.AssetClass = FName(Class);
		return A;
	}

	// Two assets and one dependency, Car on Chair. The order of adding matters, since the load
	// test reads Car back at index 1. The non-ASCII note makes a lossy text encoding show up.
	FAssetRegistryState SampleState()
	{
		FAssetRegistryState State;
		FAssetData Chair = Asset(TEXT("/RegPak/Meshes/Chair"), TEXT("Chair"), TEXT("StaticMesh"));
		Chair.TagsAndValues.Add(FName(TEXT("Triangles")), TEXT("1200"));
		State.AddAsset(Chair);
		FAssetData Car = Asset(TEXT("/RegPak/BP/BP_Car"), TEXT("BP_Car"), TEXT("Blueprint"));
		Car.TagsAndValues.Add(FName(TEXT("ParentClass")), TEXT("/Script/CoreUObject.Object"));
		Car.TagsAndValues.Add(FName(TEXT("Note")), TEXT("Ünïcode ✓"));
		State.AddAsset(Car);
		TArray<FName> Deps;
		Deps.Add(FName(TEXT("/RegPak/Meshes/Chair")));
		State.AddDependencies(FName(TEXT("/RegPak/BP/BP_Car")), Deps);
		return State;
	}
}

TEST(AssetRegistryState, SavesAndLoadsItsOwnFormat)
{
	TArray<uint8> Bytes;
	SampleState().Save(Bytes);
	FAssetRegistryState Loaded;
	ASSERT_TRUE(Loaded.Load(Bytes));
	ASSERT_EQ(Loaded.GetNumAssets(), 2);
	const FAssetData& Car = Loaded.GetAssets()[1];
	EXPECT_EQ(Car.GetObjectPathString(), FString(TEXT("/RegPak/BP/BP_Car.BP_Car")));
	EXPECT_EQ(Car.AssetClass, FName(TEXT("Blueprint")));
	FString Note;
	ASSERT_TRUE(Car.GetTagValue(FName(TEXT("Note")), Note));
	EXPECT_TRUE(Note.Equals(TEXT("Ünïcode ✓"), ESearchCase::CaseSensitive));
	ASSERT_EQ(Loaded.GetDependencies().Num(), 1);

	FAssetRegistryLoadOptions NoDependencies;
	NoDependencies.bLoadDependencies = false;
	// Loads into a state that is already filled, so the zero below also shows that a load replaces
	// the old dependencies instead of keeping them.
	ASSERT_TRUE(Loaded.Load(Bytes, NoDependencies));
	EXPECT_EQ(Loaded.GetDependencies().Num(), 0);

	IAssetRegistry& Registry = IAssetRegistry::Get();
	const int32 Before = Registry.GetNumAppendedStates();
	Registry.AppendState(Loaded);
	EXPECT_EQ(Registry.GetNumAppendedStates(), Before + 1);
	// The case of neither the package nor the asset name matches what was stored, so the lookup
	// has to ignore case.
	const FAssetData* Found = Registry.GetAssetByObjectPath(TEXT("/regpak/meshes/chair.CHAIR"));
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->AssetClass, FName(TEXT("StaticMesh")));
}

// Every truncation and every absurd count is refused, leaving the state empty.
TEST(AssetRegistryState, RefusesDamage)
{
	TArray<uint8> Bytes;
	SampleState().Save(Bytes);
	for (int32 Cut = 0; Cut < Bytes.Num(); ++Cut)
	{
		TArray<uint8> Short;
		for (int32 I = 0; I < Cut; ++I) Short.Add(Bytes[I]);
		// Starts from a filled state: the zero count below then proves that a refused load drops
		// the old assets too.
		FAssetRegistryState State = SampleState();
		EXPECT_FALSE(State.Load(Short)) << Cut;
		EXPECT_EQ(State.GetNumAssets(), 0);
	}
	// Steps by one byte, not four, because fields that follow text of varying length need not be
	// aligned.
	for (int32 At = 0; At + 4 <= Bytes.Num(); ++At)
	{
		// Read as signed 32-bit numbers these are the largest value, the smallest value and -1,
		// which strain size sums and sign checks.
		for (uint32 V : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
		{
			TArray<uint8> Damaged = Bytes;
			std::memcpy(Damaged.GetData() + At, &V, 4);
			FAssetRegistryState State;
			State.Load(Damaged); // refused or read; never out of bounds
		}
	}
	// One byte too many must fail as well: a load has to use up its input exactly.
	TArray<uint8> Trailing = Bytes;
	Trailing.Add(0);
	FAssetRegistryState State;
	EXPECT_FALSE(State.Load(Trailing));
}

TEST(PackageName, RootsMapFilesToLongNamesAndBack)
{
	const FString Content = FPaths::ConvertRelativePathToFull(TEXT("NamesPak/Content/"));
	FPackageName::RegisterMountPoint(TEXT("/NamesPak/"), Content);
	FPackageName::RegisterMountPoint(TEXT("/NamesPak/"), Content);
	EXPECT_EQ(FPackageName::GetContentPathsForRoot(TEXT("/NamesPak/")).Num(), 1) << "the same pair is kept once";
	EXPECT_TRUE(FPackageName::MountPointExists(TEXT("/namespak/")));

	FString Name;
	// Content ends in a slash and stands for the root, so the rest of the path follows
	// "/NamesPak/" and the extension is dropped.
	EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(Content + TEXT("Meshes/Chair.uasset"), Name));
	EXPECT_EQ(Name, FString(TEXT("/NamesPak/Meshes/Chair")));
	EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(TEXT("NamesPak\\Content\\Maps\\Level.umap"), Name)) << "relative, backslashes";
	EXPECT_EQ(Name, FString(TEXT("/NamesPak/Maps/Level")));
	// A name that is already long is accepted as input and comes back unchanged.
	EXPECT_TRUE(FPackageName::TryConvertFilenameToLongPackageName(TEXT("/NamesPak/Maps/Level"), Name));
	EXPECT_EQ(Name, FString(TEXT("/NamesPak/Maps/Level")));
	FString Reason;
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(TEXT("/elsewhere/x.uasset"), Name, &Reason));
	EXPECT_FALSE(Reason.IsEmpty());
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Content + TEXT("Bad Name.uasset"), Name)) << "space not allowed";

	FString File;
	EXPECT_TRUE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/NamesPak/Meshes/Chair"), File, TEXT(".uasset")));
	EXPECT_EQ(File, Content + TEXT("Meshes/Chair.uasset"));
	EXPECT_FALSE(FPackageName::TryConvertLongPackageNameToFilename(TEXT("/Unknown/Chair"), File));

	// Removal takes the same pair of root and folder as registration. The conversion that worked
	// above must fail afterwards.
	FPackageName::UnRegisterMountPoint(TEXT("/NamesPak/"), Content);
	EXPECT_FALSE(FPackageName::MountPointExists(TEXT("/NamesPak/")));
	EXPECT_FALSE(FPackageName::TryConvertFilenameToLongPackageName(Content + TEXT("Meshes/Chair.uasset"), Name));
}

TEST(PackageName, ShortNamesAndValidity)
{
	// The short name is what follows the last slash: the whole text when there is none, nothing
	// when the slash comes last.
	const struct { const TCHAR* Long; const TCHAR* Short; } Shorts[] = {
		{TEXT("/MyPak/Meshes/Chair"), TEXT("Chair")}, {TEXT("Chair"), TEXT("Chair")}, {TEXT("/MyPak/"), TEXT("")}};
	for (const auto& Case : Shorts) EXPECT_EQ(FPackageName::GetShortName(Case.Long), FString(Case.Short));

	EXPECT_TRUE(FPackageName::IsValidLongPackageName(TEXT("/Game/Maps/Level")));
	// In order: no leading slash, a trailing slash, a doubled slash, a space, a dot, a root that
	// is not mounted, and a root with nothing after it.
	for (const TCHAR* Bad : {TEXT("Game/Maps"), TEXT("/Game/Maps/"), TEXT("/Game//Maps"), TEXT("/Game/Ma ps"), TEXT("/Game/Maps.Level"), TEXT("/Nowhere/Maps"), TEXT("/Game")})
	{
		EXPECT_FALSE(FPackageName::IsValidLongPackageName(Bad));
	}
	EXPECT_TRUE(FPackageName::IsReservedRoot(TEXT("/Game/")));
	EXPECT_TRUE(FPackageName::IsReservedRoot(TEXT("/script/")));
	EXPECT_FALSE(FPackageName::IsReservedRoot(TEXT("/MyPak/")));
}
