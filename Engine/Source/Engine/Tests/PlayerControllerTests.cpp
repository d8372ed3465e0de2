/*
 * Checks how player controllers are listed, where they look from, when they count as local, and
 * how a game instance creates and removes its players. The fixture gives most tests a bare world
 * already in play, while the last test lets a game instance make its own world, players and
 * subsystems. The test classes write to one shared log as they start and stop, and that test
 * compares the log as an exact sequence. The log must therefore be empty at the start, and the
 * controller class must be set before the game instance is initialised, since its subsystem
 * decides by that class whether to exist.
 */
#include "Components/SceneComponent.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Subsystems/LocalPlayerSubsystem.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The list is built on first use and lives until the program ends, so entries carry over from
	// test to test unless they are cleared.
	std::vector<std::string>& PlayerEvents()
	{
		static std::vector<std::string> Log;
		return Log;
	}
}

// The id is read inside Initialize, so the subsystem must already know its player by then.
// Deinitialize logs no id, which makes the farewells of two players look alike in the log.
class UPlayerTestSubsystem : public ULocalPlayerSubsystem
{
	KESTO_DECLARE_CLASS(UPlayerTestSubsystem, ULocalPlayerSubsystem)

public:
	void Initialize(FSubsystemCollectionBase&) override
	{
		PlayerEvents().push_back("player subsystem of " + std::to_string(GetLocalPlayer()->GetControllerId()));
	}
	void Deinitialize() override { PlayerEvents().push_back("player subsystem gone"); }
};

class ATestPlayerController;

// Only in the player test's game instance (other tests count their instance subsystems).
class UInstanceTestSubsystemForPlayers : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UInstanceTestSubsystemForPlayers, UGameInstanceSubsystem)

public:
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Deinitialize() override { PlayerEvents().push_back("instance subsystem gone"); }
};

// Records what it knows when play begins.
class ATestPlayerController : public APlayerController
{
	KESTO_DECLARE_CLASS(ATestPlayerController, APlayerController)

protected:
	void BeginPlay() override
	{
		// The base class runs first, then the entry is written. A "yes" means that the player was
		// attached before play began for this controller, not afterwards.
		APlayerController::BeginPlay();
		PlayerEvents().push_back(std::string("begin play with player: ") + (GetLocalPlayer() != nullptr ? "yes" : "no"));
	}
};

// Defined down here because StaticClass needs the full controller class, which is only declared
// above. An outer that is not a game instance casts to null and gives false. The class is compared
// for equality, so even a subclass of the test controller would not bring the subsystem into
// being.
bool UInstanceTestSubsystemForPlayers::ShouldCreateSubsystem(UObject* Outer) const
{
	const UGameInstance* GameInstance = Cast<UGameInstance>(Outer);
	return GameInstance != nullptr && GameInstance->PlayerControllerClass == ATestPlayerController::StaticClass();
}

KESTO_IMPLEMENT_CLASS(UPlayerTestSubsystem, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UInstanceTestSubsystemForPlayers, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(ATestPlayerController, "/Script/EngineTests", CLASS_None) {}

class PlayerControllerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PlayerEvents().clear();
		World = UWorld::CreateWorld();
		World->BeginPlay();
	}
	void TearDown() override
	{
		// Guards against a SetUp that failed before a world was stored.
		if (World != nullptr)
		{
			World->DestroyWorld();
		}
	}

	UWorld* World = nullptr;
};

