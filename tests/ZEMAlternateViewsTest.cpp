// The views of a document, the view properties of occurrences, their
// contents, and the viewpoint of a view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMTestArchive.h"
#include "ZEMTestXml.h"

namespace {

// Wraps sections in the smallest document these tests open: schema 4.2 and a single Reference3D
// whose id matches the root attribute. The sections land beside ProductStructure, so a view passed
// here is a direct child of the document element.
std::string Document(const std::string& sections) {
  return "<Kovex><Header><SchemaVersion>4.2</SchemaVersion></Header>"
         "<ProductStructure root='1'><Reference3D id='1'/></ProductStructure>" +
         sections + "</Kovex>";
}

// Each child serves a case. The two Descriptions show which one wins, Other carries an OccurenceId
// under a tag that is not a view property, p4 and p4-later compete for number 4, and the text of
// the last property is neither a number nor a filed key. Changing the order of the children
// changes the expected results.
const char* const kDefaultView = R"(<DefaultView name="Front">
  <Description>first</Description>
  <Viewpoint xsi:type="PerspectiveViewpointType" name="camera"/>
  <Description>second</Description>
  <Other><OccurenceId>4</OccurenceId></Other>
  <AlternateViewProperty name="p3"><OccurenceId>3</OccurenceId></AlternateViewProperty>
  <AlternateViewProperty name="no-occurrence"><RelativePosition>1 2 3</RelativePosition></AlternateViewProperty>
  <AlternateViewProperty name="p4"><OccurenceId>4</OccurenceId></AlternateViewProperty>
  <DefaultViewProperty name="p12"><OccurenceId>12</OccurenceId></DefaultViewProperty>
  <AlternateViewProperty name="p4-later"><OccurenceId>4</OccurenceId></AlternateViewProperty>
  <AlternateViewProperty name="neither"><OccurenceId>not a key</OccurenceId></AlternateViewProperty>
</DefaultView>)";

// Gives the word "null" for a missing element, so an expectation fails with a readable text
// instead of dereferencing a null pointer.
std::string NameOf(const ZEMLightXmlElementItf* element) {
  return element ? element->GetAttributeValue("name").Utf8() : "null";
}

// The occurrence dictionary is process-wide, so a key filed by one test could give a number to a
// text in another. Clearing it on both sides keeps the tests independent of their order.
class AlternateViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { ZEMKovexImportUtilities::ClearOccurences(); }
  // Runs after the test body has returned, when the parsers local to it are already destroyed. It
  // also covers keys that a test inserted by hand, which no parser's numbering filed.
  void TearDown() override { ZEMKovexImportUtilities::ClearOccurences(); }

  void Open(ZEMKovexParser& parser, const std::string& sections) {
    // release() gives up the unique_ptr's ownership at the call, so nothing here deletes the tree.
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(parser.InitParsing(ZEMParseTestXml(Document(sections)).release()), S_OK);
  }
  ZEMLightXmlElementItf* DefaultView(ZEMKovexParser& parser) {
    ZEMLightXmlElementItf* view = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(parser.GetDefaultViewNode(&view), S_OK);
    return view;
  }
  // The name of the property found for the occurrence, or the status in words.
  std::string PropertyOf(ZEMKovexParser& parser, ZEMLightXmlElementItf* view, int occurrence) {
    ZEMLightXmlElementItf* property = nullptr;
    HRESULT status = parser.GetAlternateViewProperty(view, occurrence, &property);
    // Folds status and result into one string: S_OK gives the property's name, a status of 8 gives
    // "status 8".
    return status == S_OK ? NameOf(property) : "status " + std::to_string(status);
  }
};

}  // namespace

// Without a default view there is no view list and no view 0.
TEST_F(AlternateViewsTest, DocumentWithoutDefaultView) {
  ZEMKovexParser parser;
  Open(parser, "");
  ZEMRawCollint numbers;
  // A number already in the collection shows that the call neither clears it nor appends to it
  // when there is no default view.
  numbers.Append(7);
  EXPECT_EQ(parser.GetAlternateViewList(numbers), 8);
  EXPECT_EQ(numbers.Items(), std::vector<int>{7});
  ZEMLightXmlElementItf* view = nullptr;
  ZEMUnicodeString name, description;
  EXPECT_EQ(parser.GetAlternateView(0, &view, name, description), E_FAIL);
  EXPECT_EQ(view, nullptr);
}

