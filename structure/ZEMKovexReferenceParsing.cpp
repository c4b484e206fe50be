// Splitting of reference texts: the URNs of documents below schema 4 and the
// bare identifiers or document URNs of schema 4 and later.
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {
const ZEMUnicodeString kUrnPrefix("urn:KOVEX:");
const ZEMUnicodeString kSegmentSeparator(":");
const ZEMUnicodeString kLocalScope("loc");
const ZEMUnicodeString kDocumentFragment(".kovex#");
constexpr int kUrnPrefixLength = 10;
// ".kovex#" is 7 characters; the file name keeps the first six (".kovex").
constexpr int kFragmentLength = 7;
constexpr int kKeptExtensionLength = 6;

bool StartsWithUrnPrefix(const ZEMUnicodeString& text) {
  return text.GetLengthInChar() >= kUrnPrefixLength && text.SubString(0, kUrnPrefixLength) == kUrnPrefix;
}

// The characters from first to the end of text (empty past the end).
ZEMUnicodeString TextFrom(const ZEMUnicodeString& text, int first) {
  if (first >= text.GetLengthInChar()) return ZEMUnicodeString();
  return text.SubString(first, text.GetLengthInChar() - first);
}

// The characters from first to last, both included; empty when last < first.
ZEMUnicodeString TextBetween(const ZEMUnicodeString& text, int first, int last) {
  if (last < first) return ZEMUnicodeString();
  return text.SubString(first, last - first + 1);
}

// The segment that starts at first and ends before the next ":"; a missing
// ":" makes the segment run to the end of the text. next receives where the
// text after the ":" starts (past the end when there is no ":").
ZEMUnicodeString ReadSegment(const ZEMUnicodeString& text, int first, int& next) {
  int separator = text.SearchSubString(kSegmentSeparator, first);
  if (separator < 0) {
    next = text.GetLengthInChar();
    return TextFrom(text, first);
  }
  next = separator + 1;
  return TextBetween(text, first, separator - 1);
}

void ReadKind(const ZEMUnicodeString& type, int& kind) {
  if (type == REFERENCE_S)
    kind = 0;
  else if (type == REPRESENTATION_S)
    kind = 1;
  else if (type == TECHREP_S)
    kind = 3;
}
}  // namespace

HRESULT ZEMKovexParser::ParseUrn(const ZEMUnicodeString& urn, int& kind, bool& isLocal, int& id,
                                 ZEMUnicodeString& file) {
  if (!StartsWithUrnPrefix(urn)) return E_FAIL;

  int scopeStart = 0;
  ReadKind(ReadSegment(urn, kUrnPrefixLength, scopeStart), kind);
  int restStart = 0;
  ZEMUnicodeString scope = ReadSegment(urn, scopeStart, restStart);

  if (scope == kLocalScope) {
    isLocal = true;
    TextFrom(urn, restStart).ConvertToNum(&id, "%d");
    file = ZEMUnicodeString();
    return S_OK;
  }

  isLocal = false;
  int fragment = urn.SearchSubString(kDocumentFragment, restStart);
  if (fragment >= 0) {
    file = TextBetween(urn, restStart, fragment + kKeptExtensionLength - 1);
    TextFrom(urn, fragment + kFragmentLength).ConvertToNum(&id, "%d");
    return S_OK;
  }
  // A representation file: its name runs up to the sixth character from the
  // start of the extension. A rest without that extension names no file.
  int extension = urn.SearchSubString(REP_FILE_EXTENSION_S, restStart);
  file = extension >= 0 ? TextBetween(urn, restStart, extension + kKeptExtensionLength - 1) : ZEMUnicodeString();
  return S_OK;
}

void ZEMKovexParser::ParseReference(const ZEMUnicodeString& reference, int& id, ZEMUnicodeString& file) {
  int number = 0;
  if (reference.ConvertToNum(&number, "%d") > 0) {
    id = number;
    return;
  }
  // The first ten characters stand for "urn:KOVEX:" and are not examined; a
  // shorter text leaves no file name.
  int fragment = reference.SearchSubString(kDocumentFragment, kUrnPrefixLength);
  if (fragment < 0) {
    file = TextFrom(reference, kUrnPrefixLength);
    return;
  }
  ZEMUnicodeString fragmentText = TextFrom(reference, fragment + kFragmentLength);
  if (fragmentText.ConvertToNum(&number, "%d") > 0) {
    file = TextBetween(reference, kUrnPrefixLength, fragment + kKeptExtensionLength - 1);
    id = number;
  } else {
    file = fragmentText;
  }
}
