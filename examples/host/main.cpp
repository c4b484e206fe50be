// A minimal host: constructs a parser and reads its schema version.
#include <cstdio>

#include "ZEMKovexParser.h"

int main() {
  ZEMKovexParser* parser = new ZEMKovexParser;
  unsigned short major = 0, minor = 0;
  parser->GetKovexSchemaVersion(major, minor);
  std::printf("%s %u.%u\n", parser->IsA(), major, minor);
  parser->Release();
  return 0;
}
