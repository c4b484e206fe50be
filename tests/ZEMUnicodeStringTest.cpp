// ZEMUnicodeString: character positions, searches, sub-strings and number conversions.
#include "ZEMUnicodeString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Switches LC_NUMERIC for one scope and puts the previous name back.
class NumericLocale {
 public:
  explicit NumericLocale(const char* name) {
    // A null name only asks for the current setting. The text returned belongs to the C library
    // and a later setlocale call may overwrite it, so the name is copied into _Saved before the
    // switch below.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    _Saved = current ? current : "C";
    // setlocale returns null and leaves the locale as it was when the name is not installed;
    // Active() lets a test tell that case from a real switch.
    _Active = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  // Runs after a failed switch too, where it just sets the name that is still in force.
  ~NumericLocale() { std::setlocale(LC_NUMERIC, _Saved.c_str()); }
  bool Active() const { return _Active; }

 private:
  std::string _Saved;
  bool _Active;
};

}  // namespace

// Lengths count characters, not bytes, and the empty text has none.
TEST(ZEMUnicodeString, LengthInChar) {
  EXPECT_EQ(ZEMUnicodeString().GetLengthInChar(), 0);
  EXPECT_EQ(ZEMUnicodeString("").GetLengthInChar(), 0);
  // The cast makes the argument a const char*, so this checks the constructor from text: a null
  // pointer gives the empty text.
  EXPECT_EQ(ZEMUnicodeString(static_cast<const char*>(nullptr)).GetLengthInChar(), 0);
  EXPECT_EQ(ZEMUnicodeString("abc").GetLengthInChar(), 3);
  EXPECT_EQ(ZEMUnicodeString("é中😀").GetLengthInChar(), 3);
  // In UTF-8 the three characters take 2, 3 and 4 bytes, hence 9 bytes for a length of 3.
  EXPECT_EQ(ZEMUnicodeString("é中😀").GetLengthInByte(), 9u);
}

// Forward and backward searches, with the boundaries of start.
TEST(ZEMUnicodeString, SearchSubString) {
  struct Case {
    const char* text;
    const char* needle;
    int start;
    // 1 searches forward from start, 2 searches backward from it; -1 as a result means no match.
    int mode;
    int want;
  };
  // Forward, start is the first position where a match may begin: "bc" from 2 skips the one at 1
  // and finds 4. Backward, it is the last such position: from 4 the match at 4 still counts, from
  // 3 the answer is 1. A start outside the text is moved to its nearer end when the search runs
  // inward from there, so -5 forward acts as 0 and 99 backward finds the last match. An empty
  // needle is never found, even in an empty text.
  const Case kCases[] = {
      {"abcabc", "bc", 0, 1, 1},   {"abcabc", "bc", 1, 1, 1},    {"abcabc", "bc", 2, 1, 4},
      {"abcabc", "bc", 5, 1, -1},  {"abcabc", "bc", 6, 1, -1},   {"abcabc", "bc", 99, 1, -1},
      {"abcabc", "bc", -5, 1, 1},  {"abcabc", "x", 0, 1, -1},    {"abcabc", "", 0, 1, -1},
      {"", "a", 0, 1, -1},         {"", "", 0, 1, -1},           {"abcabc", "abcabcd", 0, 1, -1},
      {"abcabc", "bc", 99, 2, 4},  {"abcabc", "bc", 4, 2, 4},    {"abcabc", "bc", 3, 2, 1},
      {"abcabc", "bc", 0, 2, -1},  {"abcabc", "ab", 0, 2, 0},    {"abcabc", "", 3, 2, -1},
      {"http://x", "http://", 0, 1, 0},
      // Positions of non-ASCII texts are character positions.
      {"é中😀a中", "中", 0, 1, 1}, {"é中😀a中", "中", 2, 1, 4}, {"é中😀a中", "a", 0, 1, 3},
      {"é中😀a中", "😀", 0, 1, 2}, {"é中😀a中", "中", 99, 2, 4}, {"é中😀a中", "中", 3, 2, 1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ZEMUnicodeString(c.text).SearchSubString(c.needle, c.start, c.mode), c.want)
        << '"' << c.text << "\" \"" << c.needle << "\" start " << c.start << " mode " << c.mode;
  }
}

