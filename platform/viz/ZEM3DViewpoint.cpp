/*
 * Counts each projection setting, even one repeating the current type.
 */
#include "ZEM3DViewpoint.h"

void ZEM3DViewpoint::SetProjectionType(ZEMProjectionType type) {
  _ProjectionType = type;
  ++_ProjectionTypeSetCount;
}
