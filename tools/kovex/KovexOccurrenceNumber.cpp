// Occurrence keys are the instance URNs from the top, joined by single
// spaces; each URN is the stem of the root document and the instance's
// identifier as written.
#include "KovexOccurrenceNumber.h"

#include "ZEMKovexImportUtilities.h"

namespace {
const ZEMUnicodeString kIdAttribute("id");
}

KovexOccurrenceNumbers::KovexOccurrenceNumbers(ZEMKovexParser& parser) {
  ZEMUnicodeString file;
  static_cast<void>(parser.GetFilePath(file));
  _Stem = "urn:KOVEX:" + file.Utf8() + "#";
}

// Each occurrence's key is its parent's key and one more instance, so the
// key is followed one step from the parent's node instead of being read
// again from the top (deep trees would cost the square of their depth).
int KovexOccurrenceNumbers::Next(const KovexOccurrence& occurrence) {
  size_t depth = occurrence.depth < 1 ? 1 : static_cast<size_t>(occurrence.depth);
  if (_Nodes.size() < depth - 1) return 0;  // not visited in walk order
  _Nodes.resize(depth - 1);
  int32_t parent = _Nodes.empty() ? -1 : _Nodes.back();
  int32_t node = -1;
  if ((_Nodes.empty() || parent >= 0) && occurrence.instanceElement)
    node = ZEMKovexImportUtilities::_OccurenceHashDico.FindChild(
        parent, _Stem, occurrence.instanceElement->GetAttributeValue(kIdAttribute).Utf8());
  _Nodes.push_back(node);
  void* number = ZEMKovexImportUtilities::_OccurenceHashDico.NumberAt(node);
  return number ? *static_cast<int*>(number) : 0;
}
