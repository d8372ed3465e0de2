// Overlap queries: exact shapes placed to just touch and just miss, object
// types, ignored actors, order, and components that were destroyed.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SphereComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
	// Each test gets a fresh world and a cube mesh reaching 10 units from its centre on every
	// axis, so nothing placed by one test can answer a query in another.
	class OverlapTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("OverlapWorld"));
			Mesh = NewObject<UStaticMesh>(nullptr, TEXT("OverlapCube"));
			Mesh->SetBoundingBox(FBox(FVector(-10.0, -10.0, -10.0), FVector(10.0, 10.0, 10.0)));
		}
		void TearDown() override
		{
			// The world goes first because its components may still refer to Mesh. The mesh has no
			// outer object, so it is marked by hand, and the collection runs last, when both have
			// been given up.
			World->DestroyWorld();
			Mesh->MarkAsGarbage();
			CollectGarbage();
		}

		// An actor whose root is a new component of class T, placed by Transform.
		template <typename T>
		T* Place(const FTransform& Transform, const std::function<void(T*)>& Setup, FName Name = FName(TEXT("Shape")))
		{
			// Every call spawns its own actor, so a shape can be ignored or destroyed through its
			// owner without touching the others. Setup runs before RegisterComponent, so size,
			// mesh and collision profile are already set when the component is registered. The
			// component becomes the root before it is moved, so the actor's location moves with
			// it.
			AActor* Actor = World->SpawnActor<AActor>();
			T* Component = NewObject<T>(Actor, Name);
			Setup(Component);
			Actor->SetRootComponent(Component);
			Component->SetWorldTransform(Transform);
			Component->RegisterComponent();
			return Component;
		}

		// Reports only whether anything of one object type is hit; the results themselves are
		// dropped. The default channel suits the box, sphere and capsule components here, while a
		// static mesh has to be asked for as ECC_WorldStatic.
		bool Overlaps(const FCollisionShape& Shape, const FVector& At, const FQuat& Rotation = FQuat::Identity,
			ECollisionChannel Channel = ECC_WorldDynamic)
		{
			TArray<FOverlapResult> Results;
			FCollisionObjectQueryParams Types(Channel);
			return World->OverlapMultiByObjectType(Results, At, Rotation, Types, Shape);
		}

		UWorld* World = nullptr;
		UStaticMesh* Mesh = nullptr;
	};

	// A square's corner lies this many half sides from its centre: turned by 45 degrees, a box of
	// extent 10 reaches 14.142 along X instead of 10.
	const double Root2 = std::sqrt(2.0);
	const FQuat Yaw45 = FRotator(0.0, 45.0, 0.0).Quaternion();
}

