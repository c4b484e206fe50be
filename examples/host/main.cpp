// A host: opens the Kovex document named on the command line and prints its
// product tree, each instance with its placement; with no argument it opens
// nothing. Built against the installed library (see docs/host-guide.md).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"

// Deeper structures are not printed: each level costs a stack frame here.
constexpr size_t kMaxDepth = 256;

// Prints the instances of a reference, each followed by the instances of the
// reference it instantiates; path holds the references above, so a document
// whose structure loops is not followed round.
static void PrintInstances(ZEMKovexParser& parser, int referenceId, std::vector<int>& path) {
  ZEMRawCollPV instances;  // borrowed elements of the parser's tree
  if (path.size() >= kMaxDepth || FAILED(parser.GetInstancesFromReference3D(referenceId, &instances))) return;
  path.push_back(referenceId);
  for (int i = 1; i <= instances.Size(); ++i) {
    auto* instance = static_cast<ZEMLightXmlElementItf*>(instances[i]);
    int instanceId = -1, childId = -1;
    ZEMUnicodeString name;
    // Statuses are [[nodiscard]]: a host looks at each (or casts it to void).
    if (FAILED(parser.GetEntityLocalID(instance, instanceId)) || FAILED(parser.GetEntityName(instance, name))) continue;
    double* matrix = nullptr;  // new[] of 12 doubles, ours to delete[] whatever the status
    HRESULT placed = parser.GetInstanceMatrix(instance, &matrix);
    std::printf("%*s%s [%d]", 2 * static_cast<int>(path.size()), "", name.ConvertToChar(), instanceId);
    if (placed == S_OK && matrix) std::printf("  at %g %g %g", matrix[9], matrix[10], matrix[11]);
    std::printf("\n");
    delete[] matrix;
    ZEMLightXmlElementItf* reference = nullptr;  // null: no IsInstanceOf, or another document's
    if (parser.GetReference3DFromInstance3D(instanceId, &reference) == S_OK && reference &&
        parser.GetEntityLocalID(reference, childId) == S_OK &&
        std::find(path.begin(), path.end(), childId) == path.end())
      PrintInstances(parser, childId, path);
  }
  path.pop_back();
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: kovex-host FILE.kovex\n");
    return 0;
  }
  auto* parser = new ZEMKovexParser;  // reference counted: Release, never delete
  HRESULT status = parser->InitParsing(ZEMUnicodeString(argv[1]));
  ZEMLightXmlElementItf* root = nullptr;
  int rootId = -1;
  // Successes include ZEM_S_NEWER_MINOR_VERSION and ZEM_S_INTEGRITY_FAILED (TECHREP left out).
  bool opened = SUCCEEDED(status) && parser->GetProductStructureRootReference(&root) == S_OK && root &&
                parser->GetEntityLocalID(root, rootId) == S_OK;
  if (opened) {
    ZEMUnicodeString name;
    static_cast<void>(parser->GetEntityName(root, name));  // S_OK for any element
    std::printf("%s [%d], opened with status %s\n", name.ConvertToChar(), rootId, ZEMStatusName(status));
    std::vector<int> path;
    PrintInstances(*parser, rootId, path);
  } else {
    ZEMUnicodeString detail;
    parser->GetFailureDetail(detail);
    std::fprintf(stderr, "kovex-host: %s: open failed: %s: %s\n", argv[1], ZEMStatusText(status), detail.ConvertToChar());
  }
  parser->Release();
  ZEMKovexImportUtilities::ClearOccurences();  // the numbers this opening filed, process-wide
  return opened ? 0 : 1;
}
