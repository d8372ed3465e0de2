/*
 * Implements an actor's life from spawning to destruction, along with its component lists and its
 * placement in the world. PostSpawnInitialize places and registers the components, FinishSpawning
 * settles the final transform, and ExecuteConstruction initializes the components and may begin
 * play. Three flags, for initialized, begun play and being destroyed, decide which of these steps
 * may still run. The actor stores no transform of its own; placement calls go to the root
 * component. Loops that call out to components during these steps walk a copy of the list, since
 * such calls can add or remove components.
 */
#include "GameFramework/Actor.h"

#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(AActor, "/Script/Engine", CLASS_None)
{
	B.Property(&AActor::Tags, "Tags", UP::EditAnywhere | UP::BlueprintReadWrite | UP::AdvancedDisplay);
	B.Property(&AActor::RootComponent, "RootComponent", UP::Transient);
	B.Property(&AActor::OwnedComponents, "OwnedComponents", UP::Transient);
	B.Property(&AActor::InstanceComponents, "InstanceComponents", UP::Transient);
	B.Property(&AActor::InitialLifeSpan, "InitialLifeSpan", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Function<&AActor::ActorHasTag>("ActorHasTag", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
	// Exposed under a name that differs from the C++ method; the other functions here keep theirs.
	B.Function<&AActor::GetActorLocation>("K2_GetActorLocation", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&AActor::SetLifeSpan>("SetLifeSpan", FUNC_BlueprintCallable, {"InLifespan"});
}

UWorld* AActor::GetWorld() const
{
	// The world is found through the outer, so an actor whose outer is not a world gets null, and
	// callers must allow for that.
	return Cast<UWorld>(GetOuter());
}

UGameInstance* AActor::GetGameInstance() const
{
	UWorld* World = GetWorld();
	return World != nullptr ? World->GetGameInstance() : nullptr;
}

FTimerManager& AActor::GetWorldTimerManager() const
{
	UWorld* World = GetWorld();
	// Returns a reference, so there is no way to report a missing world; call this only on an
	// actor that is in one.
	check(World != nullptr);
	return World->GetTimerManager();
}

// A None tag never matches, even if Tags happens to contain one.
bool AActor::ActorHasTag(FName Tag) const
{
	return !Tag.IsNone() && Tags.Contains(Tag);
}

// Ends play, detaches from other actors, then tears down the components and leaves the world.
// Returns true on a repeated call as well, without doing the work again.
bool AActor::Destroy()
{
	if (bActorIsBeingDestroyed)
	{
		return true;
	}
	// Set before EndPlay runs, so a Destroy call made from there returns at once and SetLifeSpan
	// can no longer start a timer.
	bActorIsBeingDestroyed = true;
	DispatchEndPlay(EEndPlayReason::Destroyed);
	UWorld* World = GetWorld();
	if (World != nullptr)
	{
		// Comes after EndPlay so that timers started there are cleared too, as is the life span
		// timer.
		World->GetTimerManager().ClearAllTimersForObject(this);
	}
	// Components of other actors attached to ours stay where they are.
	const TArray<UActorComponent*> Components = OwnedComponents;
	// This pass finishes for all components before any is unregistered, so attachments across
	// actors are undone while the components are still registered.
	for (UActorComponent* Component : Components)
	{
		if (USceneComponent* Scene = Cast<USceneComponent>(Component))
		{
			const TArray<USceneComponent*> Children = Scene->GetAttachChildren();
			for (USceneComponent* Child : Children)
			{
				if (Child != nullptr && Child->GetOwner() != this)
				{
					Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
				}
			}
			// The opposite direction: one of our components attached to another actor's component
			// lets go of it. Attachments within this actor are left as they are.
			if (Scene->GetAttachParent() != nullptr && Scene->GetAttachParent()->GetOwner() != this)
			{
				Scene->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
			}
		}
	}
	for (UActorComponent* Component : Components)
	{
		// The list was copied earlier, so an entry may be null or already marked as garbage by
		// now.
		if (IsValid(Component))
		{
			Component->UnregisterComponent();
			Component->MarkAsGarbage();
		}
	}
	if (World != nullptr)
	{
		World->RemoveActor(this);
	}
	ReleaseName();
	MarkAsGarbage();
	return true;
}

void AActor::DispatchBeginPlay()
{
	// Play begins only on an initialized actor, and not again while it is already in play. A call
	// that comes too early is dropped rather than remembered, so it has to be made again after
	// initialization.
	if (bActorHasBegunPlay || bActorIsBeingDestroyed || !bActorInitialized)
	{
		return;
	}
	bActorHasBegunPlay = true;
	// Ticking takes its starting state here, before BeginPlay, so a change made in BeginPlay is
	// not overwritten.
	PrimaryActorTick.bTickEnabled = PrimaryActorTick.bStartWithTickEnabled;
	BeginPlay();
}

void AActor::BeginPlay()
{
	// Zero or a negative value means no limit, and no timer is started.
	if (InitialLifeSpan > 0.0f)
	{
		SetLifeSpan(InitialLifeSpan);
	}
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		// The destroyed flag is tested again for each component, because one component's BeginPlay
		// may destroy the actor; the remaining ones then do not begin play.
		if (IsValid(Component) && Component->IsRegistered() && !bActorIsBeingDestroyed)
		{
			Component->DispatchBeginPlay();
		}
	}
}

void AActor::DispatchEndPlay(EEndPlayReason::Type Reason)
{
	if (!bActorHasBegunPlay)
	{
		return;
	}
	// Cleared first, so a nested call does nothing and EndPlay runs once for each time play began.
	// An actor that never began play gets no EndPlay.
	bActorHasBegunPlay = false;
	EndPlay(Reason);
}

void AActor::EndPlay(EEndPlayReason::Type Reason)
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (IsValid(Component))
		{
			Component->DispatchEndPlay(Reason);
		}
	}
}

