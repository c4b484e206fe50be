// kovex export FILE -o OUT.glb [--json] [--max-occurrences N]: the expanded
// product tree as a glTF 2.0 binary file.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "KovexGltfExport.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"

namespace {

struct ExportVerbOptions {
  std::string file;
  std::string out;
  bool json = false;
  KovexExportOptions exporting;
};

void PrintReport(const ExportVerbOptions& options, const KovexExportResult& result) {
  for (const KovexExportSkipped& rep : result.skipped)
    KovexPrintWarning(options.file, "skipped ReferenceRep [" + std::to_string(rep.id) + "]: " + rep.reason);
  if (options.json) {
    nlohmann::ordered_json out;
    out["file"] = options.file;
    out["output"] = options.out;
    out["occurrences"] = result.occurrences;
    out["nodes"] = result.nodes;
    out["rootNode"] = result.rootNode;
    out["meshes"] = result.meshes;
    out["materials"] = result.materials;
    out["cycles"] = result.cycles;
    out["bytes"] = result.bytes;
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    for (const KovexExportSkipped& rep : result.skipped) skipped.push_back({{"id", rep.id}, {"reason", rep.reason}});
    out["skipped"] = skipped;
    KovexPrintJson(out);
    return;
  }
  std::printf("%s: %d nodes for %lld occurrences, %d meshes, %d materials, %zu bytes\n", options.out.c_str(),
              result.nodes, result.occurrences, result.meshes, result.materials, result.bytes);
  if (result.cycles) std::printf("cycles: %lld occurrences not expanded\n", result.cycles);
}

int RunExport(const ExportVerbOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  if (!KovexRootReference(parser, options.file)) return 1;
  if (KovexOutputIsInput(options.file, options.out)) return 1;
  std::ofstream file(options.out, std::ios::binary | std::ios::trunc);
  if (!file) {
    KovexPrintFailure(options.out, "write", KovexSystemError(errno));
    return 1;
  }
  KovexExportResult result;
  bool exported = KovexExportGlb(parser, options.exporting, file, result);
  file.close();
  if (!exported) {
    KovexPrintFailure(options.file, "export", result.error + ", nothing written");
    std::remove(options.out.c_str());
    return 1;
  }
  if (!file) {
    KovexPrintFailure(options.out, "write", KovexSystemError(errno));
    return 1;
  }
  PrintReport(options, result);
  // Written, but without a mesh that should be there: a problem with the
  // input. Technological representations are not geometry.
  for (const KovexExportSkipped& rep : result.skipped) {
    ZEMLightXmlElementItf* referenceRep = nullptr;
    parser.GetReferenceRepFromLocalID(rep.id, &referenceRep);
    if (!referenceRep || referenceRep->GetAttributeValue("format") != "TECHREP") return 1;
  }
  return 0;
}

}  // namespace

KovexVerbRun KovexAttachExportVerb(CLI::App& subcommand) {
  auto options = std::make_shared<ExportVerbOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_option("-o,--output", options->out, "glTF binary file to write (.glb)")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.add_option("--max-occurrences", options->exporting.maxOccurrences,
                        "Refuse trees of more occurrences than this")
      ->check(KovexAtLeastOne());
  subcommand.footer("Example:\n  kovex export sample.kovex -o sample.glb\n"
                    "  Writes one glTF node per occurrence; open the file in any glTF viewer.");
  return [options] { return RunExport(*options); };
}
