#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Templates/SubclassOf.h"

class UBoxComponent;
class USceneComponent;
class USplineMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;

// One place on a station piece: a child piece goes there (active) or a detail
// mesh (for details; such a point never takes a child).
struct FSpaceStationSpawnPoint
{
	KESTO_DECLARE_STRUCT(FSpaceStationSpawnPoint)

	FString Name = TEXT("SpawnPoint");
	FTransform SpawnPointTransform = FTransform::Identity;
	bool isActive = false;
	bool UseForDetails = false;
};

// A spline mesh piece and where it lies within its spline tile (fractions 0 to 1).
struct FZR_SplineMesh
{
	KESTO_DECLARE_STRUCT(FZR_SplineMesh)

	USplineMeshComponent* SplineMeshComponent = nullptr;
	float StartTimeInSplineTile = 0.0f;
	float EndTimeInSplineTile = 1.0f;
};

// A piece of a space station. The root piece draws the station's budget at
// begin play, waits a few ticks, then grows a tree of child pieces depth-first
// from its active spawn points; every piece decorates its detail points and may
// hand its meshes to the level's optimiser and go. All draws continue the
// process-wide random sequence.
class ASpaceStationBranchPiece : public AActor
{
	KESTO_DECLARE_CLASS(ASpaceStationBranchPiece, AActor)

public:
	ASpaceStationBranchPiece();

	int32 GenerationStartFrames = 1;
	bool IsFirstBranchPiece = true;
	int32 BranchPiecesToGenerate = 0;
	int32 MinBranchPieces = 3;
	int32 MaxBranchPieces = 8;
	TArray<TSubclassOf<ASpaceStationBranchPiece>> BranchPieces;
	TArray<TSubclassOf<ASpaceStationBranchPiece>> EndPieces;
	int32 SpawnPriority = 1;
	float FirstBranchPiecesPercentageMin = 0.7f;
	float FirstBranchPiecesPercentageMax = 0.9f;
	FTransform PassedWorldTransform = FTransform::Identity;
	bool SubmitToHISM = true;
	int32 CollisionCheckFromGeneration = 2;
	int32 GenerationIndex = 0;
	float CollisionAdditionalExtend = 200.0f;
	float DetailCollisionAdditionalExtend = 200.0f;
	UStaticMesh* CollisionMesh = nullptr;
	TArray<UStaticMesh*> DetailMeshes;
	float DetailMeshProbability = 0.5f;
	TArray<FSpaceStationSpawnPoint> SpawnPointsArray;
	bool ShowPreviewMeshes = false;
	bool ShowCollisionDebugBoxes = false;
	UStaticMesh* PreviewMesh = nullptr;
	USceneComponent* DefaultSceneRoot = nullptr;
	UStaticMeshComponent* BranchMesh = nullptr;
	TArray<UStaticMeshComponent*> PreviewMeshComponents;
	TArray<UStaticMeshComponent*> StaticMeshComponents;
	TArray<UStaticMeshComponent*> DetailMeshComponents;

	// Ticks left before the root grows (for tests and tools).
	int32 GetGenerationFramesLeft() const { return GenerationFramesLeft; }
	bool IsCollisionStub() const { return bCollisionStub; }
	bool IsEndPiece() const { return bEndPiece; }

	void PostInitProperties() override;
	void OnConstruction(const FTransform& Transform) override;

	// Whether a box (centre, rotation, half extents) touches a track actor.
	bool DetailOverlapsTrackmesh(const FVector& Centre, const FQuat& Rotation, const FVector& HalfExtents) const;

protected:
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

private:
	struct FGrowth;

	void BuildBranchClassPool();
	void OnGenerationFrame();
	void GeneratePiece(const FTransform& WorldTransform);
	void OnDeferredGeneration();
	void Grow(const FTransform& WorldTransform);
	bool CheckBranchCollision();
	// The budget of each active point, drawn in order (see the growth driver).
	void DrawChildBudgets(TArray<int32>& OutPoints, TArray<int32>& OutBudgets) const;
	void SpawnChildPiece(const FSpaceStationSpawnPoint& Point, int32 Budget, const FTransform& WorldTransform);
	UBoxComponent* CreateDebugBox();
	void ShowDebugBox(UBoxComponent* Box, const FVector& Centre, const FQuat& Rotation, const FVector& Extent) const;
	bool BoxTouchesTrack(const FVector& Centre, const FQuat& Rotation, const FVector& HalfExtents) const;
	void SpawnDetailMeshes(const FTransform& WorldTransform);
	void SubmitMeshesToOptimizer();
	void BuildPreviewMeshes();

	TArray<UClass*> BranchClassPool;
	int32 GenerationFramesLeft = 0;
	FTimerHandle GenerationTimer;
	bool bGenerated = false;
	bool bCollisionStub = false;
	// Spawned at a point whose share was zero; its own caps grow nothing.
	bool bEndPiece = false;
	bool bCapOfEndPiece = false;
};
