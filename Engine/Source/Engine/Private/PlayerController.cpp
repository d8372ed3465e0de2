/*
 * Links local players, their controllers and the world that holds them. A UGameInstance creates a
 * ULocalPlayer, which starts its subsystems and can spawn an APlayerController. The controller
 * enters the world's Controllers list once its components are initialized, and lookups by player
 * index go through that list. Player and controller point at each other: SetPlayer makes the link,
 * and EndPlay or PlayerRemoved undoes the player's side. Removal runs from the game instance to
 * the player and on to its controller.
 */
#include "GameFramework/PlayerController.h"

#include "Components/SceneComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Subsystems/LocalPlayerSubsystem.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(AController, "/Script/Engine", CLASS_Abstract | CLASS_NotPlaceable)
{
	B.Property(&AController::ControlRotation, "ControlRotation", UP::Transient);
	B.Property(&AController::TransformComponent, "TransformComponent", UP::Transient);
	B.Function<&AController::GetControlRotation>("GetControlRotation", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&AController::SetControlRotation>("SetControlRotation", FUNC_BlueprintCallable, {"NewRotation"});
	B.Function<&AController::IsLocalController>("IsLocalController", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&AController::IsPlayerController>("IsPlayerController", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

KESTO_IMPLEMENT_CLASS(APlayerController, "/Script/Engine", CLASS_None)
{
	B.Config("Game");
	B.Property(&APlayerController::bShowMouseCursor, "bShowMouseCursor", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&APlayerController::Player, "Player", UP::Transient);
	B.Function<&APlayerController::IsLocalPlayerController>("IsLocalPlayerController", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&APlayerController::GetLocalPlayer>("GetLocalPlayer", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

KESTO_IMPLEMENT_CLASS(UPlayer, "/Script/Engine", CLASS_Transient)
{
	B.Property(&UPlayer::PlayerController, "PlayerController", UP::Transient);
}

KESTO_IMPLEMENT_CLASS(ULocalPlayer, "/Script/Engine", CLASS_Transient)
{
}

KESTO_IMPLEMENT_CLASS(ULocalPlayerSubsystem, "/Script/Engine", CLASS_Abstract)
{
}

// ---- AController ----

AController::AController()
{
	TransformComponent = CreateDefaultSubobject<USceneComponent>(TEXT("TransformComponent0"));
	RootComponent = TransformComponent;
}

void AController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	OutLocation = GetActorLocation();
	OutRotation = GetControlRotation();
}

// A controller without a world counts as local, because GetNetMode then answers standalone. On a
// listen server this base version answers false.
bool AController::IsLocalController() const
{
	const ENetMode Mode = GetNetMode();
	return Mode == NM_Standalone || Mode == NM_Client;
}

void AController::PostInitializeComponents()
{
	AActor::PostInitializeComponents();
	if (UWorld* World = GetWorld())
	{
		World->AddController(this);
	}
}

// ---- APlayerController ----

bool APlayerController::IsLocalController() const
{
	// A listen server holds controllers for its own player and for remote ones, so the net mode
	// can't decide; having a ULocalPlayer does.
	if (GetNetMode() == NM_ListenServer)
	{
		return GetLocalPlayer() != nullptr;
	}
	return AController::IsLocalController();
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
	return Cast<ULocalPlayer>(Player);
}

void APlayerController::SetPlayer(UPlayer* InPlayer)
{
	// The old player's back pointer is cleared just if it still points here, as that player may
	// have been given another controller since.
	if (Player != nullptr && Player != InPlayer && Player->PlayerController == this)
	{
		Player->PlayerController = nullptr;
	}
	Player = InPlayer;
	if (InPlayer != nullptr)
	{
		InPlayer->PlayerController = this;
	}
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	AController::GetPlayerViewPoint(OutLocation, OutRotation);
}

void APlayerController::EndPlay(EEndPlayReason::Type Reason)
{
	AController::EndPlay(Reason);
	// Player itself is kept. The back pointer goes only if it is still ours, so ending an old
	// controller can't unhook its replacement.
	if (Player != nullptr && Player->PlayerController == this)
	{
		Player->PlayerController = nullptr;
	}
}

// ---- UWorld's controllers ----

void UWorld::AddController(AController* Controller)
{
	// Keeps a controller from being listed twice, which would shift the player indices taken from
	// this list.
	if (Controller != nullptr && !Controllers.Contains(Controller))
	{
		Controllers.Add(Controller);
	}
}

void UWorld::RemoveController(AController* Controller)
{
	Controllers.RemoveSingle(Controller);
}

// Builds a new array at each call, in the order of Controllers, leaving out other kinds of
// controller and those being destroyed. With [AI, P0, dying P1, P2] the result is [P0, P2], so
// index 1 then means P2.
TArray<APlayerController*> UWorld::GetPlayerControllerIterator() const
{
	TArray<APlayerController*> Out;
	for (AController* Controller : Controllers)
	{
		APlayerController* PlayerController = Cast<APlayerController>(Controller);
		if (IsValid(PlayerController) && !PlayerController->IsActorBeingDestroyed())
		{
			Out.Add(PlayerController);
		}
	}
	return Out;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
	const TArray<APlayerController*> PlayerControllers = GetPlayerControllerIterator();
	return PlayerControllers.Num() > 0 ? PlayerControllers[0] : nullptr;
}

ENetMode AActor::GetNetMode() const
{
	const UWorld* World = GetWorld();
	return World != nullptr ? World->GetNetMode() : NM_Standalone;
}

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex)
{
	const UWorld* World = WorldContextObject != nullptr ? WorldContextObject->GetWorld() : nullptr;
	if (World == nullptr || PlayerIndex < 0)
	{
		return nullptr;
	}
	// PlayerIndex is a position among the world's live player controllers, not a controller ID.
	const TArray<APlayerController*> PlayerControllers = World->GetPlayerControllerIterator();
	return PlayerIndex < PlayerControllers.Num() ? PlayerControllers[PlayerIndex] : nullptr;
}

// ---- players ----

APlayerController* UPlayer::GetPlayerController(const UWorld* InWorld) const
{
	// A null InWorld accepts a controller from any world.
	if (!IsValid(PlayerController) || (InWorld != nullptr && PlayerController->GetWorld() != InWorld))
	{
		return nullptr;
	}
	return PlayerController;
}

UGameInstance* ULocalPlayer::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

// The world is reached through the outer, so a player whose outer isn't a game instance has none.
UWorld* ULocalPlayer::GetWorld() const
{
	const UGameInstance* GameInstance = GetGameInstance();
	return GameInstance != nullptr ? GameInstance->GetWorld() : nullptr;
}

bool ULocalPlayer::SpawnPlayActor(UWorld* InWorld, UClass* ControllerClass)
{
	UClass* Class = ControllerClass != nullptr ? ControllerClass : APlayerController::StaticClass();
	if (InWorld == nullptr || !Class->IsChildOf(APlayerController::StaticClass()))
	{
		return false;
	}
	// The player is known before the controller begins play, so its BeginPlay sees it.
	FActorSpawnParameters Parameters;
	Parameters.bDeferConstruction = true;
	APlayerController* Controller = Cast<APlayerController>(InWorld->SpawnActor(Class, Parameters));
	if (Controller == nullptr)
	{
		return false;
	}
	Controller->SetPlayer(this);
	Controller->FinishSpawning(FTransform::Identity);
	// The controller may have been destroyed while it finished spawning, so it is checked again.
	return IsValid(Controller);
}

void ULocalPlayer::PlayerAdded(UGameInstance* /*InGameInstance*/, int32 InControllerId)
{
	ControllerId = InControllerId;
	SubsystemCollection.Initialize(this);
}

void ULocalPlayer::PlayerRemoved()
{
	// Subsystems are shut down first, while PlayerController can still be reached.
	SubsystemCollection.Deinitialize();
	if (IsValid(PlayerController))
	{
		PlayerController->Destroy();
	}
	// Also covers a controller that was already invalid, for which Destroy was skipped.
	PlayerController = nullptr;
}

ULocalPlayer* ULocalPlayerSubsystem::GetLocalPlayer() const
{
	return Cast<ULocalPlayer>(GetOuter());
}

// ---- UGameInstance's players ----

ULocalPlayer* UGameInstance::CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnPlayerController)
{
	// Controller IDs are unique among the current players; a repeated ID creates nothing.
	for (const ULocalPlayer* Existing : LocalPlayers)
	{
		if (Existing->GetControllerId() == ControllerId)
		{
			OutError = FString::Printf(TEXT("A local player already exists for controller ID %d"), ControllerId);
			return nullptr;
		}
	}
	ULocalPlayer* NewPlayer = NewObject<ULocalPlayer>(this);
	// Listed before PlayerAdded, so code that runs while the subsystems start can already find the
	// player.
	LocalPlayers.Add(NewPlayer);
	NewPlayer->PlayerAdded(this, ControllerId);
	// A failed spawn only sets OutError: the player stays listed and is returned, so a non-null
	// result doesn't mean it has a controller. Without a world the spawn is skipped and no error
	// is reported.
	if (bSpawnPlayerController && World != nullptr && !NewPlayer->SpawnPlayActor(World, PlayerControllerClass))
	{
		OutError = TEXT("Could not spawn the player's controller");
	}
	return NewPlayer;
}

bool UGameInstance::RemoveLocalPlayer(ULocalPlayer* ExistingPlayer)
{
	if (ExistingPlayer == nullptr || !LocalPlayers.Contains(ExistingPlayer))
	{
		return false;
	}
	// The player is torn down while still in LocalPlayers, and is marked as garbage once the list
	// no longer holds it.
	ExistingPlayer->PlayerRemoved();
	LocalPlayers.RemoveSingle(ExistingPlayer);
	ExistingPlayer->MarkAsGarbage();
	return true;
}

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 Index) const
{
	return LocalPlayers.IsValidIndex(Index) ? LocalPlayers[Index] : nullptr;
}

APlayerController* UGameInstance::GetFirstLocalPlayerController(const UWorld* InWorld) const
{
	// If InWorld and World are both null, the world check is off and the first valid controller is
	// taken.
	const UWorld* Where = InWorld != nullptr ? InWorld : World;
	for (const ULocalPlayer* Player : LocalPlayers)
	{
		if (APlayerController* Controller = Player->GetPlayerController(Where))
		{
			return Controller;
		}
	}
	return nullptr;
}
