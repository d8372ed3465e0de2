#pragma once

#include "GameFramework/Actor.h"

class URuntimeVirtualTextureComponent;

// An actor whose root is a runtime virtual texture component.
class ARuntimeVirtualTextureVolume : public AActor
{
	KESTO_DECLARE_CLASS(ARuntimeVirtualTextureVolume, AActor)

public:
	ARuntimeVirtualTextureVolume();

	URuntimeVirtualTextureComponent* VirtualTextureComponent = nullptr;
};
