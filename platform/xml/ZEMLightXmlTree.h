// The element tree of a parsed document: every element, attribute record and
// decoded text in one store owned by the root element, the texts pointing
// into the document's own bytes wherever they need no decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "ZEMLightXmlElementItf.h"

class ZEMLightXmlTreeStore;

// A tag or attribute name, one object per distinct name of a tree.
struct ZEMLightXmlName {
  ZEMUnicodeString text;
  ZEMLightXmlTreeStore* store;
};

struct ZEMLightXmlAttributeRecord {
  const ZEMLightXmlName* name;
  const char* value;
  uint32_t length;
  // The value as a string, made on its first read.
  mutable const ZEMUnicodeString* string;
};

// One element of a stored tree. Its children are one contiguous block of
// the store, its attributes another; it owns nothing itself.
class ZEMLightXmlTreeElement : public ZEMLightXmlElementItf {
 public:
  explicit ZEMLightXmlTreeElement(const ZEMLightXmlName* tag) : _Tag(tag) {}
  ~ZEMLightXmlTreeElement() override = default;
  ZEMLightXmlTreeElement(const ZEMLightXmlTreeElement&) = delete;
  ZEMLightXmlTreeElement& operator=(const ZEMLightXmlTreeElement&) = delete;

  // Replaces this element's content with a copy of source, made in this
  // tree's store; the elements it had stay valid until the tree goes.
  int CopyFrom(const ZEMLightXmlElementItf* source) override;
  ZEMXmlPosition GetFirstChildPosition() const override;
  ZEMLightXmlElementItf* GetNextChild(ZEMXmlPosition& position) const override;
  const ZEMUnicodeString& GetTag() const override { return _Tag->text; }
  ZEMXmlPosition GetFirstAttributePosition() const override;
  const ZEMUnicodeString& GetNextAttribute(ZEMXmlPosition& position) const override;
  const ZEMUnicodeString& GetAttributeValue(const ZEMUnicodeString& name) const override;
  const ZEMUnicodeString& GetValue() const override;

 private:
  friend class ZEMLightXmlTreeBuilder;
  friend class ZEMLightXmlTreeCopier;

  const ZEMLightXmlName* _Tag;
  const char* _Text = nullptr;
  mutable const ZEMUnicodeString* _Value = nullptr;
  ZEMLightXmlTreeElement* _Children = nullptr;
  const ZEMLightXmlAttributeRecord* _Attributes = nullptr;
  uint32_t _TextLength = 0;
  uint32_t _ChildCount = 0;
  uint32_t _AttributeCount = 0;
};

// What a tree owns: the document's bytes, blocks of elements and attribute
// records, decoded texts, the distinct names and the strings made on read.
class ZEMLightXmlTreeStore {
 public:
  ZEMLightXmlTreeStore() = default;
  ~ZEMLightXmlTreeStore();
  ZEMLightXmlTreeStore(const ZEMLightXmlTreeStore&) = delete;
  ZEMLightXmlTreeStore& operator=(const ZEMLightXmlTreeStore&) = delete;

  // Takes over a malloc block the texts point into.
  void AdoptBytes(unsigned char* bytes, size_t size) {
    _Bytes = bytes;
    _ByteCount = size;
  }
  // Frees the bytes early when no text points into them (a document that
  // was converted to UTF-8 lies in pugixml's own buffer and was copied).
  void DropBytes();
  bool HoldsText(const char* text) const {
    auto* p = reinterpret_cast<const unsigned char*>(text);
    return _Bytes && p >= _Bytes && p < _Bytes + _ByteCount;
  }
  // Uninitialised room for count elements, or count attribute records.
  ZEMLightXmlTreeElement* ElementBlock(size_t count);
  ZEMLightXmlAttributeRecord* AttributeBlock(size_t count);
  // A copy of text kept for the life of the tree.
  const char* KeepText(std::string_view text);
  const ZEMLightXmlName* Name(std::string_view name);
  const ZEMLightXmlName* Name(const char* name);
  const ZEMUnicodeString& MakeString(const char* text, size_t length) {
    return _Strings.emplace_back(text, length);
  }

 private:
  void* Allocate(size_t bytes, size_t alignment);
  const ZEMLightXmlName* Name(std::string_view name, size_t hash);

  unsigned char* _Bytes = nullptr;
  size_t _ByteCount = 0;
  std::vector<void*> _Chunks;
  unsigned char* _Free = nullptr;
  size_t _Room = 0;
  size_t _ChunkBytes = 0;
  std::deque<ZEMLightXmlName> _Names;
  std::vector<const ZEMLightXmlName*> _NameTable;  // open addressing by hash
  size_t _NameCount = 0;
  std::deque<ZEMUnicodeString> _Strings;
};

// The root element of a stored tree: deleting it frees the whole tree at once.
class ZEMLightXmlTreeRoot : public ZEMLightXmlTreeElement {
 public:
  ZEMLightXmlTreeRoot(std::unique_ptr<ZEMLightXmlTreeStore> store, const ZEMLightXmlName* tag)
      : ZEMLightXmlTreeElement(tag), _Store(std::move(store)) {}
  ~ZEMLightXmlTreeRoot() override = default;

 private:
  std::unique_ptr<ZEMLightXmlTreeStore> _Store;
};
