// The schema version of a document, from its header or from the manifest.
#include <gtest/gtest.h>

#include <string>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestXml.h"

namespace {

constexpr HRESULT kNewerMinor = 23;
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80000004);

std::string Document(const std::string& header) {
  return "<Kovex><Header>" + header + "</Header><ProductStructure root='1'><Reference3D id='1'/></ProductStructure></Kovex>";
}

struct Version {
  HRESULT status;
  unsigned short major, minor;
};

Version Open(const std::string& xml) {
  ZEMKovexParser parser;
  Version version{parser.InitParsing(ZEMParseTestXml(xml).release()), 0, 0};
  EXPECT_EQ(parser.GetKovexSchemaVersion(version.major, version.minor), S_OK);
  return version;
}

}  // namespace

// The header's version against the supported 4.2.
TEST(SchemaVersion, HeaderVersions) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  struct Case {
    const char* text;
    HRESULT status;
    unsigned short major, minor;
  };
  const Case cases[] = {
      {"4.2", S_OK, 4, 2},          {"4.3", kNewerMinor, 4, 3}, {"4.1", S_OK, 4, 1},
      {"3.9", S_OK, 3, 9},          {"5.0", kNotSupported, 5, 0}, {"4.10", kNewerMinor, 4, 10},
      {" 4 . 2 ", S_OK, 4, 2},      {"abc", S_OK, 0, 0},        {"4.x", S_OK, 4, 0},
      {"5", S_OK, 0, 5},            {"", S_OK, 0, 0},
      // Beyond the range of an int the major saturates instead of wrapping into a supported version.
      {"99999999999.0", kNotSupported, 0xFFFF, 0}, {"4.99999999999", kNewerMinor, 4, 0xFFFF},
  };
  for (const Case& c : cases) {
    Version version = Open(Document(std::string("<SchemaVersion>") + c.text + "</SchemaVersion>"));
    EXPECT_EQ(version.status, c.status) << c.text;
    EXPECT_EQ(version.major, c.major) << c.text;
    EXPECT_EQ(version.minor, c.minor) << c.text;
  }
}

// Only the header's first child is read; no header or a null child before it fails.
TEST(SchemaVersion, HeaderShapes) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  Version second = Open(Document("<Other/><SchemaVersion>5.0</SchemaVersion>"));
  EXPECT_EQ(second.status, S_OK);
  EXPECT_EQ(second.major, 0);
  EXPECT_EQ(Open(Document("")).status, S_OK);
  EXPECT_EQ(Open("<Kovex><kvx:Header><SchemaVersion>5.0</SchemaVersion></kvx:Header><ProductStructure/></Kovex>").status,
            E_FAIL);
  EXPECT_EQ(Open("<Kovex/>").status, E_FAIL);

  const char* const broken[] = {
      "<Kovex><NullChild/><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure/></Kovex>",
      "<Kovex><Header><NullChild/><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure/></Kovex>",
  };
  for (const char* xml : broken) {
    ZEMKovexParser parser;
    EXPECT_EQ(parser.InitParsing(ZEMParseNullChildXml(xml)), E_FAIL) << xml;
  }
  ZEMKovexParser withoutRoot;
  EXPECT_EQ(withoutRoot.InitParsing(nullptr), E_FAIL);
}

namespace {

// Opens a document of header version 4.2 next to an archive whose manifest declares a version.
Version OpenWithManifest(const std::string& declaration, int* privateMajor = nullptr) {
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"Manifest.xml", "<Manifest><Root>doc.kovex</Root>" + declaration + "</Manifest>"}});
  Version version{parser.InitParsing(ZEMParseTestXml(Document("<SchemaVersion>4.2</SchemaVersion>")).release()), 0, 0};
  EXPECT_EQ(parser.GetKovexSchemaVersion(version.major, version.minor), S_OK);
  if (privateMajor) *privateMajor = ZEMKovexParsingTestPeer(parser).PrivateMajorVersion();
  return version;
}

}  // namespace

// With NEW_VERSION_ACTIVE the manifest's public and private versions decide.
TEST(SchemaVersion, ManifestVersions) {
  ZEMScopedEnvironment manifestOn("NEW_VERSION_ACTIVE", "");
  struct Case {
    const char* declaration;
    HRESULT status;
    unsigned short major, minor;
  };
  const Case cases[] = {
      {"<NewSchemaVersion publicVersion='4.2' privateVersion='3.0'/>", kNotSupported, 4, 2},
      {"<NewSchemaVersion publicVersion='4.2' privateVersion='2.7'/>", S_OK, 4, 2},
      {"<NewSchemaVersion publicVersion='4.5' privateVersion='3.0'/>", kNewerMinor, 4, 5},
      {"<NewSchemaVersion publicVersion='3.1'/>", S_OK, 3, 1},
      // A pair whose parts do not both convert is not taken; the header is not read either.
      {"<NewSchemaVersion publicVersion='4.x' privateVersion='9'/>", S_OK, 0, 0},
      // A private major beyond 32 bits, or written negative, does not wrap below 3.
      {"<NewSchemaVersion publicVersion='4.2' privateVersion='4294967299.0'/>", kNotSupported, 4, 2},
      {"<NewSchemaVersion publicVersion='4.2' privateVersion='-1.0'/>", kNotSupported, 4, 2},
      // No declaration: the header's 4.2.
      {"<Other publicVersion='5.0'/>", S_OK, 4, 2},
  };
  for (const Case& c : cases) {
    Version version = OpenWithManifest(c.declaration);
    EXPECT_EQ(version.status, c.status) << c.declaration;
    EXPECT_EQ(version.major, c.major) << c.declaration;
    EXPECT_EQ(version.minor, c.minor) << c.declaration;
  }
  int privateMajor = 0;
  OpenWithManifest("<NewSchemaVersion publicVersion='4.2' privateVersion='2.7'/>", &privateMajor);
  EXPECT_EQ(privateMajor, 2);
}

// Without NEW_VERSION_ACTIVE the manifest is not read, whatever it declares.
TEST(SchemaVersion, ManifestIgnoredWhenSwitchedOff) {
  ZEMScopedEnvironment manifestOff("NEW_VERSION_ACTIVE", nullptr);
  Version version = OpenWithManifest("<NewSchemaVersion publicVersion='9.0' privateVersion='3.0'/>");
  EXPECT_EQ(version.status, S_OK);
  EXPECT_EQ(version.major, 4);
  EXPECT_EQ(version.minor, 2);
}

// A manifest version needs no header; then a missing root fails at the section scan.
TEST(SchemaVersion, ManifestVersionWithoutHeader) {
  ZEMScopedEnvironment manifestOn("NEW_VERSION_ACTIVE", "1");
  ZEMKovexParser parser;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"Manifest.xml", "<M><NewSchemaVersion publicVersion='4.1' privateVersion='1.0'/></M>"}});
  EXPECT_EQ(parser.InitParsing(ZEMParseTestXml("<Kovex><ProductStructure/></Kovex>").release()), S_OK);

  ZEMKovexParser withoutRoot;
  EXPECT_EQ(withoutRoot.InitParsing(nullptr), E_FAIL);
  unsigned short major = 0, minor = 0;
  EXPECT_EQ(withoutRoot.GetKovexSchemaVersion(major, minor), S_OK);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 1);
}
