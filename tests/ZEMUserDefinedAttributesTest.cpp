// Namespace prefixes, schema types from ".xsd" entries and the per-entity
// lists of user-defined attribute children.
#include <gtest/gtest.h>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestArchive.h"
#include "ZEMTestXml.h"

namespace {

using Peer = ZEMKovexParsingTestPeer;

// Schema types are filed under the hash of their name, cast to the int that the table uses as key.
int NameKey(const char* name) { return static_cast<int>(ZEMUnicodeString(name).ComputeHashKey()); }

const ZEMKovexKeyString* TypeOf(ZEMKovexParser& parser, const char* name) {
  return Peer::FindKey<ZEMKovexKeyString>(Peer(parser).SchemaTypeTable(), NameKey(name));
}

std::vector<std::string> Tags(const ZEMKovexKeyNodeList* record) {
  std::vector<std::string> tags;
  // These lists count from 1, so the last valid index is Size() itself. A null record gives no
  // tags, which lets a test compare a missing record without a crash.
  for (int i = 1; record && i <= record->_NodeList.Size(); ++i)
    tags.push_back(static_cast<ZEMLightXmlElementItf*>(record->_NodeList[i])->GetTag().Utf8());
  return tags;
}

ZEMListValZEMUnicodeString Prefixes(std::initializer_list<const char*> texts) {
  ZEMListValZEMUnicodeString list;
  for (const char* text : texts) list.Append(text);
  return list;
}

// Weight, Supplier and Deep lie five steps below the root, Four only four and Six six. Deep sits
// in a <c> tag, so the depth and the name attribute decide, not the tag.
const char* const kSchema = R"(<xs:schema xmlns:xs="urn:xs">
  <xs:complexType><xs:sequence><a><b>
    <xs:element name="Weight" type="xs:double"/>
    <xs:element name="Weight" type="xs:string"/>
    <xs:element name="Supplier"/>
    <c name="Deep" type="t5"><xs:element name="Six" type="t6"/></c>
  </b><xs:element name="Four" type="t4"/></a></xs:sequence></xs:complexType>
</xs:schema>)";

}  // namespace

// Only attributes whose name begins with "xmlns:" declare a prefix, in attribute order.
TEST(UserDefinedAttributes, CollectsDeclaredPrefixes) {
  // The plain xmlns has no colon and so no prefix, and "axmlns:b" contains the marker but does not
  // begin with it; both are passed over.
  auto structure = ZEMParseTestXml(
      R"(<ProductStructure xmlns="urn:d" xmlns:usr="urn:u" axmlns:b="1" xmlns:u="urn:v" root="1" xmlns:usr2="urn:w"/>)");
  ZEMListValZEMUnicodeString prefixes;
  Peer::CollectNamespacePrefixes(structure.get(), prefixes);
  ASSERT_EQ(prefixes.Size(), 3);
  EXPECT_EQ(prefixes[1], "usr");
  EXPECT_EQ(prefixes[2], "u");
  EXPECT_EQ(prefixes[3], "usr2");
}

// Level-5 declarations of every entry whose name contains ".xsd"; the first of a name wins.
TEST(UserDefinedAttributes, ReadsTypesFromSchemaEntries) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  // "more.xsd.bak" is read because ".xsd" may stand anywhere in the entry name, while "other.xml"
  // has a declaration at the right depth but the wrong name. The unparsable and the empty schema
  // must not spoil the result: the build still returns S_OK.
  ZEMLoadTestArchive(folder, {{"Manifest.xml", "<Manifest/>"},
                       {"types.xsd", kSchema},
                       {"more.xsd.bak", "<s><l1><l2><l3><l4><e name='Colour' type='xs:string'/>"
                                        "<e name='Supplier' type='late'/></l4></l3></l2></l1></s>"},
                       {"other.xml", "<s><l1><l2><l3><l4><e name='Hidden' type='h'/></l4></l3></l2></l1></s>"},
                       {"broken.xsd", "<not closed"},
                       {"empty.xsd", "<s/>"}});
  Peer peer(parser);
  ASSERT_EQ(peer.BuildSchemaTypeTable(), S_OK);

  ASSERT_NE(TypeOf(parser, "Weight"), nullptr);
  EXPECT_EQ(TypeOf(parser, "Weight")->_Value, "xs:double");
  ASSERT_NE(TypeOf(parser, "Supplier"), nullptr);
  // A declaration without a type is stored with an empty value and still counts as the first of
  // its name, so type 'late' from the later entry does not replace it.
  EXPECT_EQ(TypeOf(parser, "Supplier")->_Value, "");
  ASSERT_NE(TypeOf(parser, "Deep"), nullptr);
  EXPECT_EQ(TypeOf(parser, "Deep")->_Value, "t5");
  ASSERT_NE(TypeOf(parser, "Colour"), nullptr);
  EXPECT_EQ(TypeOf(parser, "Six"), nullptr);
  EXPECT_EQ(TypeOf(parser, "Four"), nullptr);
  EXPECT_EQ(TypeOf(parser, "Hidden"), nullptr);
  // Weight, Supplier, Deep and Colour: repeated names add no second record.
  EXPECT_EQ(peer.SchemaTypeTable()->Size(), 4);
}

