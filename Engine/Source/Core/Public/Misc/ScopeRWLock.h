#pragma once

#include "HAL/CriticalSection.h"
