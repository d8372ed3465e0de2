// The optimiser: settings of the components it makes (presets against the
// general distances), the two adders' spaces, meshes that share a name, and
// inputs that add nothing.
#include "CPP_Additional_HISMOptimizer.h"
#include "InstancedMeshTestWorld.h"
#include "UObject/Package.h"

#include <cmath>
#include <limits>

namespace
{
	using FOptimizerTest = FInstancedMeshWorldTest;
}

TEST_F(FOptimizerTest, PresetMeshesGetTheirPresetsSettingsAndOthersTheGeneralOnes)
{
	UStaticMesh* Tree = MakeMesh(TEXT("Tree"));
	UStaticMesh* Rock = MakeMesh(TEXT("Rock"));
	UStaticMesh* Bush = MakeMesh(TEXT("Bush"));
	UStaticMesh* Grass = MakeMesh(TEXT("Grass"));
	// The callback sets the properties before the optimiser makes its preset components, which is
	// why those have the right settings without a mesh having been added.
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer(FTransform::Identity, [&](ACPP_Additional_HISMOptimizer* O) {
		FHISMPresets Far;
		// The repeated Tree and the null entry must be passed over: with Rock here and Bush in the
		// second preset, exactly three components result.
		Far.StaticMeshes = {Tree, Tree, nullptr, Rock};
		Far.StartCullDistance = 5000.9f;
		Far.EndCullDistance = 6000.0f;
		Far.CastShadow = false;
		Far.LODDistanceScale = 2.5f;
		FHISMPresets Always;
		Always.StaticMeshes = {Rock, Bush};
		// NeverCull outranks the distances set beside it: Bush is expected to end up with 0 and 0,
		// not 10 and 20.
		Always.NeverCull = true;
		Always.StartCullDistance = 10.0f;
		Always.EndCullDistance = 20.0f;
		Always.LODDistanceScale = 0.5f;
		O->Presets = {Far, Always};
		O->GeneralStartCullDistance = 100000.9f;
		O->GeneralEndCullDistance = 110000.0f;
	});

	// The presets' components exist before anything is added.
	ASSERT_EQ(Optimizer->GetCreatedComponents().Num(), 3);
	// Grass is in no preset, so this makes a fourth component with the general settings and puts
	// it last; adding Tree next reuses the component it already has.
	Optimizer->AddMeshToHISM(Grass, FTransform::Identity);
	Optimizer->AddMeshToHISM(Tree, FTransform::Identity);

	struct FCase
	{
		UStaticMesh* Mesh;
		int32 Start;
		int32 End;
		bool bShadow;
		float LODScale;
	};
	const FCase Cases[] = {
		{Tree, 5000, 6000, false, 2.5f},
		// Listed again in the second preset: the first listing holds.
		{Rock, 5000, 6000, false, 2.5f},
		{Bush, 0, 0, true, 0.5f},
		{Grass, 100000, 110000, true, 1.0f},
	};
	// The list is read again after adding. It comes in order of creation, and the rows of Cases
	// must stand in that same order, since the loop pairs them by index.
	TArray<UHierarchicalInstancedStaticMeshComponent*> Components = Optimizer->GetCreatedComponents();
	ASSERT_EQ(Components.Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const FCase& Case = Cases[Index];
		UHierarchicalInstancedStaticMeshComponent* Component = Components[Index];
		SCOPED_TRACE(TCHAR_TO_UTF8(*Case.Mesh->GetName()));
		EXPECT_EQ(Component->GetStaticMesh(), Case.Mesh);
		EXPECT_EQ(Component->GetName(), FString(TEXT("HISM_")) + Case.Mesh->GetName());
		EXPECT_EQ(Component->InstanceStartCullDistance, Case.Start);
		EXPECT_EQ(Component->InstanceEndCullDistance, Case.End);
		EXPECT_EQ(Component->CastShadow, Case.bShadow);
		EXPECT_EQ(Component->LODDistanceScale, Case.LODScale);
		EXPECT_EQ(Component->Mobility, EComponentMobility::Stationary);
		EXPECT_EQ(Component->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
		EXPECT_EQ(Component->GetCollisionProfileName(), FName(TEXT("NoCollision")));
		EXPECT_FALSE(Component->GetGenerateOverlapEvents());
		EXPECT_FALSE(Component->bReceivesDecals);
		EXPECT_TRUE(Component->bEvaluateWorldPositionOffset);
		EXPECT_FALSE(Component->bWorldPositionOffsetWritesVelocity);
		EXPECT_FALSE(Component->bCanEverAffectNavigation);
		EXPECT_GT(Component->GetRenderStateDirtyCount(), 0);
		EXPECT_TRUE(Component->IsRegistered());
		EXPECT_EQ(Component->CreationMethod, EComponentCreationMethod::Instance);
		EXPECT_EQ(Component->GetAttachParent(), Optimizer->RootSceneComponent);
		EXPECT_TRUE(Optimizer->GetInstanceComponents().Contains(Component));
	}
	EXPECT_EQ(InstanceCount(Optimizer, Tree), 1);
	EXPECT_EQ(InstanceCount(Optimizer, Grass), 1);
	EXPECT_EQ(Optimizer->GetRootComponent(), Optimizer->RootSceneComponent);
	EXPECT_EQ(Optimizer->RootSceneComponent->GetName(), FString(TEXT("RootComponent")));
	EXPECT_EQ(Optimizer->RootSceneComponent->Mobility, EComponentMobility::Stationary);
}

TEST_F(FOptimizerTest, CullDistancesAreTruncatedAndClampedToTheIntegerRange)
{
	const float Inf = std::numeric_limits<float>::infinity();
	// Dropping the fraction goes toward zero, so -7.5 gives -7 and -0.9 gives 0. In C++ casting a
	// float that is NaN or beyond the int range is undefined, so these inputs have to be dealt
	// with before a cast; 1e10 is above 2147483647 and ends at that limit.
	const struct
	{
		float Distance;
		int32 Expected;
	} Cases[] = {
		{100000.9f, 100000},
		{-0.9f, 0},
		{-7.5f, -7},
		{1e10f, MAX_int32},
		{-1e10f, MIN_int32},
		{Inf, MAX_int32},
		{-Inf, MIN_int32},
		{std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ACPP_Additional_HISMOptimizer::CullDistanceToInt(Case.Distance), Case.Expected) << Case.Distance;
	}

	// The same through a component made on demand.
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer(FTransform::Identity, [](ACPP_Additional_HISMOptimizer* O) {
		O->GeneralStartCullDistance = 1e10f;
		O->GeneralEndCullDistance = 3e9f;
	});
	UStaticMesh* Mesh = MakeMesh(TEXT("Far"));
	Optimizer->AddMeshArrayToHISM(Mesh, {FTransform::Identity});
	ASSERT_NE(ComponentOf(Optimizer, Mesh), nullptr);
	EXPECT_EQ(ComponentOf(Optimizer, Mesh)->InstanceStartCullDistance, MAX_int32);
	EXPECT_EQ(ComponentOf(Optimizer, Mesh)->InstanceEndCullDistance, MAX_int32);
}

TEST_F(FOptimizerTest, NoMeshOrNoTransformsAddsNothingAndMakesNoComponent)
{
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	UStaticMesh* Mesh = MakeMesh(TEXT("Unused"));
	// Each adder gets a null mesh, and the array adder also a good mesh with an empty list; a
	// component made before checking the list would show up below.
	Optimizer->AddMeshToHISM(nullptr, FTransform::Identity);
	Optimizer->AddMeshArrayToHISM(nullptr, {FTransform::Identity});
	Optimizer->AddMeshArrayToHISM(Mesh, {});
	EXPECT_EQ(Optimizer->GetCreatedComponents().Num(), 0);
	// Asks the actor itself as well, so a component made but not recorded in the optimiser's own
	// list would be noticed.
	TArray<UHierarchicalInstancedStaticMeshComponent*> Made;
	Optimizer->GetComponents(Made);
	EXPECT_EQ(Made.Num(), 0);
	EXPECT_TRUE(Optimizer->ArePresetComponentsCreated());
}

TEST_F(FOptimizerTest, TheLocalAdderIsRelativeToTheOptimiserAndTheArrayAdderIsWorldSpace)
{
	// Away from the origin: turned, moved and scaled.
	const FTransform Placement(FRotator(30.0, 90.0, 10.0), FVector(1000.0, -500.0, 200.0), FVector(2.0));
	// The scale is the same on each axis, so a turned instance keeps its shape and its place can
	// be written as one location, rotation and scale.
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer(Placement);
	UStaticMesh* Local = MakeMesh(TEXT("LocalCube"));
	UStaticMesh* Global = MakeMesh(TEXT("WorldCube"));
	const FTransform Instance(FRotator(0.0, 45.0, 0.0), FVector(10.0, 20.0, 30.0), FVector(1.5));

	// Both adders get the same transform, so only their choice of space can make the results
	// differ.
	Optimizer->AddMeshToHISM(Local, Instance);
	Optimizer->AddMeshArrayToHISM(Global, {Instance, FTransform(FVector(-300.0, 0.0, 0.0))});

	// Worked out without transform products: the point turned by the optimiser's
	// rotation after its scale, then moved.
	const FQuat Turn = Placement.GetRotation();
	// (10, 20, 30) is doubled to (20, 40, 60), turned, and then moved by (1000, -500, 200).
	const FVector ExpectedLocal = Turn.RotateVector(Instance.GetLocation() * 2.0) + Placement.GetLocation();
	const FTransform LocalWorld = WorldInstance(Optimizer, Local, 0);
	EXPECT_TRUE(LocalWorld.GetLocation().Equals(ExpectedLocal, 1e-6)) << TCHAR_TO_UTF8(*LocalWorld.GetLocation().ToString());
	// In a quaternion product the right-hand turn applies first: the instance's own, then the
	// optimiser's. The scales multiply, 2 x 1.5 = 3.
	EXPECT_TRUE(LocalWorld.GetRotation().Equals(Turn * Instance.GetRotation(), 1e-9));
	EXPECT_TRUE(LocalWorld.GetScale3D().Equals(FVector(3.0), 1e-9));
	FTransform Stored;
	ASSERT_TRUE(ComponentOf(Optimizer, Local)->GetInstanceTransform(0, Stored, /*bWorldSpace*/ false));
	ExpectSamePlace(Stored, Instance, "stored as given");

	ASSERT_EQ(InstanceCount(Optimizer, Global), 2);
	ExpectSamePlace(WorldInstance(Optimizer, Global, 0), Instance, "first world instance");
	ExpectSamePlace(WorldInstance(Optimizer, Global, 1), FTransform(FVector(-300.0, 0.0, 0.0)), "second world instance");
}

TEST_F(FOptimizerTest, MeshesOfOneNameFromTwoFoldersGetAComponentEach)
{
	// Two packages allow two meshes both named Rock, so a lookup by name alone would merge them
	// into one component.
	UStaticMesh* Forest = MakeMesh(TEXT("Rock"), 50.0, CreatePackage(TEXT("/Game/Forest/Rock")));
	UStaticMesh* Desert = MakeMesh(TEXT("Rock"), 80.0, CreatePackage(TEXT("/Game/Desert/Rock")));
	Assets.Add(Forest->GetOuter());
	Assets.Add(Desert->GetOuter());
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();

	Optimizer->AddMeshToHISM(Forest, FTransform(FVector(1.0, 0.0, 0.0)));
	Optimizer->AddMeshToHISM(Desert, FTransform(FVector(2.0, 0.0, 0.0)));
	// The array adder must find the component that the single adder made for this mesh, giving it
	// two instances instead of starting a third component.
	Optimizer->AddMeshArrayToHISM(Desert, {FTransform(FVector(3.0, 0.0, 0.0))});

	TArray<UHierarchicalInstancedStaticMeshComponent*> Components = Optimizer->GetCreatedComponents();
	ASSERT_EQ(Components.Num(), 2);
	EXPECT_EQ(Components[0]->GetStaticMesh(), Forest);
	EXPECT_EQ(Components[1]->GetStaticMesh(), Desert);
	EXPECT_EQ(Components[0]->GetName(), FString(TEXT("HISM_Rock")));
	// Objects in one actor need distinct names, so the second component cannot be HISM_Rock too;
	// the test leaves open what it is called.
	EXPECT_NE(Components[1]->GetFName(), Components[0]->GetFName());
	EXPECT_EQ(Components[0]->GetInstanceCount(), 1);
	EXPECT_EQ(Components[1]->GetInstanceCount(), 2);
}
