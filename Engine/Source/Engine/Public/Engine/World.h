#pragma once

#include "CollisionQueryParams.h"
#include "CollisionShape.h"
#include "CoreMinimal.h"
#include "Engine/OverlapResult.h"
#include "GameFramework/Actor.h"
#include "TimerManager.h"
#include "UObject/Object.h"

class AController;
class APlayerController;
class UGameInstance;
class AWorldSettings;

struct FActorSpawnParameters
{
	// A name for the actor; none gives a unique one from its class.
	FName Name;
	AActor* Owner = nullptr;
	// Collision is not tested at spawn here; the setting is kept.
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	ESpawnActorScaleMethod TransformScaleMethod = ESpawnActorScaleMethod::MultiplyWithRoot;
	// Stop before construction: the caller sets the actor up and calls FinishSpawning.
	bool bDeferConstruction = false;
	bool bAllowDuringConstructionScript = false;
	bool bNoFail = false;
	EObjectFlags ObjectFlags = RF_NoFlags;
};

// What a world is for. Every world here is a game world unless a test says otherwise
// (there is no editor).
namespace EWorldType
{
	enum Type
	{
		None,
		Game,
		Editor,
		PIE,
		EditorPreview,
		GamePreview,
		GameRPC,
		Inactive,
	};
}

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

	EWorldType::Type WorldType = EWorldType::Game;
	bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview; }

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	// Spawns an actor of the class (or a subclass) at the transform (the root
	// component's; with MultiplyWithRoot the root's own scale is kept and
	// multiplied). None for a class that is not an actor class, an abstract
	// class, a name already taken, or a world that is being destroyed. The actor
	// is constructed at once (see AActor) and, when the world has begun play,
	// begins play before the call returns.
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnActor(Class, static_cast<const FTransform*>(nullptr), SpawnParameters);
	}
	AActor* SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, &Transform, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class, &Location, &Rotation, SpawnParameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters));
	}
	// Spawns without construction: the actor is in the world (and iterated) but
	// neither constructed nor playing until AActor::FinishSpawning.
	template <typename T>
	T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr, UObject* Instigator = nullptr,
		ESpawnActorCollisionHandlingMethod CollisionHandling = ESpawnActorCollisionHandlingMethod::Undefined)
	{
		(void)Instigator;
		FActorSpawnParameters Parameters;
		Parameters.Owner = Owner;
		Parameters.SpawnCollisionHandlingOverride = CollisionHandling;
		Parameters.bDeferConstruction = true;
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), &Transform, Parameters));
	}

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
	// spawned during the tick first tick in the next one. Ticks, timers and the
	// world's time get DeltaSeconds times the settings' time dilation; the real time
	// advances by DeltaSeconds.
	void Tick(float DeltaSeconds);

	// The settings made with the world (none only for a world not made by CreateWorld).
	AWorldSettings* GetWorldSettings() const { return WorldSettings; }

	// The dilated delta of the last tick.
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	double GetTimeSeconds() const { return TimeSeconds; }
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	uint64 GetFrameCounter() const { return FrameCounter; }

	// The actors in the world, in spawn order (destroyed ones have left).
	const TArray<AActor*>& GetActors() const { return Actors; }

	FTimerManager& GetTimerManager() const { return *TimerManager; }

	// The components (and instances) the shape overlaps: registered primitives
	// whose collision takes queries and whose object type is asked for, of actors
	// not ignored, tested exactly against boxes, spheres and capsules and against
	// meshes by their boxes. Ordered by actor (spawn order), component (creation
	// order) and instance. True when there is at least one.
	bool OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	// The same query over the given actors only (in their order), for a caller that
	// knows which actors can matter and asks many times.
	bool OverlapMultiByObjectTypeAmong(TArray<FOverlapResult>& OutOverlaps, const TArray<AActor*>& Candidates, const FVector& Pos,
		const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams,
		const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	UGameInstance* GetGameInstance() const { return OwningGameInstance; }
	void SetGameInstance(UGameInstance* NewGameInstance) { OwningGameInstance = NewGameInstance; }

	bool IsTearingDown() const { return bIsTearingDown; }

	// ---- controllers ----
	// A controller enters its world's list when it is constructed and leaves it when
	// destroyed (AController does both).
	void AddController(AController* Controller);
	void RemoveController(AController* Controller);
	// The world's living player controllers in the order they were constructed.
	TArray<APlayerController*> GetPlayerControllerIterator() const;
	int32 GetNumPlayerControllers() const { return GetPlayerControllerIterator().Num(); }
	// The first of them (none when there is none).
	APlayerController* GetFirstPlayerController() const;

	// Standalone unless a test or a server sets another mode.
	ENetMode GetNetMode() const { return NetMode; }
	void SetNetMode(ENetMode NewNetMode) { NetMode = NewNetMode; }

private:
	friend class AActor;
	void RemoveActor(AActor* Actor);

	TArray<AActor*> Actors;
	TArray<AController*> Controllers;
	ENetMode NetMode = NM_Standalone;
	TUniquePtr<FTimerManager> TimerManager = MakeUnique<FTimerManager>();
	UGameInstance* OwningGameInstance = nullptr;
	AWorldSettings* WorldSettings = nullptr;
	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.0f;
	uint64 FrameCounter = 0;
	bool bBegunPlay = false;
	bool bIsTearingDown = false;
};
