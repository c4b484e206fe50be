// The kovex command-line tool: one subcommand per verb of the table below.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <vector>

#include "KovexVerb.h"
#include "ZEMKovexImportUtilities.h"

namespace {
const KovexVerb kVerbs[] = {
    {"check", "Check an archive's integrity certificate, schema version, references and cycles", KovexAttachCheckVerb},
    {"export", "Write the product tree with its meshes and colours as a glTF binary file", KovexAttachExportVerb},
    {"info", "Open a Kovex document and report what it holds", KovexAttachInfoVerb},
    {"rep", "Write the bytes of a ReferenceRep's representation to a file", KovexAttachRepVerb},
    {"reps", "List every ReferenceRep with its document type and size", KovexAttachRepsVerb},
    {"show", "Print everything known about one entity", KovexAttachShowVerb},
    {"session", "Apply a document's session properties to a viewer and report them", KovexAttachSessionVerb},
    {"tree", "Print the expanded product tree from the root reference", KovexAttachTreeVerb},
    {"view", "Write the product as one web page that shows it in a browser, or serve that page", KovexAttachViewVerb},
    {"views", "Print the default view, its camera and the view property of each occurrence", KovexAttachViewsVerb},
};
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Reads Kovex exchange archives."};
  app.name("kovex");
  app.require_subcommand(1);
  app.footer("Run kovex VERB --help for a verb's options and an example; docs/kovex-tool.md describes every verb.");

  std::vector<std::pair<CLI::App*, KovexVerbRun>> verbs;
  for (const KovexVerb& verb : kVerbs) {
    CLI::App* subcommand = app.add_subcommand(verb.name, verb.summary);
    verbs.emplace_back(subcommand, verb.attach(*subcommand));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  int status = 0;
  // A verb that throws (memory exhausted, a report it cannot print) ends with one line, not an abort.
  try {
    for (auto& [subcommand, run] : verbs)
      if (subcommand->parsed()) status = run();
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "kovex: %s\n", error.what());
    status = 1;
  }
  // The occurrence numbers of every document opened belong to the process.
  ZEMKovexImportUtilities::ClearOccurences();
  return status;
}
