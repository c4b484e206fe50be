// Indexes of the sections that hold representations, by identifier. They
// give exactly what a walk of the section in document order gives, but
// walk once: a host asks once per representation, and a document may hold
// millions of them. The elements stay the parser's tree's.
#pragma once

#include <unordered_map>
#include <vector>

#include "ZEMKovexParser.h"

// One section walked as far as its first null child.
struct ZEMKovexSectionIndex {
  const ZEMLightXmlElementItf* section = nullptr;
  bool hasNullChild = false;
  // The first child of each "%u" identifier; a child without a readable
  // identifier counts as 0.
  std::unordered_map<unsigned int, ZEMLightXmlElementItf*> byNumber;
  // The children of each "id" text whose "name" is "ANNOTATIONS3D", in document order.
  std::unordered_map<ZEMUnicodeString, std::vector<ZEMLightXmlElementItf*>, ZEMUnicodeStringHash> annotationsById;

  void Build(const ZEMLightXmlElementItf& set);
};

class ZEMKovexParser::RepresentationIndexes {
 public:
  // The index of section, built when section differs from the one indexed last.
  ZEMKovexSectionIndex& Of(const ZEMLightXmlElementItf& section, int slot) {
    ZEMKovexSectionIndex& index = _Sections[slot];
    if (index.section != &section) index.Build(section);
    return index;
  }

 private:
  ZEMKovexSectionIndex _Sections[2];
};
