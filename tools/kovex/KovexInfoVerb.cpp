// kovex info FILE [--json]: opens a document by path and reports its status,
// schema version, root document, sections, entity counts, integrity outcome
// and the number of occurrences numbered.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "KovexCheck.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"

namespace {
struct InfoOptions {
  std::string file;
  bool json = false;
  bool trace = false;
};

// The name points at a string literal, so nothing owns or frees it.
struct SectionPresence {
  const char* name;
  bool present;
};

// Everything the report needs is gathered here before any printing, so the text and JSON forms
// work from the same values and neither touches the parser.
struct DocumentInfo {
  HRESULT status = S_OK;
  unsigned short major = 0;
  unsigned short minor = 0;
  std::string rootDocument;
  std::vector<SectionPresence> sections;
  int reference3D = 0, instance3D = 0, referenceRep = 0, instanceRep = 0;
  std::string integrity;
  int occurrences = 0;
  bool occurrencesStopped = false;  // the numbering stopped at its budget
};

// The accessor is a pointer to one of the parser's section getters, which lets one function test
// them all. SUCCEEDED also accepts S_FALSE and other non-negative codes, so the node itself must
// be non-null too.
bool Present(HRESULT (ZEMKovexParser::*accessor)(ZEMLightXmlElementItf**), ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* node = nullptr;
  return SUCCEEDED((parser.*accessor)(&node)) && node;
}

// Statuses of the single reads are dropped on purpose: one that fails does not stop the rest of
// the report.
void ReadInfo(ZEMKovexParser& parser, DocumentInfo& info) {
  // The version has to be read before the integrity check below, which takes info.major.
  static_cast<void>(parser.GetKovexSchemaVersion(info.major, info.minor));
  ZEMUnicodeString rootDocument;
  static_cast<void>(parser.GetFilePath(rootDocument));
  info.rootDocument = rootDocument.Utf8();
  // The order of this list is the order of the sections in both forms of the report.
  info.sections = {
      {"ProductStructure", Present(&ZEMKovexParser::GetProductStructureNode, parser)},
      {"GeometricRepresentationSet", Present(&ZEMKovexParser::GetGeometricRepresentationSetNode, parser)},
      {"GraphicMaterialSet", Present(&ZEMKovexParser::GetGraphicMaterialSetNode, parser)},
      {"DefaultView", Present(&ZEMKovexParser::GetDefaultViewNode, parser)},
      {"DefaultSessionProperties", Present(&ZEMKovexParser::GetDefaultSessionPropertiesNode, parser)},
      {"SpecificExtensionSet", Present(&ZEMKovexParser::GetSpecificExtensionSetNode, parser)},
  };
  static_cast<void>(parser.GetEntityCounts(info.reference3D, info.instance3D, info.referenceRep, info.instanceRep));
  info.integrity = KovexCheckIntegrity(parser, info.major).outcome;
  // The opening's numbering when there was one, else a walk that only counts.
  if (parser.GetOccurenceNumbering(info.occurrences, info.occurrencesStopped) != S_OK) {
    // Reached for any status but S_OK, other success codes included. This call gives no flag for a
    // stopped count, so the next line derives it by comparing with the budget: with a budget of
    // 1000, a count of 1000 is marked as stopped and 999 is not.
    static_cast<void>(parser.GetOccurenceCount(info.occurrences));
    info.occurrencesStopped = info.occurrences >= ZEMKovexImportUtilities::GetNumberingBudget().occurrences;
  }
}

// The same words as check gives: the certificate is checked whatever the document holds.
const char* IntegrityWords(const DocumentInfo& info) { return info.integrity.c_str(); }

// ordered_json keeps keys in the order of insertion, so the assignments below fix the layout of
// the report.
void PrintJson(const InfoOptions& options, const DocumentInfo& info) {
  nlohmann::ordered_json out;
  out["file"] = options.file;
  out["status"] = KovexStatusJson(info.status);
  out["schemaVersion"] = {{"major", info.major}, {"minor", info.minor}};
  out["rootDocument"] = info.rootDocument;
  nlohmann::ordered_json sections = nlohmann::ordered_json::object();
  for (const SectionPresence& section : info.sections) sections[section.name] = section.present;
  out["sections"] = sections;
  out["entities"] = {{"Reference3D", info.reference3D},
                     {"Instance3D", info.instance3D},
                     {"ReferenceRep", info.referenceRep},
                     {"InstanceRep", info.instanceRep}};
  out["integrity"] = IntegrityWords(info);
  out["occurrences"] = info.occurrences;
  // The key appears only when the numbering stopped; a reader of the JSON must take its absence as
  // false.
  if (info.occurrencesStopped) out["occurrenceNumberingStopped"] = true;
  KovexPrintJson(out);
}

// Sections are split into two lists, present and absent, where the JSON form gives one flag per
// section.
void PrintText(const InfoOptions& options, const DocumentInfo& info) {
  std::string present, absent;
  for (const SectionPresence& section : info.sections) {
    std::string& list = section.present ? present : absent;
    // The separator goes before every name except the first in its list, so two names give "A, B"
    // with no trailing comma.
    list += (list.empty() ? "" : ", ") + std::string(section.name);
  }
  std::printf("file:           %s\n", options.file.c_str());
  std::printf("status:         %s (%s)\n", KovexStatusWords(info.status).c_str(), ZEMStatusName(info.status));
  std::printf("schema version: %u.%u\n", info.major, info.minor);
  std::printf("root document:  %s\n", info.rootDocument.c_str());
  std::printf("sections:       %s\n", present.empty() ? "none" : present.c_str());
  std::printf("absent:         %s\n", absent.empty() ? "none" : absent.c_str());
  std::printf("entities:       Reference3D %d, Instance3D %d, ReferenceRep %d, InstanceRep %d\n", info.reference3D,
              info.instance3D, info.referenceRep, info.instanceRep);
  std::printf("integrity:      %s\n", IntegrityWords(info));
  // Once stopped, the number is only a lower bound, and the wording says so.
  if (info.occurrencesStopped)
    std::printf("occurrences:    more than %d (numbering stopped)\n", info.occurrences);
  else
    std::printf("occurrences:    %d\n", info.occurrences);
}

// A document that cannot be opened ends with 1 and no report. After a successful opening the
// result is 0 whatever the integrity outcome says, since that is reported as data and not as a
// failure of the verb.
int RunInfo(const InfoOptions& options) {
  ZEMKovexParser parser;
  DocumentInfo info;
  // The library's trace lines (the certificate check's) only on request.
  if (!KovexOpenDocument(parser, options.file, info.status, options.trace)) return 1;
  ReadInfo(parser, info);
  if (options.json)
    PrintJson(options, info);
  else
    PrintText(options, info);
  return 0;
}
}  // namespace

// Runs before the command line is parsed. It only binds the options; the returned function does
// the work later, when their values are filled in.
KovexVerbRun KovexAttachInfoVerb(CLI::App& subcommand) {
  // The parser keeps references to these fields after this function has returned, so they cannot
  // be locals. The returned lambda holds a shared pointer and keeps them alive through parsing and
  // the run.
  auto options = std::make_shared<InfoOptions>();
  // Without FILE the parse itself fails, so RunInfo always has a path argument.
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.add_flag("--trace", options->trace, "Let the library's trace lines through to the standard error");
  subcommand.footer("Example:\n  kovex info sample.kovex\n"
                    "  Reports the status, schema version, sections, entity counts and integrity outcome.");
  return [options] { return RunInfo(*options); };
}
