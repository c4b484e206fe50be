// Records of the index tables and the hash and compare functions over them.
#include "ZEMKovexDocumentIndex.h"

// The destructor resets the fields of the record only; the element behind _Node is not deleted
// here.
ZEMKovexIdEntry::~ZEMKovexIdEntry() {
  _Node = nullptr;
  _Id = 0;
}

ZEMKovexIdListEntry::~ZEMKovexIdListEntry() { _IdList.RemoveAll(); }

ZEMKovexNodeListEntry::~ZEMKovexNodeListEntry() { _NodeList.RemoveAll(); }

ZEMKovexKeyEntry::~ZEMKovexKeyEntry() { _Key = 0; }

ZEMKovexKeyNodeList::~ZEMKovexKeyNodeList() { _NodeList.RemoveAll(); }

ZEMKovexKeyString::~ZEMKovexKeyString() = default;

// A negative identifier wraps to a large unsigned value: -1 hashes to 4294967295 with a 32-bit
// int.
unsigned int HashOnId(void* record) {
  return record ? static_cast<unsigned int>(static_cast<ZEMKovexIdEntry*>(record)->_Id) : 0;
}

// Gives equality only, 0 or 1, so it cannot sort. Two null records count as different.
int CompareOnId(void* a, void* b) {
  if (!a || !b) return 1;
  return static_cast<ZEMKovexIdEntry*>(a)->_Id == static_cast<ZEMKovexIdEntry*>(b)->_Id ? 0 : 1;
}

unsigned int HashOnKey(void* record) {
  return record ? static_cast<unsigned int>(static_cast<ZEMKovexKeyEntry*>(record)->_Key) : 0;
}

// The cast is unchecked: both records must really be ZEMKovexKeyEntry objects or derive from it.
int CompareOnKey(void* a, void* b) {
  if (!a || !b) return 1;
  return static_cast<ZEMKovexKeyEntry*>(a)->_Key == static_cast<ZEMKovexKeyEntry*>(b)->_Key ? 0 : 1;
}
