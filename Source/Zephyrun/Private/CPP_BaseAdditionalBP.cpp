/*
 * Registers two Blueprint-facing actor classes: a base that holds a random stream and a quality
 * number, and a helper that spawns runtime virtual texture volumes. The base stores what its
 * setters receive and passes the construct call on as a Blueprint event, so the building itself is
 * done by whatever answers that event. A handler that reads the stream or the quality therefore
 * needs both setters called before the event is raised.
 */
#include "CPP_BaseAdditionalBP.h"

#include "Components/RuntimeVirtualTextureComponent.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"
#include "VT/RuntimeVirtualTexture.h"
#include "VT/RuntimeVirtualTextureVolume.h"
#include "VT/VirtualTextureBuilder.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_CLASS(ACPP_BaseAdditionalBP, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&ACPP_BaseAdditionalBP::RandomStream, "RandomStream", Edit);
	B.Property(&ACPP_BaseAdditionalBP::GFX_Quality, "GFX_Quality", Edit);
	B.Event<&ACPP_BaseAdditionalBP::ConstructAdditionalBP>("ConstructAdditionalBP", FUNC_BlueprintEvent | FUNC_BlueprintCallable, {});
	B.Function<&ACPP_BaseAdditionalBP::SetGFXQuality>("SetGFXQuality", FUNC_BlueprintCallable, {"quality"});
	B.Function<&ACPP_BaseAdditionalBP::SetRandomStream>("SetRandomStream", FUNC_BlueprintCallable, {"seed"});
}

KESTO_IMPLEMENT_CLASS(ACPP_AdditionalBP_RVTVolume_Base, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&ACPP_AdditionalBP_RVTVolume_Base::CreateRVTVolume>("CreateRVTVolume", FUNC_BlueprintCallable,
		{"position", "bounds", "VirtualTexture", "VirtualTextureBuilder"});
}

ACPP_BaseAdditionalBP::ACPP_BaseAdditionalBP()
{
	PrimaryActorTick.bCanEverTick = true;
}

void ACPP_BaseAdditionalBP::ConstructAdditionalBP()
{
	RaiseEvent(this, NAME_CPP_BaseAdditionalBP_ConstructAdditionalBP);
}

void ACPP_BaseAdditionalBP::SetGFXQuality(int32 quality)
{
	GFX_Quality = quality;
}

void ACPP_BaseAdditionalBP::SetRandomStream(int32 seed)
{
	// Initialize also rewinds the stream, so setting the same seed again restarts the same
	// sequence of numbers.
	RandomStream.Initialize(seed);
}

void ACPP_AdditionalBP_RVTVolume_Base::CreateRVTVolume(FVector position, FVector bounds, URuntimeVirtualTexture* VirtualTexture,
	UVirtualTextureBuilder* VirtualTextureBuilder)
{
	UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return;
	}
	// The bounds go in as the scale and the rotation is identity, so the volume stays aligned to
	// the world axes however this actor is turned.
	const FTransform Placement(FQuat::Identity, position, bounds);
	ARuntimeVirtualTextureVolume* Volume =
		World->SpawnActor<ARuntimeVirtualTextureVolume>(ARuntimeVirtualTextureVolume::StaticClass(), Placement);
	// A refused spawn returns null, so the component is not touched before both pointers are
	// checked.
	if (Volume == nullptr || Volume->VirtualTextureComponent == nullptr)
	{
		return;
	}
	Volume->VirtualTextureComponent->SetVirtualTexture(VirtualTexture);
	Volume->VirtualTextureComponent->StreamingTexture = VirtualTextureBuilder;
}
