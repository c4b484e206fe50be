// Building the indexes of the graphic-properties lookups.
#include "ZEMKovexGraphicsIndexes.h"

#include "ZEMKovexVocabulary.h"

void ZEMKovexParser::GraphicsIndexes::IndexAspects(const ZEMRawCollPV& aspects) {
  aspectCount = aspects.Size();
  firstAspectOfOwner.clear();
  for (int i = 1; i <= aspectCount; ++i) {
    auto* aspect = static_cast<ZEMLightXmlElementItf*>(aspects[i]);
    // emplace leaves an owner already filed untouched, which is what keeps the first aspect in
    // document order.
    if (aspect) firstAspectOfOwner.emplace(aspect->GetAttributeValue(ASPECT_OWNER_S).Utf8(), aspect);
  }
}

void ZEMKovexParser::GraphicsIndexes::IndexMaterials(const ZEMRawCollint& materialIds) {
  materialCount = materialIds.Size();
  firstMaterialPosition.clear();
  // Identifiers 7, 9, 7 give 7 at position 1 and 9 at position 2.
  for (int i = 1; i <= materialCount; ++i) firstMaterialPosition.emplace(materialIds[i], i);
}

ZEMKovexParser::GraphicsIndexes& ZEMKovexParser::GraphicIndexes() {
  // Made on the first call; later calls return the same object with whatever it has indexed.
  if (!_GraphicsIndexes) _GraphicsIndexes = std::make_shared<GraphicsIndexes>();
  return *_GraphicsIndexes;
}
