// ZEMHashDico: a dictionary from texts to untyped pointers. It never owns
// the values. Every operation locks, so that parsers on several threads
// may file and look up occurrence keys in the process-wide one at once.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "ZEMUnicodeString.h"

class ZEMHashDico {
 public:
  explicit ZEMHashDico(int bucketCount = 256) { _Map.reserve(bucketCount > 0 ? bucketCount : 1); }

  // Stores the pair and answers 1; answers 0, storing nothing, when the key
  // is already present.
  int Insert(const ZEMUnicodeString& key, void* value) {
    std::lock_guard<std::mutex> hold(_Lock);
    return _Map.emplace(key.Utf8(), value).second ? 1 : 0;
  }
  // The value stored under key, or null.
  void* Locate(const ZEMUnicodeString& key) const {
    std::lock_guard<std::mutex> hold(_Lock);
    auto it = _Map.find(key.Utf8());
    return it == _Map.end() ? nullptr : it->second;
  }
  // Forgets the key; answers its value, or null when it was absent.
  void* Remove(const ZEMUnicodeString& key) {
    std::lock_guard<std::mutex> hold(_Lock);
    auto it = _Map.find(key.Utf8());
    if (it == _Map.end()) return nullptr;
    void* value = it->second;
    _Map.erase(it);
    return value;
  }
  // Calls funct(key, value) on every pair, in no particular order, with the
  // dictionary locked: funct must not call the dictionary.
  template <typename Funct>
  void ForEach(Funct funct) const {
    std::lock_guard<std::mutex> hold(_Lock);
    for (const auto& [key, value] : _Map) funct(key, value);
  }
  void RemoveAll() {
    std::lock_guard<std::mutex> hold(_Lock);
    _Map.clear();
  }
  // Calls funct(key, value) on every pair, then forgets them all, in one
  // step: no pair filed meanwhile escapes funct.
  template <typename Funct>
  void RemoveAll(Funct funct) {
    std::lock_guard<std::mutex> hold(_Lock);
    for (const auto& [key, value] : _Map) funct(key, value);
    _Map.clear();
  }
  int Size() const {
    std::lock_guard<std::mutex> hold(_Lock);
    return static_cast<int>(_Map.size());
  }

 private:
  std::unordered_map<std::string, void*> _Map;
  mutable std::mutex _Lock;
};
