// From ReferenceReps and representation formats to their representation
// elements: local sections, the representation-format fallback, and
// copies out of other documents of the archive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZEMKovexOpenedDocument.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexRepresentationPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

namespace {

using Peer = ZEMKovexRepresentationPeer;
// With this status the caller owns the returned element and must delete it, whereas S_OK hands out
// an element that still belongs to the parser.
constexpr HRESULT kCopied = 25;

// Version 3.0 selects the older URN syntax, with its kind and location segments, for the
// associated files below.
std::string Document(const std::string& structure, const std::string& sections) {
  return "<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header><ProductStructure root=\"1\">"
         "<Reference3D id=\"1\" name=\"root\"/>" +
         structure + "</ProductStructure>" + sections + "</Kovex>";
}

// ReferenceRep 16 has no associated file but owns two formats that point to different sections, so
// the element found tells which format was used: f1 leads to t7, f2 would lead to g7. ReferenceRep
// 19 owns only f3, which names no file either.
const char* const kStructure = R"(
  <ReferenceRep id="10" name="geo" associatedFile="urn:KOVEX:Representation:loc:7"/>
  <ReferenceRep id="11" name="tech" associatedFile="urn:KOVEX:TechRep:loc:7"/>
  <ReferenceRep id="12" name="ref" associatedFile="urn:KOVEX:Reference:loc:7"/>
  <ReferenceRep id="13" name="text" associatedFile="Representation 7"/>
  <ReferenceRep id="14" name="missing" associatedFile="urn:KOVEX:Representation:loc:99"/>
  <ReferenceRep id="15" name="zero" associatedFile="urn:KOVEX:Representation:loc:0"/>
  <ReferenceRep id="16" name="byFormat"/>
  <ReferenceRep id="17" name="external" associatedFile="urn:KOVEX:Representation:ext:Other.kovex#3"/>
  <ReferenceRep id="18" name="absent" associatedFile="urn:KOVEX:Representation:ext:Absent.kovex#3"/>
  <ReferenceRep id="19" name="noFile"/>
  <Format xsi:type="RepFormatType" owner="16" name="f1" associatedFile="urn:KOVEX:TechRep:loc:7"/>
  <Format xsi:type="RepFormatType" owner="16" name="f2" associatedFile="urn:KOVEX:Representation:loc:7"/>
  <Format xsi:type="RepFormatType" owner="19" name="f3"/>)";

// Id 7 occurs in both sections and twice in the geometric one, so only the names tell which
// section and which duplicate was chosen. The element without an id comes first to show what a
// lookup of id 0 finds.
const char* const kSections = R"(<GeometricRepresentationSet>
  <Representation name="g-noid"/><Representation id="7" name="g7"/><Representation id="7" name="g7-again"/>
</GeometricRepresentationSet>
<SpecificExtensionSet><SpecificExtension id="7" name="t7"/></SpecificExtensionSet>)";

// Representation 3 is the target of ReferenceRep 17. Its child with data lets the test see that a
// copy includes the content below the element.
const char* const kOther = R"(<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header>
  <ProductStructure root="1"><Reference3D id="1" name="other"/></ProductStructure>
  <GeometricRepresentationSet>
    <Representation id="3" name="o3" format="Tessellated"><AssociatedData>AAEC</AssociatedData></Representation>
  </GeometricRepresentationSet></Kovex>)";

// Null becomes the text "null", so a failed lookup shows as a name mismatch instead of a crash.
std::string NameOf(const ZEMLightXmlElementItf* element) {
  return element ? element->GetAttributeValue("name").Utf8() : "null";
}

class RepresentationLocationTest : public ZEMKovexOpenedDocumentTest {
 protected:
  void SetUp() override {
    const std::string document = Document(kStructure, kSections);
    // Absent.kovex, which ReferenceRep 18 names, is deliberately not among the entries.
    Open({{"Main.kovex", document}, {"Other.kovex", kOther}}, document);
  }
};

}  // namespace

// Local references find the first child of the section their kind names;
// everything that is not a representation is refused and leaves the out-pointer.
TEST_F(RepresentationLocationTest, LocalReferencesByKind) {
  struct Case {
    int referenceRep;
    HRESULT status;
    const char* name;
  };
  // S_FALSE means the reference was well formed but no element has that id, as with 99 in case 14.
  // E_FAIL covers a kind that is no representation (12), a text that is no URN (13) and no file at
  // all (19). Case 15 asks for id 0 and gets the element without an id.
  const Case kCases[] = {
      {10, S_OK, "g7"},        {11, S_OK, "t7"},      {12, E_FAIL, "sentinel"}, {13, E_FAIL, "sentinel"},
      {14, S_FALSE, "sentinel"}, {15, S_OK, "g-noid"}, {16, S_OK, "t7"},         {19, E_FAIL, "sentinel"},
  };
  ZEMLightXmlElementItf* geometricSet = nullptr;
  EXPECT_EQ(_Parser.GetGeometricRepresentationSetNode(&geometricSet), S_OK);
  auto sentinel = ZEMParseTestXml("<X name=\"sentinel\"/>");
  for (const Case& c : kCases) {
    // The pointer starts at the sentinel, so an out-pointer that was not written still reads
    // "sentinel".
    ZEMLightXmlElementItf* representation = sentinel.get();
    EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(c.referenceRep), &representation), c.status)
        << c.referenceRep;
    EXPECT_EQ(NameOf(representation), c.name) << c.referenceRep;
  }
  // The element handed out is the parser's own.
  ZEMLightXmlElementItf* representation = nullptr;
  ASSERT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(10), &representation), S_OK);
  // The first child, g-noid, is skipped. The second is the first element with id 7, so equal
  // pointers rule out both a copy and the later duplicate.
  ZEMXmlPosition position = geometricSet->GetFirstChildPosition();
  geometricSet->GetNextChild(position);
  EXPECT_EQ(representation, geometricSet->GetNextChild(position));
}

