#pragma once

// The object model in dependency order. Every public header of the module
// includes this one, so any of them gives the whole model.

#include "UObject/Detail/ObjectFlags.h"
#include "UObject/Detail/ObjectBase.h"
#include "UObject/Detail/WeakObjectPtrBase.h"
#include "UObject/Detail/ClassBase.h"
#include "UObject/Detail/SubclassOfBase.h"
#include "UObject/Detail/SoftObjectBase.h"
#include "UObject/Detail/ScriptDelegatesBase.h"
#include "UObject/Detail/PropertyBase.h"
#include "UObject/Detail/PropertyContainers.h"
#include "UObject/Detail/FrameBase.h"
#include "UObject/Detail/GlobalsBase.h"
#include "UObject/Detail/ReflectionBase.h"
#include "UObject/Detail/BaseStructures.h"
#include "UObject/Detail/DynamicDelegatesBase.h"
