// The kovex command-line tool: one subcommand per verb of the table below.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "KovexVerb.h"
#include "ZEMKovexImportUtilities.h"

namespace {
const KovexVerb kVerbs[] = {
    {"info", "Open a Kovex document and report what it holds", KovexAttachInfoVerb},
    {"session", "Apply a document's session properties to a viewer and report them", KovexAttachSessionVerb},
    {"tree", "Print the expanded product tree from the root reference", KovexAttachTreeVerb},
};
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Reads Kovex exchange archives."};
  app.name("kovex");
  app.require_subcommand(1);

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
  for (auto& [subcommand, run] : verbs)
    if (subcommand->parsed()) status = run();
  // The occurrence numbers of every document opened belong to the process.
  ZEMKovexImportUtilities::ClearOccurences();
  return status;
}
