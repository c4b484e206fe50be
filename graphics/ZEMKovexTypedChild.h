// Finding the attribute child of a graphic-properties element by its
// xsi:type. The element found stays the parser's tree's.
#pragma once

#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

// The first child whose xsi:type is type; null when the element has no
// children, a null child comes first, or no child has that type.
inline ZEMLightXmlElementItf* ZEMFindTypedChild(const ZEMLightXmlElementItf& graphicProperties,
                                                const ZEMUnicodeString& type) {
  for (ZEMXmlPosition position = graphicProperties.GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = graphicProperties.GetNextChild(position);
    if (!child) return nullptr;
    if (child->GetAttributeValue(XSI_TYPE_S) == type) return child;
  }
  return nullptr;
}
