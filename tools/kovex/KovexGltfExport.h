// The glTF 2.0 export of an opened document, shared by the tool's verbs and
// other front ends. The parser stays the caller's.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ZEMKovexParser.h"

struct KovexExportOptions {
  long long maxOccurrences = 1000000;  // refuse trees of more occurrences than this
};

// A representation that gave no mesh, with the reason.
struct KovexExportSkipped {
  int id = -1;
  std::string reason;
};

struct KovexExportResult {
  long long occurrences = 0;
  long long cycles = 0;  // occurrences closing a cycle, not expanded
  int nodes = 0;
  bool rootNode = false;  // the root reference's own geometry has a node
  int meshes = 0;
  int materials = 0;
  size_t bytes = 0;
  std::vector<KovexExportSkipped> skipped;
  std::string error;  // why the export failed, when it did
};

// Writes the document as one glTF binary (.glb) to out. Answers false, with
// result.error, when nothing usable was written.
bool KovexExportGlb(ZEMKovexParser& parser, const KovexExportOptions& options, std::ostream& out,
                    KovexExportResult& result);
