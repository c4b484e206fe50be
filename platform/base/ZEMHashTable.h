// ZEMHashTable: a chained hash table of record pointers, keyed through the
// hash and compare functions it is built with. It never owns the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef unsigned int (*ZEMHashFunct)(void* record);
// 0 when the two records carry equal keys.
typedef int (*ZEMCompareFunct)(void* a, void* b);
typedef int (*ZEMApplyFunct)(void* record);

class ZEMHashTable {
 public:
  // bucketCount is the initial size; the table doubles it whenever it holds
  // more records than buckets, so a lookup stays one short bucket scan.
  ZEMHashTable(ZEMHashFunct hash, ZEMCompareFunct compare, int bucketCount);
  ~ZEMHashTable() = default;
  ZEMHashTable(const ZEMHashTable&) = delete;
  ZEMHashTable& operator=(const ZEMHashTable&) = delete;

  // Adds the record. A record whose key is already present is kept as well;
  // Locate goes on finding the one inserted first. Answers 0, or -1 for null.
  int Insert(void* record);

  // The first inserted record whose key equals that of probe, or null.
  void* Locate(void* probe) const;

  // Calls funct on every record, in insertion order.
  void ApplyGlobalFunct(ZEMApplyFunct funct) const;

  // Forgets every record (does not delete them).
  void RemoveAll();

  int Size() const { return static_cast<int>(_Nodes.size()); }
  ZEMHashFunct GetHashFunct() const { return _Hash; }
  int GetBucketCount() const { return static_cast<int>(_Heads.size()); }
  // The record inserted at position (1-based), for walks in insertion order.
  void* Get(int position) const { return _Nodes[static_cast<size_t>(position - 1)].record; }

 private:
  struct Node {
    void* record;
    uint32_t hash;
    int32_t next;  // index of the next node of the bucket, -1 at the end
  };
  void Link(int32_t index);
  void Grow();

  ZEMHashFunct _Hash;
  ZEMCompareFunct _Compare;
  std::vector<Node> _Nodes;    // insertion order
  std::vector<int32_t> _Heads;  // first node of each bucket
  std::vector<int32_t> _Tails;  // last node of each bucket
  size_t _Mask;
};
