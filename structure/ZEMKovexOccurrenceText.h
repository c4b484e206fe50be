// The occurrence text of a view property's OccurenceId element, shared by
// the occurrence lists and the view-property lookups.
#pragma once

#include "ZEMKovexParser.h"

// Into text: the element's own text when it has no children, else the
// texts of its children appended, joined by single spaces. S_OK, E_FAIL at
// a null child.
inline HRESULT ZEMReadOccurrenceText(const ZEMLightXmlElementItf& occurenceId, ZEMUnicodeString& text) {
  ZEMXmlPosition position = occurenceId.GetFirstChildPosition();
  if (!position) {
    text = occurenceId.GetValue();
    return S_OK;
  }
  while (position) {
    const ZEMLightXmlElementItf* part = occurenceId.GetNextChild(position);
    if (!part) return E_FAIL;
    if (!text.IsEmpty()) text.Append(" ");
    text.Append(part->GetValue());
  }
  return S_OK;
}