// The default view is view 0, with its name and its last description; repeated listing appends 0 again.
TEST_F(AlternateViewsTest, DefaultViewAsViewZero) {
  ZEMKovexParser parser;
  Open(parser, kDefaultView);
  ZEMLightXmlElementItf* view = nullptr;
  ZEMUnicodeString name("kept"), description("kept");
  // Fails although the document has a default view: view 0 can be asked for only once
  // GetAlternateViewList has run on this parser.
  EXPECT_EQ(parser.GetAlternateView(0, &view, name, description), E_FAIL);  // before the list

  ZEMRawCollint numbers;
  EXPECT_EQ(parser.GetAlternateViewList(numbers), S_OK);
  EXPECT_EQ(parser.GetAlternateViewList(numbers), S_OK);
  EXPECT_EQ(numbers.Items(), (std::vector<int>{0, 0}));
  EXPECT_EQ(parser.GetAlternateView(0, &view, name, description), S_OK);
  // The very element GetDefaultViewNode hands out, not a copy of it.
  EXPECT_EQ(view, DefaultView(parser));
  EXPECT_EQ(name, "Front");
  EXPECT_EQ(description, "second");
  // The argument is a view number, not a position in the list: numbers now holds two entries, yet
  // view 1 does not exist.
  EXPECT_EQ(parser.GetAlternateView(1, &view, name, description), E_FAIL);
  EXPECT_EQ(parser.GetAlternateView(0, nullptr, name, description), E_FAIL);
}

// A view without children leaves the description as the caller had it.
TEST_F(AlternateViewsTest, ViewWithoutChildrenKeepsDescription) {
  ZEMKovexParser parser;
  Open(parser, R"(<DefaultView name="Bare"/>)");
  ZEMRawCollint numbers;
  ASSERT_EQ(parser.GetAlternateViewList(numbers), S_OK);
  ZEMLightXmlElementItf* view = nullptr;
  // Only the description is seeded, since the name is read from the view's own attribute and the
  // description from a child.
  ZEMUnicodeString name, description("kept");
  EXPECT_EQ(parser.GetAlternateView(0, &view, name, description), S_OK);
  EXPECT_EQ(name, "Bare");
  EXPECT_EQ(description, "kept");
}

// Properties by number, the first one matching, of both tags; a number no property names gives 8.
TEST_F(AlternateViewsTest, PropertiesByOccurrenceNumber) {
  ZEMKovexParser parser;
  Open(parser, kDefaultView);
  ZEMLightXmlElementItf* view = DefaultView(parser);
  // A second tree with the same content that the parser does not own. Both ways of searching must
  // agree, so every expectation in the loop runs on each tree.
  std::unique_ptr<ZEMLightXmlElementItf> copy = ZEMParseTestXml(kDefaultView);  // walked, not indexed
  for (ZEMLightXmlElementItf* v : {view, copy.get()}) {
    EXPECT_EQ(PropertyOf(parser, v, 3), "p3");
    // The 4 inside Other comes first in the document but is passed over because of its tag; p4
    // then wins over p4-later by order.
    EXPECT_EQ(PropertyOf(parser, v, 4), "p4");
    EXPECT_EQ(PropertyOf(parser, v, 12), "p12");
    EXPECT_EQ(PropertyOf(parser, v, 5), "status 8");
    // GetOccurenceIdList records 0 for a text that is neither a number nor a filed key. The lookup
    // differs: asking for 0 does not find the property named "neither".
    EXPECT_EQ(PropertyOf(parser, v, 0), "status 8");
  }
  ZEMLightXmlElementItf* property = nullptr;
  EXPECT_EQ(parser.GetAlternateViewProperty(nullptr, 3, &property), E_FAIL);
  EXPECT_EQ(property, nullptr);
}

// Occurrence texts made of parts are joined by single spaces and found as occurrence keys.
TEST_F(AlternateViewsTest, PropertiesByOccurrenceKey) {
  ZEMKovexParser parser;
  Open(parser, R"(<DefaultView>
    <AlternateViewProperty name="by-parts"><OccurenceId><Id>urn:a#1</Id><Id>urn:a#5</Id><Id>urn:a#7</Id></OccurenceId></AlternateViewProperty>
    <AlternateViewProperty name="by-text"><OccurenceId>urn:a#1</OccurenceId></AlternateViewProperty>
  </DefaultView>)");
  ZEMLightXmlElementItf* view = DefaultView(parser);
  // Nothing is filed yet, so neither text stands for a number. This first lookup also matters for
  // the ones below, which must not be answered from what it found.
  EXPECT_EQ(PropertyOf(parser, view, 9), "status 8");

  // Keys filed after a first lookup are seen by the next one.
  ZEMKovexImportUtilities::_OccurenceHashDico.Insert("urn:a#1 urn:a#5 urn:a#7", new int(9));
  ZEMKovexImportUtilities::_OccurenceHashDico.Insert("urn:a#1", new int(2));
  // The three Id parts are read as "urn:a#1 urn:a#5 urn:a#7", which is the key filed with 9.
  EXPECT_EQ(PropertyOf(parser, view, 9), "by-parts");
  // The whole text has to match: "urn:a#1" is also how the longer key begins, yet it leads to its
  // own number.
  EXPECT_EQ(PropertyOf(parser, view, 2), "by-text");
}