TEST_F(OverlapTest, ShapesThatJustTouchOverlapAndShapesThatJustMissDoNot)
{
	struct FCase
	{
		const char* What;
		FCollisionShape Query;
		// Centre of the query shape at which the two surfaces exactly meet. Contact at distance
		// zero counts as an overlap.
		FVector Touch;
		// Direction in which the miss lies 0.01 further out.
		FVector Out;
		FQuat QueryRotation = FQuat::Identity;
	};

	// A box of extent 10 at the origin.
	{
		UBoxComponent* Box = Place<UBoxComponent>(FTransform::Identity, [](UBoxComponent* C) { C->SetBoxExtent(FVector(10.0, 10.0, 10.0)); });
		// The edge case is a 3-4-5 triangle: from the edge at (10, 10) to (13, 14) is exactly the
		// radius 5, and Out is that offset at unit length. A capsule's half height includes its
		// caps, so the standing one touches at 10 + 20 = 30, while the lying one counts only its
		// radius, 10 + 5 = 15. With half height 4 below radius 10, the last capsule acts as a
		// sphere and touches at 10 + 10 = 20.
		const FCase Cases[] = {
			{"sphere on a face", FCollisionShape::MakeSphere(5.0f), FVector(15.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0)},
			{"sphere on an edge", FCollisionShape::MakeSphere(5.0f), FVector(13.0, 14.0, 0.0), FVector(0.6, 0.8, 0.0)},
			{"capsule beside a face", FCollisionShape::MakeCapsule(5.0f, 50.0f), FVector(15.0, 0.0, 30.0), FVector(1.0, 0.0, 0.0)},
			{"capsule end on top", FCollisionShape::MakeCapsule(5.0f, 20.0f), FVector(0.0, 0.0, 30.0), FVector(0.0, 0.0, 1.0)},
			{"lying capsule", FCollisionShape::MakeCapsule(5.0f, 20.0f), FVector(0.0, 0.0, 15.0), FVector(0.0, 0.0, 1.0),
				FRotator(90.0, 0.0, 0.0).Quaternion()},
			{"box turned 45 degrees, corner first", FCollisionShape::MakeBox(FVector(1.0, 1.0, 1.0)), FVector(10.0 + Root2, 0.0, 0.0),
				FVector(1.0, 0.0, 0.0), Yaw45},
			{"capsule shorter than wide is a sphere", FCollisionShape::MakeCapsule(10.0f, 4.0f), FVector(0.0, 0.0, 20.0), FVector(0.0, 0.0, 1.0)},
		};
		for (const FCase& Case : Cases)
		{
			EXPECT_TRUE(Overlaps(Case.Query, Case.Touch, Case.QueryRotation)) << Case.What;
			EXPECT_FALSE(Overlaps(Case.Query, Case.Touch + Case.Out * 0.01, Case.QueryRotation)) << Case.What;
		}
		// This box has to go before the targets below are tried: its face at X = 10 would also be
		// touched by the sphere at X = 15, and a broken sphere target would then pass unnoticed.
		Box->GetOwner()->Destroy();
	}

	// Targets of every kind, each touched by a sphere of radius 5 along +X.
	struct FTarget
	{
		const char* What;
		// Called inside the loop and not while the table is built, so that only one target stands
		// at the origin at a time.
		std::function<UPrimitiveComponent*()> Make;
		double TouchX;
		double Z = 0.0;
		ECollisionChannel Channel = ECC_WorldDynamic;
	};
	// TouchX is the target's reach along +X at height Z plus the query radius 5. The capsule's
	// cylinder ends at 30 - 10 = 20, so at Z = 19 the distance is 10 + 5 = 15. At Z = 25 the
	// sphere is 5 above the cap's centre, and the centres must be 10 + 5 = 15 apart, which leaves
	// sqrt(225 - 25) = 14.142 along X.
	const FTarget Targets[] = {
		{"box turned 45 degrees",
			[&] {
				return Place<UBoxComponent>(FTransform(Yaw45), [](UBoxComponent* C) { C->SetBoxExtent(FVector(10.0, 10.0, 10.0)); });
			},
			10.0 * Root2 + 5.0},
		{"scaled box",
			[&] {
				// The scale stretches only X: 2 * 10 + 5 = 25.
				return Place<UBoxComponent>(FTransform(FQuat::Identity, FVector::ZeroVector, FVector(2.0, 1.0, 1.0)),
					[](UBoxComponent* C) { C->SetBoxExtent(FVector(10.0, 10.0, 10.0)); });
			},
			25.0},
		{"sphere", [&] { return Place<USphereComponent>(FTransform::Identity, [](USphereComponent* C) { C->SetSphereRadius(10.0f); }); },
			15.0},
		{"capsule beside its cylinder",
			[&] { return Place<UCapsuleComponent>(FTransform::Identity, [](UCapsuleComponent* C) { C->SetCapsuleSize(10.0f, 30.0f); }); },
			15.0, 19.0},
		{"capsule beside its cap",
			[&] { return Place<UCapsuleComponent>(FTransform::Identity, [](UCapsuleComponent* C) { C->SetCapsuleSize(10.0f, 30.0f); }); },
			std::sqrt(225.0 - 25.0), 25.0},
		{"static mesh turned 45 degrees, by its box",
			[&] {
				// The mesh has only a bounding box, and that box must turn with the component. An
				// axis-aligned box around the turned one would reach equally far along X, so this
				// row fixes the distance but not the shape beside the corner.
				return Place<UStaticMeshComponent>(FTransform(Yaw45), [&](UStaticMeshComponent* C) { C->SetStaticMesh(Mesh); });
			},
			10.0 * Root2 + 5.0, 0.0, ECC_WorldStatic},
	};
	for (const FTarget& Target : Targets)
	{
		UPrimitiveComponent* Component = Target.Make();
		const FCollisionShape Sphere = FCollisionShape::MakeSphere(5.0f);
		EXPECT_TRUE(Overlaps(Sphere, FVector(Target.TouchX, 0.0, Target.Z), FQuat::Identity, Target.Channel)) << Target.What;
		EXPECT_FALSE(Overlaps(Sphere, FVector(Target.TouchX + 0.01, 0.0, Target.Z), FQuat::Identity, Target.Channel)) << Target.What;
		Component->GetOwner()->Destroy();
	}
}

