// What the module sets up when it is loaded, and takes down when unloaded.
// Load order, fixed with init_priority (lower runs first, and is destroyed
// last): the trace channel (59000), the integrity switch (59100), then the
// component-dictionary entries of ZEMKovexSessionRegistration.cpp (60000).
#include "ZEMFileUtilities.h"
#include "ZEMKovexParser.h"

[[gnu::init_priority(59000)]] ZEMTrace ZEMKovexImportToolsTraces("ZEMKovexImportToolsTraces",
                                                                 "Traces for module ZEMKovexImportTools", 1,
                                                                 "STDERR", 1024);

namespace {
// Defining CHECK_INTEGRITY_DESACTIVATE, even empty, switches the certificate
// check off for the whole process; it is read once, at load.
struct IntegritySwitch {
  bool enabled = ZEMGetEnv("CHECK_INTEGRITY_DESACTIVATE") == nullptr;
};
[[gnu::init_priority(59100)]] IntegritySwitch integritySwitch;
}  // namespace

bool ZEMKovexParser::IsIntegrityCheckEnabled() { return integritySwitch.enabled; }

void ZEMKovexParser::SetIntegrityCheckEnabled(bool enabled) { integritySwitch.enabled = enabled; }
