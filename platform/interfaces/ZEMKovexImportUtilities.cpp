#include "ZEMKovexImportUtilities.h"

#include <mutex>

ZEMUnicodeString ZEMKovexImportUtilities::_KovexProductFile;
ZEMHashDico ZEMKovexImportUtilities::_OccurenceHashDico(1024);

namespace {
std::mutex& ProductFileLock() {
  static std::mutex* lock = new std::mutex;  // outlives every static that might use it
  return *lock;
}
}  // namespace

void ZEMKovexImportUtilities::SetKovexProductFile(const ZEMUnicodeString& name) {
  std::lock_guard<std::mutex> hold(ProductFileLock());
  _KovexProductFile = name;
}

ZEMUnicodeString ZEMKovexImportUtilities::GetKovexProductFile() {
  std::lock_guard<std::mutex> hold(ProductFileLock());
  return _KovexProductFile;
}

void ZEMKovexImportUtilities::ClearOccurences() {
  _OccurenceHashDico.RemoveAll([](const std::string&, void* value) { delete static_cast<int*>(value); });
}

namespace {
// Defined after the dictionary, so destroyed before it: the numbers still
// filed when the process ends are freed with it.
struct OccurencesAtExit {
  ~OccurencesAtExit() { ZEMKovexImportUtilities::ClearOccurences(); }
} occurencesAtExit;
}  // namespace
