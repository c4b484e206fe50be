// ZEMColorMap: colours the Lumo writer writes as others (a host's palette
// substitution). Colours are compared exactly, red, green, blue and alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class ZEMColorMap {
 public:
  // Every colour equal to from is written as to; a later call for the same
  // from replaces the earlier one.
  void Map(const unsigned char from[4], const unsigned char to[4]);
  // Replaces rgba by its mapped colour; false (rgba untouched) when unmapped.
  bool Apply(unsigned char rgba[4]) const;
  size_t Size() const { return _Map.size(); }

 private:
  std::unordered_map<uint32_t, uint32_t> _Map;
};
