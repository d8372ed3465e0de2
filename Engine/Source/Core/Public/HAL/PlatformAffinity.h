#pragma once

#include "CoreTypes.h"

// Thread priorities, in the engine's order. On Linux a priority becomes the thread's
// nice value relative to the process (see RunnableThread.cpp); a priority the process
// may not take (raising needs privileges) is still recorded.
enum EThreadPriority
{
	TPri_Normal,
	TPri_AboveNormal,
	TPri_BelowNormal,
	TPri_Highest,
	TPri_Lowest,
	TPri_SlightlyBelowNormal,
	TPri_TimeCritical,
	TPri_Num,
};

enum class EThreadCreateFlags : int8
{
	None = 0,
	SMTExclusive = (1 << 0),
};

class FPlatformAffinity
{
public:
	// Every bit set: any core.
	static constexpr uint64 GetNoAffinityMask() { return ~static_cast<uint64>(0); }
};
