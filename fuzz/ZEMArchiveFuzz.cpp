// Fuzz target: an archive's bytes, written to a file, opened by path and
// walked through every Get operation.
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
  std::FILE* file = std::fopen(path.ConvertToChar(), "wb");
  // An empty input makes an empty file; fwrite is given no null pointer.
  bool written = file && (size == 0 || std::fwrite(data, 1, size, file) == size);
  if (file && std::fclose(file) != 0) written = false;
  if (written) {
    ZEMFuzzOpenAndWalk(path);
  }
  ZEMDeleteFile(path);
  return 0;
}
