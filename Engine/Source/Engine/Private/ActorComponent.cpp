#include "Components/ActorComponent.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UActorComponent, "/Script/Engine", CLASS_Abstract)
{
	B.Property(&UActorComponent::ComponentTags, "ComponentTags", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Function<&UActorComponent::ComponentHasTag>("ComponentHasTag", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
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
	if (bRegistered || bIsBeingDestroyed || IsGarbage() || GetWorld() == nullptr)
	{
		return;
	}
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

void UActorComponent::TickComponent(float /*DeltaTime*/)
{
}

void UActorComponent::DispatchBeginPlay()
{
	if (bHasBegunPlay || bIsBeingDestroyed || !bRegistered)
	{
		return;
	}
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
