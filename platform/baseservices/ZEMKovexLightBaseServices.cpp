/*
 * Returns a string literal, so callers must not free it.
 */
#include "ZEMKovexLightBaseServices.h"

const char* ZEMKovexLightBaseServicesName() { return "ZEMKovexLightBaseServices"; }
