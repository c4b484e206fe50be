/*
 * Substitutes colours by exact match, using the four bytes packed into one integer as key.
 */
#include "ZEMColorMap.h"

namespace {
uint32_t Pack(const unsigned char rgba[4]) {
  return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
}
}  // namespace

void ZEMColorMap::Map(const unsigned char from[4], const unsigned char to[4]) { _Map[Pack(from)] = Pack(to); }

bool ZEMColorMap::Apply(unsigned char rgba[4]) const {
  auto found = _Map.find(Pack(rgba));
  if (found == _Map.end()) return false;
  // Undoes Pack: shifts of 24, 16, 8 and 0 recover red to alpha.
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<unsigned char>(found->second >> (24 - 8 * i));
  return true;
}
