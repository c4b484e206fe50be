// kovex rep FILE ID -o OUT [--json]: writes the bytes of the representation
// of ReferenceRep ID (decoded, converted to Lumo, or as stored) to OUT and
// prints its document type and size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "KovexAtomicFile.h"
#include "KovexJsonOutput.h"
#include "KovexOpenDocument.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "ZEMKovexParser.h"

namespace {
// The verb runs in a straight line from arguments to a file on disk. The attach function binds the
// command line to a shared options object, and the callback it returns hands that object to
// RunRep. RunRep opens the document, finds the element, has the parser produce the bytes and
// writes them, and only then prints its report, so a printed report means the output was written.
// Each failing step returns 1 before the later ones run.
struct RepOptions {
  std::string file;
  int id = 0;
  std::string out;
  bool json = false;
};

int RunRep(const RepOptions& options) {
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  ZEMLightXmlElementItf* referenceRep = nullptr;
  status = parser.GetReferenceRepFromLocalID(options.id, &referenceRep);
  // A lookup may succeed and still give no element. That case is passed on as E_FAIL, for which
  // KovexPrintError prints the detail alone, without status words.
  if (FAILED(status) || !referenceRep) {
    KovexPrintError(options.file, "ReferenceRep " + std::to_string(options.id), FAILED(status) ? status : E_FAIL,
                    "no ReferenceRep has that id");
    return 1;
  }

  char* buffer = nullptr;
  unsigned int length = 0;
  ZEMUnicodeString docType;
  status = parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType);
  // Ownership is taken before the status is checked, so the buffer is freed on every return below.
  // It must go back through std::free, not delete.
  std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
  // Any answer but S_OK counts as a failure, success codes such as S_FALSE included.
  if (status != S_OK) {
    KovexPrintError(options.file, "representation of ReferenceRep " + std::to_string(options.id), status,
                    KovexFailureDetail(parser));
    return 1;
  }
  // This has to come before the write, while the input document is still untouched.
  if (KovexOutputIsInput(options.file, options.out)) return 1;
  // Written under a temporary name and renamed: a failed write leaves nothing.
  std::string error;
  if (!KovexWriteFileWhole(options.out, buffer, length, error)) {
    KovexPrintFailure(options.out, "write", error);
    return 1;
  }

  if (options.json) {
    nlohmann::ordered_json out;
    out["file"] = options.file;
    out["id"] = options.id;
    out["docType"] = docType.Utf8();
    out["size"] = length;
    out["output"] = options.out;
    KovexPrintJson(out);
  } else {
    std::printf("%s %u bytes -> %s\n", docType.IsEmpty() ? "(no document type)" : docType.ConvertToChar(), length,
                options.out.c_str());
  }
  return 0;
}
}  // namespace

KovexVerbRun KovexAttachRepVerb(CLI::App& subcommand) {
  // CLI11 fills these fields after this function has returned, so they live on the heap and the
  // callback shares their ownership.
  auto options = std::make_shared<RepOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  subcommand.add_option("ID", options->id, "Identifier of the ReferenceRep")->required();
  subcommand.add_option("-o,--output", options->out, "File receiving the representation's bytes")->required();
  subcommand.add_flag("--json", options->json, "Print the report as JSON");
  subcommand.footer("Example:\n  kovex rep sample.kovex 7 -o housing.lumo\n"
                    "  Writes the housing's mesh, converted to Lumo, to housing.lumo.");
  return [options] { return RunRep(*options); };
}