TEST_F(PlayerControllerTest, TheWorldListsItsPlayerControllersInConstructionOrder)
{
	EXPECT_EQ(World->GetFirstPlayerController(), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 0), nullptr);

	APlayerController* First = World->SpawnActor<APlayerController>();
	AActor* Other = World->SpawnActor<AActor>();
	// Deferred: a controller joins the list when it is constructed.
	APlayerController* Second = World->SpawnActorDeferred<APlayerController>(APlayerController::StaticClass(), FTransform::Identity);
	APlayerController* Third = World->SpawnActor<APlayerController>();
	ASSERT_TRUE(First && Second && Third && Other);
	// Second has been spawned but not finished, so it is not counted yet. It joins the list in
	// FinishSpawning, behind Third, which is why the rows below expect Third at 1 and Second at 2.
	EXPECT_EQ(World->GetNumPlayerControllers(), 2);
	Second->FinishSpawning(FTransform::Identity);

	// The last two rows lie just past the end and below zero; both must give null instead of
	// reading outside the list.
	const struct
	{
		int32 Index;
		APlayerController* Expected;
	} Rows[] = {{0, First}, {1, Third}, {2, Second}, {3, nullptr}, {-1, nullptr}};
	for (const auto& Row : Rows)
	{
		EXPECT_EQ(UGameplayStatics::GetPlayerController(World, Row.Index), Row.Expected) << Row.Index;
		// Any object of the world finds them.
		EXPECT_EQ(UGameplayStatics::GetPlayerController(Other, Row.Index), Row.Expected) << Row.Index;
	}
	EXPECT_EQ(World->GetFirstPlayerController(), First);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(nullptr, 0), nullptr);

	// The list closes the gap: Third moves up from index 1 to 0 and the count falls from 3 to 2.
	First->Destroy();
	EXPECT_EQ(World->GetFirstPlayerController(), Third);
	EXPECT_EQ(World->GetNumPlayerControllers(), 2);

	// Another world's controllers are its own.
	UWorld* OtherWorld = UWorld::CreateWorld();
	EXPECT_EQ(OtherWorld->GetFirstPlayerController(), nullptr);
	APlayerController* Elsewhere = OtherWorld->SpawnActor<APlayerController>();
	EXPECT_EQ(OtherWorld->GetFirstPlayerController(), Elsewhere);
	EXPECT_EQ(World->GetFirstPlayerController(), Third);
	// The fixture only knows World, so this second world has to be destroyed here.
	OtherWorld->DestroyWorld();
}

TEST_F(PlayerControllerTest, TheViewPointIsTheControllersLocationAndControlRotation)
{
	// Spawned with a yaw of 90 so that the actor's rotation and the still zero control rotation
	// can be told apart.
	APlayerController* Controller = World->SpawnActor<APlayerController>(FVector(10.0, -20.0, 30.0), FRotator(0.0, 90.0, 0.0));
	ASSERT_NE(Controller, nullptr);
	FVector Location;
	FRotator Rotation;
	Controller->GetPlayerViewPoint(Location, Rotation);
	EXPECT_EQ(Location, FVector(10.0, -20.0, 30.0));
	// The actor's rotation is not where it looks.
	EXPECT_EQ(Rotation, FRotator::ZeroRotator);

	EXPECT_TRUE(Controller->SetActorLocation(FVector(-5000.0, 250.0, 1.5)));
	// Location and rotation come from two sources, the actor and the control rotation, so each is
	// changed through its own setter and both must show up in the next view point.
	Controller->SetControlRotation(FRotator(-10.0, 45.0, 0.0));
	Controller->GetPlayerViewPoint(Location, Rotation);
	EXPECT_EQ(Location, FVector(-5000.0, 250.0, 1.5));
	EXPECT_EQ(Rotation, FRotator(-10.0, 45.0, 0.0));
	EXPECT_EQ(Controller->GetRootComponent()->GetName(), FString(TEXT("TransformComponent0")));
}

TEST_F(PlayerControllerTest, LocalDependsOnTheNetModeAndTheLocalPlayer)
{
	// This game instance is never initialised; it serves only as the outer of the player.
	UGameInstance* GameInstance = NewObject<UGameInstance>();
	ULocalPlayer* Player = NewObject<ULocalPlayer>(GameInstance);
	APlayerController* WithPlayer = World->SpawnActor<APlayerController>();
	APlayerController* WithoutPlayer = World->SpawnActor<APlayerController>();
	WithPlayer->SetPlayer(Player);
	// SetPlayer links both sides: the player must point back to its controller.
	EXPECT_EQ(Player->PlayerController, WithPlayer);

	// On a standalone game or a client every controller counts as local, with or without a player.
	// A listen server also has remote controllers, so there the local player decides, and a
	// dedicated server has no local ones even if a player is attached.
	const struct
	{
		ENetMode Mode;
		bool bWithPlayer;
		bool bWithoutPlayer;
	} Rows[] = {
		{NM_Standalone, true, true},
		{NM_Client, true, true},
		{NM_ListenServer, true, false},
		{NM_DedicatedServer, false, false},
	};
	for (const auto& Row : Rows)
	{
		// The mode changes under controllers that already exist, so the answer has to follow the
		// world's current mode and not the one at spawn time.
		World->SetNetMode(Row.Mode);
		EXPECT_EQ(WithPlayer->IsLocalPlayerController(), Row.bWithPlayer) << int(Row.Mode);
		EXPECT_EQ(WithoutPlayer->IsLocalPlayerController(), Row.bWithoutPlayer) << int(Row.Mode);
	}
	GameInstance->MarkAsGarbage();
}

