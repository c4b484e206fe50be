// kovex check FILE [--json]: what to know before trusting an archive: the
// integrity certificate outcome with both times, the schema version, the
// instances and InstanceReps whose reference does not exist, and the cycles
// of the product structure. Exit status 0 when all is well, 1 when
// something is wrong, 2 when the document could not be opened.
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "KovexJsonOutput.h"
#include "KovexOccurrenceWalk.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexParser.h"

namespace {

struct CheckOptions {
  std::string file;
  bool json = false;
};

struct Integrity {
  std::string outcome;  // "passed", "failed", "switched off", "not applicable", "not checked"
  bool hasCertificate = false, hasKovexEntry = false;
  int64_t certificateTime = 0, newestEntryTime = 0;
  int techRepElements = 0;  // what a failed certificate leaves out
};

struct Dangling {
  const char* kind;
  KovexEntity entity;
  std::string reason;
};

struct CheckReport {
  HRESULT openStatus = S_OK;
  unsigned short major = 0, minor = 0;
  std::string schema;  // "supported", "newer minor version", "not supported", "unknown"
  Integrity integrity;
  std::vector<Dangling> dangling;
  std::vector<KovexCycleEdge> cycles;
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

const HRESULT kNewerMinor = 23;
const HRESULT kIntegrityFailed = 26;
const HRESULT kSchemaNotSupported = static_cast<HRESULT>(0x80000004);

// ISO 8601 UTC text of a time in seconds; empty when the C runtime cannot break it down.
std::string TimeText(int64_t seconds) {
  if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max()) return "";
  time_t value = static_cast<time_t>(seconds);
  struct tm broken;
  if (!gmtime_r(&value, &broken)) return "";
  char text[64];
  return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &broken) ? text : "";
}

// Product-structure elements of format "TECHREP": those a failed certificate leaves out.
int CountTechRepElements(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* structure = nullptr;
  if (parser.GetProductStructureNode(&structure) != S_OK || !structure) return 0;
  int count = 0;
  for (ZEMXmlPosition position = structure->GetFirstChildPosition(); position;) {
    const ZEMLightXmlElementItf* child = structure->GetNextChild(position);
    if (child && child->GetAttributeValue("format") == "TECHREP") ++count;
  }
  return count;
}

// Runs the certificate check again so that the outcome is known whatever the document holds.
Integrity CheckIntegrity(ZEMKovexParser& parser, unsigned short major) {
  Integrity integrity;
  integrity.techRepElements = CountTechRepElements(parser);
  static_cast<void>(parser.GetIntegrityTimes(integrity.hasCertificate, integrity.certificateTime, integrity.hasKovexEntry,
                           integrity.newestEntryTime));
  if (!ZEMKovexParser::IsIntegrityCheckEnabled()) {
    integrity.outcome = "switched off";
    return integrity;
  }
  HRESULT status = parser.CheckIntegrityCertificat();
  if (FAILED(status))
    integrity.outcome = "not checked";
  else if (major < 4)
    integrity.outcome = "not applicable";
  else
    integrity.outcome = status == kIntegrityFailed ? "failed" : "passed";
  return integrity;
}

void FindDangling(ZEMKovexParser& parser, std::vector<Dangling>& dangling) {
  for (ZEMLightXmlElementItf* instance : KovexStructureChildren(parser, "Instance3D")) {
    KovexEntity entity = KovexDescribeEntity(parser, instance);
    ZEMLightXmlElementItf* reference = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    HRESULT status = parser.GetReference3DFromInstance3D(entity.id, &reference, file, externalId);
    if (FAILED(status))
      dangling.push_back({"Instance3D", entity, "its Reference3D does not exist"});
    else if (!reference && file.IsEmpty())
      dangling.push_back({"Instance3D", entity, "it names no Reference3D"});
  }
  for (ZEMLightXmlElementItf* instanceRep : KovexStructureChildren(parser, "InstanceRep")) {
    KovexEntity entity = KovexDescribeEntity(parser, instanceRep);
    ZEMLightXmlElementItf* referenceRep = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    HRESULT status = parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId);
    if (FAILED(status) || (!referenceRep && file.IsEmpty()))
      dangling.push_back({"InstanceRep", entity, "its ReferenceRep does not exist"});
  }
}

std::string EntityText(const KovexEntity& entity) { return entity.name + " [" + std::to_string(entity.id) + "]"; }

void ListProblems(CheckReport& report) {
  if (!KovexOpenSucceeded(report.openStatus)) {
    report.problems.push_back("the document does not open: " + KovexStatusWords(report.openStatus));
    return;
  }
  // A failed certificate matters when it leaves TECHREP elements out;
  // otherwise it is worth knowing, not a fault.
  if (report.integrity.outcome == "failed") {
    std::string finding = report.integrity.hasCertificate
                              ? "a Kovex document is newer than the integrity certificate"
                              : "no integrity certificate";
    int left = report.integrity.techRepElements;
    if (left > 0)
      report.problems.push_back(finding + ": " + std::to_string(left) + " TECHREP element" + (left > 1 ? "s" : "") +
                                " left out");
    else
      report.warnings.push_back(finding);
  }
  for (const Dangling& entry : report.dangling)
    report.problems.push_back(std::string(entry.kind) + " " + EntityText(entry.entity) + ": " + entry.reason);
  for (const KovexCycleEdge& cycle : report.cycles)
    report.problems.push_back("cycle: " + EntityText(cycle.instance) + " in " + EntityText(cycle.owner) +
                              " instantiates " + EntityText(cycle.reference));
}

