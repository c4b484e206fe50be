// Finding a graphic material of the material set by its identifier, and its kind.
#include "ZEMKovexInternal.h"
#include "ZEMKovexVocabulary.h"

// Two materials with one identifier: the first in document order answers.
HRESULT ZEMKovexParser::GetGraphicMaterialNode(unsigned int materialId, ZEMLightXmlElementItf** material) {
  if (!material) return E_INVALIDARG;

  ZEMKovexMaterialIndex& index = Index().materials.Of(_GraphicMaterialIdList);
  auto found = index.firstPosition.find(static_cast<int>(materialId));
  if (found == index.firstPosition.end() || found->second > _GraphicMaterialList.Size()) return ZEM_S_NO_SUCH_MATERIAL;

  *material = static_cast<ZEMLightXmlElementItf*>(_GraphicMaterialList[found->second]);
  if (!*material) return E_FAIL;
  const ZEMUnicodeString& kind = (*material)->GetAttributeValue(XSI_TYPE_S);
  if (kind == BASIC_MATERIAL_TYPE_S) return ZEM_S_BASIC_MATERIAL;
  if (kind == TEXTURE_MATERIAL_TYPE_S) return ZEM_S_TEXTURE_MATERIAL;
  return E_FAIL;
}