TEST_F(PlayerControllerTest, TheMouseCursorSwitchIsContentsToSet)
{
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	EXPECT_FALSE(Controller->ShouldShowMouseCursor());
	// The switch is reached by its property name, the way content reaches it, so renaming the
	// member or dropping its flags breaks this test even when the C++ getter still works.
	FProperty* Property = APlayerController::StaticClass()->FindPropertyByName(TEXT("bShowMouseCursor"));
	ASSERT_NE(Property, nullptr);
	EXPECT_TRUE(Property->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	*Property->ContainerPtrToValuePtr<bool>(Controller) = true;
	// The value was written through reflection, so this shows that the getter reads the same
	// storage.
	EXPECT_TRUE(Controller->ShouldShowMouseCursor());
	EXPECT_TRUE(APlayerController::StaticClass()->HasAnyClassFlags(CLASS_Config));
}

TEST(LocalPlayerTest, AGameInstancesPlayersOwnSubsystemsAndControllers)
{
	// This test does not use the fixture, so it has to empty the log itself.
	PlayerEvents().clear();
	UGameInstance* GameInstance = NewObject<UGameInstance>();
	// Has to come before InitializeStandalone, where the instance subsystem looks at it, and
	// before CreateLocalPlayer, which spawns a controller of this class.
	GameInstance->PlayerControllerClass = ATestPlayerController::StaticClass();
	GameInstance->InitializeStandalone();
	GameInstance->GetWorld()->BeginPlay();
	EXPECT_EQ(GameInstance->GetFirstLocalPlayerController(), nullptr);

	FString Error;
	// The last argument asks for a controller as well. The log gains the subsystem of player 0
	// first and the controller's begin play after it.
	ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error, true);
	ASSERT_NE(Player, nullptr);
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_EQ(Player->GetGameInstance(), GameInstance);
	EXPECT_EQ(Player->GetWorld(), GameInstance->GetWorld());
	UPlayerTestSubsystem* Subsystem = ULocalPlayer::GetSubsystem<UPlayerTestSubsystem>(Player);
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem->GetLocalPlayer(), Player);

	APlayerController* Controller = GameInstance->GetFirstLocalPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_TRUE(Controller->IsA<ATestPlayerController>());
	EXPECT_EQ(Controller->GetLocalPlayer(), Player);
	EXPECT_EQ(Player->GetPlayerController(GameInstance->GetWorld()), Controller);
	EXPECT_EQ(GameInstance->GetWorld()->GetFirstPlayerController(), Controller);

	// One player per controller id; a second id without a controller.
	EXPECT_EQ(GameInstance->CreateLocalPlayer(0, Error, true), nullptr);
	// Error was empty after the first call, so the text must come from the refused second one.
	EXPECT_FALSE(Error.IsEmpty());
	ULocalPlayer* Second = GameInstance->CreateLocalPlayer(1, Error, false);
	ASSERT_NE(Second, nullptr);
	EXPECT_EQ(Second->PlayerController, nullptr);
	EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 2);
	EXPECT_EQ(GameInstance->GetLocalPlayerByIndex(1), Second);
	EXPECT_EQ(GameInstance->GetLocalPlayerByIndex(2), nullptr);

	// The players leave (their subsystems and controllers with them) before the
	// game instance's subsystems.
	GameInstance->Shutdown();
	EXPECT_FALSE(IsValid(Controller));
	EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 0);
	// Player 1 has no controller, so only one begin play stands between the two subsystem starts.
	// The identical farewells do not show which player left first, only that both left before the
	// instance subsystem.
	EXPECT_EQ(PlayerEvents(), (std::vector<std::string>{"player subsystem of 0", "begin play with player: yes", "player subsystem of 1",
								  "player subsystem gone", "player subsystem gone", "instance subsystem gone"}));
	// Shutdown has already removed this player, so removing it again must fail quietly with false.
	EXPECT_FALSE(GameInstance->RemoveLocalPlayer(Player));
	GameInstance->MarkAsGarbage();
}
