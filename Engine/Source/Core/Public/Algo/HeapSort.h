#pragma once

#include "Algo/IntroSort.h"
