// The parser's indexes, internal (not installed): the records of the index
// tables, the one typed table over ZEMHashTable that files them, and the
// document index: the lookups' indexes built on first use.
//
// The tables are filled once by the opening (the section scan and the
// entity indexing). The document index is built part by part on the first
// lookup that needs a part, under one rule: a part is built again only when
// what it indexes is no longer what it indexed (another section element,
// another length of the list, another state of the occurrence dictionary);
// after an opening none of these change, except the dictionary.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ZEMHashTable.h"
#include "ZEMKovexParser.h"

// Records of the index tables. Their only virtual operation is the
// destructor, through which the parser deletes them.
class ZEMKovexIdEntry {
 public:
  ZEMKovexIdEntry() = default;
  virtual ~ZEMKovexIdEntry();
  ZEMLightXmlElementItf* _Node = nullptr;
  int _Id = 0;
};

class ZEMKovexIdListEntry : public ZEMKovexIdEntry {
 public:
  ~ZEMKovexIdListEntry() override;
  ZEMRawCollint _IdList;
};

class ZEMKovexNodeListEntry : public ZEMKovexIdEntry {
 public:
  ~ZEMKovexNodeListEntry() override;
  ZEMRawCollPV _NodeList;  // elements of the tree, not owned
};

// Common root of the two keyed records, so that HashOnKey and CompareOnKey
// read _Key through one type whatever the table holds.
class ZEMKovexKeyEntry {
 public:
  ZEMKovexKeyEntry() = default;
  virtual ~ZEMKovexKeyEntry();
  int _Key = 0;
};

class ZEMKovexKeyNodeList : public ZEMKovexKeyEntry {
 public:
  ~ZEMKovexKeyNodeList() override;
  ZEMRawCollPV _NodeList;  // elements of the tree, not owned
};

class ZEMKovexKeyString : public ZEMKovexKeyEntry {
 public:
  ~ZEMKovexKeyString() override;
  ZEMUnicodeString _Value;
};


// Hash and compare functions of the index tables (compare: 0 when equal).
unsigned int HashOnId(void* record);
int CompareOnId(void* a, void* b);
unsigned int HashOnKey(void* record);
int CompareOnKey(void* a, void* b);

// A table of records of one type, keyed by _Id (ZEMKovexIdEntry and its
// kinds) or _Key (ZEMKovexKeyEntry and its kinds). It owns its records and
// releases them with itself; those it makes lie side by side in insertion
// (document) order, in blocks. Records go into the hash table and come out
// of it through the family's root type, so the casts live here only.
template <typename Record>
class ZEMKovexIndexTable : public ZEMHashTable {
 public:
  static constexpr bool kKeyed = std::is_base_of_v<ZEMKovexKeyEntry, Record>;
  using Root = std::conditional_t<kKeyed, ZEMKovexKeyEntry, ZEMKovexIdEntry>;

  explicit ZEMKovexIndexTable(int bucketCount)
      : ZEMHashTable(kKeyed ? HashOnKey : HashOnId, kKeyed ? CompareOnKey : CompareOnId, bucketCount) {}
  ~ZEMKovexIndexTable() { RemoveAll(); }
  ZEMKovexIndexTable(const ZEMKovexIndexTable&) = delete;
  ZEMKovexIndexTable& operator=(const ZEMKovexIndexTable&) = delete;

  // A new record filed under id (or key), owned by the table.
  Record* Make(int id) {
    Record& record = _Made.emplace_back();
    if constexpr (kKeyed)
      record._Key = id;
    else
      record._Id = id;
    Insert(static_cast<Root*>(&record));
    return &record;
  }
  // Files a record made elsewhere, which the table then owns.
  void Add(std::unique_ptr<Record> record) {
    Insert(static_cast<Root*>(record.get()));
    _Added.push_back(std::move(record));
  }
  // The record inserted first with that identifier (or key), or null.
  Record* Find(int id) const {
    Root probe;
    if constexpr (kKeyed)
      probe._Key = id;
    else
      probe._Id = id;
    return static_cast<Record*>(static_cast<Root*>(Locate(static_cast<Root*>(&probe))));
  }
  // The record at position (1-based), in insertion order.
  Record* At(int position) const { return static_cast<Record*>(static_cast<Root*>(Get(position))); }

