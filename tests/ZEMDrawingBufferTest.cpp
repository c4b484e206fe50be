// Drawing and annotation payloads: AssociatedData texts of technological
// representations handed out whole, archive entries from schema 4 on, and
// the text comparison of "loc:" identifiers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ZEMKovexOpenedDocument.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexRepresentationPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

namespace {

using Peer = ZEMKovexRepresentationPeer;
// The value has its top bit set and does not fit a signed 32-bit HRESULT as a positive number,
// hence the cast. The result is negative and so counts as a failure.
constexpr HRESULT kNullArgument = static_cast<HRESULT>(0x80000001);
// The hex escape \xa9 ends at the "g" only because "g" is no hex digit; a letter from a to f there
// would be read as part of the escape.
const char* const kAccented = "cote \xc3\xa9gale \xe2\x82\xac";  // 12 characters, 15 bytes

// ReferenceReps 10 to 16 serve the drawing cases and 20 to 25 the annotation cases. The formats
// for owners 13 and 10 carry no id, and their order matters, because a test picks the second one
// by position.
std::string Schema3Document() {
  return std::string(R"(<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header><ProductStructure root="1">
  <Reference3D id="1" name="root"/>
  <ReferenceRep id="10" associatedFile="urn:KOVEX:TechRep:loc:4"/>
  <ReferenceRep id="11" associatedFile="urn:KOVEX:TechRep:loc:5"/>
  <ReferenceRep id="12" associatedFile="urn:KOVEX:Representation:loc:4"/>
  <ReferenceRep id="13"/>
  <ReferenceRep id="14" associatedFile="urn:KOVEX:TechRep:loc:6"/>
  <ReferenceRep id="15" associatedFile="urn:KOVEX:TechRep:ext:Other.kovex#8"/>
  <ReferenceRep id="16" associatedFile="urn:KOVEX:TechRep:loc:77"/>
  <ReferenceRep id="20" associatedFile="urn:KOVEX:TechRep:loc:12"/>
  <ReferenceRep id="21" associatedFile="urn:KOVEX:TechRep:loc:012"/>
  <ReferenceRep id="22" associatedFile="no marker"/>
  <ReferenceRep id="23" associatedFile="loc:30"/>
  <ReferenceRep id="24" associatedFile="loc:31"/>
  <ReferenceRep id="25" associatedFile="loc:32"/>
  <Format xsi:type="RepFormatType" owner="13" associatedFile="urn:KOVEX:TechRep:loc:4"/>
  <Format xsi:type="RepFormatType" owner="10" associatedFile="loc:12"/>
</ProductStructure>
<SpecificExtensionSet>
  <SpecificExtension id="4" name="drawing"><AssociatedData>0123456789</AssociatedData></SpecificExtension>
  <SpecificExtension id="5" name="late"><Note/><AssociatedData>late data</AssociatedData></SpecificExtension>
  <SpecificExtension id="6" name="accented"><AssociatedData>)") +
         kAccented + R"(</AssociatedData></SpecificExtension>
  <SpecificExtension id="12" name="ANNOTATIONS3D"><Note/><AssociatedData>twelve</AssociatedData></SpecificExtension>
  <SpecificExtension id="12" name="other"><AssociatedData>not annotations</AssociatedData></SpecificExtension>
  <SpecificExtension id="30" name="ANNOTATIONS3D"><AssociatedData>first</AssociatedData></SpecificExtension>
  <SpecificExtension id="30" name="ANNOTATIONS3D"><AssociatedData>second, longer</AssociatedData></SpecificExtension>
  <SpecificExtension id="30" name="ANNOTATIONS3D"><AssociatedData></AssociatedData></SpecificExtension>
  <SpecificExtension id="31" name="ANNOTATIONS3D"><AssociatedData>)" +
         kAccented + R"(</AssociatedData></SpecificExtension>
  <SpecificExtension id="32" name="ANNOTATIONS3D"><AssociatedData/></SpecificExtension>
</SpecificExtensionSet></Kovex>)";
}

// Target of ReferenceRep 15: "ext:Other.kovex#8" names this document and its extension 8, whose
// text is "elsewhere".
const char* const kOther = R"(<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header>
  <ProductStructure root="1"><Reference3D id="1" name="other"/></ProductStructure>
  <SpecificExtensionSet><SpecificExtension id="8"><AssociatedData>elsewhere</AssociatedData></SpecificExtension>
  </SpecificExtensionSet></Kovex>)";

