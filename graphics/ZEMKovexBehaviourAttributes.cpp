// Decoding the general attributes of a graphic-properties element: whether
// the entity is shown and whether it can be picked.
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

// Only the text "false" turns a flag off; "true", any other text and an
// absent attribute leave it on.
HRESULT ZEMKovexParser::GetBehaviourAttributes(ZEMLightXmlElementItf* graphicProperties, unsigned char& visible,
                                               unsigned char& selectable) {
  if (!graphicProperties) return E_INVALIDARG;
  ZEMXmlPosition position = graphicProperties->GetFirstChildPosition();
  if (!position) return E_FAIL;
  ZEMLightXmlElementItf* general = nullptr;
  while (position && !general) {
    ZEMLightXmlElementItf* child = graphicProperties->GetNextChild(position);
    if (!child) return E_FAIL;
    if (child->GetAttributeValue(XSI_TYPE_S) == GENERAL_ATTRIBUTES_TYPE_S) general = child;
  }
  if (!general) return E_FAIL;

  visible = general->GetAttributeValue(VISIBLE_S) == FALSE_S ? 0 : 1;
  selectable = general->GetAttributeValue(SELECTABLE_S) == FALSE_S ? 0 : 1;
  return S_OK;
}
