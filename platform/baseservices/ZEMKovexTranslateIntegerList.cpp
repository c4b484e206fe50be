// Lists of sub-element identifiers: whole numbers separated by blanks or commas.
#include <charconv>
#include <string_view>
#include <vector>

#include "ZEMKovexLightTranslatorServices.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

// One token, whole: an optional sign and decimal digits, within the range of int.
bool ReadInteger(std::string_view token, int& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty() || token.front() == '+') return false;
  const char* end = token.data() + token.size();
  auto [stop, error] = std::from_chars(token.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

// Reads every token before appending any, so that a bad list leaves values alone.
HRESULT ZEMKovexLightTranslatorServices::TranslateIntegerList(const ZEMUnicodeString& text, ZEMRawCollint& values) {
  const std::string& bytes = text.Utf8();
  std::vector<int> read;
  size_t at = 0;
  while (at < bytes.size()) {
    while (at < bytes.size() && IsSeparator(bytes[at])) ++at;
    size_t start = at;
    while (at < bytes.size() && !IsSeparator(bytes[at])) ++at;
    if (start == at) break;
    int value = 0;
    if (!ReadInteger(std::string_view(bytes).substr(start, at - start), value)) return E_FAIL;
    read.push_back(value);
  }
  if (read.empty()) return S_FALSE;
  for (int value : read) values.Append(value);
  return S_OK;
}
