#pragma once

#include "CollisionShape.h"
#include "Components/SceneComponent.h"

// A scene component with a shape: bounds, collision settings and an object type
// that overlap queries select by.
class UPrimitiveComponent : public USceneComponent
{
	KESTO_DECLARE_CLASS(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();

	bool CastShadow = true;
	// Recorded only (nothing renders): which kinds of shadow and lighting the component
	// takes part in.
	bool bCastDynamicShadow = true;
	bool bCastStaticShadow = true;
	bool bCastVolumetricTranslucentShadow = false;
	bool bCastContactShadow = true;
	bool bAffectDynamicIndirectLighting = true;
	bool bAffectDistanceFieldLighting = true;
	bool bReceivesDecals = true;
	bool bGenerateOverlapEvents = true;
	bool bRenderCustomDepth = false;
	float LDMaxDrawDistance = 0.0f;

	// Collision profiles known here: "NoCollision", "BlockAll", "OverlapAll",
	// "BlockAllDynamic", "OverlapAllDynamic", "Custom" (keeps the settings).
	// An unknown name is kept and changes nothing else.
	void SetCollisionProfileName(FName InCollisionProfileName);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	void SetCollisionObjectType(ECollisionChannel Channel) { ObjectType = Channel; }
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
	ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
	void SetGenerateOverlapEvents(bool bInGenerateOverlapEvents) { bGenerateOverlapEvents = bInGenerateOverlapEvents; }
	bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }
	void SetCastShadow(bool bNewCastShadow);
	void SetReceivesDecals(bool bNewReceivesDecals) { bReceivesDecals = bNewReceivesDecals; }
	// Takes part in queries: registered, not destroyed, and collision with queries.
	bool IsQueryCollisionEnabled() const;

	// The shapes overlap queries test, in world space. The default is the box of
	// the component's bounds; meshes give their box turned with them, shapes
	// their exact shape.
	virtual void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const;

protected:
	FName CollisionProfileName = FName(TEXT("BlockAll"));
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	ECollisionResponse Responses[ECC_MAX] = {};

	// A local box placed by the component's transform (scale applied to the extent).
	static FPlacedCollisionShape PlaceLocalBox(const FBox& LocalBox, const FTransform& ToWorld, int32 ItemIndex = INDEX_NONE);
};
