// Opening a document from its root element: the whole parsing sequence.
#include <gtest/gtest.h>

#include <string>

#include "ZEMFileUtilities.h"
#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

namespace {

// Whether the lookup by identifier knows the identifier (its element may be
// null when only other entities name it).
bool Known(ZEMKovexParser& parser, HRESULT (ZEMKovexParser::*lookup)(int, ZEMLightXmlElementItf**), int id) {
  ZEMLightXmlElementItf* element = nullptr;
  return (parser.*lookup)(id, &element) == S_OK;
}

using Peer = ZEMKovexParsingTestPeer;

std::string Document(const char* version, const std::string& body) {
  return std::string("<Kovex><Header><SchemaVersion>") + version + "</SchemaVersion></Header>" + body + "</Kovex>";
}

const char* const kAssembly = R"(<ProductStructure root="1">
    <Reference3D id="1"/><Reference3D id="2"/>
    <Instance3D id="3"><IsAggregatedBy>1</IsAggregatedBy></Instance3D>
    <Reference3D id="6" format="TECHREP"/>
  </ProductStructure>
  <GeometricRepresentationSet><Rep id="20"/></GeometricRepresentationSet>
  <DefaultView/>)";

}  // namespace

// A document opens; the tables that stayed empty are dropped, the others kept.
TEST(ParsingSequence, OpensAndDropsEmptyTables) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMKovexParser parser;
  ZEMLightXmlElementItf* root = ZEMParseTestXml(Document("4.2", kAssembly)).release();
  ASSERT_EQ(parser.InitParsing(root), S_OK);

  ZEMLightXmlElementItf* node = nullptr;
  EXPECT_EQ(parser.GetKovexRootNode(&node), S_OK);
  EXPECT_EQ(node, root);
  EXPECT_EQ(parser.GetProductStructureRootReference(&node), S_OK);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetAttributeValue("id"), "1");
  EXPECT_EQ(parser.GetDefaultViewNode(&node), S_OK);
  EXPECT_NE(node, nullptr);
  ZEMUnicodeString path;
  EXPECT_EQ(parser.GetFilePath(path), S_OK);
  EXPECT_EQ(path, "");

  Peer peer(parser);
  EXPECT_NE(peer.Instance3DTable(), nullptr);
  EXPECT_NE(peer.Reference3DTable(), nullptr);
  EXPECT_NE(peer.RepresentationTable(), nullptr);
  EXPECT_EQ(peer.InstanceRepTable(), nullptr);
  EXPECT_EQ(peer.ReferenceRepTable(), nullptr);
  EXPECT_EQ(peer.SpecificExtensionTable(), nullptr);
  EXPECT_EQ(peer.UserDefinedAttributeTable(), nullptr);
  EXPECT_EQ(peer.SchemaTypeTable(), nullptr);
  EXPECT_FALSE(Peer::FindId(peer.SpecificExtensionTable(), -1));
}

// A newer minor version opens with 23 and a full index.
TEST(ParsingSequence, NewerMinorVersionStillIndexes) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMKovexParser parser;
  ASSERT_EQ(parser.InitParsing(ZEMParseTestXml(Document("4.7", kAssembly)).release()), 23);
  Peer peer(parser);
  EXPECT_TRUE(Known(parser, &ZEMKovexParser::GetInstance3DFromLocalID, 3));
  EXPECT_TRUE(Known(parser, &ZEMKovexParser::GetReference3DFromLocalID, 2));
}

// An unsupported version stops before the sections are read.
TEST(ParsingSequence, UnsupportedVersionStopsFirst) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMParseTestXml(Document("5.0", kAssembly)).release()),
            static_cast<HRESULT>(0x80000004));
  ZEMLightXmlElementItf* view = nullptr;
  EXPECT_EQ(parser.GetDefaultViewNode(&view), S_OK);
  EXPECT_EQ(view, nullptr);
  EXPECT_NE(Peer(parser).Reference3DTable(), nullptr);
}

// The element form does not report a failed certificate, but leaves the "TECHREP" elements out.
TEST(ParsingSequence, FailedCertificateIsNotReported) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMScopedEnvironment utc("TZ", "UTC0");
  bool wasEnabled = ZEMKovexParser::IsIntegrityCheckEnabled();
  ZEMKovexParser::SetIntegrityCheckEnabled(true);
  ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});

  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"doc.kovex", "<K/>", 1700000000}});  // no certificate: fails
  EXPECT_EQ(parser.InitParsing(ZEMParseTestXml(Document("4.2", kAssembly)).release()), S_OK);
  Peer peer(parser);
  EXPECT_TRUE(peer.IntegrityChecked());
  EXPECT_FALSE(peer.IntegrityCertified());
  EXPECT_FALSE(Known(parser, &ZEMKovexParser::GetReference3DFromLocalID, 6));

  ZEMKovexImportToolsTraces.SetCapture({});
  ZEMKovexParser::SetIntegrityCheckEnabled(wasEnabled);
}

// The temporary directory comes from ZEMTemp, else from the platform.
TEST(ParsingSequence, TemporaryDirectory) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  {
    ZEMScopedEnvironment temp("ZEMTemp", "/some/where");
    ZEMKovexParser parser;
    static_cast<void>(parser.InitParsing(ZEMParseTestXml(Document("4.2", kAssembly)).release()));
    EXPECT_EQ(Peer(parser).TempDirectory(), "/some/where");
  }
  ZEMScopedEnvironment noTemp("ZEMTemp", nullptr);
  ZEMKovexParser parser;
  static_cast<void>(parser.InitParsing(ZEMParseTestXml(Document("4.2", kAssembly)).release()));
  ZEMUnicodeString platform;
  ZEMGetTempDirectory(platform);
  EXPECT_EQ(Peer(parser).TempDirectory(), platform);
}

// A failed opening keeps its partial index until the parser goes (the sanitizer build checks for leaks).
TEST(ParsingSequence, FailedOpeningKeepsWhatItFilled) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMParseNullChildXml(Document(
                "4.2", "<ProductStructure xmlns:u='urn:u'><Reference3D id='1'><u:A/></Reference3D>"
                       "<Instance3D id='2'/><NullChild/></ProductStructure><SpecificExtensionSet/>"))),
            E_FAIL);
  Peer peer(parser);
  EXPECT_TRUE(Known(parser, &ZEMKovexParser::GetReference3DFromLocalID, 1));
  EXPECT_NE(peer.UserDefinedAttributeTable(), nullptr);
  EXPECT_NE(peer.SpecificExtensionTable(), nullptr);  // nothing dropped after a failure
}

// One document a parser: a second opening fails, keeps the first and frees the root it was given.
TEST(ParsingSequence, SecondOpeningIsRefused) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  ZEMKovexParser parser;
  ZEMLightXmlElementItf* first = ZEMParseTestXml(Document("4.2", kAssembly)).release();
  ASSERT_EQ(parser.InitParsing(first), S_OK);
  EXPECT_EQ(parser.InitParsing(ZEMParseTestXml(Document("4.2", "<ProductStructure/>")).release()), E_FAIL);
  EXPECT_EQ(parser.InitParsing(first), E_FAIL);
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(parser.GetKovexRootNode(&root), S_OK);
  EXPECT_EQ(root, first);
  EXPECT_NE(Peer::FindId(Peer(parser).Instance3DTable(), 3), nullptr);
}
