// The scan of a document's top-level sections.
#include <gtest/gtest.h>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMTestXml.h"

namespace {

using Peer = ZEMKovexParsingTestPeer;

// Runs the scan on the parsed text; the parser owns the tree.
HRESULT Scan(ZEMKovexParser& parser, const std::string& xml) {
  Peer peer(parser);
  peer.Adopt(ZEMParseTestXml(xml).release());
  return peer.ScanSections();
}

ZEMLightXmlElementItf* Section(ZEMKovexParser& parser, HRESULT (ZEMKovexParser::*get)(ZEMLightXmlElementItf**)) {
  ZEMLightXmlElementItf* node = nullptr;
  EXPECT_EQ((parser.*get)(&node), S_OK);
  return node;
}

}  // namespace

// No root, then a root without children: E_FAIL, then S_OK with every section null.
TEST(SectionScan, NoRootFailsAndEmptyRootFindsNothing) {
  ZEMKovexParser withoutRoot;
  EXPECT_EQ(Peer(withoutRoot).ScanSections(), E_FAIL);

  ZEMKovexParser parser;
  ASSERT_EQ(Scan(parser, "<Kovex/>"), S_OK);
  Peer peer(parser);
  EXPECT_EQ(peer.ProductStructure(), nullptr);
  EXPECT_EQ(peer.GeometricRepresentationSet(), nullptr);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetDefaultViewNode), nullptr);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetDefaultSessionPropertiesNode), nullptr);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetGraphicMaterialSetNode), nullptr);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetSpecificExtensionSetNode), nullptr);
  EXPECT_EQ(peer.RepresentationTable()->Size(), 0);
}

// Every section is found, prefixed or not, and its contents are indexed.
TEST(SectionScan, FindsSectionsAndIndexesTheirContents) {
  ZEMKovexParser parser;
  ASSERT_EQ(Scan(parser, R"(<kvx:Kovex xmlns:kvx="urn:k">
      <kvx:ProductStructure root="1"/>
      <Header/>
      <GeometricRepresentationSet>
        <Rep id="3"/><Other id="3"/><Rep id="-1"/><Rep id="x"/>
      </GeometricRepresentationSet>
      <GraphicMaterialSet>
        <GraphicMaterial id="12"/><GraphicMaterial id="0"/><GraphicMaterial id="-3"/>
        <GraphicMaterial/><kvx:GraphicMaterial id="5"/><Other id="6"/><GraphicMaterial id=" 7"/>
      </GraphicMaterialSet>
      <DefaultView/>
      <a:DefaultSessionProperties xmlns:a="urn:a"/>
      <SpecificExtensionSet>
        <SpecificExtension id="4"/><SpecificExtension/><kvx:SpecificExtension id="8"/>
      </SpecificExtensionSet>
    </kvx:Kovex>)"),
            S_OK);
  Peer peer(parser);
  ASSERT_NE(peer.ProductStructure(), nullptr);
  EXPECT_EQ(peer.ProductStructure()->GetAttributeValue("root"), "1");
  ASSERT_NE(Section(parser, &ZEMKovexParser::GetDefaultSessionPropertiesNode), nullptr);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetDefaultSessionPropertiesNode)->GetTag(), "a:DefaultSessionProperties");
  EXPECT_NE(Section(parser, &ZEMKovexParser::GetDefaultViewNode), nullptr);

  // Every child of the representation set, whatever its tag; "-1" read unsigned, "x" as 0.
  auto* representations = peer.RepresentationTable();
  ASSERT_EQ(representations->Size(), 4);
  ASSERT_EQ(Peer::AllWithId(representations, 3).size(), 2u);
  EXPECT_EQ(Peer::AllWithId(representations, 3)[0]->_Node->GetTag(), "Rep");
  EXPECT_EQ(Peer::AllWithId(representations, 3)[1]->_Node->GetTag(), "Other");
  EXPECT_NE(Peer::FindId(representations, static_cast<int>(4294967295u)), nullptr);
  EXPECT_NE(Peer::FindId(representations, 0), nullptr);

  // Materials with a positive identifier and the unprefixed tag only.
  ASSERT_EQ(peer.GraphicMaterialIdList().Size(), 2);
  EXPECT_EQ(peer.GraphicMaterialIdList()[1], 12);
  EXPECT_EQ(peer.GraphicMaterialIdList()[2], 7);
  ASSERT_EQ(peer.GraphicMaterialList().Size(), 2);
  EXPECT_EQ(static_cast<ZEMLightXmlElementItf*>(peer.GraphicMaterialList()[1])->GetAttributeValue("id"), "12");

  // Extensions without identifier go under -1; a prefixed one is not an extension.
  auto* extensions = peer.SpecificExtensionTable();
  EXPECT_EQ(extensions->Size(), 2);
  EXPECT_NE(Peer::FindId(extensions, 4), nullptr);
  EXPECT_NE(Peer::FindId(extensions, -1), nullptr);
  EXPECT_EQ(Peer::FindId(extensions, 8), nullptr);
}

