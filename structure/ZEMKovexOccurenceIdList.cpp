// Occurrence numbers of the per-occurrence properties of a view.
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexOccurrenceText.h"
#include "ZEMKovexParser.h"

namespace {
const ZEMUnicodeString kAlternateViewProperty("AlternateViewProperty");
const ZEMUnicodeString kDefaultViewProperty("DefaultViewProperty");
const ZEMUnicodeString kOccurenceId("OccurenceId");

// The first child tagged "OccurenceId": S_OK, S_FALSE when there is none,
// E_FAIL when a null child comes first.
HRESULT FindOccurenceId(const ZEMLightXmlElementItf* property, ZEMLightXmlElementItf*& occurenceId) {
  ZEMXmlPosition position = property->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* child = property->GetNextChild(position);
    if (!child) return E_FAIL;
    if (child->GetTag() == kOccurenceId) {
      occurenceId = child;
      return S_OK;
    }
  }
  return S_FALSE;
}

int OccurrenceNumber(const ZEMUnicodeString& text) {
  int number = 0;
  if (text.ConvertToNum(&number, "%d") > 0) return number;
  // Held until the number is read: a numbering on another thread may move it.
  auto hold = ZEMKovexImportUtilities::_OccurenceHashDico.Lock();
  auto* filed = static_cast<int*>(ZEMKovexImportUtilities::_OccurenceHashDico.Locate(text));
  return filed ? *filed : 0;
}
}  // namespace

HRESULT ZEMKovexParser::GetOccurenceIdList(ZEMLightXmlElementItf* view, ZEMRawCollint& occurrenceIds) {
  if (!view) return E_FAIL;
  ZEMXmlPosition position = view->GetFirstChildPosition();
  while (position) {
    ZEMLightXmlElementItf* property = view->GetNextChild(position);
    if (!property) return E_FAIL;
    if (!(property->GetTag() == kAlternateViewProperty) && !(property->GetTag() == kDefaultViewProperty)) continue;

    ZEMLightXmlElementItf* occurenceId = nullptr;
    HRESULT found = FindOccurenceId(property, occurenceId);
    if (FAILED(found)) return E_FAIL;
    if (found == S_FALSE) continue;

    ZEMUnicodeString text;
    if (FAILED(ZEMReadOccurrenceText(*occurenceId, text))) return E_FAIL;
    occurrenceIds.Append(OccurrenceNumber(text));
  }
  return S_OK;
}
