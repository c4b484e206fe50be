// Building the indexes of the graphic-properties lookups: they answer
// exactly what a walk of the aspect list or of the material list in
// document order answers, but walk each list once, since a host asks once
// per entity.
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

void ZEMKovexAspectIndex::Build(const ZEMRawCollPV& aspects) {
  indexedCount = aspects.Size();
  firstOfOwner.clear();
  for (int i = 1; i <= indexedCount; ++i) {
    auto* aspect = static_cast<ZEMLightXmlElementItf*>(aspects[i]);
    if (aspect) firstOfOwner.emplace(aspect->GetAttributeValue(ASPECT_OWNER_S).Utf8(), aspect);
  }
}

void ZEMKovexMaterialIndex::Build(const ZEMRawCollint& materialIds) {
  indexedCount = materialIds.Size();
  firstPosition.clear();
  for (int i = 1; i <= indexedCount; ++i) firstPosition.emplace(materialIds[i], i);
}
