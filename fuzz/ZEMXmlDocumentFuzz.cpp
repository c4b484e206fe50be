// Fuzz target: an XML text parsed by our XML layer, opened as a Kovex
// document from its element form and walked through every Get operation.
#include <cstddef>
#include <cstdint>

#include "ZEMFuzzWalk.h"
#include "ZEMLightXmlElementFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMLightXmlElementItf* root = nullptr;
  if (FAILED(ZEMLightXmlParse(data, size, root))) return 0;
  ZEMKovexParser* parser = new ZEMKovexParser;
  static_cast<void>(parser->InitParsing(root));
  ZEMFuzzWalkParser(*parser);
  parser->Release();
  return 0;
}
