// kovex view FILE -o PAGE.html | --serve [--port N]: the product in a web
// page of its own, three.js and the product inside, that opens offline in a
// browser; or that page served on this machine's loopback address.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "KovexGltfExport.h"
#include "KovexOpenDocument.h"
#include "KovexPageServer.h"
#include "KovexStatusText.h"
#include "KovexVerb.h"
#include "KovexViewerPage.h"

namespace {

// Turns a document into a single HTML page by exporting it as a glTF binary in memory, encoding
// that as base64 and putting it where this marker stands in the page template. RunView checks the
// template and the choice of output before opening the document, then either writes the page to a
// file or hands it to KovexServePage. The marker has to match the template's text exactly, since
// KovexViewerPage finds the place by searching for it.
constexpr char kPlaceholder[] = "@KOVEX_MODEL_BASE64@";

struct ViewVerbOptions {
  std::string file;
  std::string out;
  bool serve = false;
  int port = 8642;
  KovexExportOptions exporting;
};

// Called back by the server with the options RunView passed as context. The port is the callback's
// argument rather than options->port, which may be 0 for any free port. The flush shows the
// address at once even when output is piped.
void PrintServing(int port, void* context) {
  const auto* options = static_cast<const ViewVerbOptions*>(context);
  std::printf("Serving %s at http://127.0.0.1:%d/ (Ctrl-C stops)\n", options->file.c_str(), port);
  std::fflush(stdout);
}

int RunView(ViewVerbOptions& options) {
  if (KovexViewerPageTemplate().empty()) {
    std::fprintf(stderr,
                 "kovex: this kovex was built without the viewer page (node and npm were missing, or "
                 "ZEM_VIEWER_PAGE was off, when it was built)\n");
    return 1;
  }
  // True when both or neither are given: with no -o and no --serve it compares true with true,
  // with both it compares false with false. Exactly one must be chosen.
  if (options.out.empty() == !options.serve) {
    std::fprintf(stderr, "kovex: view needs either -o PAGE.html or --serve\n");
    return 2;
  }
  ZEMKovexParser parser;
  HRESULT status = S_OK;
  if (!KovexOpenDocument(parser, options.file, status)) return 1;
  if (!KovexRootReference(parser, options.file)) return 1;
  // Checked before the export, because opening the output truncates it and would destroy a
  // document given as its own output.
  if (!options.serve && KovexOutputIsInput(options.file, options.out)) return 1;
  // The page applies the document's views itself, from the views the export
  // lists; the glTF keeps every occurrence as modelled.
  options.exporting.applyDefaultView = false;
  std::ostringstream glb;
  KovexExportResult result;
  if (!KovexExportGlb(parser, options.exporting, glb, result)) {
    KovexPrintFailure(options.file, "export", result.error + ", no page");
    return 1;
  }
  const std::string page = KovexViewerPage(glb.view());
  if (options.serve) {
    std::string error;
    if (!KovexServePage(page, options.port, PrintServing, &options, error)) {
      std::fprintf(stderr, "kovex: %s\n", error.c_str());
      return 1;
    }
    std::printf("Stopped.\n");
    return 0;
  }
  std::ofstream file(options.out, std::ios::binary | std::ios::trunc);
  if (!file) {
    KovexPrintFailure(options.out, "write", KovexSystemError(errno));
    return 1;
  }
  file.write(page.data(), static_cast<std::streamsize>(page.size()));
  // Closing flushes the last buffered bytes, so a disk that fills up late is seen by the test
  // below.
  file.close();
  if (!file) {
    // Saved first, because std::remove may change errno. The partial page is removed so that it
    // cannot pass for a finished one.
    int error = errno;
    std::remove(options.out.c_str());
    KovexPrintFailure(options.out, "write", KovexSystemError(error));
    return 1;
  }
  std::printf("%s: %lld occurrences, %d meshes, %zu bytes; open it in a web browser\n", options.out.c_str(),
              result.occurrences, result.meshes, page.size());
  return 0;
}

}  // namespace

std::string KovexBase64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes of 0x80 and above from being sign-extended into the other bits. "Man"
    // is 0x4D616E, whose six-bit groups 19, 22, 5 and 46 give "TWFu".
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kDigits[(value >> shift) & 63];
  }
  // One byte left gives two digits and "==", two give three digits and "=": "M" becomes "TQ==" and
  // "Ma" becomes "TWE=".
  if (size_t rest = bytes.size() - i) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kDigits[(value >> 18) & 63];
    text += kDigits[(value >> 12) & 63];
    text += rest == 2 ? kDigits[(value >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string KovexViewerPage(std::string_view glb) {
  std::string_view page = KovexViewerPageTemplate();
  size_t at = page.find(kPlaceholder);
  // An empty template also ends here, as the search finds nothing in it.
  if (at == std::string_view::npos) return {};
  std::string out;
  std::string model = KovexBase64(glb);
  out.reserve(page.size() + model.size());
  // sizeof counts the terminating zero of the marker, hence the - 1.
  out.append(page.substr(0, at)).append(model).append(page.substr(at + sizeof kPlaceholder - 1));
  return out;
}

KovexVerbRun KovexAttachViewVerb(CLI::App& subcommand) {
  // Shared with the returned runner, because the options are filled in by the parse that comes
  // after this function returns.
  auto options = std::make_shared<ViewVerbOptions>();
  subcommand.add_option("FILE", options->file, "Kovex archive or document")->required();
  auto* out = subcommand.add_option("-o,--output", options->out, "Web page to write (.html)");
  auto* serve = subcommand.add_flag("--serve", options->serve, "Serve the page on 127.0.0.1 until Ctrl-C instead");
  out->excludes(serve);
  subcommand.add_option("--port", options->port, "Port to serve on with --serve (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->needs(serve)
      ->capture_default_str();
  subcommand.add_option("--max-occurrences", options->exporting.maxOccurrences,
                        "Refuse trees of more occurrences than this")
      ->check(CLI::PositiveNumber);
  subcommand.footer("Examples:\n  kovex view product.kovex -o product.html\n"
                    "  Writes one HTML file holding the product and the viewer; it opens offline in any current\n"
                    "  browser and can be sent as it is.\n"
                    "  kovex view product.kovex --serve --port 8642\n"
                    "  Serves the same page at http://127.0.0.1:8642/ until Ctrl-C.");
  return [options] { return RunView(*options); };
}
