#include "ZEMKovexMaterialReading.h"

#include "ZEMKovexVocabulary.h"
#include "ZEMVizMaterialXml.h"

HRESULT ZEMKovexReadMaterialProperties(const ZEMLightXmlElementItf& element, ZEMGraphicMaterial*& made) {
  // A material applied to an element, or one of the graphic material set's.
  if (!(element.GetTag() == MATERIAL_S) && !(element.GetTag() == GRAPHIC_MATERIAL_S)) return E_FAIL;
  return ZEMVizReadMaterialProperties(element, made);
}

void ZEMKovexStoreMaterial(ZEMGraphicMaterial* made, ZEMGraphicMaterial** material) {
  if (*material) (*material)->Release();
  *material = made;
}
