// ZEMHashDico: a dictionary from texts to untyped pointers. It never owns
// the values.
#pragma once

#include <string>
#include <unordered_map>

#include "ZEMUnicodeString.h"

class ZEMHashDico {
 public:
  explicit ZEMHashDico(int bucketCount = 256) { _Map.reserve(bucketCount > 0 ? bucketCount : 1); }

  // Stores the pair and answers 1; answers 0, storing nothing, when the key
  // is already present.
  int Insert(const ZEMUnicodeString& key, void* value) {
    return _Map.emplace(key.Utf8(), value).second ? 1 : 0;
  }
  // The value stored under key, or null.
  void* Locate(const ZEMUnicodeString& key) const {
    auto it = _Map.find(key.Utf8());
    return it == _Map.end() ? nullptr : it->second;
  }
  // Forgets the key; answers its value, or null when it was absent.
  void* Remove(const ZEMUnicodeString& key) {
    auto it = _Map.find(key.Utf8());
    if (it == _Map.end()) return nullptr;
    void* value = it->second;
    _Map.erase(it);
    return value;
  }
  // Calls funct(key, value) on every pair, in no particular order.
  template <typename Funct>
  void ForEach(Funct funct) const {
    for (const auto& [key, value] : _Map) funct(key, value);
  }
  void RemoveAll() { _Map.clear(); }
  int Size() const { return static_cast<int>(_Map.size()); }

 private:
  std::unordered_map<std::string, void*> _Map;
};
