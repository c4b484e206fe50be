// ZEMHashTable (growth, duplicates, insertion order) and ZEMHashDico.
#include "ZEMHashTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZEMHashDico.h"

namespace {

struct Record {
  int key;
  int tag;
};

unsigned int HashRecord(void* record) { return record ? static_cast<unsigned>(static_cast<Record*>(record)->key) : 0; }
int CompareRecords(void* a, void* b) {
  if (!a || !b) return 1;
  return static_cast<Record*>(a)->key == static_cast<Record*>(b)->key ? 0 : 1;
}

std::vector<int>* visited = nullptr;
int Visit(void* record) {
  visited->push_back(static_cast<Record*>(record)->tag);
  return 0;
}

}  // namespace

// A million records in a table built with 16 buckets are all found again.
TEST(ZEMHashTable, MillionRecordsAllFound) {
  const int kCount = 1000000;
  std::vector<Record> records(kCount);
  ZEMHashTable table(HashRecord, CompareRecords, 16);
  for (int i = 0; i < kCount; ++i) {
    // Spread keys: consecutive, negative and high-bit patterns.
    records[static_cast<size_t>(i)] = Record{(i % 3 == 0) ? -i : (i % 3 == 1 ? i << 8 : i), i};
    ASSERT_EQ(table.Insert(&records[static_cast<size_t>(i)]), 0);
  }
  EXPECT_EQ(table.Size(), kCount);
  EXPECT_GE(table.GetBucketCount(), kCount);
  for (int i = 0; i < kCount; ++i) {
    Record probe{records[static_cast<size_t>(i)].key, -1};
    ASSERT_EQ(table.Locate(&probe), &records[static_cast<size_t>(i)]) << i;
  }
  Record missing{kCount * 4 + 1, -1};
  EXPECT_EQ(table.Locate(&missing), nullptr);
}

// Duplicate keys are all kept; Locate finds the first inserted, across growth.
TEST(ZEMHashTable, DuplicatesKeepFirstInserted) {
  std::vector<Record> records;
  for (int i = 0; i < 5000; ++i) records.push_back(Record{i % 10, i});
  ZEMHashTable table(HashRecord, CompareRecords, 4);
  for (Record& r : records) ASSERT_EQ(table.Insert(&r), 0);
  EXPECT_EQ(table.Size(), 5000);
  for (int key = 0; key < 10; ++key) {
    Record probe{key, -1};
    auto* found = static_cast<Record*>(table.Locate(&probe));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag, key) << "key " << key;
  }
}

// ApplyGlobalFunct visits every record once, in insertion order.
TEST(ZEMHashTable, ApplyInInsertionOrder) {
  std::vector<Record> records;
  for (int i = 0; i < 300; ++i) records.push_back(Record{(i * 7919) % 101, i});
  ZEMHashTable table(HashRecord, CompareRecords, 2);
  for (Record& r : records) table.Insert(&r);
  std::vector<int> order;
  visited = &order;
  table.ApplyGlobalFunct(Visit);
  visited = nullptr;
  ASSERT_EQ(order.size(), records.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i));
  table.ApplyGlobalFunct(nullptr);
}

// RemoveAll forgets every record; the table is usable again afterwards.
TEST(ZEMHashTable, RemoveAllThenReuse) {
  Record a{1, 1}, b{2, 2};
  ZEMHashTable table(HashRecord, CompareRecords, 256);
  table.Insert(&a);
  table.Insert(&b);
  table.RemoveAll();
  EXPECT_EQ(table.Size(), 0);
  Record probe{1, 0};
  EXPECT_EQ(table.Locate(&probe), nullptr);
  table.Insert(&b);
  probe.key = 2;
  EXPECT_EQ(table.Locate(&probe), &b);
}

// A null record is neither inserted nor found; a null probe finds nothing.
TEST(ZEMHashTable, NullRecordAndProbe) {
  Record zero{0, 0};
  ZEMHashTable table(HashRecord, CompareRecords, 0);
  EXPECT_EQ(table.Insert(nullptr), -1);
  EXPECT_EQ(table.Size(), 0);
  table.Insert(&zero);
  EXPECT_EQ(table.Locate(nullptr), nullptr);
  Record probe{0, -1};
  EXPECT_EQ(table.Locate(&probe), &zero);
}

// ZEMHashDico refuses a key already present and finds and removes by text.
TEST(ZEMHashDico, InsertLocateRemove) {
  int one = 1, two = 2;
  ZEMHashDico dico(4);
  EXPECT_EQ(dico.Insert("1.2.3", &one), 1);
  EXPECT_EQ(dico.Insert("1.2.3", &two), 0);
  EXPECT_EQ(dico.Locate("1.2.3"), &one);
  EXPECT_EQ(dico.Insert("中", &two), 1);
  EXPECT_EQ(dico.Locate("中"), &two);
  EXPECT_EQ(dico.Locate("1.2"), nullptr);
  EXPECT_EQ(dico.Locate(""), nullptr);
  EXPECT_EQ(dico.Size(), 2);
  EXPECT_EQ(dico.Remove("1.2.3"), &one);
  EXPECT_EQ(dico.Remove("1.2.3"), nullptr);
  EXPECT_EQ(dico.Locate("1.2.3"), nullptr);
  EXPECT_EQ(dico.Insert("1.2.3", &two), 1);
  EXPECT_EQ(dico.Locate("1.2.3"), &two);
  dico.RemoveAll();
  EXPECT_EQ(dico.Size(), 0);
}
