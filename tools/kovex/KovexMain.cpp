// The kovex command-line tool: one subcommand per verb of the table below.
// Exit status: 0 success, 1 a problem with the input (or writing the
// output), 2 a usage error (no verb, unknown verb or option, bad value).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "KovexCommandLine.h"
#include "KovexVerb.h"
#include "ZEMKovexImportUtilities.h"

#ifndef KOVEX_VERSION
// A build may define the macro itself; this fallback only keeps --version working when it does
// not.
#define KOVEX_VERSION "unknown"
#endif

namespace {
// This table drives the subcommands, the list of known verbs and the suggestions for misspelt
// ones. A new verb needs just a row here with its attach function, and the rows' order is the
// order of registration.
const KovexVerb kVerbs[] = {
    {"check", "Verify an archive: entries, XML, representations, references, cycles, certificate", KovexAttachCheckVerb},
    {"export", "Write the product tree with its meshes and colours as a glTF binary file", KovexAttachExportVerb},
    {"info", "Open a Kovex document and report what it holds", KovexAttachInfoVerb},
    {"pack", "Pack a folder of sources into a Kovex archive with a fresh integrity certificate", KovexAttachPackVerb},
    {"rep", "Write the bytes of a ReferenceRep's representation to a file", KovexAttachRepVerb},
    {"reps", "List every ReferenceRep with its document type and size", KovexAttachRepsVerb},
    {"show", "Print everything known about one entity", KovexAttachShowVerb},
    {"session", "Apply a document's session properties to a viewer and report them", KovexAttachSessionVerb},
    {"tree", "Print the expanded product tree from the root reference", KovexAttachTreeVerb},
    {"view", "Write the product as one web page that shows it in a browser, or serve that page", KovexAttachViewVerb},
    {"views", "Print the default view, its camera and the view property of each occurrence", KovexAttachViewsVerb},
};

constexpr int kUsageError = 2;

std::vector<std::string> VerbNames() {
  // "help" is a subcommand of its own outside the table, so it is added by hand; without it, main
  // would reject "kovex help" as unknown.
  std::vector<std::string> names = {"help"};
  for (const KovexVerb& verb : kVerbs) names.push_back(verb.name);
  return names;
}

// The long and short option names of a subcommand, with their dashes.
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    // CLI11 stores the names without dashes. They are put back so that the names compare directly
    // with the words typed.
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// The first option word of args that subcommand does not know.
std::string UnknownOption(const CLI::App& subcommand, const std::vector<std::string>& args) {
  std::vector<std::string> known = OptionNames(subcommand);
  for (const std::string& arg : args) {
    // What follows a bare "--" is positional, even when it starts with a dash.
    if (arg == "--") break;
    // Plain words and a lone "-" are values, not options.
    if (arg.size() < 2 || arg[0] != '-') continue;
    // Cuts an attached value: "--name=x" is looked up as "--name". Without an equals sign the
    // whole word is kept.
    std::string name = arg.substr(0, arg.find('='));
    if (name.size() > 2 && name[1] != '-') name = name.substr(0, 2);  // -ofile
    if (std::find(known.begin(), known.end(), name) == known.end()) return name;
  }
  // An empty answer tells main that the parse failed for another reason, such as a missing
  // argument.
  return "";
}

// Standard output is flushed first so that earlier output comes before the message when both
// streams go to the same place. The exit status is returned so that callers can end with it
// directly.
int UsageError(const std::string& message, const std::string& hint) {
  std::fflush(stdout);
  std::fprintf(stderr, "kovex: %s\n", message.c_str());
  if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  return kUsageError;
}
}  // namespace

