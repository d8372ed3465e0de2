#pragma once

#include "UObject/Reflection.h"

// Fields of the game module's plain data records: editable, read and written by content.
inline constexpr EPropertyFlags ZR_RecordField = UP::EditAnywhere | UP::BlueprintReadWrite;