void AActor::Tick(float /*DeltaSeconds*/)
{
}

// ---- components ----
bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// Only a component owned by this actor can be the root. Null is accepted and leaves the actor
	// without one. The previous root is neither detached nor destroyed.
	if (NewRootComponent != nullptr && NewRootComponent->GetOwner() != this)
	{
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

// Returns the first match in the order of OwnedComponents, or null when there is none.
UActorComponent* AActor::FindComponentByClass(const UClass* ComponentClass) const
{
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component != nullptr && Component->IsA(ComponentClass))
		{
			return Component;
		}
	}
	return nullptr;
}

TArray<UActorComponent*> AActor::GetComponentsByTag(const UClass* ComponentClass, FName Tag) const
{
	TArray<UActorComponent*> Found;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (Component != nullptr && Component->IsA(ComponentClass) && Component->ComponentHasTag(Tag))
		{
			Found.Add(Component);
		}
	}
	return Found;
}

void AActor::AddInstanceComponent(UActorComponent* Component)
{
	// Null and components of another actor are ignored without notice; adding the same one twice
	// keeps a single entry.
	if (Component != nullptr && Component->GetOwner() == this)
	{
		Component->CreationMethod = EComponentCreationMethod::Instance;
		InstanceComponents.AddUnique(Component);
	}
}

void AActor::RemoveInstanceComponent(UActorComponent* Component)
{
	InstanceComponents.Remove(Component);
}

void AActor::ClearInstanceComponents(bool bDestroyComponents)
{
	// The copy keeps the components reachable once the member list is emptied, which happens
	// before any is destroyed. Without bDestroyComponents they only leave this list and remain
	// owned.
	const TArray<UActorComponent*> Components = InstanceComponents;
	InstanceComponents.Empty();
	if (bDestroyComponents)
	{
		for (UActorComponent* Component : Components)
		{
			if (IsValid(Component))
			{
				Component->DestroyComponent();
			}
		}
	}
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.AddUnique(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	OwnedComponents.Remove(Component);
}

void AActor::RegisterAllComponents()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (IsValid(Component))
		{
			Component->RegisterComponent();
		}
	}
}

FBox AActor::GetComponentsBoundingBox(bool bNonColliding, bool /*bIncludeFromChildActors*/) const
{
	// Starts as an empty box that grows with each registered primitive; if none qualifies, the
	// caller receives it still empty.
	FBox Box(ForceInit);
	for (UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (Primitive != nullptr && Primitive->IsRegistered() && !Primitive->IsBeingDestroyed() &&
			(bNonColliding || Primitive->GetCollisionEnabled() != ECollisionEnabled::NoCollision))
		{
			Box += Primitive->Bounds.GetBox();
		}
	}
	return Box;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& Origin, FVector& BoxExtent, bool bIncludeFromChildActors) const
{
	// The two flags have opposite meanings, hence the negation: asking for colliding components
	// only passes false for bNonColliding, which skips those set to NoCollision.
	const FBox Box = GetComponentsBoundingBox(!bOnlyCollidingComponents, bIncludeFromChildActors);
	Box.GetCenterAndExtents(Origin, BoxExtent);
}

// ---- placement ----
FTransform AActor::GetActorTransform() const
{
	// Without a root the actor reports the identity transform; the getters below fall back to
	// matching neutral values in the same way.
	return RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorLocation() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

// A null actor gives 0, the same answer as an actor at the same spot, so callers that must tell
// them apart should test for null first.
float AActor::GetDistanceTo(const AActor* OtherActor) const
{
	return OtherActor ? static_cast<float>(FVector::Dist(GetActorLocation(), OtherActor->GetActorLocation())) : 0.0f;
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentScale() : FVector::OneVector;
}

FVector AActor::GetActorForwardVector() const
{
	return RootComponent != nullptr ? RootComponent->GetForwardVector() : FVector::ForwardVector;
}

FVector AActor::GetActorRightVector() const
{
	return RootComponent != nullptr ? RootComponent->GetRightVector() : FVector::RightVector;
}

FVector AActor::GetActorUpVector() const
{
	return RootComponent != nullptr ? RootComponent->GetUpVector() : FVector::UpVector;
}

// The result tells whether there was a root to move; the sweep argument has no effect. The other
// setters that return bool follow the same rule.
bool AActor::SetActorLocation(const FVector& NewLocation, bool /*bSweep*/)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldLocation(NewLocation);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool /*bSweep*/)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation);
	return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool /*bSweep*/)
{
	if (RootComponent == nullptr)
	{
		return false;
	}
	RootComponent->SetWorldTransform(NewTransform);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
	if (RootComponent != nullptr)
	{
		RootComponent->SetWorldScale3D(NewScale3D);
	}
}

