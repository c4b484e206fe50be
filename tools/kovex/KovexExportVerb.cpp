// kovex export FILE -o OUT [--units U | --unit-scale S] [--up y|z]
// [--instancing] [--compress] [--no-view] [--json] [--max-occurrences N] [--max-depth N]:
// the expanded product tree as glTF 2.0 (.glb, .gltf with its .bin, or the
// binary on the standard output for "-").
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "KovexGltfExport.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"

namespace {

// Runs an export from parsed options to exit status. KovexAttachExportVerb binds the command line
// to this structure, partly straight into the nested exporter options, and RunExport later
// completes those from the remaining text and flags. It opens the document, requires a root
// reference and an output that is not the input, and then calls KovexExportFile. PrintReport tells
// what was written and what was skipped, and the skipped representations are then looked at once
// more because they can still turn the exit status to 1.
struct ExportVerbOptions {
  std::string file;
  std::string out;
  bool json = false;
  std::string units;
  double unitScale = 0;
  std::string up = "y";
  bool noView = false;
  bool noProgress = false;
  KovexExportOptions exporting;
};

void PrintReport(const ExportVerbOptions& options, const KovexExportResult& result) {
  // Skipped representations are reported as warnings in both output forms, ahead of the report;
  // the JSON form lists them again under "skipped".
  for (const KovexExportSkipped& rep : result.skipped)
    KovexPrintWarning(options.file, "skipped ReferenceRep [" + std::to_string(rep.id) + "]: " + rep.reason);
  // With the file on the standard output, the report goes to the standard error.
  std::FILE* to = options.out == "-" ? stderr : stdout;
  if (options.json) {
    nlohmann::ordered_json out;
    out["file"] = options.file;
    out["output"] = options.out;
    out["occurrences"] = result.occurrences;
    out["nodes"] = result.nodes;
    out["rootNode"] = result.rootNode;
    out["meshes"] = result.meshes;
    out["materials"] = result.materials;
    out["cameras"] = result.cameras;
    out["lights"] = result.lights;
    out["hidden"] = result.hidden;
    out["instancedNodes"] = result.instancedNodes;
    out["cycles"] = result.cycles;
    out["bytes"] = result.bytes;
    out["unitScale"] = options.exporting.unitScale;
    out["up"] = options.exporting.yUp ? "y" : "z";
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    for (const KovexExportSkipped& rep : result.skipped) skipped.push_back({{"id", rep.id}, {"reason", rep.reason}});
    out["skipped"] = skipped;
    // The replacement handler matters because a path or reason may hold bytes that are not UTF-8,
    // for which the default dump throws.
    std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(to, "%s\n", text.c_str());
    return;
  }
  std::fprintf(to, "%s: %d nodes for %lld occurrences, %d meshes, %d materials, %zu bytes\n", options.out.c_str(),
               result.nodes, result.occurrences, result.meshes, result.materials, result.bytes);
  if (result.cycles) std::fprintf(to, "cycles: %lld occurrences not expanded\n", result.cycles);
}

int RunExport(ExportVerbOptions& options) {
  KovexExportOptions& exporting = options.exporting;
  // With neither unit option given, the scale and unit name that the exporter options start with
  // stay in force.
  if (!options.units.empty()) {
    exporting.unitScale = KovexUnitScale(options.units);
    exporting.unitName = options.units;
  }
  // Zero means the option was not given, since the validator lets through only numbers above 0.
  if (options.unitScale > 0) {
    exporting.unitScale = options.unitScale;
    exporting.unitName.clear();
    // A scale that equals a known unit's exactly gets its name back: 0.0254 is reported as "in".
    // Another scale, such as 0.5, leaves the name empty.
    for (const char* word : {"mm", "cm", "m", "in", "ft"})
      if (KovexUnitScale(word) == options.unitScale) exporting.unitName = word;
  }
  exporting.yUp = options.up == "y";
  exporting.applyDefaultView = !options.noView;
  // The progress line is rewritten in place, which makes sense only on a terminal, so a redirected
  // standard error turns it off.
  exporting.progress = !options.noProgress && isatty(STDERR_FILENO) != 0;

  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  if (!KovexRootReference(parser, options.file)) return 1;
  // The comparison with the input comes before the export, as writing the output would otherwise
  // replace the document being read.
  if (KovexOutputIsInput(options.file, options.out)) return 1;
  KovexExportResult result;
  if (!KovexExportFile(parser, exporting, options.out, result)) {
    // A named error file means that writing that file failed; otherwise the export itself stopped
    // and the input is the file to name.
    if (!result.errorFile.empty())
      KovexPrintFailure(result.errorFile, "write", result.error);
    else
      KovexPrintFailure(options.file, "export", result.error + ", nothing written");
    return 1;
  }
  PrintReport(options, result);
  // Written, but without a mesh that should be there: a problem with the
  // input. Technological representations are not geometry.
  for (const KovexExportSkipped& rep : result.skipped) {
    // A representation that cannot be found again counts as missing geometry, so the pointer stays
    // null and the status is 1. The output file remains in place in that case.
    ZEMLightXmlElementItf* referenceRep = nullptr;
    static_cast<void>(parser.GetReferenceRepFromLocalID(rep.id, &referenceRep));
    if (!referenceRep || referenceRep->GetAttributeValue("format") != "TECHREP") return 1;
  }
  return 0;
}

}  // namespace

KovexVerbRun KovexAttachExportVerb(CLI::App& subcommand) {
  // Shared with the returned callable, because parsing writes through references to these members
  // after this function has returned.
  auto options = std::make_shared<ExportVerbOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_option("-o,--output", options->out, "File to write: NAME.glb, NAME.gltf (with NAME.bin), - for stdout")
      ->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  auto* units = subcommand.add_option("--units", options->units, "The document's length unit (default mm)")
                    ->check(CLI::IsMember({"mm", "cm", "m", "in", "ft"}));
  subcommand.add_option("--unit-scale", options->unitScale, "Metres per document unit (default 0.001)")
      ->check(KovexAboveZero())
      ->excludes(units);
  subcommand.add_option("--up", options->up, "Axis that is up in the file: y (glTF, default) or z (the document's)")
      ->check(CLI::IsMember({"y", "z"}));
  subcommand.add_flag("--instancing", options->exporting.instancing,
                      "Repeated leaf placements as EXT_mesh_gpu_instancing");
  subcommand.add_flag("--compress", options->exporting.compress, "Compress geometry (EXT_meshopt_compression)");
  subcommand.add_flag("--no-view", options->noView,
                      "Leave the default view's placements, colours and hiding unapplied (still in extras)");
  subcommand.add_flag("--no-progress", options->noProgress, "No progress line on a terminal");
  subcommand.add_option("--max-occurrences", options->exporting.maxOccurrences,
                        "Refuse trees of more occurrences than this")
      ->check(KovexAtLeastOne());
  subcommand.add_option("--max-depth", options->exporting.maxDepth, "Refuse trees deeper than this (default 256)")
      ->check(KovexAtLeastOne());
  subcommand.footer("Examples:\n  kovex export product.kovex -o product.glb\n"
                    "  Metres, +Y up, the default view applied; open the file in any glTF viewer.\n"
                    "  kovex export product.kovex -o product.gltf --units mm --up z --instancing --compress");
  return [options] { return RunExport(*options); };
}