// ReferenceRep 40 names the archive entry itself, 41 gets it only through the format with owner
// 41, and 42 names an entry that the archive does not hold.
const char* const kSchema4 = R"(<Kovex><Header><SchemaVersion>4.0</SchemaVersion></Header><ProductStructure root="1">
  <Reference3D id="1" name="root"/>
  <ReferenceRep id="40" associatedFile="urn:KOVEX:Drawing.bin"/>
  <ReferenceRep id="41"/>
  <ReferenceRep id="42" associatedFile="urn:KOVEX:Missing.bin"/>
  <Format xsi:type="RepFormatType" owner="41" associatedFile="urn:KOVEX:Drawing.bin"/>
</ProductStructure></Kovex>)";

// The length must be given: without it the string would end at the leading zero byte and be empty.
// The 12 bytes are two control bytes, " drawing " with its two spaces, and 0xff.
const std::string kDrawing("\x00\x01 drawing \xff", 12);

// Owns the block a call hands out and releases it with free(), so the block has to come from
// malloc. Do not copy a filled Buffer, as both copies would free the same block.
struct Buffer {
  char* bytes = nullptr;
  unsigned int length = 0;
  ~Buffer() { std::free(bytes); }
  // Takes exactly length bytes, so zero bytes inside survive and a wrong length shows up in the
  // comparison. "null" keeps a missing block apart from an empty one, which gives "".
  std::string Text() const { return bytes ? std::string(bytes, length) : "null"; }
};

class DrawingBufferTest : public ZEMKovexOpenedDocumentTest {
 protected:
  // Hides the base class's Open, so the call inside has to be qualified. The document goes in
  // twice, as the archive entry Main.kovex and as the second argument.
  void Open(const std::string& document) {
    ZEMKovexOpenedDocumentTest::Open(
        {{"Main.kovex", document}, {"Other.kovex", kOther}, {"Drawing.bin", kDrawing}}, document);
  }
};

}  // namespace

// Drawings below schema 4: the first child's AssociatedData text, whole
// (a text of 12 characters and 15 bytes gives 15 bytes), only for
// technological representations.
TEST_F(DrawingBufferTest, Schema3Drawings) {
  Open(Schema3Document());
  struct Case {
    int referenceRep;
    HRESULT status;
    std::string bytes;
  };
  // 10 leads to extension 4. 11 fails because Note, not AssociatedData, is the first child of
  // extension 5. 12 is no TechRep. 13 has no file of its own and takes "loc:4" from its format. 16
  // names extension 77, which does not exist.
  const Case kCases[] = {
      {10, S_OK, "0123456789"}, {11, E_FAIL, "null"}, {12, E_FAIL, "null"}, {13, S_OK, "0123456789"},
      {14, S_OK, kAccented},    {15, S_OK, "elsewhere"}, {16, E_FAIL, "null"},
  };
  for (const Case& c : kCases) {
    // A new Buffer for each case, so a failing call cannot show the previous case's bytes, and
    // each block is freed at the end of its round.
    Buffer buffer;
    EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(ReferenceRep(c.referenceRep), &buffer.bytes, buffer.length),
              c.status)
        << c.referenceRep;
    EXPECT_EQ(buffer.Text(), c.bytes) << c.referenceRep;
  }
}

// From schema 4 on the entry's bytes come as stored, from the ReferenceRep
// or its representation format; the import manager's failure passes through.
TEST_F(DrawingBufferTest, Schema4Entries) {
  Open(kSchema4);
  for (int id : {40, 41}) {
    Buffer buffer;
    EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(ReferenceRep(id), &buffer.bytes, buffer.length), S_OK) << id;
    // The comparison covers all 12 bytes, so a copy that stopped at the leading zero would fail
    // here.
    EXPECT_EQ(buffer.Text(), kDrawing) << id;
  }
  Buffer missing;
  EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(ReferenceRep(42), &missing.bytes, missing.length),
            ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(missing.bytes, nullptr);
}

