/*
 * Keeps an element tree in memory and reads it back. The store hands out blocks from malloc chunks
 * and gives each distinct name one object, while elements hold plain pointers and counts into
 * those blocks. A name also points to its store, so an element reaches the store through its tag,
 * which must be set before values are read or content is copied in. Text becomes a string object
 * on its first read and is then cached, so const getters can write to the element and the store.
 * Copying walks a source through the interface and rebuilds it in the target's store.
 */
#include "ZEMLightXmlTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Chunks grow from 64 KiB to 4 MiB, so that a small tree stays small and a
// large one is a few big chunks.
constexpr size_t kFirstChunkBytes = size_t(64) << 10;
constexpr size_t kLargestChunkBytes = size_t(4) << 20;

void* AllocateChunk(size_t bytes) { return std::malloc(bytes); }

// A position is the index plus one, so that index 0 differs from the null that means the end.
ZEMXmlPosition ToPosition(size_t index) { return reinterpret_cast<ZEMXmlPosition>(static_cast<uintptr_t>(index + 1)); }
// Null must be ruled out first, as 0 - 1 would wrap to the largest size_t.
size_t FromPosition(ZEMXmlPosition position) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(position)) - 1; }

// 32-bit FNV-1a. It must agree with the loop in Name(const char*): the table is rehashed with this
// function when it grows, and a name hashed differently there would be missed and stored twice.
size_t HashName(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

// ---- store ----

ZEMLightXmlTreeStore::~ZEMLightXmlTreeStore() {
  // No destructor runs for what lies in the chunks. That works because elements and records hold
  // plain pointers; names and strings, which own memory, sit in the deques instead.
  for (void* chunk : _Chunks) std::free(chunk);
  std::free(_Bytes);
}

void ZEMLightXmlTreeStore::DropBytes() {
  std::free(_Bytes);
  // With _Bytes null, HoldsText answers false, so texts kept after this are copied.
  _Bytes = nullptr;
  _ByteCount = 0;
}

void* ZEMLightXmlTreeStore::Allocate(size_t bytes, size_t alignment) {
  // Distance to the next aligned address: with alignment 8 and _Free at 0x1003 it is (8 - 3) % 8 =
  // 5, and at 0x1008 the outer modulo turns 8 into 0.
  size_t skip = (alignment - reinterpret_cast<uintptr_t>(_Free) % alignment) % alignment;
  if (!_Free || skip + bytes > _Room) {
    if (bytes > kLargestChunkBytes / 4) {
      // A large block gets a chunk of its own, so the current one keeps its room.
      void* own = AllocateChunk(bytes);
      if (!own) throw std::bad_alloc();
      _Chunks.push_back(own);
      return own;
    }
    // Requests that get here are at most 1 MiB, so the loop below cannot pass the largest chunk
    // size: a first request of 300 KiB takes it from 64 to 512 KiB. The rest of the previous chunk
    // stays unused.
    _ChunkBytes = _ChunkBytes ? std::min(_ChunkBytes * 2, kLargestChunkBytes) : kFirstChunkBytes;
    while (_ChunkBytes < bytes) _ChunkBytes *= 2;
    void* chunk = AllocateChunk(_ChunkBytes);
    if (!chunk) throw std::bad_alloc();
    _Chunks.push_back(chunk);
    _Free = static_cast<unsigned char*>(chunk);
    _Room = _ChunkBytes;
    skip = 0;
  }
  void* block = _Free + skip;
  _Free += skip + bytes;
  _Room -= skip + bytes;
  return block;
}

ZEMLightXmlTreeElement* ZEMLightXmlTreeStore::ElementBlock(size_t count) {
  return static_cast<ZEMLightXmlTreeElement*>(
      Allocate(count * sizeof(ZEMLightXmlTreeElement), alignof(ZEMLightXmlTreeElement)));
}

ZEMLightXmlAttributeRecord* ZEMLightXmlTreeStore::AttributeBlock(size_t count) {
  return static_cast<ZEMLightXmlAttributeRecord*>(
      Allocate(count * sizeof(ZEMLightXmlAttributeRecord), alignof(ZEMLightXmlAttributeRecord)));
}

const char* ZEMLightXmlTreeStore::KeepText(std::string_view text) {
  char* kept = static_cast<char*>(Allocate(text.size() + 1, 1));
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  return kept;
}

const ZEMLightXmlName* ZEMLightXmlTreeStore::Name(const char* name) {
  // Length and hash in one pass over the bytes.
  uint32_t hash = 2166136261u;
  const char* end = name;
  for (; *end; ++end) hash = (hash ^ static_cast<unsigned char>(*end)) * 16777619u;
  return Name({name, static_cast<size_t>(end - name)}, hash);
}

const ZEMLightXmlName* ZEMLightXmlTreeStore::Name(std::string_view name) { return Name(name, HashName(name)); }

const ZEMLightXmlName* ZEMLightXmlTreeStore::Name(std::string_view name, size_t hash) {
  // Doubling at half load (64 slots once 32 names are in) leaves free slots, which end the probing
  // below. Sizes are powers of two, so the mask acts as a modulo: hash 130 in 64 slots starts at
  // slot 2.
  if (_NameCount * 2 >= _NameTable.size()) {
    std::vector<const ZEMLightXmlName*> grown(_NameTable.empty() ? 64 : _NameTable.size() * 2, nullptr);
    for (const ZEMLightXmlName* entry : _NameTable) {
      if (!entry) continue;
      size_t slot = HashName(entry->text.Utf8()) & (grown.size() - 1);
      while (grown[slot]) slot = (slot + 1) & (grown.size() - 1);
      grown[slot] = entry;
    }
    _NameTable.swap(grown);
  }
  size_t slot = hash & (_NameTable.size() - 1);
  for (; _NameTable[slot]; slot = (slot + 1) & (_NameTable.size() - 1))
    if (_NameTable[slot]->text.Utf8() == name) return _NameTable[slot];
  // A deque does not move its entries when it grows at the end, so pointers to names held by the
  // table, elements and records stay valid.
  const ZEMLightXmlName* entry = &_Names.emplace_back(ZEMLightXmlName{ZEMUnicodeString(name), this});
  _NameTable[slot] = entry;
  ++_NameCount;
  return entry;
}

// ---- element ----

ZEMXmlPosition ZEMLightXmlTreeElement::GetFirstChildPosition() const {
  return _ChildCount ? ToPosition(0) : nullptr;
}

// With two children, position 1 gives child 0 and becomes 2, which gives child 1 and becomes null.
ZEMLightXmlElementItf* ZEMLightXmlTreeElement::GetNextChild(ZEMXmlPosition& position) const {
  if (!position) return nullptr;
  size_t index = FromPosition(position);
  if (index >= _ChildCount) {
    position = nullptr;
    return nullptr;
  }
  position = index + 1 < _ChildCount ? ToPosition(index + 1) : nullptr;
  return _Children + index;
}

ZEMXmlPosition ZEMLightXmlTreeElement::GetFirstAttributePosition() const {
  return _AttributeCount ? ToPosition(0) : nullptr;
}

const ZEMUnicodeString& ZEMLightXmlTreeElement::GetNextAttribute(ZEMXmlPosition& position) const {
  if (!position) return ZEMUnicodeString::Empty();
  size_t index = FromPosition(position);
  if (index >= _AttributeCount) {
    position = nullptr;
    return ZEMUnicodeString::Empty();
  }
  position = index + 1 < _AttributeCount ? ToPosition(index + 1) : nullptr;
  return _Attributes[index].name->text;
}

const ZEMUnicodeString& ZEMLightXmlTreeElement::GetAttributeValue(const ZEMUnicodeString& name) const {
  const std::string& wanted = name.Utf8();
  for (uint32_t i = 0; i < _AttributeCount; ++i) {
    const ZEMLightXmlAttributeRecord& attribute = _Attributes[i];
    // Compared by text, not by pointer, since the wanted name need not come from this tree's name
    // table.
    if (attribute.name->text.Utf8() != wanted) continue;
    // An empty value and a missing attribute give the same shared text.
    if (!attribute.length) return ZEMUnicodeString::Empty();
    if (!attribute.string) attribute.string = &_Tag->store->MakeString(attribute.value, attribute.length);
    return *attribute.string;
  }
  return ZEMUnicodeString::Empty();
}

const ZEMUnicodeString& ZEMLightXmlTreeElement::GetValue() const {
  if (!_TextLength) return ZEMUnicodeString::Empty();
  if (!_Value) _Value = &_Tag->store->MakeString(_Text, _TextLength);
  return *_Value;
}

// ---- copies ----

// Copies any element tree into a store, depth first with an explicit stack.
class ZEMLightXmlTreeCopier {
 public:
  static void Copy(ZEMLightXmlTreeStore& store, const ZEMLightXmlElementItf& source, ZEMLightXmlTreeElement& to) {
    std::vector<std::pair<const ZEMLightXmlElementItf*, ZEMLightXmlTreeElement*>> pending{{&source, &to}};
    while (!pending.empty()) {
      auto [from, element] = pending.back();
      pending.pop_back();
      element->_Tag = store.Name(from->GetTag().Utf8());
      const std::string& value = from->GetValue().Utf8();
      element->_Text = value.empty() ? nullptr : store.KeepText(value);
      element->_TextLength = static_cast<uint32_t>(value.size());
      element->_Value = nullptr;

      uint32_t attributes = 0;
      // Counted in a walk of its own, because the interface tells no count and the block needs its
      // size up front.
      for (ZEMXmlPosition a = from->GetFirstAttributePosition(); a; ++attributes) from->GetNextAttribute(a);
      ZEMLightXmlAttributeRecord* records = attributes ? store.AttributeBlock(attributes) : nullptr;
      ZEMXmlPosition a = from->GetFirstAttributePosition();
      for (uint32_t i = 0; i < attributes; ++i) {
        const ZEMUnicodeString& name = from->GetNextAttribute(a);
        const std::string& text = from->GetAttributeValue(name).Utf8();
        new (records + i) ZEMLightXmlAttributeRecord{store.Name(name.Utf8()), store.KeepText(text),
                                                     static_cast<uint32_t>(text.size()), nullptr};
      }
      element->_Attributes = records;
      element->_AttributeCount = attributes;

      std::vector<const ZEMLightXmlElementItf*> children;
      for (ZEMXmlPosition c = from->GetFirstChildPosition(); c;)
        if (const ZEMLightXmlElementItf* child = from->GetNextChild(c)) children.push_back(child);
      ZEMLightXmlTreeElement* block = children.empty() ? nullptr : store.ElementBlock(children.size());
      // The parent's tag is a placeholder until the child is popped and gets its own.
      for (size_t i = 0; i < children.size(); ++i) new (block + i) ZEMLightXmlTreeElement(element->_Tag);
      // Pushed in reverse so that the first child is popped first and its subtree is finished
      // before the next one starts.
      for (size_t i = children.size(); i-- > 0;) pending.emplace_back(children[i], block + i);
      element->_Children = block;
      element->_ChildCount = static_cast<uint32_t>(children.size());
    }
  }
};

// Null or the element itself is refused with -1 and changes nothing. Repeated copies make the
// store grow, as replaced blocks are freed with the tree.
int ZEMLightXmlTreeElement::CopyFrom(const ZEMLightXmlElementItf* source) {
  if (!source || source == this) return -1;
  // Built aside and then taken over, so that a source lying inside this
  // element's own subtree is read whole first.
  ZEMLightXmlTreeElement copy(_Tag);
  ZEMLightXmlTreeCopier::Copy(*_Tag->store, *source, copy);
  _Tag = copy._Tag;
  _Text = copy._Text;
  _TextLength = copy._TextLength;
  // The cached string belongs to the old text; the next GetValue makes a new one.
  _Value = nullptr;
  _Children = copy._Children;
  _ChildCount = copy._ChildCount;
  _Attributes = copy._Attributes;
  _AttributeCount = copy._AttributeCount;
  return 0;
}