// Keys filed by the numbering of an archive opened by path name its occurrences.
TEST_F(AlternateViewsTest, PropertiesOfANumberedArchive) {
  // Must equal the stem the numbering builds, the URN prefix plus the file path plus "#", or the
  // texts in the view match no key. The file name is therefore the one given as Root in the
  // manifest.
  const std::string u = "urn:KOVEX:Assembly.kovex#";
  // Reference 1 aggregates instance 5 of reference 2, which aggregates instance 6 of reference 3.
  // The view lists the deeper occurrence first, so its own order cannot produce the expected
  // numbers.
  std::string document =
      "<Model><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
      "<Reference3D id='1'/><Reference3D id='2'/><Reference3D id='3'/>"
      "<Instance3D id='5'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf></Instance3D>"
      "<Instance3D id='6'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>3</IsInstanceOf></Instance3D>"
      "</ProductStructure><DefaultView>"
      "<DefaultViewProperty name='deep'><OccurenceId><P>" + u + "5</P><P>" + u + "6</P></OccurenceId></DefaultViewProperty>"
      "<DefaultViewProperty name='top'><OccurenceId>" + u + "5</OccurenceId></DefaultViewProperty>"
      "</DefaultView></Model>";
  ZEMTestFolder folder;
  ZEMWriteTestArchive(folder.File("a.kovex"),
                      {ZEMTimedTestEntry("Manifest.xml", "<Manifest><Root>Assembly.kovex</Root></Manifest>"),
                       ZEMTimedTestEntry("Assembly.kovex", document)});
  ZEMKovexParser parser;
  // Opening by path is enough to file the keys; the test makes no numbering call of its own.
  ASSERT_EQ(parser.InitParsing(ZEMUnicodeString(folder.File("a.kovex"))), S_OK);
  ZEMLightXmlElementItf* view = DefaultView(parser);
  // The counter starts at 1 and is raised for each occurrence, so instance 5 gets 2 and the path
  // 5, 6 below it gets 3.
  EXPECT_EQ(PropertyOf(parser, view, 2), "top");
  EXPECT_EQ(PropertyOf(parser, view, 3), "deep");
}

