// What the module sets up when it is loaded, and takes down when unloaded.
#include "ZEMFileUtilities.h"
#include "ZEMKovexParser.h"

ZEMTrace ZEMKovexImportToolsTraces("ZEMKovexImportToolsTraces", "Traces for module ZEMKovexImportTools", 1,
                                   "STDERR", 1024);

namespace {
// Defining CHECK_INTEGRITY_DESACTIVATE, even empty, switches the certificate
// check off for the whole process; it is read once, at load.
bool integrityCheckEnabled = ZEMGetEnv("CHECK_INTEGRITY_DESACTIVATE") == nullptr;
}  // namespace

bool ZEMKovexParser::IsIntegrityCheckEnabled() { return integrityCheckEnabled; }

void ZEMKovexParser::SetIntegrityCheckEnabled(bool enabled) { integrityCheckEnabled = enabled; }
