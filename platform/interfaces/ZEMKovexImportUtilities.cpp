#include "ZEMKovexImportUtilities.h"

ZEMUnicodeString ZEMKovexImportUtilities::_KovexProductFile;
ZEMHashDico ZEMKovexImportUtilities::_OccurenceHashDico(1024);

void ZEMKovexImportUtilities::ClearOccurences() {
  _OccurenceHashDico.ForEach([](const std::string&, void* value) { delete static_cast<int*>(value); });
  _OccurenceHashDico.RemoveAll();
}

namespace {
// Defined after the dictionary, so destroyed before it: the numbers still
// filed when the process ends are freed with it.
struct OccurencesAtExit {
  ~OccurencesAtExit() { ZEMKovexImportUtilities::ClearOccurences(); }
} occurencesAtExit;
}  // namespace
