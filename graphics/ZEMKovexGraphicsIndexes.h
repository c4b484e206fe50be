// Indexes behind the graphic-properties lookups: they answer exactly what a
// walk of the aspect list or of the material list in document order
// answers, but walk each list once, since a host asks once per entity.
#pragma once

#include <string>
#include <unordered_map>

#include "ZEMKovexParser.h"

class ZEMKovexParser::GraphicsIndexes {
 public:
  // The first aspect of each owner text, null entries skipped.
  void IndexAspects(const ZEMRawCollPV& aspects);
  // The first position of each material identifier.
  void IndexMaterials(const ZEMRawCollint& materialIds);

  int aspectCount = -1;
  std::unordered_map<std::string, ZEMLightXmlElementItf*> firstAspectOfOwner;
  int materialCount = -1;
  std::unordered_map<int, int> firstMaterialPosition;
};
