// The readers of number lists: decimal numbers separated by spaces, with a
// decimal comma accepted in tokens that hold no point.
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

// Reads the token at or after start, past any spaces; end receives the
// position of the space that ends it, or -1 when it runs to the end. The
// search and the copy stay inside the text whatever start is.
TokenOutcome ReadToken(const ZEMUnicodeString& text, int start, double& number, int& end) {
  if (start < 0) start = 0;
  int space = text.SearchSubString(Space(), start);
  if (start == 0 && space < 0) return TokenOutcome::NothingRead;
  while (space == start) space = text.SearchSubString(Space(), ++start);
  end = space;

  const int tokenEnd = space < 0 ? text.GetLengthInChar() : space;
  ZEMUnicodeString token = text.SubString(start, tokenEnd - start);
  if (token.SearchSubString(Point()) < 0) token.ReplaceSubString(Comma(), Point());
  if (token.ConvertToNum(&number, "%le") > 0) return TokenOutcome::Number;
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
