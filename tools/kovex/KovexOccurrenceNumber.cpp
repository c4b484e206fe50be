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

int KovexOccurrenceNumbers::Next(const KovexOccurrence& occurrence) {
  size_t depth = occurrence.depth < 1 ? 1 : static_cast<size_t>(occurrence.depth);
  if (_KeyLengths.size() < depth - 1) return 0;  // not visited in walk order
  _KeyLengths.resize(depth - 1);
  _Key.resize(_KeyLengths.empty() ? 0 : _KeyLengths.back());
  if (!_Key.empty()) _Key += ' ';
  _Key += _Stem;
  if (occurrence.instanceElement) _Key += occurrence.instanceElement->GetAttributeValue(kIdAttribute).Utf8();
  _KeyLengths.push_back(_Key.size());
  void* number = ZEMKovexImportUtilities::_OccurenceHashDico.Locate(ZEMUnicodeString(_Key));
  return number ? *static_cast<int*>(number) : 0;
}
