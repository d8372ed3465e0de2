#pragma once

// The engine's value structures (and Core's enumerations), reflected in "/Script/CoreUObject" with
// their fields ("Vector" X, Y, Z; "LinearColor" R, G, B, A; ...), so that
// members of these types are structure properties that generic code (the
// structure converters) can walk.

#include "Math/Box.h"
#include "Math/Box2D.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/IntVector.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/RandomStream.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "UObject/Detail/ReflectionBase.h"

KESTO_DECLARE_EXTERNAL_STRUCT(FVector)
KESTO_DECLARE_EXTERNAL_STRUCT(FVector2D)
KESTO_DECLARE_EXTERNAL_STRUCT(FVector2f)
KESTO_DECLARE_EXTERNAL_STRUCT(FVector4)
KESTO_DECLARE_EXTERNAL_STRUCT(FPlane)
KESTO_DECLARE_EXTERNAL_STRUCT(FRotator)
KESTO_DECLARE_EXTERNAL_STRUCT(FQuat)
KESTO_DECLARE_EXTERNAL_STRUCT(FTransform)
KESTO_DECLARE_EXTERNAL_STRUCT(FLinearColor)
KESTO_DECLARE_EXTERNAL_STRUCT(FColor)
KESTO_DECLARE_EXTERNAL_STRUCT(FIntPoint)
KESTO_DECLARE_EXTERNAL_STRUCT(FIntVector)
KESTO_DECLARE_EXTERNAL_STRUCT(FBox)
KESTO_DECLARE_EXTERNAL_STRUCT(FBox2D)
KESTO_DECLARE_EXTERNAL_STRUCT(FRandomStream)
KESTO_DECLARE_EXTERNAL_STRUCT(FDateTime)
KESTO_DECLARE_EXTERNAL_STRUCT(FTimespan)
KESTO_DECLARE_EXTERNAL_STRUCT(FGuid)
KESTO_DECLARE_EXTERNAL_STRUCT(FSoftObjectPath)

// Core's enumerations that reflected functions take.
KESTO_DECLARE_ENUM(ESearchCase)