// "ZEMMaterial" stands for the material set without being read; a later set replaces it.
TEST(SectionScan, ZEMMaterialIsASetWhoseChildrenAreNotRead) {
  ZEMKovexParser alone;
  ASSERT_EQ(Scan(alone, "<K><ZEMMaterial><GraphicMaterial id='3'/></ZEMMaterial></K>"), S_OK);
  ASSERT_NE(Section(alone, &ZEMKovexParser::GetGraphicMaterialSetNode), nullptr);
  EXPECT_EQ(Section(alone, &ZEMKovexParser::GetGraphicMaterialSetNode)->GetTag(), "ZEMMaterial");
  EXPECT_EQ(Peer(alone).GraphicMaterialIdList().Size(), 0);

  ZEMKovexParser replaced;
  ASSERT_EQ(Scan(replaced, "<K><ZEMMaterial><GraphicMaterial id='3'/></ZEMMaterial>"
                           "<GraphicMaterialSet><GraphicMaterial id='9'/></GraphicMaterialSet></K>"),
            S_OK);
  EXPECT_EQ(Section(replaced, &ZEMKovexParser::GetGraphicMaterialSetNode)->GetTag(), "GraphicMaterialSet");
  ASSERT_EQ(Peer(replaced).GraphicMaterialIdList().Size(), 1);
  EXPECT_EQ(Peer(replaced).GraphicMaterialIdList()[1], 9);
}

// A repeated section: the member holds the last one, both contents are indexed.
TEST(SectionScan, RepeatedSectionKeepsTheLastAndIndexesBoth) {
  ZEMKovexParser parser;
  ASSERT_EQ(Scan(parser, "<K><SpecificExtensionSet n='1'><SpecificExtension id='1'/></SpecificExtensionSet>"
                         "<SpecificExtensionSet n='2'><SpecificExtension id='2'/></SpecificExtensionSet></K>"),
            S_OK);
  EXPECT_EQ(Section(parser, &ZEMKovexParser::GetSpecificExtensionSetNode)->GetAttributeValue("n"), "2");
  EXPECT_EQ(Peer(parser).SpecificExtensionTable()->Size(), 2);
}

// Null children: fatal among the root's children and in the material and
// extension sets, the end of that section's indexing in the representation set.
TEST(SectionScan, NullChildren) {
  struct Case {
    const char* xml;
    HRESULT status;
    int representations;
  };
  const Case cases[] = {
      {"<K><DefaultView/><NullChild/><ProductStructure/></K>", E_FAIL, 0},
      {"<K><GeometricRepresentationSet><R id='1'/><NullChild/><R id='2'/></GeometricRepresentationSet>"
       "<ProductStructure/></K>",
       S_OK, 1},
      {"<K><GraphicMaterialSet><GraphicMaterial id='1'/><NullChild/></GraphicMaterialSet><ProductStructure/></K>",
       E_FAIL, 0},
      {"<K><SpecificExtensionSet><NullChild/></SpecificExtensionSet><ProductStructure/></K>", E_FAIL, 0},
  };
  for (const Case& c : cases) {
    ZEMKovexParser parser;
    Peer peer(parser);
    peer.Adopt(ZEMParseNullChildXml(c.xml));
    EXPECT_EQ(peer.ScanSections(), c.status) << c.xml;
    EXPECT_EQ(peer.RepresentationTable()->Size(), c.representations) << c.xml;
    // The scan ends at a failure: what follows it is not seen.
    EXPECT_EQ(peer.ProductStructure() != nullptr, c.status == S_OK) << c.xml;
  }
}
