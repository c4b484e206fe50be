// An archive's bytes, written to a file and opened by path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ZEMFileUtilities.h"
#include "ZEMFuzzWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMUnicodeString directory, path;
  ZEMGetTempDirectory(directory);
  if (FAILED(ZEMCreateTempFile(directory, "zem-fuzz-", ".kovex", path))) return 0;
  if (std::FILE* file = std::fopen(path.ConvertToChar(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ZEMKovexParser* parser = new ZEMKovexParser;
    static_cast<void>(parser->InitParsing(path));
    ZEMFuzzWalkParser(*parser);
    parser->Release();
  }
  ZEMDeleteFile(path);
  return 0;
}
