// Walks over the direct children of an element and lookups by identifier in
// the index tables, shared by the structure and attribute operations.
#pragma once

#include "ZEMKovexParser.h"

// How the search for an element's first child with a tag ended.
enum class ZEMChildSearch {
  NoChild,    // the element has no child at all
  NullChild,  // the walk met a null child before a match
  NotFound,   // children walked, none with the tag
  Found,
};

inline ZEMChildSearch ZEMFindFirstChild(const ZEMLightXmlElementItf& element, const ZEMUnicodeString& tag,
                                        ZEMLightXmlElementItf*& found) {
  ZEMXmlPosition position = element.GetFirstChildPosition();
  if (!position) return ZEMChildSearch::NoChild;
  while (position) {
    ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child) return ZEMChildSearch::NullChild;
    if (child->GetTag() == tag) {
      found = child;
      return ZEMChildSearch::Found;
    }
  }
  return ZEMChildSearch::NotFound;
}

// The first child with the tag, where a walk that cannot finish is a
// failure: E_FAIL for an element without children or a null child met
// first, S_FALSE when no child has the tag, S_OK with found set.
inline HRESULT ZEMFindChildOrFail(const ZEMLightXmlElementItf& element, const ZEMUnicodeString& tag,
                                  ZEMLightXmlElementItf*& found) {
  switch (ZEMFindFirstChild(element, tag, found)) {
    case ZEMChildSearch::NoChild:
    case ZEMChildSearch::NullChild:
      return E_FAIL;
    case ZEMChildSearch::NotFound:
      return S_FALSE;
    case ZEMChildSearch::Found:
      break;
  }
  return S_OK;
}

// The first record of an id table with that identifier; null when the table
// is null (dropped at opening because it stayed empty) or holds none.
template <typename Record = ZEMKovexIdEntry>
Record* ZEMLocateIdRecord(const ZEMHashTable* table, int id) {
  if (!table) return nullptr;
  ZEMKovexIdEntry probe;
  probe._Id = id;
  return static_cast<Record*>(static_cast<ZEMKovexIdEntry*>(table->Locate(static_cast<ZEMKovexIdEntry*>(&probe))));
}

// The first record of a key table with that key, or null.
template <typename Record>
Record* ZEMLocateKeyRecord(const ZEMHashTable* table, int key) {
  if (!table) return nullptr;
  ZEMKovexKeyEntry probe;
  probe._Key = key;
  return static_cast<Record*>(static_cast<ZEMKovexKeyEntry*>(table->Locate(static_cast<ZEMKovexKeyEntry*>(&probe))));
}
