// Fuzz target: any text given to the splitters of reference texts (URNs of
// documents below schema 4, bare identifiers and document URNs from 4 on)
// and to the decoding of XML entity and character references.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZEMKovexParser.h"
#include "ZEMXmlReferences.h"

// Reaches the parser's reference splitters.
struct ZEMKovexReferenceParsingPeer {
  static HRESULT ParseUrn(const ZEMUnicodeString& urn, int& kind, bool& isLocal, int& id, ZEMUnicodeString& file) {
    return ZEMKovexParser::ParseUrn(urn, kind, isLocal, id, file);
  }
  static void ParseReference(const ZEMUnicodeString& reference, int& id, ZEMUnicodeString& file) {
    ZEMKovexParser::ParseReference(reference, id, file);
  }
};

namespace {
void Check(bool promise) {
  if (!promise) __builtin_trap();
}
constexpr int kKeptKind = 4242;
constexpr int kKeptId = -4242;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMUnicodeString text(reinterpret_cast<const char*>(data), size);
  int kind = kKeptKind, id = kKeptId;
  bool isLocal = false;
  ZEMUnicodeString file("kept");
  if (FAILED(ZEMKovexReferenceParsingPeer::ParseUrn(text, kind, isLocal, id, file)))
    Check(kind == kKeptKind && id == kKeptId && !isLocal && file == "kept");  // nothing written
  id = kKeptId;
  file = ZEMUnicodeString();
  ZEMKovexReferenceParsingPeer::ParseReference(text, id, file);

  std::string terminated(reinterpret_cast<const char*>(data), size);
  std::string decoded;
  if (ZEMDecodeXmlReferences(terminated.c_str(), ZEMXmlTextKind::CharacterData, decoded))
    Check(decoded.size() <= terminated.size());  // no reference decodes to more bytes than it takes
  decoded.clear();
  ZEMDecodeXmlReferences(terminated.c_str(), ZEMXmlTextKind::AttributeValue, decoded);
  return 0;
}
