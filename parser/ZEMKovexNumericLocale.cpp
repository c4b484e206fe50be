/*
 * Keeps a mutex-guarded count of users of the process's LC_NUMERIC setting, so each enter needs
 * exactly one matching leave.
 */
#include "ZEMKovexNumericLocale.h"

#include <clocale>
#include <mutex>
#include <string>

namespace {
struct NumericLocaleState {
  std::mutex lock;
  long parsers = 0;
  bool restore = false;  // an empty locale name is left as it is found
  std::string saved;
};

NumericLocaleState& State() {
  static NumericLocaleState* state = new NumericLocaleState;  // outlives parsers destroyed at exit
  return *state;
}
}  // namespace

void ZEMKovexEnterNumericLocale() {
  NumericLocaleState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  // A second save would record "C" as the locale to restore.
  if (state.parsers++ > 0) return;
  const char* name = std::setlocale(LC_NUMERIC, nullptr);
  state.restore = name && *name;
  // The name is copied because a later setlocale call may overwrite the returned string.
  state.saved = state.restore ? name : "";
  std::setlocale(LC_NUMERIC, "C");
}

void ZEMKovexLeaveNumericLocale() {
  NumericLocaleState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  // A leave without an enter stops here, so the count stays at 0.
  if (state.parsers == 0 || --state.parsers > 0) return;
  if (state.restore) std::setlocale(LC_NUMERIC, state.saved.c_str());
}