// Without an own associated file the first owning format in list order
// decides; its empty associated file or a null entry in the list fails.
TEST_F(RepresentationLocationTest, RepFormatFallback) {
  Peer peer(_Parser);
  ZEMUnicodeString file;
  bool fromRepFormat = false;
  EXPECT_EQ(peer.FindAssociatedFile(ReferenceRep(16), file, fromRepFormat), S_OK);
  EXPECT_EQ(file, "urn:KOVEX:TechRep:loc:7");
  EXPECT_TRUE(fromRepFormat);
  EXPECT_EQ(peer.FindAssociatedFile(ReferenceRep(10), file, fromRepFormat), S_OK);
  EXPECT_EQ(file, "urn:KOVEX:Representation:loc:7");
  EXPECT_FALSE(fromRepFormat);
  EXPECT_EQ(peer.FindAssociatedFile(ReferenceRep(19), file, fromRepFormat), E_FAIL);

  // The null entry comes after f1, yet the lookup for 16 fails, so a match earlier in the list
  // does not hide it. ReferenceRep 10 has its own file and still resolves.
  peer.RepFormatList().Append(nullptr);
  ZEMLightXmlElementItf* representation = nullptr;
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(16), &representation), E_FAIL);
  EXPECT_EQ(representation, nullptr);
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(10), &representation), S_OK);
}

// A representation format is resolved by its own attribute only.
TEST_F(RepresentationLocationTest, FromRepFormat) {
  Peer peer(_Parser);
  ZEMLightXmlElementItf* representation = nullptr;
  // The list counts from 1, so these are the second and third formats in document order.
  auto* f2 = static_cast<ZEMLightXmlElementItf*>(peer.RepFormatList()[2]);
  auto* f3 = static_cast<ZEMLightXmlElementItf*>(peer.RepFormatList()[3]);
  // The format f2 resolves to g7 although its owner, ReferenceRep 16, resolves through f1 to t7.
  EXPECT_EQ(_Parser.GetRepresentationFromRepFormat(f2, &representation), S_OK);
  EXPECT_EQ(NameOf(representation), "g7");
  representation = nullptr;
  EXPECT_EQ(_Parser.GetRepresentationFromRepFormat(f3, &representation), E_FAIL);
  EXPECT_EQ(representation, nullptr);
}

// Another document is read by a temporary parser; the match comes back as
// status 25 and a copy that outlives both parsers.
TEST_F(RepresentationLocationTest, ExternalCopyOwnedByCaller) {
  // A separate parser is used instead of the fixture's because the test has to destroy it before
  // reading the copy.
  auto parser = std::make_unique<ZEMKovexParser>();
  ASSERT_EQ(parser->InitParsing(ZEMParseTestXml(Document(kStructure, kSections)).release()), S_OK);
  ZEMLightXmlElementItf* referenceRep = nullptr;
  ASSERT_EQ(parser->GetReferenceRepFromLocalID(17, &referenceRep), S_OK);
  ZEMLightXmlElementItf* copy = nullptr;
  ASSERT_EQ(parser->GetRepresentationFromReferenceRep(referenceRep, &copy), kCopied);
  // Ownership is taken at once, so a failing ASSERT further down, which returns from the test,
  // does not leak the copy.
  std::unique_ptr<ZEMLightXmlElementItf> owned(copy);

  ZEMLightXmlElementItf* missing = nullptr;
  ASSERT_EQ(parser->GetReferenceRepFromLocalID(18, &referenceRep), S_OK);
  // A document that cannot be found gives E_FAIL, not the S_FALSE of a missing local id, and
  // leaves the pointer null.
  EXPECT_EQ(parser->GetRepresentationFromReferenceRep(referenceRep, &missing), E_FAIL);
  EXPECT_EQ(missing, nullptr);

  // From here on, the copy and its child can only be read if neither refers to the tree of a
  // destroyed parser.
  parser.reset();
  EXPECT_EQ(copy->GetTag(), "Representation");
  EXPECT_EQ(NameOf(copy), "o3");
  EXPECT_EQ(copy->GetAttributeValue("format"), "Tessellated");
  ZEMXmlPosition position = copy->GetFirstChildPosition();
  ZEMLightXmlElementItf* data = copy->GetNextChild(position);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetValue(), "AAEC");
}

// Arguments come first, then the import manager, even for local references.
TEST_F(RepresentationLocationTest, ArgumentsAndImportManager) {
  ZEMLightXmlElementItf* representation = nullptr;
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(nullptr, &representation), E_INVALIDARG);
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(10), nullptr), E_INVALIDARG);
  EXPECT_EQ(_Parser.GetRepresentationFromRepFormat(nullptr, &representation), E_INVALIDARG);
  // A ReferenceRep serves as the element here, since the null out-pointer is refused before its
  // content matters.
  EXPECT_EQ(_Parser.GetRepresentationFromRepFormat(ReferenceRep(10), nullptr), E_INVALIDARG);
  // ReferenceReps 10 and 16 resolve with S_OK in LocalReferencesByKind, so the failures below come
  // from the absent manager alone.
  Peer::WithoutImportManager without(_Parser);
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(10), &representation), E_FAIL);
  EXPECT_EQ(_Parser.GetRepresentationFromReferenceRep(ReferenceRep(16), &representation), E_FAIL);
  EXPECT_EQ(_Parser.GetRepresentationFromRepFormat(ReferenceRep(10), &representation), E_FAIL);
  // None of the refused calls above has written to the out-pointer.
  EXPECT_EQ(representation, nullptr);
}
