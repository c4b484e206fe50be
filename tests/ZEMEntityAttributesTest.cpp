// The descriptive attributes of entity elements: child texts, identifier,
// entity name and user-defined attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

namespace {

using ChildTextGetter = HRESULT (ZEMKovexParser::*)(ZEMLightXmlElementItf*, ZEMUnicodeString&);

struct Getter {
  ChildTextGetter get;
  const char* tag;
  const char* textInSample;  // what the getter finds in kSample
};
const Getter kGetters[] = {{&ZEMKovexParser::GetName, "V_Name", "Bolt"},
                           {&ZEMKovexParser::GetDescription, "V_description", "Hex bolt"},
                           {&ZEMKovexParser::GetVersion, "V_version", "B"},
                           {&ZEMKovexParser::GetExternalId, "PLM_ExternalID", "P-1"}};
const char* const kSample =
    "<Reference3D><V_description>Hex bolt</V_description><V_Name>Bolt</V_Name><V_version>B</V_version>"
    "<PLM_ExternalID>P-1</PLM_ExternalID><V_Name>Second</V_Name><v_name>case</v_name></Reference3D>";

std::vector<std::string> Texts(const ZEMListValZEMUnicodeString& list) {
  std::vector<std::string> texts;
  for (int i = 1; i <= list.Size(); ++i) texts.push_back(list[i].Utf8());
  return texts;
}

// A document of schema 4.2 whose product structure carries the given attributes and children.
std::string Document(const std::string& structureAttributes, const std::string& entities) {
  return "<Kovex><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1' " +
         structureAttributes + ">" + entities + "</ProductStructure></Kovex>";
}

const char* const kAttributeEntities = R"(
  <Reference3D id="1"><V_Name>Root</V_Name></Reference3D>
  <Instance3D id="12"><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>1</IsInstanceOf>
    <usr:Weight>12.5</usr:Weight><V_Name>Bolt</V_Name><usr:Supplier>Acme</usr:Supplier><a:b:c>deep</a:b:c>
  </Instance3D>
  <Instance3D id="13"><IsAggregatedBy>1</IsAggregatedBy><V_Name>Plain</V_Name></Instance3D>
  <Reference3D id="abc"><usr:Weight>1</usr:Weight></Reference3D>)";

// The entity of the opened document with that identifier text.
ZEMLightXmlElementItf* Entity(ZEMKovexParser& parser, const char* id) {
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(parser.GetKovexRootNode(&root), S_OK);
  ZEMLightXmlElementItf* structure = nullptr;
  for (ZEMXmlPosition at = root->GetFirstChildPosition(); at;) {
    ZEMLightXmlElementItf* child = root->GetNextChild(at);
    if (child->GetTag() == "ProductStructure") structure = child;
  }
  for (ZEMXmlPosition at = structure->GetFirstChildPosition(); at;) {
    ZEMLightXmlElementItf* child = structure->GetNextChild(at);
    if (child->GetAttributeValue("id") == id) return child;
  }
  return nullptr;
}

}  // namespace

// Each getter takes the text of the first child with its tag, among others.
TEST(EntityAttributes, ChildTextGettersFindTheirTag) {
  ZEMKovexParser parser;
  auto element = ZEMParseTestXml(kSample);
  for (const Getter& getter : kGetters) {
    ZEMUnicodeString text;
    EXPECT_EQ((parser.*getter.get)(element.get(), text), S_OK) << getter.tag;
    EXPECT_EQ(text, getter.textInSample) << getter.tag;
  }
}

// S_FALSE exactly when the out-string ends up empty: an empty child text, or
// no child and an empty string passed in; a non-empty string passed in stays.
TEST(EntityAttributes, ChildTextGettersReportEmptyResults) {
  ZEMKovexParser parser;
  auto emptyTexts = ZEMParseTestXml(
      "<E><V_Name/><V_description></V_description><V_version/><PLM_ExternalID/></E>");
  auto otherChild = ZEMParseTestXml("<E><Other>x</Other></E>");
  for (const Getter& getter : kGetters) {
    ZEMUnicodeString text("before");
    EXPECT_EQ((parser.*getter.get)(emptyTexts.get(), text), S_FALSE) << getter.tag;
    EXPECT_EQ(text, "") << getter.tag;

    ZEMUnicodeString empty;
    EXPECT_EQ((parser.*getter.get)(otherChild.get(), empty), S_FALSE) << getter.tag;
    ZEMUnicodeString kept("3");
    EXPECT_EQ((parser.*getter.get)(otherChild.get(), kept), S_OK) << getter.tag;
    EXPECT_EQ(kept, "3") << getter.tag;
  }
}

// Null element, no child and a null child before the tag: failures, string untouched.
TEST(EntityAttributes, ChildTextGettersRefuseMissingInputs) {
  ZEMKovexParser parser;
  auto childless = ZEMParseTestXml("<E/>");
  std::unique_ptr<ZEMLightXmlElementItf> broken(ZEMParseNullChildXml("<E><NullChild/><V_Name>N</V_Name></E>"));
  for (const Getter& getter : kGetters) {
    ZEMUnicodeString text("kept");
    EXPECT_EQ((parser.*getter.get)(nullptr, text), E_INVALIDARG) << getter.tag;
    EXPECT_EQ((parser.*getter.get)(childless.get(), text), E_FAIL) << getter.tag;
    EXPECT_EQ((parser.*getter.get)(broken.get(), text), E_FAIL) << getter.tag;
    EXPECT_EQ(text, "kept") << getter.tag;
  }
}

