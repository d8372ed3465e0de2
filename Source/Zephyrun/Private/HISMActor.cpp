/*
 * Turns an actor's static mesh components into instances held by the level's optimiser actor. One
 * tick after BeginPlay, ConvertToInstances collects the components, optionally tests their boxes
 * against tagged actors, and destroys the whole actor on a hit. Otherwise it can leave tagged
 * marker boxes for later actors to collide with, passes each mesh on with its world transform, and
 * removes the component. The order of test, markers and handover matters, since each step relies
 * on the one before.
 */
#include "HISMActor.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "SceneryOverlap.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_CLASS(AHISMActor, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&AHISMActor::deleteSelf, "deleteSelf", Edit);
	B.Property(&AHISMActor::collisionCheck, "collisionCheck", Edit);
	B.Property(&AHISMActor::collisionCheckPerComponent, "collisionCheckPerComponent", Edit);
	B.Property(&AHISMActor::spawnHISMCollisionMarkers, "spawnHISMCollisionMarkers", Edit);
	B.Property(&AHISMActor::markerLifespan, "markerLifespan", Edit);
	B.Property(&AHISMActor::collisionAdditionalExtend, "collisionAdditionalExtend", Edit);
	B.Property(&AHISMActor::StaticMeshComponents, "StaticMeshComponents", UP::Instanced);
}

namespace
{
	struct FBoundsBox
	{
		FVector Origin;
		FVector Extent;
	};

	FBoundsBox BoxOf(const FBox& Box)
	{
		// An invalid box gives a zero origin and extent, never uninitialised values.
		FBoundsBox Result{FVector::ZeroVector, FVector::ZeroVector};
		if (Box.IsValid)
		{
			Box.GetCenterAndExtents(Result.Origin, Result.Extent);
		}
		return Result;
	}

	FBoundsBox BoxOf(const UStaticMeshComponent* Component)
	{
		return FBoundsBox{Component->Bounds.Origin, Component->Bounds.BoxExtent};
	}
}

AHISMActor::AHISMActor()
{
	PrimaryActorTick.bCanEverTick = true;
}

void AHISMActor::BeginPlay()
{
	Super::BeginPlay();
	// Waiting for the next tick lets actors that appear in the meantime be found by the optimiser
	// search and the overlap test.
	GetWorldTimerManager().SetTimerForNextTick(this, &AHISMActor::ConvertToInstances);
}

void AHISMActor::ConvertToInstances()
{
	StaticMeshComponents.Empty();
	GetComponents<UStaticMeshComponent>(StaticMeshComponents);
	// Measured before markers are added or components destroyed, as both would change the actor's
	// bounds. Components without collision count too.
	const FBoundsBox ActorBounds = BoxOf(GetComponentsBoundingBox(/*bNonColliding*/ true));

	if (collisionCheck)
	{
		if (collisionCheckPerComponent)
		{
			for (UStaticMeshComponent* Component : StaticMeshComponents)
			{
				if (Component->GetStaticMesh() != nullptr)
				{
					const FBoundsBox Own = BoxOf(Component);
					if (CollidesAt(Own.Origin, Own.Extent))
					{
						bCollisionFound = true;
						// One blocked mesh rejects the whole actor, so the remaining boxes need no
						// test.
						break;
					}
				}
			}
		}
		else
		{
			bCollisionFound = CollidesAt(ActorBounds.Origin, ActorBounds.Extent);
		}
	}
	// Leaving here means a rejected actor places no markers and hands no mesh to the optimiser.
	if (bCollisionFound)
	{
		Destroy();
		return;
	}

	if (collisionCheck && spawnHISMCollisionMarkers)
	{
		// The tag is set only after this actor's own test, and lets later actors recognise its
		// markers.
		Tags.Add(NAME_HISMActor);
		if (collisionCheckPerComponent)
		{
			for (UStaticMeshComponent* Component : StaticMeshComponents)
			{
				if (Component->GetStaticMesh() != nullptr)
				{
					const FBoundsBox Own = BoxOf(Component);
					SpawnMarker(Own.Origin, Own.Extent);
				}
			}
		}
		else
		{
			SpawnMarker(ActorBounds.Origin, ActorBounds.Extent);
		}
	}

	// Without an optimiser nobody would draw the meshes: the actor keeps them and
	// stays, so the scenery does not vanish.
	TActorIterator<ACPP_Additional_HISMOptimizer> It(GetWorld());
	ACPP_Additional_HISMOptimizer* Optimizer = It ? *It : nullptr;
	if (Optimizer == nullptr)
	{
		return;
	}
	for (UStaticMeshComponent* Component : StaticMeshComponents)
	{
		if (Component->GetStaticMesh() == nullptr)
		{
			continue;
		}
		// Handed over in world space, so the instance stays where the mesh was
		// wherever the optimiser stands.
		Optimizer->AddMeshArrayToHISM(Component->GetStaticMesh(), {Component->GetComponentTransform()});
		Component->DestroyComponent(/*bPromoteChildren*/ false);
	}

	// Reached only when an optimiser was found. The markers are components of this actor and go
	// when it goes, so with markers on it lives for markerLifespan instead of being destroyed at
	// once.
	if (deleteSelf)
	{
		if (spawnHISMCollisionMarkers)
		{
			SetLifeSpan(markerLifespan);
		}
		else
		{
			Destroy();
		}
	}
}

bool AHISMActor::CollidesAt(const FVector& Origin, const FVector& Extent) const
{
	const float Add = collisionAdditionalExtend;
	// The margin is added to each half extent: (100, 50, 20) with 10 gives (110, 60, 30), so the
	// full box grows by 20 per axis.
	const FVector HalfExtent(static_cast<float>(Extent.X) + Add, static_cast<float>(Extent.Y) + Add, static_cast<float>(Extent.Z) + Add);
	// Track meshes count in every test; other converted actors count only if this one has markers
	// switched on as well.
	return OverlapsBlockingActor(this, Origin, FCollisionShape::MakeBox(HalfExtent), [this](const AActor& Other) {
		return Other.ActorHasTag(NAME_Trackmesh) || (spawnHISMCollisionMarkers && Other.ActorHasTag(NAME_HISMActor));
	});
}

void AHISMActor::SpawnMarker(const FVector& Origin, const FVector& Extent)
{
	UBoxComponent* Marker = NewObject<UBoxComponent>(this);
	if (Marker == nullptr)
	{
		return;
	}
	Marker->SetBoxExtent(Extent, /*bUpdateOverlaps*/ true);
	// Query only, with overlap on every channel: overlap queries can find the marker, but it
	// blocks no movement.
	Marker->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	Marker->SetCollisionResponseToAllChannels(ECR_Overlap);
	Marker->SetVisibility(true);
	Marker->SetHiddenInGame(true);
	Marker->RegisterComponent();
	if (USceneComponent* Root = GetRootComponent())
	{
		Marker->AttachToComponent(Root, FAttachmentTransformRules::KeepWorldTransform);
	}
	// Set in world space after attaching, so Origin holds whatever the root's transform is.
	Marker->SetWorldLocation(Origin);
}
