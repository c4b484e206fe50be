// The readers of number lists: decimal numbers separated by spaces, with a
// decimal comma accepted in tokens that hold no point.
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "ZEMKovexParser.h"

namespace {

const ZEMUnicodeString& Space() {
  static const ZEMUnicodeString space(" ");
  return space;
}
const ZEMUnicodeString& Point() {
  static const ZEMUnicodeString point(".");
  return point;
}
const ZEMUnicodeString& Comma() {
  static const ZEMUnicodeString comma(",");
  return comma;
}

enum class TokenOutcome {
  NothingRead,       // start 0 in a text without any space: nothing written
  Number,            // number holds the token's value
  LastWithoutNumber, // the token ran to the end of the text and held no number
  NoNumber,          // the token ended at a space and held no number
};

// The number of one token as a C scan reads it: a comma is the decimal mark
// in a token that holds no point.
bool ScanToken(const ZEMUnicodeString& text, int start, int length, double& number) {
  ZEMUnicodeString token = text.SubString(start, length);
  if (token.SearchSubString(Point()) < 0) token.ReplaceSubString(Comma(), Point());
  return token.ConvertToNum(&number, "%le") > 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plain decimal forms, read where they lie: optional blanks, a sign and
// a digit that does not open "0x", then what std::from_chars reads, which
// rounds exactly as the C scan does. Anything else (commas, hexadecimal,
// infinities, NaN, a leading point, values out of range) is left to the
// scan; false then.
bool ReadPlainNumber(const char* p, const char* end, double& number) {
  while (p < end && IsBlank(*p)) ++p;
  const char* digits = p;
  if (p < end && *p == '+')
    digits = ++p;  // from_chars takes no "+"; a second sign is no number
  else if (p < end && *p == '-')
    digits = p + 1;
  if (digits >= end || !IsDigit(*digits)) return false;
  if (*digits == '0' && digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X')) return false;
  if (std::memchr(p, ',', static_cast<size_t>(end - p))) return false;
  double value = 0;
  auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
  if (error != std::errc() || stop == p) return false;
  number = value;
  return true;
}

int FindSpace(const std::string& bytes, int from) {
  if (from < 0 || static_cast<size_t>(from) >= bytes.size()) return -1;
  const void* space = std::memchr(bytes.data() + from, ' ', bytes.size() - static_cast<size_t>(from));
  return space ? static_cast<int>(static_cast<const char*>(space) - bytes.data()) : -1;
}

// Reads the token at or after start, past any spaces; end receives the
// position of the space that ends it, or -1 when it runs to the end. The
// search and the reading stay inside the text whatever start is. A text of
// ASCII characters only is read in place (its positions are byte offsets);
// others go through character positions.
TokenOutcome ReadToken(const ZEMUnicodeString& text, int start, double& number, int& end) {
  if (start < 0) start = 0;
  const std::string& bytes = text.Utf8();
  const bool ascii = bytes.size() == static_cast<size_t>(text.GetLengthInChar());
  auto find = [&](int from) { return ascii ? FindSpace(bytes, from) : text.SearchSubString(Space(), from); };
  int space = find(start);
  if (start == 0 && space < 0) return TokenOutcome::NothingRead;
  while (space == start) space = find(++start);
  end = space;

  const int tokenEnd = space < 0 ? text.GetLengthInChar() : space;
  bool read;
  if (ascii && start < tokenEnd && ReadPlainNumber(bytes.data() + start, bytes.data() + tokenEnd, number))
    read = true;
  else
    read = ScanToken(text, start, tokenEnd - start, number);
  if (read) return TokenOutcome::Number;
  return space < 0 ? TokenOutcome::LastWithoutNumber : TokenOutcome::NoNumber;
}

}  // namespace

HRESULT ZEMKovexParser::ReadFloatToken(const ZEMUnicodeString& text, int start, float* value, int& end) {
  if (!value) return E_FAIL;
  double number = 0;
  switch (ReadToken(text, start, number, end)) {
    case TokenOutcome::NothingRead:
      return S_OK;
    case TokenOutcome::Number:
      *value = static_cast<float>(number);
      return S_OK;
    case TokenOutcome::LastWithoutNumber:
      *value = 0;
      return S_OK;
    case TokenOutcome::NoNumber:
      break;
  }
  return E_FAIL;
}

HRESULT ZEMKovexParser::ReadDoubleToken(const ZEMUnicodeString& text, int start, double* value, int& end) {
  if (!value) return E_FAIL;
  double number = 0;
  switch (ReadToken(text, start, number, end)) {
    case TokenOutcome::NothingRead:
    case TokenOutcome::LastWithoutNumber:
      return S_OK;
    case TokenOutcome::Number:
      *value = number;
      return S_OK;
    case TokenOutcome::NoNumber:
      break;
  }
  return E_FAIL;
}
