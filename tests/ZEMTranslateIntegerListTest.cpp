// The translator of identifier lists: how it splits, converts and appends.
#include <gtest/gtest.h>

#include <vector>

#include "ZEMKovexLightTranslatorServices.h"

namespace {
std::vector<int> Items(const ZEMRawCollint& list) { return list.Items(); }
}  // namespace

// Blanks and commas separate; each token is a whole signed int, appended after what the list holds.
TEST(TranslateIntegerListTest, SplitsConvertsAndAppends) {
  struct Case {
    const char* text;
    HRESULT status;
    std::vector<int> want;  // after the list's first item 99
  };
  const Case cases[] = {
      {"3 7 12", S_OK, {99, 3, 7, 12}},
      {"  3\t7\r\n12  ", S_OK, {99, 3, 7, 12}},
      {"3,7, 12", S_OK, {99, 3, 7, 12}},
      {"-4 +5 007", S_OK, {99, -4, 5, 7}},
      {"2147483647 -2147483648", S_OK, {99, 2147483647, -2147483647 - 1}},
      {"", S_FALSE, {99}},
      {" , \t", S_FALSE, {99}},
      {"3 x 5", E_FAIL, {99}},
      {"3 5x", E_FAIL, {99}},
      {"1.5", E_FAIL, {99}},
      {"2147483648", E_FAIL, {99}},
      {"- 3", E_FAIL, {99}},
      {"++3", E_FAIL, {99}},
  };
  for (const Case& c : cases) {
    ZEMRawCollint list;
    list.Append(99);
    EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateIntegerList(c.text, list), c.status) << c.text;
    EXPECT_EQ(Items(list), c.want) << c.text;
  }
}
