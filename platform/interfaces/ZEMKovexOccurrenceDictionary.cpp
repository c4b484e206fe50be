/*
 * Stores occurrence keys as a tree of nodes, so that keys with a common beginning share it instead
 * of repeating its text. A node holds its parent's index, a token (stem plus identifier) and a
 * number, and a hash table of node indexes finds a node from parent and token. Callers make tokens
 * with MakeToken and file parents before children, since File needs the parent's index; text keys
 * are split into the same tokens by ParseKey. Pairs inserted by a host stay in a separate map,
 * consulted after the tree. A number above zero marks a live key; a negative one marks a node that
 * is removed or hidden but still carries its children.
 */
#include "ZEMKovexOccurrenceDictionary.h"

#include <algorithm>
#include <climits>

namespace {
constexpr size_t kFirstNodeCapacity = 64;

// A non-negative number written the one way the library writes it: digits
// only, no leading zero, within int32.
bool ReadCanonicalNumber(std::string_view text, int32_t& value) {
  // The largest int32, 2147483647, has 10 digits; longer text is refused before the sum below
  // could overflow.
  if (text.empty() || text.size() > 10) return false;
  // "007" read as 7 would come back from KeyText as "7", so such text is kept as text instead.
  if (text.size() > 1 && text[0] == '0') return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Gives the smallest power of two not below n: 100 gives 128, 128 stays 128, and 0 gives 1.
size_t NextPowerOfTwo(size_t n) {
  size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

// Room an unordered_map entry of an interned text takes besides the text.
constexpr size_t kInternOverhead = 2 * sizeof(std::string) + 4 * sizeof(void*);
}  // namespace

ZEMKovexOccurrenceDictionary::ZEMKovexOccurrenceDictionary() = default;
ZEMKovexOccurrenceDictionary::~ZEMKovexOccurrenceDictionary() = default;

// The casts to uint32_t keep negative parents and identifiers from being sign-extended over the
// upper half of h.
uint32_t ZEMKovexOccurrenceDictionary::HashOf(int32_t parent, Token token) {
  uint64_t h = static_cast<uint32_t>(parent);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(token.stem);
  h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(token.id);
  // Callers mask the hash down to its low bits, so the shifts fold the high bits into them.
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

int32_t ZEMKovexOccurrenceDictionary::FindNode(int32_t parent, Token token) const {
  if (_Slots.empty()) return -1;
  size_t mask = _Slots.size() - 1;
  // Linear probing. The loop ends because growth keeps at least half the slots empty, and an empty
  // slot proves absence because single entries are not taken out of the table.
  for (size_t slot = HashOf(parent, token) & mask;; slot = (slot + 1) & mask) {
    int32_t index = _Slots[slot];
    if (index < 0) return -1;
    const Node& node = _Nodes[static_cast<size_t>(index)];
    if (node.parent == parent && node.stem == token.stem && node.id == token.id) return index;
  }
}

// Counts capacity, not nodes in use, because reserved memory is what the budget has to cover.
size_t ZEMKovexOccurrenceDictionary::NumberedBytes(size_t nodeCapacity, size_t slotCount) const {
  return nodeCapacity * sizeof(Node) + slotCount * sizeof(int32_t) + _InternedBytes;
}

size_t ZEMKovexOccurrenceDictionary::KeyBytes() const {
  auto lock = Lock();
  return NumberedBytes(_Nodes.capacity(), _Slots.size());
}

uint64_t ZEMKovexOccurrenceDictionary::Generation() const {
  auto lock = Lock();
  return _Generation;
}

// Adds to internedBytes only for text seen for the first time, and does not reset it, so a caller
// can sum over several tokens. It takes no lock itself.
ZEMKovexOccurrenceDictionary::Token ZEMKovexOccurrenceDictionary::MakeToken(const std::string& stem,
                                                                             std::string_view idText,
                                                                             size_t& internedBytes) {
  Token token;
  auto knownStem = _StemIndex.find(stem);
  if (knownStem == _StemIndex.end()) {
    // The index is the vector's size before push_back, which keeps the map and _Stems in step.
    knownStem = _StemIndex.emplace(stem, static_cast<int32_t>(_Stems.size())).first;
    _Stems.push_back(stem);
    // The text is held twice, as map key and as vector element, hence the factor 2.
    size_t bytes = 2 * stem.size() + kInternOverhead;
    _InternedBytes += bytes;
    internedBytes += bytes;
  }
  token.stem = knownStem->second;
  int32_t number = 0;
  if (ReadCanonicalNumber(idText, number)) {
    token.id = number;
    return token;
  }
  std::string text(idText);
  auto known = _IdTextIndex.find(text);
  if (known == _IdTextIndex.end()) {
    known = _IdTextIndex.emplace(text, static_cast<int32_t>(_IdTexts.size())).first;
    _IdTexts.push_back(text);
    size_t bytes = 2 * text.size() + kInternOverhead;
    _InternedBytes += bytes;
    internedBytes += bytes;
  }
  // Text identifiers take the negative range, apart from real numbers: index 0 becomes -1, index 1
  // becomes -2. KeyText undoes it with -1 - id.
  token.id = -1 - known->second;
  return token;
}

// The read-only counterpart of MakeToken: text that was not interned cannot be part of a filed
// key, so a lookup fails here without adding anything.
bool ZEMKovexOccurrenceDictionary::FindToken(std::string_view stem, std::string_view idText, Token& token) const {
  auto knownStem = _StemIndex.find(std::string(stem));
  if (knownStem == _StemIndex.end()) return false;
  token.stem = knownStem->second;
  int32_t number = 0;
  if (ReadCanonicalNumber(idText, number)) {
    token.id = number;
    return true;
  }
  auto known = _IdTextIndex.find(std::string(idText));
  if (known == _IdTextIndex.end()) return false;
  token.id = -1 - known->second;
  return true;
}

void ZEMKovexOccurrenceDictionary::Reserve(size_t count, size_t maxKeyBytes) {
  auto lock = Lock();
  size_t wanted = _Nodes.size() + count;
  if (wanted <= _Nodes.capacity()) return;
  size_t slots = std::max(_Slots.size(), NextPowerOfTwo(2 * wanted));
  // Halves the extra room until it fits the budget. From an empty dictionary, 1000 nodes with 2048
  // slots become 500 with 1024, then 250 with 512. If nothing fits, nothing is reserved and no
  // error is given; File grows the table later.
  while (wanted > _Nodes.size() && NumberedBytes(wanted, slots) > maxKeyBytes) {
    wanted = _Nodes.size() + (wanted - _Nodes.size()) / 2;
    slots = std::max(_Slots.size(), NextPowerOfTwo(2 * wanted));
  }
  if (wanted <= _Nodes.capacity()) return;
  _Nodes.reserve(wanted);
  if (slots > _Slots.size()) Rehash(slots);
}

// Files every node again into a table of slots slots (a power of two).
void ZEMKovexOccurrenceDictionary::Rehash(size_t slots) {
  // -1 marks an empty slot, as node indexes start at 0.
  _Slots.assign(slots, -1);
  size_t mask = slots - 1;
  for (size_t i = 0; i < _Nodes.size(); ++i) {
    const Node& node = _Nodes[i];
    size_t slot = HashOf(node.parent, Token{node.stem, node.id}) & mask;
    while (_Slots[slot] >= 0) slot = (slot + 1) & mask;
    _Slots[slot] = static_cast<int32_t>(i);
  }
}

// Makes room for one more node, with at least two slots per node. The first call plans 64 nodes
// and 128 slots; the 65th node raises that to 128 and 256. On false, nothing has been changed.
bool ZEMKovexOccurrenceDictionary::GrowTable(size_t maxKeyBytes) {
  size_t needed = _Nodes.size() + 1;
  size_t capacity = _Nodes.capacity();
  size_t slots = _Slots.size();
  if (needed > capacity) capacity = std::max(kFirstNodeCapacity, capacity * 2);
  if (2 * needed > slots) slots = std::max(slots * 2, NextPowerOfTwo(2 * capacity));
  if (NumberedBytes(capacity, slots) > maxKeyBytes) {
    // Less room than doubling would take: as many nodes as the budget holds.
    slots = std::max(_Slots.size(), NextPowerOfTwo(2 * needed));
    size_t fixed = NumberedBytes(0, slots);
    // Checked before the subtraction below, which is unsigned and would wrap around.
    if (fixed >= maxKeyBytes) return false;
    capacity = std::min(capacity, (maxKeyBytes - fixed) / sizeof(Node));
    if (capacity < needed) return false;
  }
  if (capacity > _Nodes.capacity()) _Nodes.reserve(capacity);
  if (slots > _Slots.size()) Rehash(slots);
  return true;
}

// number must be above zero, as the sign tells live nodes from the others. node is set for Filed
// and AlreadyFiled, so children can be filed under it in both cases; OverBudget leaves it
// untouched.
ZEMKovexOccurrenceDictionary::Filing ZEMKovexOccurrenceDictionary::File(int32_t parent, Token token, int number,
                                                                         size_t maxKeyBytes, int32_t& node) {
  auto lock = Lock();
  int32_t found = FindNode(parent, token);
  if (found >= 0) {
    node = found;
    Node& filed = _Nodes[static_cast<size_t>(found)];
    if (filed.number > 0) return Filing::AlreadyFiled;
    // Forgotten before, or hidden by a host pair of the same text.
    if (!_HostPairs.empty() && _HostPairs.count(KeyText(found))) return Filing::AlreadyFiled;
    // The node is revived in place with the new number, so its index and the nodes below it stay
    // as they were.
    filed.number = number;
    ++_LiveNodes;
    ++_Generation;
    return Filing::Filed;
  }
  // The budget is checked only when the vector or the table must grow; filing within the reserved
  // room costs no more bytes.
  if (_Nodes.size() + 1 > _Nodes.capacity() || 2 * (_Nodes.size() + 1) > _Slots.size()) {
    if (!GrowTable(maxKeyBytes)) return Filing::OverBudget;
  }
  int32_t index = static_cast<int32_t>(_Nodes.size());
  _Nodes.push_back(Node{parent, token.stem, token.id, number});
  size_t mask = _Slots.size() - 1;
  size_t slot = HashOf(parent, token) & mask;
  while (_Slots[slot] >= 0) slot = (slot + 1) & mask;
  _Slots[slot] = index;
  node = index;
  ++_Generation;
  // A host pair of the same text was there first: the node only carries the
  // path of the keys below it.
  if (!_HostPairs.empty() && _HostPairs.count(KeyText(index))) {
    // Negated, the number fails the number > 0 tests, so lookups go on to the host pair.
    // _LiveNodes is not raised, or Size would count the key twice.
    _Nodes.back().number = -number;
    return Filing::AlreadyFiled;
  }
  ++_LiveNodes;
  return Filing::Filed;
}

// Collects the path from node up to the root, then writes it in reverse. Stem "Frame" with
// identifier 1 above stem "Bolt" with identifier 3 gives "Frame1 Bolt3".
std::string ZEMKovexOccurrenceDictionary::KeyText(int32_t node) const {
  std::vector<int32_t> path;
  for (int32_t at = node; at >= 0; at = _Nodes[static_cast<size_t>(at)].parent) path.push_back(at);
  std::string text;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Node& part = _Nodes[static_cast<size_t>(*it)];
    if (!text.empty()) text += ' ';
    text += _Stems[static_cast<size_t>(part.stem)];
    if (part.id >= 0)
      text += std::to_string(part.id);
    else
      text += _IdTexts[static_cast<size_t>(-1 - part.id)];
  }
  return text;
}

// Splits the text into instance tokens, each a known stem followed by its
// identifier text up to the space before the next stem, and follows them
// down the tree of paths.
bool ZEMKovexOccurrenceDictionary::ParseKey(std::string_view key, int32_t& node) const {
  if (_Nodes.empty() || key.empty()) return false;
  // Takes the longest known stem at this position: with both "Bolt" and "BoltLong" known,
  // "BoltLong7" is split after "BoltLong". Position key.size() is allowed and gives 0.
  auto stemAt = [this, key](size_t at) -> size_t {
    size_t longest = 0;
    for (const std::string& stem : _Stems)
      if (stem.size() > longest && key.substr(at, stem.size()) == stem) longest = stem.size();
    return longest;
  };
  int32_t parent = -1;
  size_t at = 0;
  while (true) {
    size_t stemLength = stemAt(at);
    if (stemLength == 0) return false;
    size_t idStart = at + stemLength;
    size_t end = idStart;
    size_t next = std::string_view::npos;
    // Identifiers may contain spaces, so a space ends one only if a known stem follows. In "Frame1
    // x Bolt3" the first identifier is "1 x" as long as no stem starts at "x".
    while ((end = key.find(' ', end)) != std::string_view::npos) {
      if (stemAt(end + 1) > 0) {
        next = end + 1;
        break;
      }
      ++end;
    }
    if (next == std::string_view::npos) end = key.size();
    Token token;
    if (!FindToken(key.substr(at, stemLength), key.substr(idStart, end - idStart), token)) return false;
    int32_t found = FindNode(parent, token);
    if (found < 0) return false;
    if (next == std::string_view::npos) {
      // The number is not looked at, so the node may be a removed or hidden one; callers test
      // number > 0 themselves.
      node = found;
      return true;
    }
    parent = found;
    at = next;
  }
}

// Answers 1 when the pair is stored and 0 when either store already has a live key of this text;
// on 0 the value is not kept. A removed numbered key does not stand in the way.
int ZEMKovexOccurrenceDictionary::Insert(const ZEMUnicodeString& key, void* value) {
  auto lock = Lock();
  std::string text = key.Utf8();
  int32_t node = -1;
  if (ParseKey(text, node) && _Nodes[static_cast<size_t>(node)].number > 0) return 0;
  if (!_HostPairs.emplace(std::move(text), value).second) return 0;
  ++_Generation;
  return 1;
}

void* ZEMKovexOccurrenceDictionary::Locate(const ZEMUnicodeString& key) const {
  auto lock = Lock();
  std::string text = key.Utf8();
  int32_t node = -1;
  if (ParseKey(text, node)) {
    const Node& found = _Nodes[static_cast<size_t>(node)];
    // Points into _Nodes, so it holds only until the vector is reallocated by File or Reserve, or
    // emptied by ReleaseNumbers.
    if (found.number > 0) return const_cast<int32_t*>(&found.number);
  }
  auto host = _HostPairs.find(text);
  return host == _HostPairs.end() ? nullptr : host->second;
}

// parent -1 asks for a top-level node. The answer may be a removed node; NumberAt gives null for
// those.
int32_t ZEMKovexOccurrenceDictionary::FindChild(int32_t parent, std::string_view stem,
                                                std::string_view idText) const {
  auto lock = Lock();
  if (_Nodes.empty() || parent < -1 || parent >= static_cast<int32_t>(_Nodes.size())) return -1;
  Token token;
  if (!FindToken(stem, idText, token)) return -1;
  return FindNode(parent, token);
}

void* ZEMKovexOccurrenceDictionary::NumberAt(int32_t node) const {
  auto lock = Lock();
  if (node < 0 || node >= static_cast<int32_t>(_Nodes.size())) return nullptr;
  const Node& found = _Nodes[static_cast<size_t>(node)];
  return found.number > 0 ? const_cast<int32_t*>(&found.number) : nullptr;
}

namespace {
// Gives Remove an address to answer after the node's own number is negated. The next numbered
// removal on the same thread overwrites it, and it must not be deleted.
thread_local int removedNumber = 0;
}

void* ZEMKovexOccurrenceDictionary::Remove(const ZEMUnicodeString& key) {
  auto lock = Lock();
  std::string text = key.Utf8();
  int32_t node = -1;
  if (ParseKey(text, node)) {
    Node& found = _Nodes[static_cast<size_t>(node)];
    if (found.number > 0) {
      removedNumber = found.number;
      // The node stays, 5 becoming -5, because its children refer to it by index and clearing its
      // slot would cut the probe chains running through it.
      found.number = -found.number;
      --_LiveNodes;
      ++_Generation;
      return &removedNumber;
    }
  }
  auto host = _HostPairs.find(text);
  if (host == _HostPairs.end()) return nullptr;
  // Only the pair is dropped; the value is handed to the caller, not freed.
  void* value = host->second;
  _HostPairs.erase(host);
  ++_Generation;
  return value;
}

// visit runs with the lock held and must not insert or remove keys, as that could invalidate the
// iteration.
void ZEMKovexOccurrenceDictionary::ForEachKey(const std::function<void(const std::string&, void*)>& visit) const {
  auto lock = Lock();
  for (const auto& [key, value] : _HostPairs) visit(key, value);
  for (size_t i = 0; i < _Nodes.size(); ++i) {
    const Node& node = _Nodes[i];
    if (node.number > 0) visit(KeyText(static_cast<int32_t>(i)), const_cast<int32_t*>(&node.number));
  }
}

void ZEMKovexOccurrenceDictionary::ForEachHostValue(const std::function<void(void*)>& visit) const {
  auto lock = Lock();
  for (const auto& pair : _HostPairs) visit(pair.second);
}

void ZEMKovexOccurrenceDictionary::ReleaseNumbers() {
  auto lock = Lock();
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity that
  // KeyBytes counts.
  std::vector<Node>().swap(_Nodes);
  std::vector<int32_t>().swap(_Slots);
  std::vector<std::string>().swap(_Stems);
  std::unordered_map<std::string, int32_t>().swap(_StemIndex);
  std::vector<std::string>().swap(_IdTexts);
  std::unordered_map<std::string, int32_t>().swap(_IdTextIndex);
  _InternedBytes = 0;
  _LiveNodes = 0;
  ++_Generation;
}

void ZEMKovexOccurrenceDictionary::RemoveAll() {
  auto lock = Lock();
  // Locks again on the same thread, so Lock has to be re-entrant.
  ReleaseNumbers();
  _HostPairs.clear();
}

int ZEMKovexOccurrenceDictionary::Size() const {
  auto lock = Lock();
  // Uses _LiveNodes because _Nodes also holds removed and hidden nodes.
  return static_cast<int>(_HostPairs.size()) + _LiveNodes;
}

void ZEMKovexOccurrenceDictionary::Attach() {
  auto lock = Lock();
  ++_Users;
}

void ZEMKovexOccurrenceDictionary::Detach(bool keep) {
  auto lock = Lock();
  if (_Users > 0) --_Users;
  // With two users the first Detach leaves the numbers and the second releases them, unless keep
  // is set. Host pairs stay either way.
  if (_Users == 0 && !keep) ReleaseNumbers();
}
