// Base services of the Kovex format: its vocabulary and translators.
#pragma once

#include "ZEMUnicodeString.h"

// Name of this layer, for diagnostics.
const char* ZEMKovexLightBaseServicesName();