 private:
  std::deque<Record> _Made;
  std::vector<std::unique_ptr<Record>> _Added;
};

// One section of the root (the geometric representation set, the specific
// extension set) walked once, as far as its first null child.
struct ZEMKovexSectionIndex {
  const ZEMLightXmlElementItf* section = nullptr;
  bool hasNullChild = false;
  // The first child of each "%u" identifier; a child without a readable
  // identifier counts as 0.
  std::unordered_map<unsigned int, ZEMLightXmlElementItf*> byNumber;
  // The first child of each "%d" identifier taken as unsigned; an id that
  // holds no number matches none.
  std::unordered_map<unsigned int, ZEMLightXmlElementItf*> bySignedNumber;
  // The children of each "id" text whose "name" is "ANNOTATIONS3D", in document order.
  std::unordered_map<ZEMUnicodeString, std::vector<ZEMLightXmlElementItf*>, ZEMUnicodeStringHash> annotationsById;

  void Build(const ZEMLightXmlElementItf& set);
  // This index, built first when it stands for another section.
  ZEMKovexSectionIndex& Of(const ZEMLightXmlElementItf& set) {
    if (section != &set) Build(set);
    return *this;
  }
};

// Positions of the representation formats, chained per owner in document
// order, as far as the first null entry.
struct ZEMKovexRepFormatIndex {
  int indexedCount = -1;
  int firstNull = 0;  // position of the first null entry, 0 when none
  std::unordered_map<int, int> firstOfOwner;
  std::vector<int> nextOfOwner;  // by position; 0 ends a chain

  void Build(const ZEMRawCollPV& formats);
  ZEMKovexRepFormatIndex& Of(const ZEMRawCollPV& formats) {
    if (indexedCount != formats.Size()) Build(formats);
    return *this;
  }
};

// The first graphic-properties aspect of each owner text, null entries skipped.
struct ZEMKovexAspectIndex {
  int indexedCount = -1;
  std::unordered_map<std::string, ZEMLightXmlElementItf*> firstOfOwner;

  void Build(const ZEMRawCollPV& aspects);
  ZEMKovexAspectIndex& Of(const ZEMRawCollPV& aspects) {
    if (indexedCount != aspects.Size()) Build(aspects);
    return *this;
  }
};

// The first position of each material identifier.
struct ZEMKovexMaterialIndex {
  int indexedCount = -1;
  std::unordered_map<int, int> firstPosition;

  void Build(const ZEMRawCollint& materialIds);
  ZEMKovexMaterialIndex& Of(const ZEMRawCollint& materialIds) {
    if (indexedCount != materialIds.Size()) Build(materialIds);
    return *this;
  }
};

// The first property of each occurrence number in the default view, as far
// as the walk of the view went; it depends on the occurrence dictionary.
struct ZEMKovexViewPropertyIndex {
  const ZEMLightXmlElementItf* view = nullptr;
  uint64_t dictionaryGeneration = ~uint64_t(0);
  HRESULT walkStatus = S_OK;
  std::unordered_map<int, ZEMLightXmlElementItf*> firstProperty;

  void Build(const ZEMLightXmlElementItf& of);
  ZEMKovexViewPropertyIndex& Of(const ZEMLightXmlElementItf& of);
};

struct ZEMKovexDocumentIndex {
  ZEMKovexSectionIndex representations;  // the geometric representation set
  ZEMKovexSectionIndex extensions;       // the specific extension set
  ZEMKovexRepFormatIndex repFormats;
  ZEMKovexAspectIndex aspects;
  ZEMKovexMaterialIndex materials;
  ZEMKovexViewPropertyIndex viewProperties;
};
