// The kovex tool run as a user runs it: on the packed sample, and on files it must refuse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {
using ToolRun = ZEMToolRun;

// Runs the info verb on the sample and on archives made to fail at different stages of opening.
// The sample tests compare fixed figures in both output forms; the failure test compares the
// complete error text. Success must leave the error stream empty in the text form, and a failed
// open must leave the standard output empty.
ToolRun RunTool(const ZEMTestFolder& folder, const std::string& arguments) { return ZEMRunTool(folder, arguments); }

ZEMTestEntry Entry(const std::string& name, const std::string& bytes) { return ZEMTimedTestEntry(name, bytes); }

class KovexToolTest : public ::testing::Test {
 protected:
  // The skip covers the whole fixture, so the failure test is also skipped without the sample
  // although it writes its own files.
  void SetUp() override {
#if !defined(ZEM_KOVEX_TOOL) || !defined(ZEM_KOVEX_SAMPLE)
    GTEST_SKIP() << "built without the kovex tool";
#endif
  }
  ZEMTestFolder _Folder;
};
}  // namespace

#if defined(ZEM_KOVEX_SAMPLE)
// The sample's real figures, as JSON: one housing, a shaft instanced twice, certified.
TEST_F(KovexToolTest, InfoOnTheSampleAsJson) {
  // The macro is used here directly as a string, so these two tests can be compiled only when it
  // is defined.
  ToolRun run = RunTool(_Folder, std::string("info '") + ZEM_KOVEX_SAMPLE + "' --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json info = nlohmann::json::parse(run.out);
  EXPECT_EQ(info["status"], nlohmann::json({{"code", "0x00000000"}, {"name", "S_OK"}, {"words", "success"}}));
  EXPECT_EQ(info["schemaVersion"], nlohmann::json({{"major", 4}, {"minor", 2}}));
  EXPECT_EQ(info["rootDocument"], "Gearbox.kovex");
  // The JSON lists absent sections with false, while the text report names just the present ones:
  // six keys here against four names there.
  EXPECT_EQ(info["sections"], nlohmann::json({{"ProductStructure", true},
                                              {"GeometricRepresentationSet", true},
                                              {"GraphicMaterialSet", false},
                                              {"DefaultView", true},
                                              {"DefaultSessionProperties", false},
                                              {"SpecificExtensionSet", true}}));
  EXPECT_EQ(info["entities"],
            nlohmann::json({{"Reference3D", 3}, {"Instance3D", 3}, {"ReferenceRep", 3}, {"InstanceRep", 3}}));
  EXPECT_EQ(info["integrity"], "passed");
  // One housing and two shafts make three; the root assembly itself is not counted.
  EXPECT_EQ(info["occurrences"], 3);
}

// The plain report carries the same figures, one line each, and nothing on the standard error.
TEST_F(KovexToolTest, InfoOnTheSampleAsText) {
  ToolRun run = RunTool(_Folder, std::string("info '") + ZEM_KOVEX_SAMPLE + "'");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");  // trace lines only with --trace
  // Each piece includes its column padding and line break, so a change of layout fails too. The
  // search leaves the order of lines open.
  const char* expected[] = {
      "status:         success (S_OK)\n",
      "schema version: 4.2\n",
      "root document:  Gearbox.kovex\n",
      "sections:       ProductStructure, GeometricRepresentationSet, DefaultView, SpecificExtensionSet\n",
      "entities:       Reference3D 3, Instance3D 3, ReferenceRep 3, InstanceRep 3\n",
      "integrity:      passed\n",
      "occurrences:    3\n",
  };
  for (const char* text : expected) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}
#endif

// Files that do not open give an error line naming file, operation and status, and a failing exit.
TEST_F(KovexToolTest, FailuresNameFileOperationAndStatus) {
  // The manifest and root document are in place here, so opening gets as far as the schema version
  // and stops at 5.0.
  std::string unsupported = _Folder.File("unsupported.kovex");
  ZEMWriteTestArchive(unsupported,
                      {Entry("Manifest.xml", "<Manifest><Root>doc.kovex</Root></Manifest>"),
                       Entry("doc.kovex", "<Model><Header><SchemaVersion>5.0</SchemaVersion></Header></Model>")});
  // The manifest names a root document that the archive does not hold, so the file opens as an
  // archive but its root cannot be read.
  std::string unreadable = _Folder.File("unreadable.kovex");
  ZEMWriteTestArchive(unreadable, {Entry("Manifest.xml", "<Manifest><Root>missing.kovex</Root></Manifest>")});
  // This path is never written. It shares its name with the absent entry above but stands for a
  // file on disk, hence the system's own message.
  std::string missing = _Folder.File("missing.kovex");

  // line is the complete expected error output, including the final line break.
  struct Case {
    std::string file;
    std::string line;
  };
  const Case cases[] = {
      {unsupported, "kovex: " + unsupported +
                        ": open failed: schema version not supported: schema version 5.0 (private 0) is not one "
                        "this reader reads\n"},
      {unreadable, "kovex: " + unreadable + ": open failed: root document unreadable: no entry named "
                                            "'missing.kovex' in " + unreadable + "\n"},
      {missing, "kovex: " + missing + ": open failed: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // The loop uses EXPECT throughout, so one failing case does not hide the results of the
    // others.
    ToolRun run = RunTool(_Folder, "info '" + c.file + "'");
    EXPECT_NE(run.exitStatus, 0) << c.file;
    // Full equality rules out trace lines or a second message beside the error.
    EXPECT_EQ(run.err, c.line);
    EXPECT_TRUE(run.out.empty()) << run.out;
  }

  // A verb without its file and a call without a verb must both fail; the wording of the usage
  // text is left open.
  ToolRun usage = RunTool(_Folder, "info");
  EXPECT_NE(usage.exitStatus, 0);
  ToolRun noVerb = RunTool(_Folder, "");
  EXPECT_NE(noVerb.exitStatus, 0);
}
