// The certificate check writes its trace lines while a document opens.
#include "KovexOpenDocument.h"

#include "KovexStatusText.h"

bool KovexOpenDocument(ZEMKovexParser& parser, const std::string& file, HRESULT& status, bool trace) {
  if (!trace) ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});
  status = parser.InitParsing(ZEMUnicodeString(file));
  if (KovexOpenSucceeded(status)) return true;
  KovexPrintError(file, "open", status);
  return false;
}

ZEMLightXmlElementItf* KovexRootReference(ZEMKovexParser& parser, const std::string& file) {
  ZEMLightXmlElementItf* root = nullptr;
  static_cast<void>(parser.GetProductStructureRootReference(&root));
  if (!root) KovexPrintError(file, "root reference", E_FAIL);
  return root;
}