int main(int argc, char** argv) {
  KovexEscapeTerminalStreams();
  CLI::App app{"Reads Kovex exchange archives."};
  app.name("kovex");
  app.set_version_flag("--version", std::string("kovex ") + KOVEX_VERSION);
  app.footer("Run kovex VERB --help for a verb's options and an example; docs/kovex-tool.md describes every verb.\n"
             "Exit status: 0 success, 1 a problem with the input, 2 a usage error.");

  // Pairs each subcommand with the function to run once it is parsed. The pointers belong to app,
  // which must outlive this list.
  std::vector<std::pair<CLI::App*, KovexVerbRun>> verbs;
  for (const KovexVerb& verb : kVerbs) {
    CLI::App* subcommand = app.add_subcommand(verb.name, verb.summary);
    // Attaching declares the verb's options now; the function it returns is not called until
    // parsing has succeeded.
    verbs.emplace_back(subcommand, verb.attach(*subcommand));
  }
  CLI::App* help = app.add_subcommand("help", "Print this list, or a verb's options: kovex help VERB");
  std::string helpVerb;
  // Left optional: an empty helpVerb after parsing means the whole list is wanted.
  help->add_option("VERB", helpVerb, "The verb to describe");

  // Taken before parsing: once a verb is parsed, CLI11 answers that verb's help.
  const std::string verbList = app.help();
  std::vector<std::string> args(argv + 1, argv + argc);
  // No verb: the list of verbs, as a usage error.
  if (args.empty()) {
    std::fprintf(stderr, "%s", verbList.c_str());
    return kUsageError;
  }
  const std::string& first = args.front();
  std::vector<std::string> names = VerbNames();
  // Checked ahead of the parser so that a misspelt verb gets a suggestion. A leading option such
  // as --version is let through. An empty first argument is handled too: its first character reads
  // as a null, and it is then rejected as a verb.
  if (first[0] != '-' && std::find(names.begin(), names.end(), first) == names.end()) {
    std::string nearest = KovexNearest(first, names);
    return UsageError("'" + first + "' is not a kovex verb",
                      nearest.empty() ? "Run 'kovex --help' for the list of verbs."
                                      : "Did you mean 'kovex " + nearest + "'? Run 'kovex --help' for the list of verbs.");
  }

  try {
    // At most one verb per run. None is accepted by the parser and dealt with at the end of main.
    app.require_subcommand(0, 1);
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& call) {
    // CLI11 signals help and version requests as exceptions derived from ParseError, so these
    // handlers must stand before the general one or such requests would be reported as usage
    // errors.
    return app.exit(call);
  } catch (const CLI::CallForAllHelp& call) {
    return app.exit(call);
  } catch (const CLI::CallForVersion& call) {
    return app.exit(call);
  } catch (const CLI::ParseError& error) {
    // Stays null when the first word is an option or "help", which is not in the verbs list; the
    // hint then points to the general help.
    CLI::App* subcommand = nullptr;
    for (auto& [candidate, run] : verbs)
      if (candidate->get_name() == first) subcommand = candidate;
    std::string hint = subcommand ? "Run 'kovex " + first + " --help' for its options." : "Run 'kovex --help'.";
    if (subcommand) {
      // The parser's error is examined again by hand, skipping the verb itself, to name the
      // unknown option and offer the closest one that this verb has.
      std::string unknown = UnknownOption(*subcommand, std::vector<std::string>(args.begin() + 1, args.end()));
      if (!unknown.empty()) {
        std::string nearest = KovexNearest(unknown, OptionNames(*subcommand));
        return UsageError(first + ": unknown option " + unknown,
                          (nearest.empty() ? "" : "Did you mean " + nearest + "? ") + hint);
      }
    } else if (first[0] == '-') {
      // No verb was given, so the word is compared with the tool's own options, again without any
      // "=value".
      std::string nearest = KovexNearest(first.substr(0, first.find('=')), {"--help", "--version"});
      return UsageError("unknown option " + first, (nearest.empty() ? "" : "Did you mean " + nearest + "? ") + hint);
    }
    // Everything else, such as a missing required argument, keeps CLI11's own message.
    return UsageError(error.what(), hint);
  }

  if (help->parsed()) {
    if (helpVerb.empty()) {
      std::printf("%s", verbList.c_str());
      return 0;
    }
    // The verb is looked up by hand because here it is only the value of an argument, not a parsed
    // subcommand.
    for (auto& [subcommand, run] : verbs)
      if (subcommand->get_name() == helpVerb) {
        std::printf("%s", subcommand->help().c_str());
        return 0;
      }
    std::string nearest = KovexNearest(helpVerb, VerbNames());
    return UsageError("'" + helpVerb + "' is not a kovex verb",
                      nearest.empty() ? "Run 'kovex --help' for the list of verbs." : "Did you mean '" + nearest + "'?");
  }

  int status = 0;
  // Tells a verb that ran and returned 0 from no verb having been run at all.
  bool ran = false;
  // A verb that throws (memory exhausted, a report it cannot print) ends with one line, not an abort.
  try {
    for (auto& [subcommand, run] : verbs)
      if (subcommand->parsed()) {
        status = run();
        ran = true;
      }
  } catch (const std::exception& error) {
    // Puts whatever the verb had printed before it threw ahead of the error line.
    std::fflush(stdout);
    std::fprintf(stderr, "kovex: %s\n", error.what());
    status = 1;
  }
  // A verb that threw also leaves ran false, but its status is 1; testing the status keeps the
  // verb list from being printed after its error.
  if (!ran && status == 0) {
    std::fprintf(stderr, "%s", verbList.c_str());
    status = kUsageError;
  }
  // The occurrence numbers of every document opened belong to the process.
  ZEMKovexImportUtilities::ClearOccurences();
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}
