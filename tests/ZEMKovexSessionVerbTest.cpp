// The kovex tool's session verb, run as a user runs it on a real archive.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {
using ToolRun = ZEMToolRun;

// Builds a small archive around a given session fragment, runs the session verb on it and compares
// the report with the values in that fragment. The same fragment is checked as JSON and as text,
// then an empty fragment and a file that does not exist cover the cases with nothing to apply.
ToolRun RunTool(const ZEMTestFolder& folder, const std::string& arguments) { return ZEMRunTool(folder, arguments); }

// An archive whose root document holds the given default session properties (none when empty).
std::string WriteDocument(const ZEMTestFolder& folder, const std::string& session) {
  // The name is fixed, so two calls with one folder use the same path. A test must run the tool on
  // one document before it writes the next.
  std::string path = folder.File("session.kovex");
  // The xsi prefix is declared on the root because the lights in the session fragment use
  // xsi:type.
  std::string document =
      "<Model_KOVEX xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
      "<Header><SchemaVersion>4.2</SchemaVersion></Header>"
      "<ProductStructure root='1'><Reference3D id='1' name='Root'/></ProductStructure>" +
      session + "</Model_KOVEX>";
  // The Root text in the manifest must equal the name of the second entry, or the document is not
  // found.
  ZEMWriteTestArchive(path, {{"Manifest.xml", "<Manifest><Root>doc.kovex</Root></Manifest>", 1700000000},
                             {"doc.kovex", document, 1700000000}});
  return path;
}

class KovexSessionVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(ZEM_KOVEX_TOOL)
    GTEST_SKIP() << "built without the kovex tool";
#endif
  }
  ZEMTestFolder _Folder;
};

// The second light has no intensity, so the reports show the default: the text test expects 1 for
// it.
const char* const kSession =
    "<DefaultSessionProperties>"
    "<BackgroundColor red='0.5' green='0.25' blue='1' graduated='true'/>"
    "<ViewpointStyle>Perspective</ViewpointStyle>"
    "<Light xsi:type='DirectionalLightType' intensity='0.5'><Sight>0 0 -1</Sight></Light>"
    "<Light xsi:type='PointLightType'><Color red='1' green='0' blue='0'/><Position>1 2 3</Position></Light>"
    "</DefaultSessionProperties>";

// Background, gradient, projection and both lights, as JSON.
TEST_F(KovexSessionVerbTest, ReportsTheAppliedSettingsAsJson) {
  ToolRun run = RunTool(_Folder, "session '" + WriteDocument(_Folder, kSession) + "' --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  // Comparing the whole object also fails on an extra or missing key.
  EXPECT_EQ(report["status"], nlohmann::json({{"code", "0x00000000"}, {"words", "applied"}}));
  EXPECT_EQ(report["sessionProperties"], true);
  EXPECT_EQ(report["graduated"], true);
  EXPECT_EQ(report["projection"], "perspective");
  ASSERT_EQ(report["lights"].size(), 2u);
  EXPECT_EQ(report["lights"][0]["kind"], "directional");
  // 0.5 is exact in binary, so plain equality works.
  EXPECT_EQ(report["lights"][0]["intensity"], 0.5);
  EXPECT_EQ(report["lights"][1]["kind"], "point");
  // The JSON library compares integers and floating-point numbers by value, so 1 matches 1.0 as
  // well.
  EXPECT_EQ(report["lights"][1]["position"], nlohmann::json::array({1, 2, 3}));
}

// The plain report, and a document without the section: nothing set, S_FALSE.
TEST_F(KovexSessionVerbTest, ReportsAsTextAndWithoutTheSection) {
  ToolRun run = RunTool(_Folder, "session '" + WriteDocument(_Folder, kSession) + "'");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("background:  0.5 0.25 1"), std::string::npos) << run.out;
  // The text report counts lights from 1, so light 2 is lights[1] in the JSON.
  EXPECT_NE(run.out.find("light 2:     point, colour 1 0 0, position 1 2 3, intensity 1"), std::string::npos)
      << run.out;

  run = RunTool(_Folder, "session '" + WriteDocument(_Folder, "") + "'");
  // S_FALSE is a success code, so a document without the section still exits with 0.
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("status:      no session properties (0x00000001)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("projection:  not set"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("lights:      not set"), std::string::npos) << run.out;

  // Nothing was written under this name, so opening fails and the exit status is 1.
  run = RunTool(_Folder, "session '" + _Folder.File("missing.kovex") + "'");
  EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
