/*
 * Decodes Base64 text into a malloc block that the caller must release with free. It drops blanks
 * and line breaks, sizes the output from the symbol count and padding, then turns each four
 * symbols into up to three bytes. The outputs stay null and zero until the whole text has decoded,
 * and a bad symbol frees the block.
 */
#include "ZEMCodePage.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int DecodeChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
bool IsSkipped(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

HRESULT ZEMCodePage::ConvertFromBase64(const char* text, unsigned char*& buffer, unsigned int& length) {
  buffer = nullptr;
  length = 0;
  if (!text) return E_INVALIDARG;

  std::string symbols;
  symbols.reserve(std::strlen(text));
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (!IsSkipped(*p)) symbols.push_back(static_cast<char>(*p));
  // Empty or blank text succeeds with a null buffer.
  if (symbols.empty()) return S_OK;
  // Also ensures at least four symbols, which the look at the last two relies on.
  if (symbols.size() % 4 != 0 || symbols.size() / 4 * 3 > 0xFFFFFFFFu) return E_INVALIDARG;

  size_t padding = 0;
  if (symbols.back() == '=') padding = symbols[symbols.size() - 2] == '=' ? 2 : 1;
  size_t decodedSize = symbols.size() / 4 * 3 - padding;
  unsigned char* out = static_cast<unsigned char*>(std::malloc(decodedSize ? decodedSize : 1));
  if (!out) return E_OUTOFMEMORY;

  size_t written = 0;
  for (size_t i = 0; i < symbols.size(); i += 4) {
    bool last = i + 4 == symbols.size();
    int v[4];
    for (int k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(symbols[i + static_cast<size_t>(k)]);
      // A '=' elsewhere decodes to -1 and is refused: "T===" has padding 2, so its second symbol
      // fails.
      bool padded = last && c == '=' && k >= 4 - static_cast<int>(padding);
      v[k] = padded ? 0 : DecodeChar(c);
      if (v[k] < 0) {
        std::free(out);
        return E_INVALIDARG;
      }
    }
    unsigned triple = (unsigned)v[0] << 18 | (unsigned)v[1] << 12 | (unsigned)v[2] << 6 | (unsigned)v[3];
    // "TWE=" gives 0x4D6100 and keeps two bytes; "TWF=" gives 0x4D6140, whose low byte is not
    // zero, and is refused.
    size_t keep = last ? 3 - padding : 3;
    // Bits that the padding leaves unused must be zero (canonical encoding).
    if (last && ((padding == 1 && (triple & 0xFF)) || (padding == 2 && (triple & 0xFFFF)))) {
      std::free(out);
      return E_INVALIDARG;
    }
    unsigned char bytes[3] = {static_cast<unsigned char>(triple >> 16), static_cast<unsigned char>(triple >> 8),
                              static_cast<unsigned char>(triple)};
    std::memcpy(out + written, bytes, keep);
    written += keep;
  }
  buffer = out;
  length = static_cast<unsigned int>(written);
  return S_OK;
}
