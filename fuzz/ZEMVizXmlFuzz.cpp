// Fuzz target: an XML text read as an XML representation (meshes, faces,
// materials) into a scene representation, which is then written as a Lumo
// block that must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZEMLightXmlElementFactory.h"
#include "ZEMReadLumo.h"
#include "ZEMReadXML.h"
#include "ZEMWriteLumo.h"

namespace {
void Check(bool promise) {
  if (!promise) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMLightXmlElementItf* root = nullptr;
  if (FAILED(ZEMLightXmlParse(data, size, root))) return 0;
  ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
  ZEMRep* rep = nullptr;
  HRESULT status = ZEMReadXML(*root, options, rep);
  if (SUCCEEDED(status)) {
    Check(rep != nullptr);
    char* block = nullptr;
    int length = 0;
    if (ZEMWriteLumo(rep, block, length, ZEMSettingLumoAll, nullptr, 1) == 0) {
      ZEMLumoScene scene;
      Check(ZEMReadLumo(block, static_cast<size_t>(length), scene) == S_OK);
      std::free(block);
    }
    rep->Destroy();
  } else {
    Check(rep == nullptr);
  }
  delete root;
  return 0;
}
