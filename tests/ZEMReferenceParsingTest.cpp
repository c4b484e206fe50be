// Splitting of reference texts in both syntaxes.
#include <gtest/gtest.h>

#include <string>

#include "ZEMKovexParser.h"

// Reference texts are run through the parser's two static splitters, ParseUrn and ParseReference,
// and every out-parameter is compared with the expected piece. The peer only forwards the calls,
// so no parser object or document is needed. Each case starts from recognizable values, so a piece
// the splitter leaves alone shows up as its starting value.
struct ZEMKovexReferenceParsingPeer {
  static HRESULT ParseUrn(const ZEMUnicodeString& urn, int& kind, bool& isLocal, int& id, ZEMUnicodeString& file) {
    return ZEMKovexParser::ParseUrn(urn, kind, isLocal, id, file);
  }
  static void ParseReference(const ZEMUnicodeString& reference, int& id, ZEMUnicodeString& file) {
    ZEMKovexParser::ParseReference(reference, id, file);
  }
};

namespace {
// None of these starting values is a kind, id or file name that a case expects to be written, so
// finding one afterwards means the parameter was not touched.
constexpr int kKeptKind = 42;
constexpr int kKeptId = -7;
const char* const kKeptFile = "kept";

struct UrnCase {
  const char* urn;
  HRESULT status;
  int kind;
  bool isLocal;
  int id;
  const char* file;
};

struct ReferenceCase {
  const char* reference;
  int id;
  const char* file;
};

// Parses each case from the same starting values (isLocal as given) and
// checks every out-parameter.
template <size_t N>
void ExpectUrnCases(const UrnCase (&cases)[N], bool isLocalStart) {
  // The values are set afresh for each case, otherwise a piece written by one text could pass for
  // the result of the next.
  for (const UrnCase& c : cases) {
    int kind = kKeptKind;
    bool isLocal = isLocalStart;
    int id = kKeptId;
    ZEMUnicodeString file(kKeptFile);
    EXPECT_EQ(ZEMKovexReferenceParsingPeer::ParseUrn(c.urn, kind, isLocal, id, file), c.status) << c.urn;
    EXPECT_EQ(kind, c.kind) << c.urn;
    EXPECT_EQ(isLocal, c.isLocal) << c.urn;
    EXPECT_EQ(id, c.id) << c.urn;
    EXPECT_EQ(file.Utf8(), c.file) << c.urn;
  }
}
}  // namespace

// Each URN form of the older syntax writes exactly its pieces and keeps the rest.
TEST(ReferenceParsingTest, UrnFormsBelowSchemaFour) {
  // For example, "urn:KOVEX:Reference:ext:parts.kovex#3" gives kind 0, not local, id 3 and file
  // "parts.kovex". An unknown kind such as "Other" still succeeds and leaves kind at 42, while a
  // wrong prefix fails and writes nothing.
  const UrnCase cases[] = {
      {"urn:KOVEX:Representation:loc:12", S_OK, 1, true, 12, ""},
      {"urn:KOVEX:Reference:ext:parts.kovex#3", S_OK, 0, false, 3, "parts.kovex"},
      {"urn:KOVEX:TechRep:ext:wire.kovex#44", S_OK, 3, false, 44, "wire.kovex"},
      {"urn:KOVEX:Reference:ext:mesh.kvrep", S_OK, 0, false, kKeptId, "mesh.kvrep"},
      {"urn:KOVEX:Reference:ext:mesh.kvrepXYZ", S_OK, 0, false, kKeptId, "mesh.kvrep"},
      {"urn:KOVEX:Other:loc:9", S_OK, kKeptKind, true, 9, ""},
      {"urn:KOVEX:Reference:loc:abc", S_OK, 0, true, kKeptId, ""},
      {"urn:KOVEX:Reference:ext:doc.kovex#x", S_OK, 0, false, kKeptId, "doc.kovex"},
      {"xurn:KOVEX:Reference:loc:1", E_FAIL, kKeptKind, false, kKeptId, kKeptFile},
      {"urn:kovex:Reference:loc:1", E_FAIL, kKeptKind, false, kKeptId, kKeptFile},
      {"", E_FAIL, kKeptKind, false, kKeptId, kKeptFile},
  };
  // Starting from false, the true in the "loc" cases must have been written by ParseUrn.
  ExpectUrnCases(cases, false);
}

// Texts with missing segments or extensions stay inside the text and name no file.
TEST(ReferenceParsingTest, MalformedUrnsNameNoFile) {
  // The prefix alone is enough for S_OK, and the file is emptied even when no later segment
  // exists.
  const UrnCase cases[] = {
      {"urn:KOVEX:", S_OK, kKeptKind, false, kKeptId, ""},
      {"urn:KOVEX:Reference", S_OK, 0, false, kKeptId, ""},
      {"urn:KOVEX:Reference:", S_OK, 0, false, kKeptId, ""},
      {"urn:KOVEX:Reference:loc", S_OK, 0, true, kKeptId, ""},
      {"urn:KOVEX:Reference:loc:", S_OK, 0, true, kKeptId, ""},
      {"urn:KOVEX:Reference:ext:", S_OK, 0, false, kKeptId, ""},
      {"urn:KOVEX:Reference:ext:nothing-here", S_OK, 0, false, kKeptId, ""},
      {"urn:KOVEX::", S_OK, kKeptKind, false, kKeptId, ""},
      {"urn:KOVEX:Reference:ext:.kvre", S_OK, 0, false, kKeptId, ""},
  };
  // Starting from true, each expected false must have been written, even where the location
  // segment is missing.
  ExpectUrnCases(cases, true);
}

// Schema 4 references: bare numbers, document URNs, fragments, and short texts.
TEST(ReferenceParsingTest, ReferenceFormsFromSchemaFour) {
  // A bare number sets only the id and keeps the file. A fragment that is not a number replaces
  // the file name instead: "#part7" gives file "part7" and leaves the id at -7.
  const ReferenceCase cases[] = {
      {"17", 17, kKeptFile},
      {"  -4", -4, kKeptFile},
      {"urn:KOVEX:parts.kovex#5", 5, "parts.kovex"},
      {"urn:KOVEX:parts.kovex#part7", kKeptId, "part7"},
      {"urn:KOVEX:mesh.kvrep", kKeptId, "mesh.kvrep"},
      {"urn:KOVEX:", kKeptId, ""},
      {"urn:KOVEX", kKeptId, ""},
      {"abc", kKeptId, ""},
      {"", kKeptId, ""},
      {"0123456789", 123456789, kKeptFile},
      {"urn:KOVEX:ü.kovex#8", 8, "ü.kovex"},
  };
  // ParseReference returns no status, so the kept values are the only sign that a piece was not
  // found.
  for (const ReferenceCase& c : cases) {
    int id = kKeptId;
    ZEMUnicodeString file(kKeptFile);
    ZEMKovexReferenceParsingPeer::ParseReference(c.reference, id, file);
    EXPECT_EQ(id, c.id) << c.reference;
    EXPECT_EQ(file.Utf8(), c.file) << c.reference;
  }
}