// Children are listed once for every declared prefix their tag begins with.
TEST(UserDefinedAttributes, ListsPrefixedChildrenOfAnEntity) {
  ZEMKovexParser parser;
  Peer peer(parser);
  auto entity = ZEMParseTestXml(R"(<Instance3D id="12"><usr:Weight>2</usr:Weight><Name/>
      <usr:Supplier>Acme</usr:Supplier><usrx:Colour/><x:usr/></Instance3D>)");

  ZEMListValZEMUnicodeString one = Prefixes({"usr"});
  // The prefix is compared as plain text without its colon, so "usr" also takes in "usrx:Colour";
  // "x:usr" holds it only further on and is left out.
  ASSERT_EQ(peer.CollectUserDefinedAttributes(&one, entity.get()), S_OK);
  auto* record = Peer::FindKey<ZEMKovexKeyNodeList>(peer.UserDefinedAttributeTable(), 12);
  EXPECT_EQ(Tags(record), (std::vector<std::string>{"usr:Weight", "usr:Supplier", "usrx:Colour"}));

  // A second parser starts with an empty table. Reusing the first would leave two records under
  // key 12, since records are not merged.
  ZEMKovexParser twice;
  Peer twicePeer(twice);
  ZEMListValZEMUnicodeString two = Prefixes({"u", "usr"});
  ASSERT_EQ(twicePeer.CollectUserDefinedAttributes(&two, entity.get()), S_OK);
  record = Peer::FindKey<ZEMKovexKeyNodeList>(twicePeer.UserDefinedAttributeTable(), 12);
  // Both "u" and "usr" begin each of the three tags, giving 3 * 2 = 6 entries. The repeats stand
  // side by side because the children are the outer loop and the prefixes the inner one.
  EXPECT_EQ(Tags(record), (std::vector<std::string>{"usr:Weight", "usr:Weight", "usr:Supplier", "usr:Supplier",
                                                    "usrx:Colour", "usrx:Colour"}));
}

// Keys: the identifier read unsigned, 0 when empty or not a number; shared keys keep both records.
TEST(UserDefinedAttributes, KeysAndDuplicates) {
  ZEMKovexParser parser;
  Peer peer(parser);
  ZEMListValZEMUnicodeString prefixes = Prefixes({"usr"});
  auto entities = ZEMParseTestXml(R"(<P>
      <Reference3D id="3"><usr:A/></Reference3D><Instance3D id="3"><usr:B/></Instance3D>
      <Instance3D id="abc"><usr:C/></Instance3D><Instance3D><usr:D/></Instance3D>
      <Instance3D id="99999999999"><usr:E/></Instance3D><Instance3D id="5"><Plain/></Instance3D></P>)");
  // GetNextChild returns the child at the position and moves at on; the loop ends when no position
  // is left.
  for (ZEMXmlPosition at = entities->GetFirstChildPosition(); at;)
    EXPECT_EQ(peer.CollectUserDefinedAttributes(&prefixes, entities->GetNextChild(at)), S_OK);

  auto* table = peer.UserDefinedAttributeTable();
  // A reference and an instance may share an identifier, so a lookup by key must be ready for
  // several records; they come back in the order they were added.
  ASSERT_EQ(Peer::AllWithKey(table, 3).size(), 2u);
  EXPECT_EQ(Tags(static_cast<ZEMKovexKeyNodeList*>(Peer::AllWithKey(table, 3)[0])), std::vector<std::string>{"usr:A"});
  EXPECT_EQ(Tags(static_cast<ZEMKovexKeyNodeList*>(Peer::AllWithKey(table, 3)[1])), std::vector<std::string>{"usr:B"});
  // 99999999999 is above 4294967295, so it cannot be read as an unsigned number and falls back to
  // key 0.
  EXPECT_EQ(Peer::AllWithKey(table, 0).size(), 3u);  // "abc", no identifier, beyond 32 bits
  EXPECT_EQ(Peer::AllWithKey(table, 5).size(), 0u);  // no prefixed child, no record
}

// Argument checks first, then a null child drops the whole record.
TEST(UserDefinedAttributes, StatusesOfTheEntityStep) {
  ZEMKovexParser parser;
  Peer peer(parser);
  auto entity = ZEMParseTestXml("<Instance3D id='1'><usr:A/></Instance3D>");
  ZEMListValZEMUnicodeString prefixes = Prefixes({"usr"});
  ZEMListValZEMUnicodeString none;
  EXPECT_EQ(peer.CollectUserDefinedAttributes(&prefixes, nullptr), E_FAIL);
  EXPECT_EQ(peer.CollectUserDefinedAttributes(nullptr, entity.get()), E_FAIL);
  // An empty prefix list is no error: there is nothing to look for, and S_FALSE tells this apart
  // from a null list.
  EXPECT_EQ(peer.CollectUserDefinedAttributes(&none, entity.get()), S_FALSE);

  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml("<Instance3D id='2'><usr:A/><NullChild/><usr:B/></Instance3D>"));
  // <usr:A/> is met before the null child, yet it is not kept: the record enters the table only
  // once all children have been walked.
  EXPECT_EQ(peer.CollectUserDefinedAttributes(&prefixes, broken.get()), E_FAIL);
  EXPECT_EQ(peer.UserDefinedAttributeTable()->Size(), 0);
}