TEST_F(OverlapTest, ObjectTypesIgnoredActorsAndOrder)
{
	auto Cube = [](UBoxComponent* C) { C->SetBoxExtent(FVector(10.0, 10.0, 10.0)); };
	// The centres lie at 0, 5 and -5 and each shape reaches 10 units, so all of them contain the
	// origin, where the queries below are made.
	UBoxComponent* First = Place<UBoxComponent>(FTransform(FVector(0.0, 0.0, 0.0)), Cube);
	UStaticMeshComponent* Wall = Place<UStaticMeshComponent>(FTransform(FVector(5.0, 0.0, 0.0)), [&](UStaticMeshComponent* C) { C->SetStaticMesh(Mesh); });
	UBoxComponent* Second = Place<UBoxComponent>(FTransform(FVector(-5.0, 0.0, 0.0)), Cube);
	// A second box inside the first actor, made after its root.
	UBoxComponent* Inner = NewObject<UBoxComponent>(First->GetOwner(), TEXT("Inner"));
	Cube(Inner);
	// Attached without an offset, so it shares the first box's place and differs from it only as a
	// component.
	Inner->SetupAttachment(First);
	Inner->RegisterComponent();
	// No collision: never found.
	UBoxComponent* Quiet = Place<UBoxComponent>(FTransform::Identity, [&](UBoxComponent* C) {
		// The profile is set inside Setup, before registration, so the box never enters the world
		// with collision on.
		Cube(C);
		C->SetCollisionProfileName(TEXT("NoCollision"));
	});
	(void)Quiet;

	TArray<FOverlapResult> Results;
	FCollisionObjectQueryParams Both(ECC_WorldDynamic);
	Both.AddObjectTypesToQuery(ECC_WorldStatic);
	ASSERT_TRUE(World->OverlapMultiByObjectType(Results, FVector::ZeroVector, FQuat::Identity, Both, FCollisionShape::MakeSphere(1.0f)));
	TArray<UPrimitiveComponent*> Found;
	for (const FOverlapResult& R : Results)
	{
		Found.Add(R.GetComponent());
	}
	// Results follow the order of the actors, then that of the components within an actor. Inner
	// was made after Second yet comes right behind First, and the static Wall stays between the
	// dynamic boxes, so neither creation time alone nor object type decides the order.
	EXPECT_EQ(Found, (TArray<UPrimitiveComponent*>{First, Inner, Wall, Second}));

	FCollisionQueryParams Params;
	Params.AddIgnoredActor(First->GetOwner());
	World->OverlapMultiByObjectType(Results, FVector::ZeroVector, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldStatic),
		FCollisionShape::MakeSphere(1.0f), Params);
	// Results still held four entries from the first query, so a count of one also shows that a
	// query replaces the array's contents instead of adding to them.
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].GetComponent(), Wall);
	EXPECT_EQ(Results[0].GetActor(), Wall->GetOwner());
	// No pawn is in the world, so the call returns false although other shapes cover the origin.
	EXPECT_FALSE(World->OverlapMultiByObjectType(Results, FVector::ZeroVector, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(1.0f)));
}

TEST_F(OverlapTest, InstancesAreFoundOneByOne)
{
	AActor* Actor = World->SpawnActor<AActor>();
	UInstancedStaticMeshComponent* Instances = NewObject<UInstancedStaticMeshComponent>(Actor, TEXT("HISM 0"));
	Actor->SetRootComponent(Instances);
	Instances->SetStaticMesh(Mesh);
	Instances->RegisterComponent();
	Instances->SetWorldLocation(FVector(0.0, 1000.0, 0.0));
	// These transforms are relative to the component, which already stands at Y = 1000; the query
	// below finds the instances there.
	Instances->AddInstances({FTransform(FVector(0.0, 0.0, 0.0)), FTransform(FVector(100.0, 0.0, 0.0)), FTransform(FVector(200.0, 0.0, 0.0))}, false);
	TArray<FOverlapResult> Results;
	// The box covers X from 105 to 195. The instances cover -10 to 10, 90 to 110 and 190 to 210,
	// so the first is missed and the other two are each entered by 5 units. One component thus
	// gives two results, told apart by ItemIndex.
	World->OverlapMultiByObjectType(Results, FVector(150.0, 1000.0, 0.0), FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldStatic),
		FCollisionShape::MakeBox(FVector(45.0, 1.0, 1.0)));
	ASSERT_EQ(Results.Num(), 2);
	EXPECT_EQ(Results[0].ItemIndex, 1);
	EXPECT_EQ(Results[1].ItemIndex, 2);
}

TEST_F(OverlapTest, ADestroyedComponentIsGoneAndOneOfItsNameTakesItsPlace)
{
	AActor* Actor = World->SpawnActor<AActor>();
	// The same actor and the same name are used on every call, so the second box takes the name of
	// the destroyed one. The box is neither root nor attached, so its world location is its own.
	auto Make = [&](double X) {
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Marker"));
		Box->SetBoxExtent(FVector(10.0, 10.0, 10.0));
		Box->SetWorldLocation(FVector(X, 0.0, 0.0));
		Box->RegisterComponent();
		return Box;
	};
	UBoxComponent* Old = Make(0.0);
	EXPECT_TRUE(Overlaps(FCollisionShape::MakeSphere(1.0f), FVector::ZeroVector));
	Old->DestroyComponent();
	EXPECT_FALSE(Overlaps(FCollisionShape::MakeSphere(1.0f), FVector::ZeroVector));
	UBoxComponent* New = Make(500.0);
	ASSERT_NE(New, nullptr);
	// The new box stands at 500, so a hit at the origin could only come from stale data of the old
	// one.
	EXPECT_FALSE(Overlaps(FCollisionShape::MakeSphere(1.0f), FVector::ZeroVector));
	TArray<FOverlapResult> Results;
	World->OverlapMultiByObjectType(Results, FVector(500.0, 0.0, 0.0), FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldDynamic),
		FCollisionShape::MakeSphere(1.0f));
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Results[0].GetComponent(), New);
}
