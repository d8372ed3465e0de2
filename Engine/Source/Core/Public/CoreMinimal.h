#pragma once

// The basics every engine-layer and product file uses.

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Char.h"
#include "Misc/CString.h"
#include "Misc/Optional.h"
#include "Templates/UnrealTemplate.h"
#include "Templates/TypeHash.h"
#include "Templates/Tuple.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "Containers/Array.h"
#include "Containers/SparseArray.h"
#include "Containers/Set.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Containers/StringConv.h"
#include "UObject/NameTypes.h"
#include "Internationalization/Text.h"
