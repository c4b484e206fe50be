// The glTF 2.0 export of an opened document, shared by the tool's verbs and
// other front ends. The parser stays the caller's. docs/kovex-tool.md
// describes the file: units and axes, colours, names, the extras' shape.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ZEMKovexParser.h"

struct KovexExportOptions {
  long long maxOccurrences = 1000000;  // refuse trees of more occurrences than this
  // Refuse trees deeper than this: each node lists its path, and viewers
  // walk the node hierarchy recursively.
  int maxDepth = 256;
  // Metres per document unit: the root node scales by it (0.001: the
  // document's millimetres). unitName is what extras call that unit ("mm";
  // empty for a scale that is no named unit).
  double unitScale = 0.001;
  std::string unitName = "mm";
  bool yUp = true;               // turn the document's +Z up to glTF's +Y up
  bool instancing = false;       // repeated leaf placements as EXT_mesh_gpu_instancing
  bool compress = false;         // geometry as EXT_meshopt_compression
  bool applyDefaultView = true;  // placements, colours and hiding of the default view
  bool progress = false;         // a progress line on stderr
  std::string scratchFolder;     // scratch files go here (the system's temporary folder when empty)
};

// A representation that gave no mesh, with the reason.
struct KovexExportSkipped {
  int id = -1;
  std::string reason;
};

struct KovexExportResult {
  long long occurrences = 0;
  long long cycles = 0;  // occurrences closing a cycle, not expanded
  long long hidden = 0;  // occurrences the applied view or the document hides
  int nodes = 0;
  bool rootNode = false;  // the root reference has geometry of its own on the root node
  int meshes = 0;
  int materials = 0;
  int cameras = 0;
  int lights = 0;
  int instancedNodes = 0;  // nodes carrying EXT_mesh_gpu_instancing
  size_t bytes = 0;
  std::vector<KovexExportSkipped> skipped;
  std::string error;      // why the export failed, when it did
  std::string errorFile;  // the file that could not be written, when that was why
};

// Writes the document as one glTF binary (.glb) to out. Answers false, with
// result.error, when nothing usable was written.
bool KovexExportGlb(ZEMKovexParser& parser, const KovexExportOptions& options, std::ostream& out,
                    KovexExportResult& result);

// Writes the document to path: glTF binary for a name ending in ".glb",
// glTF JSON with its buffer in NAME.bin beside it for ".gltf", the binary
// to the standard output for "-". Files are written under temporary names
// beside their targets and renamed on success; on failure nothing is left.
// scratchFolder defaults to the target's folder.
bool KovexExportFile(ZEMKovexParser& parser, const KovexExportOptions& options, const std::string& path,
                     KovexExportResult& result);

// The metres of a unit word ("mm", "cm", "m", "in", "ft"); 0 for another word.
double KovexUnitScale(const std::string& unit);