// Entities the opening left out because their identifier does not fit an int.
void ListRefusedIdentifiers(ZEMKovexParser& parser, std::vector<std::string>& problems) {
  ZEMListValZEMUnicodeString kinds, identifiers;
  if (parser.GetRefusedIdentifiers(kinds, identifiers) != S_OK) return;
  for (int i = 1; i <= kinds.Size(); ++i)
    problems.push_back(kinds[i].Utf8() + " identifier " + identifiers[i].Utf8() + " does not fit an int: not indexed");
}

nlohmann::ordered_json TimeJson(bool present, int64_t seconds) {
  if (!present) return nullptr;
  std::string text = TimeText(seconds);
  return {{"seconds", seconds}, {"utc", text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text)}};
}

nlohmann::ordered_json EntityJson(const KovexEntity& entity) { return {{"id", entity.id}, {"name", entity.name}}; }

void PrintJson(const CheckOptions& options, const CheckReport& report) {
  nlohmann::ordered_json out;
  out["file"] = options.file;
  out["ok"] = report.problems.empty();
  out["status"] = KovexStatusJson(report.openStatus);
  out["schemaVersion"] = {{"major", report.major}, {"minor", report.minor}, {"status", report.schema}};
  out["integrity"] = {{"outcome", report.integrity.outcome},
                      {"certificate", TimeJson(report.integrity.hasCertificate, report.integrity.certificateTime)},
                      {"newestKovexEntry", TimeJson(report.integrity.hasKovexEntry, report.integrity.newestEntryTime)},
                      {"techRepElements", report.integrity.techRepElements}};
  nlohmann::ordered_json dangling = nlohmann::ordered_json::array();
  for (const Dangling& entry : report.dangling)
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
  out["problems"] = report.problems;
  out["warnings"] = report.warnings;
  KovexPrintJson(out);
}

std::string TimeLine(bool present, int64_t seconds, const char* absent) {
  if (!present) return absent;
  std::string text = TimeText(seconds);
  return (text.empty() ? std::to_string(seconds) + " s" : text) + " (" + std::to_string(seconds) + ")";
}

void PrintText(const CheckOptions& options, const CheckReport& report) {
  std::printf("file:           %s\n", options.file.c_str());
  std::printf("schema version: %u.%u, %s\n", report.major, report.minor, report.schema.c_str());
  std::printf("integrity:      %s\n", report.integrity.outcome.c_str());
  std::printf("  certificate:  %s\n",
              TimeLine(report.integrity.hasCertificate, report.integrity.certificateTime, "none").c_str());
  std::printf("  newest entry: %s\n",
              TimeLine(report.integrity.hasKovexEntry, report.integrity.newestEntryTime, "none").c_str());
  std::printf("dangling:       %zu\n", report.dangling.size());
  std::printf("cycles:         %zu\n", report.cycles.size());
  for (const std::string& problem : report.problems) std::printf("problem: %s\n", problem.c_str());
  for (const std::string& warning : report.warnings) std::printf("warning: %s\n", warning.c_str());
  std::printf("%s\n", report.problems.empty() ? "ok" : "NOT OK");
}

int RunCheck(const CheckOptions& options) {
  ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});
  ZEMKovexParser parser;
  CheckReport report;
  report.openStatus = parser.InitParsing(ZEMUnicodeString(options.file));
  static_cast<void>(parser.GetKovexSchemaVersion(report.major, report.minor));
  bool opened = KovexOpenSucceeded(report.openStatus);
  report.schema = report.openStatus == kSchemaNotSupported ? "not supported"
                  : report.openStatus == kNewerMinor       ? "newer minor version than this reader knows"
                  : opened                                 ? "supported"
                                                           : "unknown";
  if (opened) {
    report.integrity = CheckIntegrity(parser, report.major);
    FindDangling(parser, report.dangling);
    ZEMLightXmlElementItf* root = nullptr;
    static_cast<void>(parser.GetProductStructureRootReference(&root));
    report.cycles = KovexFindCycles(parser, root ? KovexDescribeEntity(parser, root).id : -1);
  } else {
    report.integrity.outcome = "not checked";
  }
  ListProblems(report);
  if (opened) ListRefusedIdentifiers(parser, report.problems);
  if (options.json)
    PrintJson(options, report);
  else if (opened)
    PrintText(options, report);
  if (!opened) {
    KovexPrintError(options.file, "open", report.openStatus);
    return 2;
  }
  return report.problems.empty() ? 0 : 1;
}

}  // namespace

KovexVerbRun KovexAttachCheckVerb(CLI::App& subcommand) {
  auto options = std::make_shared<CheckOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.footer("Example:\n  kovex check sample.kovex\n"
                    "  Exit status: 0 all is well, 1 something is wrong, 2 the document does not open.");
  return [options] { return RunCheck(*options); };
}