// SubString clips every argument pair to the text, never reading outside it.
TEST(ZEMUnicodeString, SubStringClipsToText) {
  struct Case {
    const char* text;
    int start;
    int length;
    const char* want;
  };
  // The range is start to start + length, cut to the text afterwards, so a negative start uses up
  // part of the length: -2 with 4 covers positions -2 to 1 and leaves "ab", while -9 with 4 ends
  // before the text. The INT32 rows have sums that do not fit an int, such as INT32_MIN + -5, so
  // the end cannot be computed in plain int arithmetic.
  const Case kCases[] = {
      {"abcdef", 0, 3, "abc"},   {"abcdef", 2, 2, "cd"},      {"abcdef", 4, 99, "ef"},
      {"abcdef", 6, 1, ""},      {"abcdef", 99, 1, ""},        {"abcdef", -2, 4, "ab"},
      {"abcdef", -9, 4, ""},     {"abcdef", 1, 0, ""},         {"abcdef", 1, -3, ""},
      {"abcdef", 0, INT32_MAX, "abcdef"}, {"abcdef", INT32_MAX, INT32_MAX, ""},
      {"abcdef", INT32_MIN, -5, ""},      {"abcdef", INT32_MIN, INT32_MAX, ""},
      {"abcdef", -1, INT32_MAX, "abcdef"}, {"", 0, 5, ""},
      {"é中😀a", 1, 2, "中😀"},  {"é中😀a", 3, 9, "a"},        {"é中😀a", -1, 2, "é"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ZEMUnicodeString(c.text).SubString(c.start, c.length), c.want)
        << '"' << c.text << "\" " << c.start << ", " << c.length;
  }
}

// Every non-overlapping occurrence is replaced, left to right.
TEST(ZEMUnicodeString, ReplaceSubString) {
  ZEMUnicodeString text("a.b.c");
  EXPECT_EQ(text.ReplaceSubString(".", "::"), 2);
  EXPECT_EQ(text, "a::b::c");
  // Two one-character dots became two characters each: 5 + 2 = 7. The stored character count has
  // to follow the replacement.
  EXPECT_EQ(text.GetLengthInChar(), 7);

  ZEMUnicodeString overlap("aaaa");
  // The search goes on behind each match: "aa" is taken at 0 and at 2, and the overlapping one at
  // 1 is not counted.
  EXPECT_EQ(overlap.ReplaceSubString("aa", "b"), 2);
  EXPECT_EQ(overlap, "bb");

  ZEMUnicodeString none("abc");
  // An empty needle replaces nothing; matching it at each position would leave the search without
  // progress.
  EXPECT_EQ(none.ReplaceSubString("", "x"), 0);
  EXPECT_EQ(none.ReplaceSubString("z", "x"), 0);
  EXPECT_EQ(none, "abc");

  ZEMUnicodeString wide("中a中");
  // Needle and replacement differ in bytes (3 against 6) and in characters (1 against 2), so the
  // two lengths must be updated separately: 2 + 1 + 2 = 5 characters.
  EXPECT_EQ(wide.ReplaceSubString("中", "é😀"), 2);
  EXPECT_EQ(wide, "é😀aé😀");
  EXPECT_EQ(wide.GetLengthInChar(), 5);
}

// Compare and == are non-zero for equal texts only.
TEST(ZEMUnicodeString, CompareAndEquality) {
  // The sense is the reverse of strcmp: a caller that tests for 0 to find equal texts gets the
  // opposite answer.
  EXPECT_NE(ZEMUnicodeString("abc").Compare("abc"), 0);
  EXPECT_EQ(ZEMUnicodeString("abc").Compare("abd"), 0);
  // A text that is only a prefix of the other counts as different.
  EXPECT_EQ(ZEMUnicodeString("abc").Compare("ab"), 0);
  EXPECT_NE(ZEMUnicodeString().Compare(""), 0);
  EXPECT_TRUE(ZEMUnicodeString("中") == ZEMUnicodeString("中"));
  EXPECT_FALSE(ZEMUnicodeString("Abc") == ZEMUnicodeString("abc"));
  // A null pointer on the right compares as the empty text.
  EXPECT_TRUE(ZEMUnicodeString() == static_cast<const char*>(nullptr));
}

// Equal texts hash equally, however they were built.
TEST(ZEMUnicodeString, HashKeyOfEqualTexts) {
  ZEMUnicodeString built("ab");
  built.Append("c中");
  // The key depends on the content alone, not on the steps that built it; lookups by key rely on
  // this.
  EXPECT_EQ(built.ComputeHashKey(), ZEMUnicodeString("abc中").ComputeHashKey());
  EXPECT_EQ(ZEMUnicodeString().ComputeHashKey(), ZEMUnicodeString("").ComputeHashKey());
  EXPECT_NE(ZEMUnicodeString("abc").ComputeHashKey(), ZEMUnicodeString("abd").ComputeHashKey());
}

