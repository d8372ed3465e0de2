#pragma once

#include "UObject/Detail/All.h"