// The identifier as a number (-1 without one) and as its text.
TEST(EntityAttributes, EntityLocalIdInBothForms) {
  ZEMKovexParser parser;
  struct Case {
    const char* xml;
    int number;
    const char* text;
  };
  const Case cases[] = {{"<E id='12'/>", 12, "12"}, {"<E/>", -1, ""}, {"<E id='abc'/>", -1, "abc"},
                        {"<E id=' -7x'/>", -7, " -7x"}};
  for (const Case& c : cases) {
    auto element = ZEMParseTestXml(c.xml);
    int number = 99;
    ZEMUnicodeString text("old");
    EXPECT_EQ(parser.GetEntityLocalID(element.get(), number), S_OK) << c.xml;
    EXPECT_EQ(number, c.number) << c.xml;
    EXPECT_EQ(parser.GetEntityLocalID(element.get(), text), S_OK) << c.xml;
    EXPECT_EQ(text, c.text) << c.xml;
  }
  int number = 99;
  ZEMUnicodeString text("old");
  EXPECT_EQ(parser.GetEntityLocalID(nullptr, number), E_INVALIDARG);
  EXPECT_EQ(parser.GetEntityLocalID(nullptr, text), E_INVALIDARG);
  EXPECT_EQ(number, 99);
  EXPECT_EQ(text, "old");
}

// The ExternalId child wins over the name attribute, even when empty; null children are skipped.
TEST(EntityAttributes, EntityNamePrefersTheExternalIdChild) {
  ZEMKovexParser parser;
  struct Case {
    const char* xml;
    const char* name;
  };
  const Case cases[] = {
      {"<E name='Bracket'><V_Name>x</V_Name><ExternalId>Part-0042</ExternalId><ExternalId>2</ExternalId></E>",
       "Part-0042"},
      {"<E name='Bracket'><ExternalId/></E>", ""},
      {"<E name='Bracket'><V_Name>x</V_Name></E>", "Bracket"},
      {"<E name='Bracket'/>", "Bracket"},
      {"<E/>", ""},
  };
  for (const Case& c : cases) {
    auto element = ZEMParseTestXml(c.xml);
    ZEMUnicodeString name("old");
    EXPECT_EQ(parser.GetEntityName(element.get(), name), S_OK) << c.xml;
    EXPECT_EQ(name, c.name) << c.xml;
  }
  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml("<E name='Bracket'><NullChild/><ExternalId>Part-7</ExternalId></E>"));
  ZEMUnicodeString name;
  EXPECT_EQ(parser.GetEntityName(broken.get(), name), S_OK);
  EXPECT_EQ(name, "Part-7");
  EXPECT_EQ(parser.GetEntityName(nullptr, name), E_INVALIDARG);
}

// Names without prefix, values, and the declared types without their prefix.
TEST(EntityAttributes, UserDefinedAttributesWithDeclaredTypes) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"Manifest.xml", "<Manifest/>"},
                              {"types.xsd", R"(<xs:schema xmlns:xs="urn:xs"><l1><l2><l3><l4>
                                 <xs:element name="Weight" type="xs:double"/>
                                 <xs:element name="b:c" type="t:x:y"/>
                               </l4></l3></l2></l1></xs:schema>)"}});
  ASSERT_EQ(parser.InitParsing(
                ZEMParseTestXml(Document("xmlns:usr='urn:u' xmlns:a='urn:a'", kAttributeEntities)).release()),
            S_OK);

  ZEMListValZEMUnicodeString names, types, values;
  ASSERT_EQ(parser.GetUserDefinedAttributes(Entity(parser, "12"), names, types, values), S_OK);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"Weight", "Supplier", "b:c"}));
  EXPECT_EQ(Texts(values), (std::vector<std::string>{"12.5", "Acme", "deep"}));
  EXPECT_EQ(Texts(types), (std::vector<std::string>{"double", "x:y"}));

  // The lists are appended to, never emptied.
  ASSERT_EQ(parser.GetUserDefinedAttributes(Entity(parser, "12"), names, types, values), S_OK);
  EXPECT_EQ(names.Size(), 6);
  EXPECT_EQ(values.Size(), 6);
  EXPECT_EQ(types.Size(), 4);
  EXPECT_EQ(names[4], "Weight");
}

// Without schema entries no type comes out; entities without a record give S_FALSE.
TEST(EntityAttributes, UserDefinedAttributesWithoutTypesOrRecords) {
  ZEMKovexParser parser;
  ASSERT_EQ(parser.InitParsing(
                ZEMParseTestXml(Document("xmlns:usr='urn:u' xmlns:a='urn:a'", kAttributeEntities)).release()),
            S_OK);
  ZEMListValZEMUnicodeString names, types, values;
  ASSERT_EQ(parser.GetUserDefinedAttributes(Entity(parser, "12"), names, types, values), S_OK);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"Weight", "Supplier", "b:c"}));
  EXPECT_EQ(Texts(values), (std::vector<std::string>{"12.5", "Acme", "deep"}));
  EXPECT_EQ(types.Size(), 0);

  // No prefixed child; an id without a number (filed under 0 by the indexing).
  ZEMListValZEMUnicodeString more;
  more.Append("kept");
  EXPECT_EQ(parser.GetUserDefinedAttributes(Entity(parser, "13"), more, more, more), S_FALSE);
  EXPECT_EQ(parser.GetUserDefinedAttributes(Entity(parser, "abc"), more, more, more), S_FALSE);
  EXPECT_EQ(Texts(more), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(parser.GetUserDefinedAttributes(nullptr, more, more, more), E_INVALIDARG);

  // A document without declared prefixes has no table at all.
  ZEMKovexParser plain;
  ASSERT_EQ(plain.InitParsing(ZEMParseTestXml(Document("", kAttributeEntities)).release()), S_OK);
  EXPECT_EQ(plain.GetUserDefinedAttributes(Entity(plain, "12"), more, more, more), S_FALSE);
  EXPECT_EQ(more.Size(), 1);
}
