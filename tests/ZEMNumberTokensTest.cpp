// The readers of space-separated number lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <limits>

#include "ZEMKovexParser.h"

// Reaches the parser's number list readers.
struct ZEMKovexNumberTokensPeer {
  static HRESULT ReadFloat(const ZEMUnicodeString& text, int start, float* value, int& end) {
    return ZEMKovexParser::ReadFloatToken(text, start, value, end);
  }
  static HRESULT ReadDouble(const ZEMUnicodeString& text, int start, double* value, int& end) {
    return ZEMKovexParser::ReadDoubleToken(text, start, value, end);
  }
};

namespace {

using Peer = ZEMKovexNumberTokensPeer;

constexpr double kUntouched = 7.0;
constexpr int kEndUntouched = 99;

struct TokenCase {
  const char* text;
  int start;
  HRESULT status;
  double doubleValue;  // kUntouched when the double reader writes nothing
  float floatValue;
  int end;
};

// Last tokens without a number leave the double alone but give the float 0.
const TokenCase kTokenCases[] = {
    {"1 0 0", 0, S_OK, 1, 1, 1},
    {"1 0 0", 2, S_OK, 0, 0, 3},
    {"1 0 -30", 4, S_OK, -30, -30, -1},
    {"  1.5   2", 0, S_OK, 1.5, 1.5f, 5},
    {"  1.5   2", 6, S_OK, 2, 2, -1},
    {"1,5 2,25", 0, S_OK, 1.5, 1.5f, 3},
    {"1,5 2,25", 4, S_OK, 2.25, 2.25f, -1},
    {"1,5.2 3", 0, S_OK, 1, 1, 5},
    {"-2.5e3 +7", 0, S_OK, -2500, -2500, 6},
    {"abc 1", 0, E_FAIL, kUntouched, static_cast<float>(kUntouched), 3},
    {"1  abc  2", 2, E_FAIL, kUntouched, static_cast<float>(kUntouched), 6},
    {"1 abc", 2, S_OK, kUntouched, 0, -1},
    {"3 4 ", 4, S_OK, kUntouched, 0, -1},
    {"42", 0, S_OK, kUntouched, static_cast<float>(kUntouched), kEndUntouched},
    {"", 0, S_OK, kUntouched, static_cast<float>(kUntouched), kEndUntouched},
    {"42", 1, S_OK, 2, 2, -1},
    {"1 2", 3, S_OK, kUntouched, 0, -1},
    {"1 2", 10, S_OK, kUntouched, 0, -1},
    {"1 2", -4, S_OK, 1, 1, 1},
};

}  // namespace

// Both readers over the token table: spaces, decimal commas, last tokens, starts.
TEST(NumberTokens, ReadsTheTokenTable) {
  for (const TokenCase& c : kTokenCases) {
    ZEMUnicodeString text(c.text);
    double d = kUntouched;
    int end = kEndUntouched;
    EXPECT_EQ(Peer::ReadDouble(text, c.start, &d, end), c.status) << '"' << c.text << "\" from " << c.start;
    EXPECT_EQ(d, c.doubleValue) << '"' << c.text << "\" from " << c.start;
    EXPECT_EQ(end, c.end) << '"' << c.text << "\" from " << c.start;

    float f = static_cast<float>(kUntouched);
    end = kEndUntouched;
    EXPECT_EQ(Peer::ReadFloat(text, c.start, &f, end), c.status) << '"' << c.text << "\" from " << c.start;
    EXPECT_EQ(f, c.floatValue) << '"' << c.text << "\" from " << c.start;
    EXPECT_EQ(end, c.end) << '"' << c.text << "\" from " << c.start;
  }
}

// A start at or past the end reads an empty last token and nothing outside the text.
TEST(NumberTokens, StartPastTheEndStaysInsideTheText) {
  ZEMUnicodeString text("1 2");
  for (int start : {3, 4, 5, 1000, std::numeric_limits<int>::max()}) {
    double d = kUntouched;
    int end = kEndUntouched;
    EXPECT_EQ(Peer::ReadDouble(text, start, &d, end), S_OK) << start;
    EXPECT_EQ(d, kUntouched) << start;
    EXPECT_EQ(end, -1) << start;
    float f = 5;
    EXPECT_EQ(Peer::ReadFloat(text, start, &f, end), S_OK) << start;
    EXPECT_EQ(f, 0.0f) << start;
  }
}

// The float reader rounds the double the "%le" scan gives, not the decimal text.
TEST(NumberTokens, FloatIsTheDoubleRoundedToNearest) {
  struct Case {
    const char* text;
    double scanned;
  };
  // The second text lies just above the midpoint of 1 and the next float,
  // but its nearest double is the midpoint itself, which rounds to even (1).
  const Case cases[] = {{"0.1", 0.1}, {"1.0000000596046447753906251", 1.0000000596046447753906250}, {"1e-50", 1e-50}};
  for (const Case& c : cases) {
    ZEMUnicodeString text = ZEMUnicodeString(c.text) + " 0";
    float f = 5;
    double d = 5;
    int end = 0;
    ASSERT_EQ(Peer::ReadFloat(text, 0, &f, end), S_OK) << c.text;
    ASSERT_EQ(Peer::ReadDouble(text, 0, &d, end), S_OK) << c.text;
    EXPECT_EQ(d, c.scanned) << c.text;
    EXPECT_EQ(f, static_cast<float>(c.scanned)) << c.text;
  }
  float one = 0;
  int end = 0;
  ASSERT_EQ(Peer::ReadFloat("1.0000000596046447753906251 0", 0, &one, end), S_OK);
  EXPECT_EQ(one, 1.0f);

  float huge = 0;
  ASSERT_EQ(Peer::ReadFloat("1e300 0", 0, &huge, end), S_OK);
  EXPECT_TRUE(std::isinf(huge));
}

