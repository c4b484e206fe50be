// The kovex rep and reps verbs run on the packed sample: the written bytes
// are a Lumo block the shipped reader reads back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMReadLumo.h"
#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {
using ToolRun = ZEMToolRun;

// Drives the tool through command lines and checks exit status, both output streams and, for rep,
// the file it writes. The path after -o lies in the fixture's temporary folder, so the tool's
// report can be compared with the real bytes. Ids 7, 8 and 9 in the sample cover a full
// conversion, a JSON report and a representation that cannot be converted.
ToolRun RunTool(const ZEMTestFolder& folder, const std::string& arguments) { return ZEMRunTool(folder, arguments); }

class KovexRepVerbTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the bodies need no check of their
  // own.
  void SetUp() override {
#if !defined(ZEM_KOVEX_TOOL) || !defined(ZEM_KOVEX_SAMPLE)
    GTEST_SKIP() << "built without the kovex tool";
#endif
  }
  std::string Sample() const {
#if defined(ZEM_KOVEX_SAMPLE)
    return std::string("'") + ZEM_KOVEX_SAMPLE + "'";
#else
    // Needed so that the test bodies still compile; without the sample macro SetUp skips before
    // they run.
    return "";
#endif
  }
  ZEMTestFolder _Folder;
};
}  // namespace

// The housing's XML mesh comes out as Lumo: eight vertices, ten triangles, its material.
TEST_F(KovexRepVerbTest, RepWritesTheHousingAsLumo) {
  std::string out = _Folder.File("housing.lumo");
  ToolRun run = RunTool(_Folder, "rep " + Sample() + " 7 -o '" + out + "'");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string bytes = ZEMReadTestFile(out);
  // The size comes from the file itself, so a change of encoding does not break the test but a
  // wrong report does.
  EXPECT_EQ(run.out, "REP_DOC_TYPE_TG1 " + std::to_string(bytes.size()) + " bytes -> " + out + "\n");

  ZEMLumoScene scene;
  ASSERT_EQ(ZEMReadLumo(bytes.data(), bytes.size(), scene), S_OK);
  // The size checks are ASSERTs because the lines after them index into these lists.
  ASSERT_EQ(scene.Nodes.size(), 1u);
  EXPECT_EQ(scene.Nodes[0].Name, "HousingMesh");
  ASSERT_EQ(scene.Nodes[0].Meshes.size(), 1u);
  EXPECT_EQ(scene.Nodes[0].Meshes[0].GetVertexCount(), 8u);
  ASSERT_EQ(scene.Nodes[0].Meshes[0].Faces.size(), 1u);
  // Triangles holds three entries per triangle: 10 triangles give 30.
  EXPECT_EQ(scene.Nodes[0].Meshes[0].Faces[0].Triangles.size(), 30u);
  ASSERT_EQ(scene.Materials.size(), 1u);
  EXPECT_EQ(scene.Materials[0].Name, "cast iron");
}

// The JSON report names the type and the size; an unknown id fails with a message.
TEST_F(KovexRepVerbTest, RepAsJsonAndErrors) {
  std::string out = _Folder.File("shaft.lumo");
  ToolRun run = RunTool(_Folder, "rep " + Sample() + " 8 -o '" + out + "' --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["id"], 8);
  EXPECT_EQ(report["docType"], "REP_DOC_TYPE_TG1");
  EXPECT_EQ(report["size"], ZEMReadTestFile(out).size());

  ToolRun unknown = RunTool(_Folder, "rep " + Sample() + " 99 -o '" + out + "'");
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_NE(unknown.err.find("ReferenceRep 99 failed"), std::string::npos) << unknown.err;
  // Unlike 99, id 9 exists but has no type that can be converted, so the message names the
  // representation and not the ReferenceRep alone.
  ToolRun noType = RunTool(_Folder, "rep " + Sample() + " 9 -o '" + _Folder.File("none") + "'");
  EXPECT_EQ(noType.exitStatus, 1);
  EXPECT_NE(noType.err.find("representation of ReferenceRep 9 failed"), std::string::npos) << noType.err;
}

// Every ReferenceRep with its type and size, as text and as JSON.
TEST_F(KovexRepVerbTest, RepsListsEveryReferenceRep) {
  ToolRun text = RunTool(_Folder, "reps " + Sample());
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_EQ(text.err, "");
  ToolRun json = RunTool(_Folder, "reps " + Sample() + " --json");
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  nlohmann::json reps = nlohmann::json::parse(json.out)["reps"];
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps[0]["id"], 7);
  EXPECT_EQ(reps[0]["docType"], "REP_DOC_TYPE_TG1");
  EXPECT_EQ(reps[1]["id"], 8);
  EXPECT_EQ(reps[2]["id"], 9);
  // A rep that cannot be converted stays in the list with a null type and its own status, and the
  // verb still exits with 0.
  EXPECT_TRUE(reps[2]["docType"].is_null());
  EXPECT_EQ(reps[2]["status"]["code"], "0x80004005");
  // The text line is built from the JSON size, so the two reports must agree.
  std::string first = "HousingMesh [7] REP_DOC_TYPE_TG1 " + reps[0]["size"].dump() + " bytes\n";
  // rfind with position 0 can match only at the start, which makes this a starts-with check.
  EXPECT_EQ(text.out.rfind(first, 0), 0u) << text.out;
  EXPECT_NE(text.out.find("ShaftTolerances [9] (no document type) failed: no document type this reader converts is known for "
                          "'urn:KOVEX:TechRep:loc:200'\n"), std::string::npos)
      << text.out;
}
