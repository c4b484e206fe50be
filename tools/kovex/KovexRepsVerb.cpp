// kovex reps FILE [--json]: every ReferenceRep of the product structure, in
// document order, with the document type and size of its representation,
// or the status that refused it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexParser.h"

namespace {
// The listing is built in two passes: RunReps walks the children of the product structure and
// turns each ReferenceRep into a RepLine, then PrintJson or PrintText prints the collected lines.
// Describe has the parser produce each representation in full just to learn its size, status and
// document type, and keeps none of the bytes. A representation that fails becomes a line of its
// own and does not stop the walk.
struct RepsOptions {
  std::string file;
  bool json = false;
};

// Either size or the pair status and detail is meaningful: the printers show the size when status
// is S_OK, and the failure otherwise.
struct RepLine {
  int id = -1;
  std::string name;
  HRESULT status = S_OK;
  std::string docType;
  unsigned int size = 0;
  std::string detail;  // why it failed
};

const ZEMUnicodeString kReferenceRepTag("ReferenceRep");

RepLine Describe(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep) {
  RepLine line;
  ZEMUnicodeString name, docType;
  // The statuses of these two calls are dropped: an id or name that is not filled in keeps its
  // default, -1 or empty, and the line is still listed.
  static_cast<void>(parser.GetEntityLocalID(referenceRep, line.id));
  static_cast<void>(parser.GetEntityName(referenceRep, name));
  line.name = name.Utf8();
  char* buffer = nullptr;
  line.status = parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, line.size, docType);
  // Only the length is wanted, so the bytes go at once. The pointer starts as null, which
  // std::free accepts, so this also holds after a failure that gave no buffer.
  std::free(buffer);
  if (line.status != S_OK) {
    // The call may have touched the size before failing; zero keeps a stale length out of the
    // line.
    line.size = 0;
    // The parser holds the detail of its last failure only, so it is read before the next element
    // is described.
    line.detail = KovexFailureDetail(parser);
  }
  line.docType = docType.Utf8();
  return line;
}

void PrintJson(const RepsOptions& options, const std::vector<RepLine>& lines) {
  nlohmann::ordered_json reps = nlohmann::ordered_json::array();
  for (const RepLine& line : lines) {
    nlohmann::ordered_json item = {{"id", line.id}, {"name", line.name}};
    // A default-constructed JSON value is null, so a missing document type appears as null and not
    // as an empty string.
    item["docType"] = line.docType.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(line.docType);
    if (line.status == S_OK)
      item["size"] = line.size;
    else
    {
      item["status"] = KovexStatusJson(line.status);
      item["detail"] = line.detail;
    }
    reps.push_back(item);
  }
  nlohmann::ordered_json out;
  out["file"] = options.file;
  out["reps"] = reps;
  KovexPrintJson(out);
}

void PrintText(const std::vector<RepLine>& lines) {
  for (const RepLine& line : lines) {
    std::string type = line.docType.empty() ? "(no document type)" : line.docType;
    if (line.status == S_OK)
      std::printf("%s [%d] %s %u bytes\n", line.name.c_str(), line.id, type.c_str(), line.size);
    else
      std::printf("%s [%d] %s failed: %s\n", line.name.c_str(), line.id, type.c_str(),
                  KovexStatusCause(line.status, line.detail).c_str());
  }
}

int RunReps(const RepsOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  ZEMLightXmlElementItf* structure = nullptr;
  static_cast<void>(parser.GetProductStructureNode(&structure));
  std::vector<RepLine> lines;
  // GetNextChild moves position on, and a null position ends the loop. Without a product structure
  // the loop does not start and the list is printed empty.
  for (ZEMXmlPosition position = structure ? structure->GetFirstChildPosition() : nullptr; position;) {
    ZEMLightXmlElementItf* child = structure->GetNextChild(position);
    if (child && child->GetTag() == kReferenceRepTag) lines.push_back(Describe(parser, child));
  }
  if (options.json)
    PrintJson(options, lines);
  else
    PrintText(lines);
  // Refused representations are part of the listing, so the exit code is 0 even when some lines
  // carry a failure.
  return 0;
}
}  // namespace

KovexVerbRun KovexAttachRepsVerb(CLI::App& subcommand) {
  auto options = std::make_shared<RepsOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_flag("--json", options->json, "Print the list as JSON");
  subcommand.footer("Example:\n  kovex reps sample.kovex\n"
                    "  Lists every ReferenceRep with the document type and size of its representation.");
  return [options] { return RunReps(*options); };
}
