#pragma once

#include "Misc/Optional.h"