// Annotations: the "loc:" identifier compared as text with "id", the last
// matching extension winning, its payload whole with its byte length.
TEST_F(DrawingBufferTest, Annotations) {
  Open(Schema3Document());
  struct Case {
    int referenceRep;
    HRESULT status;
    std::string bytes;
  };
  // 20 finds "twelve" although Note comes first, and skips the second extension 12 because its
  // name is not ANNOTATIONS3D. 21 fails since "012" and "12" differ as text. 22 has no "loc:", and
  // 25 finds only an empty payload.
  const Case kCases[] = {
      {20, S_OK, "twelve"}, {21, E_FAIL, "null"}, {22, E_FAIL, "null"},
      {23, S_OK, "second, longer"},  // the later match's block replaces the first, an empty one does not
      {24, S_OK, kAccented},          {25, E_FAIL, "null"},
  };
  for (const Case& c : kCases) {
    Buffer buffer;
    // A stale value, so that a failing call which leaves the length alone is noticed by the zero
    // check below.
    buffer.length = 99;
    EXPECT_EQ(_Parser.Get3DVarnRepresentationFromReferenceRep(ReferenceRep(c.referenceRep), &buffer.bytes,
                                                              buffer.length),
              c.status)
        << c.referenceRep;
    EXPECT_EQ(buffer.Text(), c.bytes) << c.referenceRep;
    if (!buffer.bytes) {
      EXPECT_EQ(buffer.length, 0u) << c.referenceRep;
    }
  }
  // The representation format reads ASSOCIATED_FILE_S; there is no fallback.
  Peer peer(_Parser);
  Buffer fromFormat;
  // The list counts from 1, so this is the second format, with owner 10 and "loc:12". Its elements
  // are held as untyped pointers.
  auto* format = static_cast<ZEMLightXmlElementItf*>(peer.RepFormatList()[2]);
  EXPECT_EQ(_Parser.Get3DVarnRepresentationFromRepFormat(format, &fromFormat.bytes, fromFormat.length), S_OK);
  // The format's own "loc:12" decides, not the "loc:4" of its owner 10.
  EXPECT_EQ(fromFormat.Text(), "twelve");
  Buffer noFallback;
  EXPECT_EQ(_Parser.Get3DVarnRepresentationFromReferenceRep(ReferenceRep(13), &noFallback.bytes, noFallback.length),
            E_FAIL);
}

// Null arguments and missing prerequisites: 0x80000001, annotations with length 0.
TEST_F(DrawingBufferTest, Arguments) {
  Open(Schema3Document());
  Buffer buffer;
  buffer.length = 5;
  EXPECT_EQ(_Parser.Get3DVarnRepresentationFromReferenceRep(nullptr, &buffer.bytes, buffer.length), kNullArgument);
  EXPECT_EQ(buffer.length, 0u);
  // Set again because the call before has just zeroed it; otherwise the next check would prove
  // nothing.
  buffer.length = 5;
  // A ReferenceRep stands in for the format here: the element only has to be non-null, as the null
  // output pointer is what is tested.
  EXPECT_EQ(_Parser.Get3DVarnRepresentationFromRepFormat(ReferenceRep(20), nullptr, buffer.length), kNullArgument);
  EXPECT_EQ(buffer.length, 0u);
  EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(nullptr, &buffer.bytes, buffer.length), kNullArgument);
  EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(ReferenceRep(10), nullptr, buffer.length), kNullArgument);
  // Looked up before the import manager is taken away, so that only the buffer call runs without
  // it.
  ZEMLightXmlElementItf* referenceRep = ReferenceRep(10);
  {
    Peer::WithoutImportManager without(_Parser);
    EXPECT_EQ(_Parser.GetDrawingRepresentationBuffer(referenceRep, &buffer.bytes, buffer.length), kNullArgument);
  }
  // This parser is set up straight from kSchema4, which has no SpecificExtensionSet. ReferenceRep
  // 40 is still found, but the annotation call reports the missing set with kNullArgument rather
  // than E_FAIL.
  ZEMKovexParser withoutSet;
  ASSERT_EQ(withoutSet.InitParsing(ZEMParseTestXml(kSchema4).release()), S_OK);
  ZEMLightXmlElementItf* other = nullptr;
  ASSERT_EQ(withoutSet.GetReferenceRepFromLocalID(40, &other), S_OK);
  EXPECT_EQ(withoutSet.Get3DVarnRepresentationFromReferenceRep(other, &buffer.bytes, buffer.length), kNullArgument);
  // The same buffer went through the calls above, so this shows that none of them left a block
  // behind.
  EXPECT_EQ(buffer.bytes, nullptr);
}
