#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "UObject/Object.h"

class UGameInstance;

struct FActorSpawnParameters
{
	// A name for the actor; none gives a unique one from its class.
	FName Name;
	AActor* Owner = nullptr;
};

// A world: the actors in it, its time and its play state. Created by the engine loop
// (through the game instance) or by a test; destroyed with DestroyWorld.
class UWorld : public UObject
{
	KESTO_DECLARE_CLASS(UWorld, UObject)

public:
	// A new world in the transient package.
	static UWorld* CreateWorld(FName WorldName = NAME_None, UGameInstance* OwningGameInstance = nullptr);

	// Ends play for every actor (reason Quit), marks them and the world as garbage.
	void DestroyWorld();

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	// Spawns an actor of the class (or a subclass). None for a class that is not an
	// actor class, an abstract class, or a world that is being destroyed. An actor
	// spawned after the world began play begins play at once.
	AActor* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());

	template <typename T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), SpawnParameters));
	}

	template <typename T>
	T* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, SpawnParameters));
	}

	// Begins play for every actor in the world (once).
	void BeginPlay();
	bool HasBegunPlay() const { return bBegunPlay; }

	// Advances the world's time and ticks the actors that tick, in spawn order. Actors
	// spawned during the tick first tick in the next one.
	void Tick(float DeltaSeconds);

	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	double GetTimeSeconds() const { return TimeSeconds; }
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	uint64 GetFrameCounter() const { return FrameCounter; }

	// The actors in the world, in spawn order (destroyed ones have left).
	const TArray<AActor*>& GetActors() const { return Actors; }

	UGameInstance* GetGameInstance() const { return OwningGameInstance; }
	void SetGameInstance(UGameInstance* NewGameInstance) { OwningGameInstance = NewGameInstance; }

	bool IsTearingDown() const { return bIsTearingDown; }

private:
	friend class AActor;
	void RemoveActor(AActor* Actor);

	TArray<AActor*> Actors;
	UGameInstance* OwningGameInstance = nullptr;
	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.0f;
	uint64 FrameCounter = 0;
	bool bBegunPlay = false;
	bool bIsTearingDown = false;
};
