// ZEMKovexOccurrenceDictionary: occurrence key texts to occurrence numbers,
// process-wide.
//
// To its users it behaves as a dictionary from texts to pointers: Insert,
// Locate, Remove, ForEach and Size take and give the whole key text (the
// instance URNs from the top, joined by single spaces). Inside, the keys the
// numbering files are not texts: each is one node of a tree of paths, the
// pair (node of the parent occurrence, instance token), and its number sits
// in the node, so that a key costs the same few bytes at any depth and one
// table insert. The nodes, their table and the interned texts live in a few
// blocks that are released in one step.
//
// Values given to Insert by a host are kept beside the nodes, as given; the
// dictionary never owns them (ZEMKovexImportUtilities::ClearOccurences
// deletes them as ints). Locate answers, for a numbered key, a pointer to its
// int inside the dictionary, valid until the dictionary next changes.
//
// Every operation takes the dictionary's lock; the numbering holds it for
// the whole of one document's walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ZEMUnicodeString.h"

class ZEMKovexOccurrenceDictionary {
 public:
  ZEMKovexOccurrenceDictionary();
  ~ZEMKovexOccurrenceDictionary();
  ZEMKovexOccurrenceDictionary(const ZEMKovexOccurrenceDictionary&) = delete;
  ZEMKovexOccurrenceDictionary& operator=(const ZEMKovexOccurrenceDictionary&) = delete;

  // Stores the pair and answers 1; answers 0, storing nothing, when the key
  // is already present (filed by the numbering or inserted before).
  int Insert(const ZEMUnicodeString& key, void* value);
  // The value stored under key, or null.
  void* Locate(const ZEMUnicodeString& key) const;
  // A key one instance at a time, for walks that visit occurrences below
  // their parents: the node of the instance (stem, identifier text as
  // written) below parent, -1 for a key's first instance; -1 when no such
  // key was numbered. NumberAt gives what Locate gives for that key's text.
  int32_t FindChild(int32_t parent, std::string_view stem, std::string_view idText) const;
  void* NumberAt(int32_t node) const;
  // Forgets the key; answers its value (for a numbered key a pointer to its
  // number, valid until the next change), or null when it was absent.
  void* Remove(const ZEMUnicodeString& key);
  // Calls funct(key text, value) on every pair, in no particular order. The
  // texts of numbered keys are spelled out one at a time.
  template <typename Funct>
  void ForEach(Funct funct) const {
    ForEachKey([&funct](const std::string& key, void* value) { funct(key, value); });
  }
  void ForEachKey(const std::function<void(const std::string&, void*)>& visit) const;
  // Calls visit(value) on every value a host inserted.
  void ForEachHostValue(const std::function<void(void*)>& visit) const;
  // Forgets every key: the numbered ones are released, the host's values
  // are not deleted.
  void RemoveAll();
  int Size() const;

  // Bytes the numbered keys hold (nodes, their table, interned texts), as
  // this dictionary accounts them.
  size_t KeyBytes() const;
  // Changes whenever a key is added or forgotten.
  uint64_t Generation() const;

  // Numbering, for the library's occurrence walk.
  // An instance token: the stem ("urn:KOVEX:" + file + "#") and the
  // identifier text as written, interned.
  struct Token {
    int32_t stem = 0;
    int32_t id = 0;  // a canonical non-negative number as itself, else -1 - index of the interned text
  };
  // The lock the walk holds while it files.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(_Lock); }
  Token MakeToken(const std::string& stem, std::string_view idText, size_t& internedBytes);
  // Room for count more nodes, as far as maxKeyBytes allows.
  void Reserve(size_t count, size_t maxKeyBytes);
  enum class Filing { Filed, AlreadyFiled, OverBudget };
  // Files (parent, token) with number unless present. parent is -1 for a
  // top-level occurrence; node receives the node of the key (filed now or
  // before). OverBudget when filing would take KeyBytes() past maxKeyBytes.
  Filing File(int32_t parent, Token token, int number, size_t maxKeyBytes, int32_t& node);

  // Parsers whose numbering lives here: each opening that numbered attaches
  // once and detaches when its parser goes. When the last one detaches, the
  // numbered keys are released unless keep is set.
  void Attach();
  void Detach(bool keep);
  // Forgets the numbered keys in one step (the host's pairs stay).
  void ReleaseNumbers();

 private:
  struct Node {
    int32_t parent;
    int32_t stem;
    int32_t id;
    int32_t number;  // 0 once removed
  };
  static uint32_t HashOf(int32_t parent, Token token);
  int32_t FindNode(int32_t parent, Token token) const;
  bool ParseKey(std::string_view key, int32_t& node) const;
  bool FindToken(std::string_view stem, std::string_view idText, Token& token) const;
  std::string KeyText(int32_t node) const;
  bool GrowTable(size_t maxKeyBytes);
  void Rehash(size_t slots);
  size_t NumberedBytes(size_t nodeCapacity, size_t slotCount) const;

  mutable std::recursive_mutex _Lock;
  std::vector<Node> _Nodes;
  std::vector<int32_t> _Slots;  // open addressing, -1 empty; size a power of two
  std::vector<std::string> _Stems;
  std::unordered_map<std::string, int32_t> _StemIndex;
  std::vector<std::string> _IdTexts;
  std::unordered_map<std::string, int32_t> _IdTextIndex;
  size_t _InternedBytes = 0;
  int _LiveNodes = 0;
  std::unordered_map<std::string, void*> _HostPairs;
  uint64_t _Generation = 0;
  int _Users = 0;
};