// Append and + concatenate and keep the character count.
TEST(ZEMUnicodeString, AppendAndPlus) {
  ZEMUnicodeString text("é");
  // Append hands back the string, so calls can be chained; appending an empty string changes
  // nothing.
  text.Append("中").Append(ZEMUnicodeString());
  EXPECT_EQ(text, "é中");
  EXPECT_EQ(text.GetLengthInChar(), 2);
  ZEMUnicodeString joined = text + "😀" + ZEMUnicodeString("x");
  EXPECT_EQ(joined, "é中😀x");
  EXPECT_EQ(joined.GetLengthInChar(), 4);
  // The + operator builds a new string, so its left operand still has two characters.
  EXPECT_EQ(text, "é中");
  ZEMUnicodeString self("ab");
  // Source and target are the same object here: the bytes to copy must stay readable while the
  // target grows, and their number must be the one from before the growth.
  self.Append(self);
  EXPECT_EQ(self, "abab");
  EXPECT_EQ(self.GetLengthInChar(), 4);
  EXPECT_STREQ(joined.ConvertToChar(), "é中😀x");
}

// "%d": status, value and the untouched target when nothing is read.
TEST(ZEMUnicodeString, ConvertToNumSigned) {
  struct Case {
    const char* text;
    int status;
    int want;
  };
  // A start value other than 0 shows whether a failed conversion wrote to the target. The row
  // "007" wants the same 7, so there only the status tells a read from none.
  const int kStart = 7;
  // The status follows a scan of one field: 1 for a number read, 0 for text that does not start
  // with one, -1 when the text ends before anything but blanks. Characters behind the number are
  // ignored, so "12.9" gives 12. A sign must touch its digits, which refuses "- 5". Values outside
  // the int range give 0 and are neither clamped nor wrapped: "4294967296" would wrap to 0.
  const Case kCases[] = {
      {"17", 1, 17},           {"  -4x", 1, -4},        {"+12", 1, 12},         {"\t\n 5", 1, 5},
      {"0", 1, 0},             {"-0", 1, 0},            {"007", 1, 7},          {"12.9", 1, 12},
      {"2147483647", 1, 2147483647}, {"-2147483648", 1, INT32_MIN},
      {"abc", 0, kStart},      {"- 5", 0, kStart},      {"+", 0, kStart},       {"-", 0, kStart},
      {"+-1", 0, kStart},      {"x12", 0, kStart},      {".5", 0, kStart},
      {"2147483648", 0, kStart}, {"-2147483649", 0, kStart}, {"4294967296", 0, kStart},
      {"99999999999999999999", 0, kStart},
      {"", -1, kStart},        {"   ", -1, kStart},      {"\t\r\n", -1, kStart},
  };
  for (const Case& c : kCases) {
    int value = kStart;
    EXPECT_EQ(ZEMUnicodeString(c.text).ConvertToNum(&value, "%d"), c.status) << '"' << c.text << '"';
    EXPECT_EQ(value, c.want) << '"' << c.text << '"';
  }
  int value = kStart;
  // A null target gives 0 even for a readable number; the cast selects the int overload.
  EXPECT_EQ(ZEMUnicodeString("5").ConvertToNum(static_cast<int*>(nullptr), "%d"), 0);
  // The format has to fit the type of the target: "%le" with an int is refused and value stays 7.
  EXPECT_EQ(ZEMUnicodeString("5").ConvertToNum(&value, "%le"), 0);
  EXPECT_EQ(value, kStart);
}

// "%u": a minus sign negates modulo 2^32 as a C scan does; overflow reads nothing.
TEST(ZEMUnicodeString, ConvertToNumUnsigned) {
  struct Case {
    const char* text;
    int status;
    unsigned want;
  };
  const unsigned kStart = 7;
  // The range check applies to the digits before the sign: "-4294967295" passes and becomes 2^32 -
  // 4294967295 = 1, while "-4294967296" is refused although its negation modulo 2^32 would be 0.
  const Case kCases[] = {
      {"17", 1, 17u},          {"  42abc", 1, 42u},      {"+3", 1, 3u},        {"-1", 1, 4294967295u},
      {"4294967295", 1, 4294967295u}, {"-4294967295", 1, 1u},
      {"4294967296", 0, kStart}, {"-4294967296", 0, kStart}, {"x", 0, kStart}, {"-", 0, kStart},
      {"", -1, kStart},        {" ", -1, kStart},
  };
  for (const Case& c : kCases) {
    unsigned value = kStart;
    EXPECT_EQ(ZEMUnicodeString(c.text).ConvertToNum(&value, "%u"), c.status) << '"' << c.text << '"';
    EXPECT_EQ(value, c.want) << '"' << c.text << '"';
  }
}

