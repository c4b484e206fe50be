// What the module sets up when it is loaded, and takes down when unloaded.
#include "ZEMKovexParser.h"

ZEMTrace ZEMKovexImportToolsTraces("ZEMKovexImportToolsTraces", "Traces for module ZEMKovexImportTools", 1,
                                   "STDERR", 1024);