// Reading on after the last token starts again at position 0.
TEST(NumberTokens, ReadingPastTheLastTokenRepeatsTheText) {
  ZEMUnicodeString text("1 2");
  double read[5] = {};
  int end = -1;
  for (double& value : read) ASSERT_EQ(Peer::ReadDouble(text, end + 1, &value, end), S_OK);
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], 2);
  EXPECT_EQ(read[2], 1);
  EXPECT_EQ(read[3], 2);
  EXPECT_EQ(read[4], 1);
}

// A null value pointer is refused before anything is read or written.
TEST(NumberTokens, NullValueIsRefused) {
  int end = kEndUntouched;
  EXPECT_EQ(Peer::ReadDouble("1 2", 0, nullptr, end), E_FAIL);
  EXPECT_EQ(Peer::ReadFloat("1 2", 0, nullptr, end), E_FAIL);
  EXPECT_EQ(end, kEndUntouched);
}

namespace {

// What the readers must give for one token: the C scan of the token, a comma
// read as the point when the token holds none.
bool ScannedToken(std::string token, double& value) {
  if (token.find('.') == std::string::npos)
    for (char& c : token)
      if (c == ',') c = '.';
  return ZEMUnicodeString(token.c_str()).ConvertToNum(&value, "%le") > 0;
}

// Both readers on "token 9", compared bit for bit with the scan.
void ExpectReadAsScanned(const std::string& token) {
  double wanted = kUntouched;
  const bool number = ScannedToken(token, wanted);
  ZEMUnicodeString text((token + " 9").c_str());
  double d = kUntouched;
  int end = kEndUntouched;
  const HRESULT status = Peer::ReadDouble(text, 0, &d, end);
  EXPECT_EQ(status, number ? S_OK : E_FAIL) << '"' << token << '"';
  EXPECT_EQ(std::memcmp(&d, &wanted, sizeof d), 0) << '"' << token << "\" " << d << " vs " << wanted;
  float f = static_cast<float>(kUntouched);
  EXPECT_EQ(Peer::ReadFloat(text, 0, &f, end), status) << '"' << token << '"';
  const float wantedFloat = static_cast<float>(wanted);
  EXPECT_EQ(std::memcmp(&f, &wantedFloat, sizeof f), 0) << '"' << token << '"';
}

}  // namespace

// Every form the scan knows reads as the scan reads it: signs, hexadecimal,
// infinities, NaN, subnormals, out-of-range values, odd blanks, long digits.
TEST(NumberTokens, CornerFormsReadAsTheScanDoes) {
  const char* const kTokens[] = {
      "0", "-0", "+0", "+7", "+-1", "-+1", "--1", "++1", "-", "+", ".", ".5", "-.5", "+.5", "5.", "1.5e", "1e+",
      "1e-", "1E3", "00012", "0x1p3", "-0x1.8p1", "0X10", "0x", "-0x", "0xg", "0x.8", "inf", "-INF", "infinity",
      "nan", "-nan", "nan(12)", "4.9e-324", "2.4703282292062327e-324", "2.2250738585072011e-308", "1e-400",
      "-1e-400", "1e400", "-1e400", "1.7976931348623157e308", "1.7976931348623159e308", "\t7", "\v\f8", "7\t3",
      "1,5", "1,5,6", "1.5,6", ",5", "12345678901234567890123456789", "0.000000000000000000000000000001",
      "9007199254740993", "1e", "e5", "x", "1_0", "3.14abc", "0.1", "1.0000000596046447753906251",
  };
  for (const char* token : kTokens) ExpectReadAsScanned(token);
}

// Many decimal texts of every length and exponent read exactly as the scan.
TEST(NumberTokens, DecimalTextsReadAsTheScanDoes) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string token;
    if (next() % 4 == 0) token += '-';
    const int digits = 1 + static_cast<int>(next() % 25);
    for (int d = 0; d < digits; ++d) token += static_cast<char>('0' + next() % 10);
    if (next() % 2) {
      token += '.';
      const int fraction = static_cast<int>(next() % 20);
      for (int d = 0; d < fraction; ++d) token += static_cast<char>('0' + next() % 10);
    }
    if (next() % 2) token += "e" + std::to_string(static_cast<int>(next() % 700) - 350);
    ExpectReadAsScanned(token);
  }
}

// Positions count characters, also in a text that is not ASCII.
TEST(NumberTokens, PositionsCountCharactersBeyondAscii) {
  ZEMUnicodeString text("é 1,5 中 2.5");
  double d = kUntouched;
  int end = kEndUntouched;
  EXPECT_EQ(Peer::ReadDouble(text, 0, &d, end), E_FAIL);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(Peer::ReadDouble(text, 2, &d, end), S_OK);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(Peer::ReadDouble(text, 8, &d, end), S_OK);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(end, -1);
}
