// The 1-based lists: positions, Locate from a position, QuickSort.
#include "ZEMOneBasedList.h"

#include <gtest/gtest.h>

// Position 1 is the first item appended; RemoveAll empties the list.
TEST(ZEMLists, PositionsStartAtOne) {
  ZEMRawCollint ids;
  EXPECT_EQ(ids.Size(), 0);
  for (int id : {40, 10, 30}) ids.Append(id);
  ASSERT_EQ(ids.Size(), 3);
  EXPECT_EQ(ids[1], 40);
  EXPECT_EQ(ids[3], 30);
  ids.RemoveAll();
  EXPECT_EQ(ids.Size(), 0);

  int a = 0, b = 0;
  ZEMRawCollPV pointers;
  pointers.Append(&a);
  pointers.Append(&b);
  EXPECT_EQ(pointers[1], &a);
  EXPECT_EQ(pointers[2], &b);

  ZEMListValZEMUnicodeString texts;
  texts.Append("é");
  texts.Append("中");
  EXPECT_EQ(texts[2], "中");
  EXPECT_EQ(texts.Locate("中"), 2);
}

// Locate answers the first position at or after from, or 0.
TEST(ZEMLists, LocateFromPosition) {
  ZEMRawCollint ids;
  for (int id : {5, 7, 5, 9}) ids.Append(id);
  struct Case {
    int value;
    int from;
    int want;
  };
  const Case kCases[] = {{5, 1, 1}, {5, 2, 3}, {5, 3, 3}, {5, 4, 0}, {9, 1, 4}, {5, 0, 1},
                         {5, -3, 1}, {5, 5, 0}, {5, 99, 0}, {8, 1, 0}};
  for (const Case& c : kCases)
    EXPECT_EQ(ids.Locate(c.value, c.from), c.want) << c.value << " from " << c.from;
  EXPECT_EQ(ZEMRawCollint().Locate(5), 0);
}

// QuickSort sorts ascending in place, duplicates and extremes included.
TEST(ZEMLists, QuickSortAscending) {
  ZEMRawCollint ids;
  for (int id : {3, -1, 2147483647, 3, -2147483647 - 1, 0}) ids.Append(id);
  ids.QuickSort();
  const int kWant[] = {-2147483647 - 1, -1, 0, 3, 3, 2147483647};
  ASSERT_EQ(ids.Size(), 6);
  for (int i = 1; i <= ids.Size(); ++i) EXPECT_EQ(ids[i], kWant[i - 1]) << i;
  ZEMRawCollint empty;
  empty.QuickSort();
  EXPECT_EQ(empty.Size(), 0);
}
