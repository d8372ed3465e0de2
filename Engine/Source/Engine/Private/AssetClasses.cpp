// Reflection of the asset classes that content packages provide.
#include "Animation/AnimSequence.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Sound/SoundWave.h"
#include "UObject/Reflection.h"

// The empty bodies add no properties, functions or events to the reflection data of these classes;
// a member that content or scripts must see by name would be listed between the braces.
KESTO_IMPLEMENT_CLASS(UStaticMesh, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(USkeletalMesh, "/Script/Engine", CLASS_None) {}
// CLASS_Abstract marks the general asset types, such as this one, while concrete types such as
// UMaterial carry CLASS_None.
KESTO_IMPLEMENT_CLASS(UMaterialInterface, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UMaterial, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UMaterialInstance, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UMaterialInstanceConstant, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(USoundBase, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(USoundWave, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UAnimationAsset, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UAnimSequenceBase, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UAnimSequence, "/Script/Engine", CLASS_None) {}
