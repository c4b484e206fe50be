// The certificate check writes its trace lines while a document opens.
#include "KovexOpenDocument.h"

#include <sys/stat.h>

#include "KovexStatusText.h"

// Opens a verb's input, checks its output against it and fetches the root reference, printing the
// error line on refusal so that the caller need only stop.
bool KovexOpenDocument(ZEMKovexParser& parser, const std::string& file, HRESULT& status, bool trace) {
  // Set before InitParsing, which writes the lines, and not reset here afterwards.
  if (!trace) ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});
  status = parser.InitParsing(ZEMUnicodeString(file));
  if (KovexOpenSucceeded(status)) return true;
  KovexPrintError(file, "open", status, KovexFailureDetail(parser));
  return false;
}

bool KovexOutputIsInput(const std::string& input, const std::string& output) {
  struct stat in, out;
  // An output that does not exist yet fails stat and so passes without a message.
  if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return false;
  // Device and inode together identify a file, so links to the input match too.
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
  KovexPrintFailure(output, "write", "it is the input " + input + "; choose another output");
  return true;
}

ZEMLightXmlElementItf* KovexRootReference(ZEMKovexParser& parser, const std::string& file) {
  ZEMLightXmlElementItf* root = nullptr;
  static_cast<void>(parser.GetProductStructureRootReference(&root));
  if (!root) KovexPrintFailure(file, "root reference", "the product structure has no Reference3D of its root id");
  return root;
}