// "%le": the forms and the rounding of strtod in the "C" locale.
TEST(ZEMUnicodeString, ConvertToNumDouble) {
  struct Case {
    const char* text;
    int status;
    double want;
  };
  const double kStart = -7.25;
  const double kInf = HUGE_VAL;
  // An exponent without digits is left unread, so "1e+" and "100ergs" stop before the e.
  // Hexadecimal forms scale by powers of two: "0x1p3" is 1 * 2^3 = 8 and "0x1.8" is 1 + 8/16. A
  // bare "0x" gives 0 as status, where strtod itself would accept the leading "0". Too large a
  // number still counts as read and gives infinity, too small a one gives 0.
  const Case kCases[] = {
      {"1.5", 1, 1.5},         {"  -2.25e3xyz", 1, -2250.0}, {"+.5", 1, 0.5},     {"5.", 1, 5.0},
      {"1e", 1, 1.0},          {"1e+", 1, 1.0},               {"100ergs", 1, 100.0}, {"1,5", 1, 1.0},
      {"0x1p3", 1, 8.0},       {"0X1P-2", 1, 0.25},           {"0x1.8", 1, 1.5},   {"-0x10", 1, -16.0},
      {"inf", 1, kInf},        {"-Infinity", 1, -kInf},       {"1e999", 1, kInf},  {"1e-400", 1, 0.0},
      {"0", 1, 0.0},
      {"0x", 0, kStart},       {"0xg", 0, kStart},            {"0x-1", 0, kStart}, {"abc", 0, kStart},
      {".", 0, kStart},        {"-.e1", 0, kStart},           {"+-5", 0, kStart},  {"e5", 0, kStart},
      {"", -1, kStart},        {" \t", -1, kStart},
  };
  for (const Case& c : kCases) {
    double value = kStart;
    EXPECT_EQ(ZEMUnicodeString(c.text).ConvertToNum(&value, "%le"), c.status) << '"' << c.text << '"';
    EXPECT_EQ(value, c.want) << '"' << c.text << '"';
  }
  // NaN is unequal to itself, so it cannot be a row of the table above and needs isnan.
  double nan = kStart;
  EXPECT_EQ(ZEMUnicodeString("nan(12)").ConvertToNum(&nan, "%le"), 1);
  EXPECT_TRUE(std::isnan(nan));
}

// Decimal texts round exactly as strtod does in the "C" locale.
TEST(ZEMUnicodeString, ConvertToNumDoubleRoundsLikeStrtod) {
  // Hard cases for rounding: values next to the smallest normal double, the smallest subnormal and
  // the largest finite double, and 9007199254740993 = 2^53 + 1, which lies halfway between two
  // doubles.
  const char* kTexts[] = {"0.1", "2.2250738585072011e-308", "4.9e-324", "1.7976931348623157e308",
                          "3.14159265358979323846264338327950288", "123456789012345678901234567890",
                          "9007199254740993", "0.30000000000000004441", "-1.000000000000000111"};
  for (const char* text : kTexts) {
    double value = 0;
    EXPECT_EQ(ZEMUnicodeString(text).ConvertToNum(&value, "%le"), 1) << text;
    // Compared bit for bit in value, without tolerance. strtod follows the process locale, so this
    // needs LC_NUMERIC to be "C" here; the restoring destructor of NumericLocale keeps that true
    // for tests run later.
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
  }
}

// A process locale with a decimal comma changes nothing.
TEST(ZEMUnicodeString, ConvertToNumIgnoresProcessLocale) {
  // Locale names differ between systems; the first one that can be set is used and the test then
  // returns.
  const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
  for (const char* name : kCommaLocales) {
    NumericLocale locale(name);
    if (!locale.Active()) continue;
    double value = 0;
    EXPECT_EQ(ZEMUnicodeString("2.5").ConvertToNum(&value, "%le"), 1);
    EXPECT_EQ(value, 2.5);
    // Even under a decimal comma the comma ends the number, so "2,5" reads as 2.
    EXPECT_EQ(ZEMUnicodeString("2,5").ConvertToNum(&value, "%le"), 1);
    EXPECT_EQ(value, 2.0);
    return;
  }
  GTEST_SKIP() << "no locale with a decimal comma is installed";
}
