#pragma once

// Allocator tags accepted where the engine's containers take them. Storage is
// always on the heap here; the tags only keep the engine's spellings compiling.

#include "CoreTypes.h"

class FDefaultAllocator {};
class FHeapAllocator {};
class FDefaultSetAllocator {};
class FDefaultSparseArrayAllocator {};
class FDefaultBitArrayAllocator {};
template <int32 NumInlineElements, typename SecondaryAllocator = FDefaultAllocator>
class TInlineAllocator {};
template <int32 NumInlineElements, typename SecondaryAllocator = FDefaultSetAllocator>
class TInlineSetAllocator {};
template <int32 NumElements>
class TFixedAllocator {};
template <int IndexSize>
class TSizedDefaultAllocator {};
