// Fuzz target: any text given to the Base64 decoder, and any bytes, encoded
// here, decoded back to themselves; image headers read from both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZEMCodePage.h"
#include "ZEMPixelImage.h"

namespace {
void Check(bool promise) {
  if (!promise) __builtin_trap();
}

// Standard Base64 with padding, wrapped every 76 characters as XML texts are.
std::string Encode(const uint8_t* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < size; i += 3) {
    uint32_t triple = uint32_t(data[i]) << 16;
    if (i + 1 < size) triple |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < size) triple |= data[i + 2];
    text += kAlphabet[triple >> 18 & 63];
    text += kAlphabet[triple >> 12 & 63];
    text += i + 1 < size ? kAlphabet[triple >> 6 & 63] : '=';
    text += i + 2 < size ? kAlphabet[triple & 63] : '=';
    if (i % 57 == 54) text += '\n';
  }
  return text;
}

void ReadImage(const unsigned char* bytes, size_t size) {
  auto* image = new ZEMPixelImage("fuzz", bytes, size);
  Check(image->GetEncodedBytes().size() == size);
  image->Release();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL for the decoder
  unsigned char* buffer = nullptr;
  unsigned int length = 0;
  HRESULT status = ZEMCodePage::ConvertFromBase64(text.c_str(), buffer, length);
  if (SUCCEEDED(status)) {
    Check(length <= std::strlen(text.c_str()) / 4 * 3 && (length == 0 || buffer));
    if (buffer) ReadImage(buffer, length);
  } else {
    Check(!buffer && length == 0);
  }
  std::free(buffer);

  std::string encoded = Encode(data, size);
  buffer = nullptr;
  Check(ZEMCodePage::ConvertFromBase64(encoded.c_str(), buffer, length) == S_OK);
  Check(length == size && (size == 0 || std::memcmp(buffer, data, size) == 0));
  std::free(buffer);
  ReadImage(data, size);
  return 0;
}
