#include "ZEMFuzzWalk.h"

void ZEMFuzzWalkParser(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* node = nullptr;
  parser.GetKovexRootNode(&node);
  parser.GetDefaultSessionPropertiesNode(&node);
  parser.GetDefaultViewNode(&node);
  parser.GetGraphicMaterialSetNode(&node);
  parser.GetProductStructureRootReference(&node);
  parser.GetSpecificExtensionSetNode(&node);
  unsigned short major = 0, minor = 0;
  parser.GetKovexSchemaVersion(major, minor);
  ZEMUnicodeString path;
  parser.GetFilePath(path);
}
