// Finding the graphic properties of an entity: through its graphic-properties
// aspect, a sub-element aspect, or the aspects a ReferenceRep owns.
#include "ZEMKovexInternal.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexVocabulary.h"

namespace {

// The first GraphicProperties child of an aspect: S_OK, 5 when there is
// none, E_FAIL when a null child comes first.
HRESULT FindGraphicProperties(const ZEMLightXmlElementItf& aspect, ZEMLightXmlElementItf** graphicProperties) {
  ZEMLightXmlElementItf* found = nullptr;
  switch (ZEMFindFirstChild(aspect, GRAPHIC_PROPERTIES_S, found)) {
    case ZEMChildSearch::NoChild:
    case ZEMChildSearch::NotFound:
      return ZEM_S_NO_GRAPHIC_PROPERTIES;
    case ZEMChildSearch::NullChild:
      return E_FAIL;
    case ZEMChildSearch::Found:
      break;
  }
  *graphicProperties = found;
  return S_OK;
}

}  // namespace

// Owner texts are compared as written, so "7" and "07" name different
// owners; the first aspect of the owner decides even when it has no
// graphic properties.
HRESULT ZEMKovexParser::GetGraphicPropertiesNode(ZEMLightXmlElementItf* element,
                                                 ZEMLightXmlElementItf** graphicProperties) {
  if (!element || !graphicProperties) return E_INVALIDARG;
  *graphicProperties = nullptr;
  const ZEMUnicodeString& ownerKey = element->GetAttributeValue(ID_S);
  if (ownerKey == "-1") return E_FAIL;

  ZEMKovexAspectIndex& index = Index().aspects.Of(_GraphicPropertiesAspectList);
  auto owned = index.firstOfOwner.find(ownerKey.Utf8());
  if (owned == index.firstOfOwner.end()) return ZEM_S_NO_GRAPHIC_PROPERTIES;
  return FindGraphicProperties(*owned->second, graphicProperties);
}

HRESULT ZEMKovexParser::GetGraphicPropertiesNodeFromSubElementGPAspect(ZEMLightXmlElementItf* aspect,
                                                                       ZEMLightXmlElementItf** graphicProperties) {
  if (!aspect || !aspect->GetFirstChildPosition()) return ZEM_S_NO_GRAPHIC_PROPERTIES;
  if (!graphicProperties) return E_FAIL;
  return FindGraphicProperties(*aspect, graphicProperties);
}

HRESULT ZEMKovexParser::GetElementIDListFromSubElementGPAspect(ZEMLightXmlElementItf* aspect,
                                                               ZEMRawCollint& elementIds) {
  if (!aspect) return E_INVALIDARG;
  return ZEMKovexLightTranslatorServices::TranslateIntegerList(aspect->GetAttributeValue(ELEMENT_ID_S), elementIds);
}

HRESULT ZEMKovexParser::GetAspectListFromReferenceRep(ZEMLightXmlElementItf* referenceRep, ZEMRawCollPV* aspects) {
  if (!referenceRep || !aspects || !_ReferenceRepTable) return E_INVALIDARG;
  unsigned int id = 0;
  referenceRep->GetAttributeValue(ID_S).ConvertToNum(&id, "%u");

  auto* record = ZEMFindRecord(_ReferenceRepTable, static_cast<int>(id));
  if (!record) return S_FALSE;
  aspects->RemoveAll();
  for (int i = 1; i <= record->_NodeList.Size(); ++i) aspects->Append(record->_NodeList[i]);
  return S_OK;
}
