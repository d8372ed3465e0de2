/*
 * Carries an actor component from creation to destruction: it enters its owner's list once its
 * properties are initialised, registers when a world can be reached, begins play, ticks, ends play
 * and is torn down. The owner is the outer object cast to an actor, and the world is reached
 * through that owner. The flags bRegistered, bHasBegunPlay and bIsBeingDestroyed gate these steps,
 * so a repeated or late call returns without effect. BeginPlay, TickComponent and EndPlay pass on
 * to the Receive events, which are raised by name, when the class is not native.
 */
#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UActorComponent, "/Script/Engine", CLASS_Abstract)
{
	B.Property(&UActorComponent::ComponentTags, "ComponentTags", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Function<&UActorComponent::ComponentHasTag>("ComponentHasTag", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
	B.Event<&UActorComponent::ReceiveBeginPlay>("ReceiveBeginPlay", FUNC_BlueprintEvent, {});
	B.Event<&UActorComponent::ReceiveTick>("ReceiveTick", FUNC_BlueprintEvent, {"DeltaSeconds"});
	B.Event<&UActorComponent::ReceiveEndPlay>("ReceiveEndPlay", FUNC_BlueprintEvent, {"EndPlayReason"});
}

AActor* UActorComponent::GetOwner() const
{
	return Cast<AActor>(GetOuter());
}

UWorld* UActorComponent::GetWorld() const
{
	AActor* Owner = GetOwner();
	return Owner != nullptr ? Owner->GetWorld() : nullptr;
}

bool UActorComponent::ComponentHasTag(FName Tag) const
{
	return !Tag.IsNone() && ComponentTags.Contains(Tag);
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	// A default object's parts are listed in it too, so that objects of run-time
	// classes, which copy the default object's lists, find their own parts there.
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		return;
	}
	if (AActor* Owner = GetOwner())
	{
		Owner->AddOwnedComponent(this);
	}
}

void UActorComponent::RegisterComponent()
{
	// Without a world there is nothing to register into, so the call leaves the component
	// unregistered and can be repeated later.
	if (bRegistered || bIsBeingDestroyed || IsGarbage() || GetWorld() == nullptr)
	{
		return;
	}
	// Set before OnRegister and DispatchBeginPlay: a nested call to register returns at once, and
	// DispatchBeginPlay refuses a component that is not registered.
	bRegistered = true;
	PrimaryComponentTick.bTickEnabled = PrimaryComponentTick.bStartWithTickEnabled;
	OnRegister();
	// A component registered into an actor that already plays joins the play.
	AActor* Owner = GetOwner();
	if (Owner != nullptr && Owner->HasActorBegunPlay())
	{
		InitializeComponent();
		DispatchBeginPlay();
	}
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered)
	{
		return;
	}
	bRegistered = false;
	OnUnregister();
}

void UActorComponent::DestroyComponent(bool /*bPromoteChildren*/)
{
	if (bIsBeingDestroyed)
	{
		return;
	}
	// Set first so that a destroy call made from EndPlay or OnUnregister returns at once. Play
	// ends while the component is still registered and still in its owner's lists; the name is
	// released only after it has left them.
	bIsBeingDestroyed = true;
	DispatchEndPlay(EEndPlayReason::Destroyed);
	UnregisterComponent();
	OnComponentDestroyed(false);
	if (AActor* Owner = GetOwner())
	{
		Owner->RemoveInstanceComponent(this);
		Owner->RemoveOwnedComponent(this);
	}
	ReleaseName();
	MarkAsGarbage();
}

// A native class has no content implementation: skip the lookup on every tick.
void UActorComponent::TickComponent(float DeltaTime)
{
	if (!GetClass()->IsNative())
	{
		ReceiveTick(DeltaTime);
	}
}

void UActorComponent::BeginPlay()
{
	if (!GetClass()->IsNative())
	{
		ReceiveBeginPlay();
	}
}

void UActorComponent::EndPlay(EEndPlayReason::Type Reason)
{
	if (!GetClass()->IsNative())
	{
		ReceiveEndPlay(static_cast<uint8>(Reason));
	}
}

void UActorComponent::ReceiveBeginPlay()
{
	RaiseEvent(this, FName(TEXT("ReceiveBeginPlay")));
}

void UActorComponent::ReceiveTick(float DeltaSeconds)
{
	RaiseEvent(this, FName(TEXT("ReceiveTick")), DeltaSeconds);
}

void UActorComponent::ReceiveEndPlay(uint8 EndPlayReason)
{
	RaiseEvent(this, FName(TEXT("ReceiveEndPlay")), EndPlayReason);
}

void UActorComponent::DispatchBeginPlay()
{
	if (bHasBegunPlay || bIsBeingDestroyed || !bRegistered)
	{
		return;
	}
	// The flag changes before the call, so a dispatch from inside BeginPlay cannot start play
	// twice. DispatchEndPlay clears it the same way, which also lets play begin again later.
	bHasBegunPlay = true;
	BeginPlay();
}

void UActorComponent::DispatchEndPlay(EEndPlayReason::Type Reason)
{
	if (!bHasBegunPlay)
	{
		return;
	}
	bHasBegunPlay = false;
	EndPlay(Reason);
}
