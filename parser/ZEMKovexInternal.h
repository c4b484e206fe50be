// Helpers of the parser's operations in every folder (structure, graphics,
// views, representation): walks over the direct children of an element,
// lookups by identifier in the index tables, identifier texts, and reals
// delivered in single precision. Internal: not installed.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

#include "ZEMKovexDocumentIndex.h"
#include "ZEMKovexParser.h"

// How the search for an element's first child with a tag ended.
enum class ZEMChildSearch {
  NoChild,    // the element has no child at all
  NullChild,  // the walk met a null child before a match
  NotFound,   // children walked, none with the tag
  Found,
};

inline ZEMChildSearch ZEMFindFirstChild(const ZEMLightXmlElementItf& element, const ZEMUnicodeString& tag,
                                        ZEMLightXmlElementItf*& found) {
  ZEMXmlPosition position = element.GetFirstChildPosition();
  if (!position) return ZEMChildSearch::NoChild;
  while (position) {
    ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child) return ZEMChildSearch::NullChild;
    if (child->GetTag() == tag) {
      found = child;
      return ZEMChildSearch::Found;
    }
  }
  return ZEMChildSearch::NotFound;
}

// The first child with the tag, where a walk that cannot finish is a
// failure: E_FAIL for an element without children or a null child met
// first, S_FALSE when no child has the tag, S_OK with found set.
inline HRESULT ZEMFindChildOrFail(const ZEMLightXmlElementItf& element, const ZEMUnicodeString& tag,
                                  ZEMLightXmlElementItf*& found) {
  switch (ZEMFindFirstChild(element, tag, found)) {
    case ZEMChildSearch::NoChild:
    case ZEMChildSearch::NullChild:
      return E_FAIL;
    case ZEMChildSearch::NotFound:
      return S_FALSE;
    case ZEMChildSearch::Found:
      break;
  }
  return S_OK;
}

// The record of a table with that identifier (or key); null when the table
// is null (dropped at opening because it stayed empty) or holds none.
template <typename Record>
Record* ZEMFindRecord(const ZEMKovexIndexTable<Record>* table, int id) {
  return table ? table->Find(id) : nullptr;
}

// How an identifier text reads.
enum class ZEMIdentifierText {
  Number,    // an int, in id
  NoNumber,  // no number at all (id untouched)
  TooLarge,  // digits whose value does not fit an int (id untouched)
};

// Reads an identifier as the tables file it: a decimal int after optional
// blanks and sign. A number outside the int range is told apart from a text
// without any, so that it is refused rather than read as 0.
inline ZEMIdentifierText ZEMReadIdentifier(const ZEMUnicodeString& text, int& id) {
  if (text.ConvertToNum(&id, "%d") > 0) return ZEMIdentifierText::Number;
  const std::string& utf8 = text.Utf8();
  size_t at = 0;
  while (at < utf8.size() && (utf8[at] == ' ' || utf8[at] == '\t' || utf8[at] == '\n' || utf8[at] == '\r' ||
                              utf8[at] == '\f' || utf8[at] == '\v'))
    ++at;
  if (at < utf8.size() && (utf8[at] == '+' || utf8[at] == '-')) ++at;
  return at < utf8.size() && utf8[at] >= '0' && utf8[at] <= '9' ? ZEMIdentifierText::TooLarge
                                                                 : ZEMIdentifierText::NoNumber;
}

// Reals of the document delivered in single precision.

// The double rounded to the nearest float; beyond the float range the
// result is an infinity of the same sign (a plain conversion would be
// undefined there), NaN stays NaN.
inline float ZEMKovexNearestFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > FLT_MAX) return value >= static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103) ? INFINITY : FLT_MAX;
  if (value < -FLT_MAX) return value <= -static_cast<double>(FLT_MAX) - std::ldexp(1.0, 103) ? -INFINITY : -FLT_MAX;
  return static_cast<float>(value);
}
