/*
 * Parses numbers from text with from_chars, which does not depend on the locale. Single values are
 * trimmed and must then fill the whole text; ZEMVizNumberList walks blank-separated tokens, with
 * NextToken finding one and NextReal or NextIndex stepping past it once it has parsed.
 */
#include "ZEMVizNumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars takes no leading "+"; a written "+1.5" is still a number.
std::string_view WithoutPlus(std::string_view token) {
  if (token.size() > 1 && token.front() == '+') token.remove_prefix(1);
  return token;
}

bool ParseReal(std::string_view token, double& value) {
  token = WithoutPlus(token);
  if (token.empty()) return false;
  std::string commaRead;
  // A comma serves as decimal sign only where no point is written: "1,5" reads as 1.5, while
  // "1.234,5" stops at the comma and "1,2,3" at its second one, so both fail.
  if (token.find('.') == std::string_view::npos && token.find(',') != std::string_view::npos) {
    commaRead.assign(token);
    for (char& c : commaRead)
      if (c == ',') c = '.';
    token = commaRead;
  }
  double read = 0.0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), read);
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(read)) return false;
  value = read;
  return true;
}

bool ParseUnsigned(std::string_view token, uint32_t& value) {
  token = WithoutPlus(token);
  uint32_t read = 0;
  // For an unsigned type from_chars accepts no minus sign, and it reports values above 4294967295
  // as out of range.
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), read);
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return false;
  value = read;
  return true;
}
}  // namespace

bool ZEMVizReadReal(std::string_view text, double& value) { return ParseReal(Trim(text), value); }

bool ZEMVizReadUnsigned(std::string_view text, uint32_t& value) { return ParseUnsigned(Trim(text), value); }

bool ZEMVizNumberList::NextToken(std::string_view& token) {
  size_t start = _Next;
  while (start < _Text.size() && IsBlank(_Text[start])) ++start;
  if (start == _Text.size()) {
    _Next = start;
    return false;
  }
  size_t end = start;
  while (end < _Text.size() && !IsBlank(_Text[end])) ++end;
  token = _Text.substr(start, end - start);
  // Left at the token's start, not its end, so a token that fails to parse is not consumed.
  _Next = start;
  return true;
}

int ZEMVizNumberList::NextReal(float& value) {
  std::string_view token;
  if (!NextToken(token)) return 0;
  double read = 0.0;
  // The bound lies just under the largest float, so the cast below cannot overflow.
  if (!ParseReal(token, read) || std::fabs(read) > 3.4e38) return -1;
  value = static_cast<float>(read);
  _Next += token.size();
  return 1;
}

int ZEMVizNumberList::NextIndex(uint32_t& value) {
  std::string_view token;
  if (!NextToken(token)) return 0;
  if (!ParseUnsigned(token, value)) return -1;
  _Next += token.size();
  return 1;
}