// A null child fails the lookup only when it comes before the matching property.
TEST_F(AlternateViewsTest, NullChildrenOfAView) {
  ZEMKovexParser parser;
  std::unique_ptr<ZEMLightXmlElementItf> view(ZEMParseNullChildXml(R"(<DefaultView>
    <AlternateViewProperty name="p3"><OccurenceId>3</OccurenceId></AlternateViewProperty>
    <NullChild/>
    <AlternateViewProperty name="p4"><OccurenceId>4</OccurenceId></AlternateViewProperty>
  </DefaultView>)"));
  EXPECT_EQ(PropertyOf(parser, view.get(), 3), "p3");
  EXPECT_EQ(PropertyOf(parser, view.get(), 4), "status " + std::to_string(E_FAIL));
  // No property has number 5, but the null child ends the search before that is known, so the
  // result is E_FAIL and not 8.
  EXPECT_EQ(PropertyOf(parser, view.get(), 5), "status " + std::to_string(E_FAIL));
}

// A property's position, graphic properties and alternate representation; absent ones keep the caller's values.
TEST_F(AlternateViewsTest, PropertyData) {
  ZEMKovexParser parser;
  std::unique_ptr<ZEMLightXmlElementItf> property = ZEMParseTestXml(R"(<AlternateViewProperty>
    <OccurenceId>3</OccurenceId>
    <RelativePosition>1 0 0 0 1 0 0 0 1 10,5 20 30</RelativePosition>
    <GraphicProperties name="gp"/>
    <AlternateRepresentation>urn:KOVEX:Other.kovex#4</AlternateRepresentation>
  </AlternateViewProperty>)");
  double* position = nullptr;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  ZEMUnicodeString representation;
  EXPECT_EQ(parser.GetAlternateViewPropertyData(property.get(), &position, &graphicProperties, representation), S_OK);
  ASSERT_NE(position, nullptr);
  // The "10,5" in the text is one value with a decimal comma, read as 10.5; the text thus holds
  // twelve values.
  const double want[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10.5, 20, 30};
  for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(position[i], want[i]) << i;
  // The array belongs to the caller, who releases it with delete[].
  delete[] position;
  EXPECT_EQ(NameOf(graphicProperties), "gp");
  EXPECT_EQ(representation, "urn:KOVEX:Other.kovex#4");

  std::unique_ptr<ZEMLightXmlElementItf> bare = ZEMParseTestXml(R"(<P><OccurenceId>3</OccurenceId></P>)");
  // A local array that must not be released: the pointer comparison below shows that without a
  // RelativePosition the caller's pointer stays as it was.
  double kept[1] = {0};
  position = kept;
  representation = "kept";
  EXPECT_EQ(parser.GetAlternateViewPropertyData(bare.get(), &position, &graphicProperties, representation), S_OK);
  EXPECT_EQ(position, kept);
  // Still the element found by the first call, so the first property tree has to stay alive up to
  // here.
  EXPECT_EQ(NameOf(graphicProperties), "gp");
  EXPECT_EQ(representation, "kept");

  EXPECT_EQ(parser.GetAlternateViewPropertyData(nullptr, &position, &graphicProperties, representation), E_FAIL);
  EXPECT_EQ(parser.GetAlternateViewPropertyData(bare.get(), nullptr, &graphicProperties, representation), E_FAIL);
  EXPECT_EQ(parser.GetAlternateViewPropertyData(bare.get(), &position, nullptr, representation), E_FAIL);
}

// A position that does not read fails with the array handed over; a repeated one releases the earlier array.
TEST_F(AlternateViewsTest, PropertyPositionsFailingAndRepeated) {
  ZEMKovexParser parser;
  std::unique_ptr<ZEMLightXmlElementItf> failing =
      ZEMParseTestXml(R"(<P><RelativePosition>1 2 abc 4</RelativePosition><AlternateRepresentation>r</AlternateRepresentation></P>)");
  double* position = nullptr;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  ZEMUnicodeString representation;
  EXPECT_EQ(parser.GetAlternateViewPropertyData(failing.get(), &position, &graphicProperties, representation), E_FAIL);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position[0], 1);
  EXPECT_EQ(position[1], 2);
  // Reading stops at "abc": 1 and 2 are stored and the third value is 0.
  EXPECT_EQ(position[2], 0);
  EXPECT_EQ(representation, "");  // the walk stopped before it
  // The caller has to release the array after a failure too.
  delete[] position;

  // Under the leak checker, the first array not being released shows as a leak.
  std::unique_ptr<ZEMLightXmlElementItf> repeated = ZEMParseTestXml(
      R"(<P><RelativePosition>1 1 1 1 1 1 1 1 1 1 1 1</RelativePosition><GraphicProperties name="first"/>)"
      R"(<RelativePosition>2 2 2 2 2 2 2 2 2 2 2 2</RelativePosition><GraphicProperties name="last"/></P>)");
  // The earlier array is already deleted, so the pointer is reset before it is passed in again.
  position = nullptr;
  EXPECT_EQ(parser.GetAlternateViewPropertyData(repeated.get(), &position, &graphicProperties, representation), S_OK);
  ASSERT_NE(position, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(position[i], 2) << i;
  EXPECT_EQ(NameOf(graphicProperties), "last");
  delete[] position;
}

// The viewpoint of a view and its kind.
TEST_F(AlternateViewsTest, ViewpointKinds) {
  // One row per view: the expected status, and the name of the viewpoint handed out, with "null"
  // when none is.
  struct Case {
    const char* view;
    HRESULT status;
    const char* want;
  };
  // The type attribute decides among 17, 18 and 19. The second row expects the first of two
  // viewpoints, after skipping another child. An unknown type fails but still hands out its
  // element, while a view without a viewpoint gives 8.
  const Case cases[] = {
      {R"(<V><Viewpoint xsi:type="CustomViewpointType" name="c"/></V>)", 17, "c"},
      {R"(<V><Other/><Viewpoint xsi:type="PerspectiveViewpointType" name="p"/><Viewpoint name="x"/></V>)", 18, "p"},
      {R"(<V><Viewpoint xsi:type="ParallelViewpointType" name="q"/></V>)", 19, "q"},
      {R"(<V><Viewpoint xsi:type="Fisheye" name="f"/></V>)", E_FAIL, "f"},
      {R"(<V><Other/></V>)", 8, "null"},
      {R"(<V/>)", 8, "null"},
  };
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    std::unique_ptr<ZEMLightXmlElementItf> view = ZEMParseTestXml(c.view);
    // Reset for every row, so a "null" result cannot be hidden by the element of the row before.
    ZEMLightXmlElementItf* viewpoint = nullptr;
    EXPECT_EQ(parser.GetAlternateViewViewpoint(view.get(), &viewpoint), c.status) << c.view;
    EXPECT_EQ(NameOf(viewpoint), c.want) << c.view;
  }
  std::unique_ptr<ZEMLightXmlElementItf> view = ZEMParseTestXml("<V/>");
  ZEMLightXmlElementItf* viewpoint = nullptr;
  // A missing argument gives E_FAIL, distinct from the 8 that this same empty view gives in the
  // table.
  EXPECT_EQ(parser.GetAlternateViewViewpoint(nullptr, &viewpoint), E_FAIL);
  EXPECT_EQ(parser.GetAlternateViewViewpoint(view.get(), nullptr), E_FAIL);
}
