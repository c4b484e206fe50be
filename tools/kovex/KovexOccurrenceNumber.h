// The library's number of each occurrence of the walk (KovexOccurrenceWalk.h),
// as view properties and GetOccurenceIdList name occurrences: the number the
// opening filed under the occurrence's key text in the process-wide
// occurrence dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KovexOccurrenceWalk.h"
#include "ZEMKovexParser.h"

class KovexOccurrenceNumbers {
 public:
  explicit KovexOccurrenceNumbers(ZEMKovexParser& parser);

  // The number of the occurrence, visited in walk order (each after the one
  // above it); 0 when the opening numbered none (a document below schema 4,
  // or a numbering stopped by its budget before it).
  int Next(const KovexOccurrence& occurrence);

 private:
  std::string _Stem;            // "urn:KOVEX:" + root document name + "#"
  std::vector<int32_t> _Nodes;  // dictionary node of the key at each depth, from 1; -1 for none
};
