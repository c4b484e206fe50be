#include "ZEMKovexImportUtilities.h"

#include <mutex>

ZEMUnicodeString ZEMKovexImportUtilities::_KovexProductFile;
ZEMKovexOccurrenceDictionary ZEMKovexImportUtilities::_OccurenceHashDico;

namespace {
std::mutex settingsLock;
bool keepOccurences = false;
ZEMKovexNumberingBudget numberingBudget;
}  // namespace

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
  auto lock = _OccurenceHashDico.Lock();
  // The numbers the openings filed live in the dictionary; the others are the host's ints.
  std::vector<int*> hostValues;
  _OccurenceHashDico.ForEachHostValue([&](void* value) { hostValues.push_back(static_cast<int*>(value)); });
  _OccurenceHashDico.RemoveAll();
  for (int* value : hostValues) delete value;
}

void ZEMKovexImportUtilities::SetKeepOccurences(bool keep) {
  std::lock_guard<std::mutex> lock(settingsLock);
  keepOccurences = keep;
}

bool ZEMKovexImportUtilities::GetKeepOccurences() {
  std::lock_guard<std::mutex> lock(settingsLock);
  return keepOccurences;
}

void ZEMKovexImportUtilities::SetNumberingBudget(const ZEMKovexNumberingBudget& budget) {
  std::lock_guard<std::mutex> lock(settingsLock);
  numberingBudget.occurrences = budget.occurrences < 1 ? 1 : budget.occurrences;
  numberingBudget.keyBytes = budget.keyBytes < 1 ? 1 : budget.keyBytes;
}

ZEMKovexNumberingBudget ZEMKovexImportUtilities::GetNumberingBudget() {
  std::lock_guard<std::mutex> lock(settingsLock);
  return numberingBudget;
}

namespace {
// Defined after the dictionary, so destroyed before it: the numbers still
// filed when the process ends are freed with it.
struct OccurencesAtExit {
  ~OccurencesAtExit() { ZEMKovexImportUtilities::ClearOccurences(); }
} occurencesAtExit;
}  // namespace
