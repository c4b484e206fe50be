// kovex check FILE [--json]: what to know before trusting an archive (see
// KovexCheck.h): one line per problem with its place, then "ok" or
// "NOT OK". Exit status 0 when nothing is wrong, 1 otherwise (the document
// does not open included).
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "KovexCheck.h"
#include "KovexJsonOutput.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"

namespace {

// Turns the report of KovexCheckDocument into terminal text or JSON and into the process's exit
// status. KovexAttachCheckVerb registers the options and hands back a callable; parsing the
// command line fills the options, and the callable then runs RunCheck, which checks, prints and
// returns 0 or 1. PrintJson and PrintText read the same report and both get the integrity times
// from TimeText. The verdict in either form and the exit status come from the report's Ok(), so
// they cannot disagree.
struct CheckOptions {
  std::string file;
  bool json = false;
};

// ISO 8601 UTC text of a time in seconds; empty when the C runtime cannot break it down.
std::string TimeText(int64_t seconds) {
  // The conversion to time_t is done only after this range test: where time_t is narrower than 64
  // bits, a larger value would otherwise be cut to a different, plausible date.
  if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max()) return "";
  time_t value = static_cast<time_t>(seconds);
  struct tm broken;
  if (!gmtime_r(&value, &broken)) return "";
  char text[64];
  // strftime returns 0 when the text does not fit the buffer, and the buffer's content is then
  // undefined, so that case gives the empty text too.
  return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &broken) ? text : "";
}

// Null means there is no such time at all. A time that is present but cannot be written as a date
// keeps its seconds and has a null utc, so a reader can tell the two apart.
nlohmann::ordered_json TimeJson(bool present, int64_t seconds) {
  if (!present) return nullptr;
  std::string text = TimeText(seconds);
  return {{"seconds", seconds}, {"utc", text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text)}};
}

nlohmann::ordered_json EntityJson(const KovexEntity& entity) { return {{"id", entity.id}, {"name", entity.name}}; }

void PrintJson(const KovexCheckReport& report) {
  nlohmann::ordered_json out;
  out["file"] = report.file;
  out["ok"] = report.Ok();
  out["status"] = KovexStatusJson(report.openStatus);
  // The key exists only for a document that did not open; the status above it is written in both
  // cases.
  if (!report.opened) out["openError"] = report.openError;
  out["schemaVersion"] = {{"major", report.major}, {"minor", report.minor}, {"status", report.schema}};
  out["integrity"] = {{"outcome", report.integrity.outcome},
                      {"certificate", TimeJson(report.integrity.hasCertificate, report.integrity.certificateTime)},
                      {"newestKovexEntry", TimeJson(report.integrity.hasKovexEntry, report.integrity.newestEntryTime)},
                      {"techRepElements", report.integrity.techRepElements}};
  out["entries"] = {{"read", report.entries}, {"xml", report.xmlEntries}};
  out["representations"] = report.representations;
  nlohmann::ordered_json dangling = nlohmann::ordered_json::array();
  for (const KovexDangling& entry : report.dangling)
    dangling.push_back({{"kind", entry.kind}, {"id", entry.entity.id}, {"name", entry.entity.name},
                        {"reason", entry.reason}});
  out["dangling"] = dangling;
  nlohmann::ordered_json cycles = nlohmann::ordered_json::array();
  for (const KovexCycleEdge& cycle : report.cycles)
    cycles.push_back({{"owner", EntityJson(cycle.owner)},
                      {"instance", EntityJson(cycle.instance)},
                      {"reference", EntityJson(cycle.reference)},
                      {"fromRoot", cycle.fromRoot}});
  out["cycles"] = cycles;
  nlohmann::ordered_json problems = nlohmann::ordered_json::array();
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  // One pass splits the findings by their flag into two arrays, each in the report's order.
  for (const KovexCheckProblem& problem : report.problems)
    (problem.warning ? warnings : problems).push_back({{"place", problem.place}, {"problem", problem.problem}});
  out["problems"] = problems;
  out["warnings"] = warnings;
  KovexPrintJson(out);
}

// The raw seconds follow in brackets, as in "1970-01-01T00:01:30Z (90)"; a time without a date
// text reads "90 s (90)" in form, so the number is shown in both cases.
std::string TimeLine(bool present, int64_t seconds, const char* absent) {
  if (!present) return absent;
  std::string text = TimeText(seconds);
  return (text.empty() ? std::to_string(seconds) + " s" : text) + " (" + std::to_string(seconds) + ")";
}

void PrintText(const KovexCheckReport& report) {
  std::printf("file:           %s\n", report.file.c_str());
  std::printf("schema version: %u.%u, %s\n", report.major, report.minor, report.schema.c_str());
  std::printf("integrity:      %s\n", report.integrity.outcome.c_str());
  std::printf("  certificate:  %s\n",
              TimeLine(report.integrity.hasCertificate, report.integrity.certificateTime, "none").c_str());
  std::printf("  newest entry: %s\n",
              TimeLine(report.integrity.hasKovexEntry, report.integrity.newestEntryTime, "none").c_str());
  std::printf("entries:        %d read whole, %d parsed as XML\n", report.entries, report.xmlEntries);
  std::printf("geometry:       %d representations converted\n", report.representations);
  std::printf("dangling:       %zu\n", report.dangling.size());
  std::printf("cycles:         %zu\n", report.cycles.size());
  // Two passes over the same list put the problems before the warnings while keeping the report's
  // order within each group.
  for (const KovexCheckProblem& problem : report.problems)
    if (!problem.warning) std::printf("problem: %s: %s\n", problem.place.c_str(), problem.problem.c_str());
  for (const KovexCheckProblem& problem : report.problems)
    if (problem.warning) std::printf("warning: %s: %s\n", problem.place.c_str(), problem.problem.c_str());
  std::printf("%s\n", report.Ok() ? "ok" : "NOT OK");
}

// JSON is printed even when the document did not open, so a script still gets one object to parse.
// The text form is skipped then, as its counts would describe nothing, and the error line below is
// what the user sees.
int RunCheck(const CheckOptions& options) {
  KovexCheckReport report = KovexCheckDocument(options.file);
  if (options.json)
    PrintJson(report);
  else if (report.opened)
    PrintText(report);
  if (!report.opened) KovexPrintError(options.file, "open", report.openStatus, report.openDetail);
  return report.Ok() ? 0 : 1;
}

}  // namespace

KovexVerbRun KovexAttachCheckVerb(CLI::App& subcommand) {
  // The parser keeps references to these members and the returned callable reads them later, both
  // after this function has returned, so the options are held by a shared pointer that the
  // callable keeps alive.
  auto options = std::make_shared<CheckOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.footer("Example:\n  kovex check sample.kovex\n"
                    "  Reads every entry whole (CRC checked), parses every XML entry, converts every\n"
                    "  representation, resolves every reference and checks the integrity certificate.\n"
                    "  Exit status: 0 nothing is wrong, 1 something is (or the document does not open).");
  return [options] { return RunCheck(*options); };
}