// Sets the scale relative to the root's attach parent, where SetActorScale3D sets it in world
// space; the two differ once the root is attached to something scaled.
void AActor::SetActorRelativeScale3D(const FVector& NewRelativeScale)
{
	if (RootComponent != nullptr)
	{
		RootComponent->SetRelativeScale3D(NewRelativeScale);
	}
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	bHidden = bNewHidden;
	for (UActorComponent* Component : OwnedComponents)
	{
		if (USceneComponent* Scene = Cast<USceneComponent>(Component))
		{
			// The flag lives on the actor, so its scene components are told to refresh their
			// render state after it changes.
			Scene->MarkRenderStateDirty();
		}
	}
}

// ---- life span ----
void AActor::SetLifeSpan(float InLifespan)
{
	UWorld* World = GetWorld();
	if (World == nullptr || bActorIsBeingDestroyed)
	{
		return;
	}
	// A positive time starts the countdown to LifeSpanExpired; zero or less cancels it, so
	// SetLifeSpan(0) lets the actor live on.
	if (InLifespan > 0.0f)
	{
		World->GetTimerManager().SetTimer(LifeSpanTimerHandle, this, &AActor::LifeSpanExpired, InLifespan);
	}
	else
	{
		World->GetTimerManager().ClearTimer(LifeSpanTimerHandle);
	}
}

float AActor::GetLifeSpan() const
{
	UWorld* World = GetWorld();
	// Zero stands for no running countdown, not for an actor about to expire.
	if (World == nullptr || !World->GetTimerManager().IsTimerActive(LifeSpanTimerHandle))
	{
		return 0.0f;
	}
	return World->GetTimerManager().GetTimerRemaining(LifeSpanTimerHandle);
}

void AActor::LifeSpanExpired()
{
	Destroy();
}

// ---- construction ----
void AActor::PostSpawnInitialize(const FTransform& SpawnTransform, AActor* InOwner, ESpawnActorScaleMethod ScaleMethod)
{
	Owner = InOwner;
	SpawnScaleMethod = ScaleMethod;
	if (RootComponent != nullptr)
	{
		// Saved before the transform below overwrites it, because FinishSpawning needs the
		// unmultiplied scale. With a root scale of 2, spawning at 3 gives 6; finishing at 4 then
		// gives 2 * 4 = 8, not 24.
		RootTemplateScale = RootComponent->GetRelativeScale3D();
		FTransform Placed = SpawnTransform;
		if (ScaleMethod == ESpawnActorScaleMethod::MultiplyWithRoot)
		{
			Placed.SetScale3D(RootComponent->GetRelativeScale3D() * SpawnTransform.GetScale3D());
		}
		RootComponent->SetWorldTransform(Placed);
	}
	// Registration follows placement, so components register with the root already at its spawn
	// transform.
	RegisterAllComponents();
}

void AActor::FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform)
{
	// Only a deferred spawn passes, and only once, since the flag is cleared right after.
	if (!bDeferredSpawn || bActorIsBeingDestroyed)
	{
		return;
	}
	bDeferredSpawn = false;
	// With bIsDefaultTransform set, the placement made by PostSpawnInitialize stands and Transform
	// is ignored.
	if (!bIsDefaultTransform && RootComponent != nullptr)
	{
		FTransform Placed = Transform;
		if (SpawnScaleMethod == ESpawnActorScaleMethod::MultiplyWithRoot)
		{
			Placed.SetScale3D(RootTemplateScale * Transform.GetScale3D());
		}
		RootComponent->SetWorldTransform(Placed);
	}
	// Passes the transform the root really has, which includes the multiplied scale, rather than
	// the argument.
	ExecuteConstruction(GetActorTransform());
}

void AActor::ExecuteConstruction(const FTransform& Transform)
{
	// Components made after spawning (in OnConstruction) are registered too.
	OnConstruction(Transform);
	RegisterAllComponents();
	// OnConstruction may have destroyed the actor; initialization then stops here and the actor
	// never counts as initialized.
	if (bActorIsBeingDestroyed)
	{
		return;
	}
	PreInitializeComponents();
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
	{
		if (IsValid(Component) && Component->IsRegistered())
		{
			Component->InitializeComponent();
		}
	}
	PostInitializeComponents();
	// Must be set before DispatchBeginPlay, which returns early on an actor that is not
	// initialized.
	bActorInitialized = true;
	UWorld* World = GetWorld();
	// If the world has not begun play yet, the actor stays initialized and waits for a later
	// DispatchBeginPlay. The destroyed flag is tested again because the initialization calls above
	// can also destroy the actor.
	if (World != nullptr && World->HasBegunPlay() && !bActorIsBeingDestroyed)
	{
		DispatchBeginPlay();
	}
}
