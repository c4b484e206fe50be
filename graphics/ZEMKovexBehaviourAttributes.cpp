// Decoding the general attributes of a graphic-properties element: whether
// the entity is shown and whether it can be picked.
#include "ZEMKovexParser.h"
#include "ZEMKovexTypedChild.h"
#include "ZEMKovexVocabulary.h"

// Only the text "false" turns a flag off; "true", any other text and an
// absent attribute leave it on.
HRESULT ZEMKovexParser::GetBehaviourAttributes(ZEMLightXmlElementItf* graphicProperties, unsigned char& visible,
                                               unsigned char& selectable) {
  if (!graphicProperties) return E_INVALIDARG;
  ZEMLightXmlElementItf* general = ZEMFindTypedChild(*graphicProperties, GENERAL_ATTRIBUTES_TYPE_S);
  if (!general) return E_FAIL;

  visible = general->GetAttributeValue(VISIBLE_S) == FALSE_S ? 0 : 1;
  selectable = general->GetAttributeValue(SELECTABLE_S) == FALSE_S ? 0 : 1;
  return S_OK;
}
