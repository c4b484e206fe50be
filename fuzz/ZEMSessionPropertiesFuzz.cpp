// Fuzz target: an XML text whose document element is handed to the
// session-properties component, which applies it to a selected viewer.
#include <cstddef>
#include <cstdint>

#include "ZEMFuzzWalk.h"
#include "ZEMLightXmlElementFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMLightXmlElementItf* root = nullptr;
  if (FAILED(ZEMLightXmlParse(data, size, root))) return 0;
  ZEMFuzzApplySessionProperties(root);
  delete root;
  return 0;
}
