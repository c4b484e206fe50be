#include "ZEMHashTable.h"

namespace {
size_t PowerOfTwoAtLeast(int count) {
  size_t size = 16;
  while (size < static_cast<size_t>(count > 0 ? count : 1)) size <<= 1;
  return size;
}

// Folds the high half of the hash into the low one. Consecutive identifiers
// (identity hashes) stay in neighbouring buckets, so a pass over records in
// identifier order walks the buckets and the nodes in order instead of
// missing the cache at every lookup. Identifiers a stride apart share
// buckets no more than under a multiplicative mix, whose low bits also hang
// on the hash's low bits only.
size_t Mix(uint32_t hash) { return static_cast<size_t>(hash ^ (hash >> 16)); }
}  // namespace

ZEMHashTable::ZEMHashTable(ZEMHashFunct hash, ZEMCompareFunct compare, int bucketCount)
    : _Hash(hash), _Compare(compare) {
  size_t size = PowerOfTwoAtLeast(bucketCount);
  _Heads.assign(size, -1);
  _Tails.assign(size, -1);
  _Mask = size - 1;
}

void ZEMHashTable::Link(int32_t index) {
  Node& node = _Nodes[static_cast<size_t>(index)];
  node.next = -1;
  size_t bucket = Mix(node.hash) & _Mask;
  if (_Tails[bucket] < 0)
    _Heads[bucket] = index;
  else
    _Nodes[static_cast<size_t>(_Tails[bucket])].next = index;
  _Tails[bucket] = index;
}

void ZEMHashTable::Grow() {
  size_t size = _Heads.size() * 2;
  _Heads.assign(size, -1);
  _Tails.assign(size, -1);
  _Mask = size - 1;
  for (int32_t i = 0; i < static_cast<int32_t>(_Nodes.size()); ++i) Link(i);
}

int ZEMHashTable::Insert(void* record) {
  if (!record) return -1;
  if (_Nodes.size() >= _Heads.size()) Grow();
  _Nodes.push_back(Node{record, _Hash(record), -1});
  Link(static_cast<int32_t>(_Nodes.size() - 1));
  return 0;
}

void* ZEMHashTable::Locate(void* probe) const {
  if (!probe) return nullptr;
  uint32_t hash = _Hash(probe);
  for (int32_t i = _Heads[Mix(hash) & _Mask]; i >= 0; i = _Nodes[static_cast<size_t>(i)].next) {
    const Node& node = _Nodes[static_cast<size_t>(i)];
    if (node.hash == hash && _Compare(node.record, probe) == 0) return node.record;
  }
  return nullptr;
}

void ZEMHashTable::ApplyGlobalFunct(ZEMApplyFunct funct) const {
  if (!funct) return;
  for (size_t i = 0; i < _Nodes.size(); ++i) funct(_Nodes[i].record);
}

void ZEMHashTable::RemoveAll() {
  _Nodes.clear();
  _Heads.assign(_Heads.size(), -1);
  _Tails.assign(_Tails.size(), -1);
}
