// The check verb of the kovex tool: certificate times, schema version,
// dangling references and cycles, and the exit status that sums them up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMToolRun.h"

namespace {

using Json = nlohmann::json;

// Each test gets a fresh fixture object and with it its own _Folder, so archives written by one
// test do not meet those of another. Tests go through Check for the JSON report and call
// ZEMRunTool directly where they need the text form or the standard error by itself.
class KovexCheckVerbTest : public ::testing::Test {
 protected:
  // A skip raised here also keeps the test body from running, so the tests need no such check of
  // their own.
  void SetUp() override {
    if (!ZEMToolAvailable()) GTEST_SKIP() << "built without the kovex tool";
  }

  // The archive is pasted into the command line as it stands, so a path must come already quoted
  // for the shell. A wrong exit status is recorded as a failure but the report is still parsed,
  // which lets the caller's field checks show what went wrong.
  Json Check(const std::string& archive, int expectedExit) {
    ZEMToolRun run = ZEMRunTool(_Folder, "check " + archive + " --json");
    EXPECT_EQ(run.exitStatus, expectedExit) << run.out << run.err;
    // Output that is not JSON makes parse throw, which GoogleTest reports as a failure of the
    // running test.
    return Json::parse(run.out);
  }

  ZEMTestFolder _Folder;
};

// Packs a time in seconds as eight bytes, lowest byte first. 1699999000 is 0x6553ED18, so the
// entry holds 18 ED 53 65 and then four zero bytes.
std::string Certificate8(int64_t time) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((time >> (8 * i)) & 0xFF);
  return bytes;
}

Json Entity(int id, const char* name) { return {{"id", id}, {"name", name}}; }

// A root whose shaft instance names a missing reference, an InstanceRep whose
// ReferenceRep is missing, a cycle below the root and one the root never reaches.
const char* const kBroken =
    "<Model_KOVEX><Header><SchemaVersion>4.3</SchemaVersion></Header><ProductStructure root='1'>"
    "<Reference3D id='1' name='Root'/><Reference3D id='2' name='Arm'/><Reference3D id='3' name='Hand'/>"
    "<Reference3D id='4' name='Lost'/><Reference3D id='5' name='Orphan'/>"
    "<Instance3D id='10' name='Arm.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf></Instance3D>"
    "<Instance3D id='11' name='Hand.1'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>3</IsInstanceOf></Instance3D>"
    "<Instance3D id='12' name='Back.1'><IsAggregatedBy>3</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf></Instance3D>"
    "<Instance3D id='13' name='Ghost.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>99</IsInstanceOf>"
    "</Instance3D>"
    "<Instance3D id='14' name='Orphan.1'><IsAggregatedBy>4</IsAggregatedBy><IsInstanceOf>5</IsInstanceOf>"
    "</Instance3D>"
    "<Instance3D id='15' name='Lost.1'><IsAggregatedBy>5</IsAggregatedBy><IsInstanceOf>4</IsInstanceOf></Instance3D>"
    "<InstanceRep id='20' name='Missing.1'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>98</IsInstanceOf>"
    "</InstanceRep>"
    "</ProductStructure></Model_KOVEX>";

}  // namespace

// The sample passes: certified at the time of its entries, nothing dangling, no cycle.
TEST_F(KovexCheckVerbTest, SamplePasses) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  Json report = Check(ZEMToolSample(), 0);
  EXPECT_EQ(report["ok"], true);
  EXPECT_EQ(report["schemaVersion"], Json({{"major", 4}, {"minor", 2}, {"status", "supported"}}));
  EXPECT_EQ(report["integrity"]["outcome"], "passed");
  // Certificate and newest entry carry the same second: equal times pass.
  EXPECT_EQ(report["integrity"]["certificate"], Json({{"seconds", 1704067200}, {"utc", "2024-01-01T00:00:00Z"}}));
  EXPECT_EQ(report["integrity"]["newestKovexEntry"]["seconds"], 1704067200);
  EXPECT_EQ(report["dangling"], Json::array());
  EXPECT_EQ(report["cycles"], Json::array());
  EXPECT_EQ(report["problems"], Json::array());

  // The text form needs a run of its own, because Check adds --json and parses the output.
  ZEMToolRun text = ZEMRunTool(_Folder, "check " + ZEMToolSample());
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_NE(text.out.find("integrity:      passed\n"), std::string::npos) << text.out;
  // The verdict closes the output: the last three characters are o, k and the line end.
  EXPECT_EQ(text.out.substr(text.out.size() - 3), "ok\n");
}

// Everything wrong at once: each finding listed, exit status 1.
TEST_F(KovexCheckVerbTest, BrokenArchive) {
  std::string archive = ZEMShellQuote(ZEMWriteToolArchive(_Folder, "broken.kovex", kBroken));
  Json report = Check(archive, 1);
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["status"]["code"], "0x00000017");
  EXPECT_EQ(report["schemaVersion"]["status"], "newer minor version than this reader knows");
  // No certificate at all: the library's rule fails every dated Kovex entry.
  EXPECT_EQ(report["integrity"]["outcome"], "failed");
  EXPECT_TRUE(report["integrity"]["certificate"].is_null());
  EXPECT_EQ(report["integrity"]["newestKovexEntry"]["seconds"], 1700000000);

  // Instance3D 13 names reference 99 and InstanceRep 20 names representation 98, and kBroken
  // declares neither. ASSERT ends the test on a wrong count, before the lines below index entries
  // that are not there.
  ASSERT_EQ(report["dangling"].size(), 2u);
  EXPECT_EQ(report["dangling"][0]["kind"], "Instance3D");
  EXPECT_EQ(report["dangling"][0]["id"], 13);
  EXPECT_EQ(report["dangling"][1]["kind"], "InstanceRep");
  EXPECT_EQ(report["dangling"][1]["id"], 20);

  // From root 1, instance 10 leads to 2, instance 11 to 3 and instance 12 back to 2, so 12 closes
  // the first cycle. References 4 and 5 hold each other through instances 14 and 15, and nothing
  // below the root leads to them.
  ASSERT_EQ(report["cycles"].size(), 2u);
  EXPECT_EQ(report["cycles"][0]["instance"], Entity(12, "Back.1"));
  EXPECT_EQ(report["cycles"][0]["owner"], Entity(3, "Hand"));
  EXPECT_EQ(report["cycles"][0]["reference"], Entity(2, "Arm"));
  EXPECT_EQ(report["cycles"][0]["fromRoot"], true);
  EXPECT_EQ(report["cycles"][1]["fromRoot"], false);
  // Without TECHREP elements the missing certificate leaves nothing out: a warning.
  EXPECT_EQ(report["problems"].size(), 4u);
  // The four problems are the two dangling references and the two cycles, with Ghost.1 at the
  // head. The place is put together from the kind, the name and the id in brackets.
  EXPECT_EQ(report["problems"][0], Json({{"place", "Instance3D Ghost.1 [13]"}, {"problem", "its Reference3D does not exist"}}));
  // Comparing the whole array fixes the order as well: the certificate comes before the schema
  // version.
  EXPECT_EQ(report["warnings"],
            Json::array({{{"place", "integrity certificate"}, {"problem", "no integrity certificate"}},
                         {{"place", "schema version"},
                          {"problem", "newer minor version than this reader knows; what is new is not read"}}}));
}

// A certificate older than a Kovex entry fails, with both times reported: a problem when it leaves
// TECHREP elements out, a warning when there are none.
TEST_F(KovexCheckVerbTest, StaleCertificate) {
  std::string document =
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
      "<Reference3D id='1' name='Root'/></ProductStructure></Model_KOVEX>";
  std::string archive = ZEMShellQuote(ZEMWriteToolArchive(
      _Folder, "stale.kovex", document, {ZEMToolEntry("IntegrityCertificate.bin", Certificate8(1699999000))}));
  // Exit status 0 beside a failed outcome: the status follows the problems, not the warnings.
  Json report = Check(archive, 0);
  EXPECT_EQ(report["integrity"]["outcome"], "failed");
  EXPECT_EQ(report["integrity"]["certificate"]["seconds"], 1699999000);
  EXPECT_EQ(report["integrity"]["newestKovexEntry"]["seconds"], 1700000000);
  EXPECT_EQ(report["integrity"]["techRepElements"], 0);
  EXPECT_EQ(report["problems"], Json::array());
  EXPECT_EQ(report["warnings"], Json::array({{{"place", "integrity certificate"},
                                              {"problem", "a Kovex document is newer than the integrity certificate"}}}));

  // The certificate time stays the same, so the one TECHREP element is what turns the warning into
  // a problem and the exit status into 1.
  std::string withTechRep =
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
      "<Reference3D id='1' name='Root'/><ReferenceRep id='2' format='TECHREP'/></ProductStructure></Model_KOVEX>";
  archive = ZEMShellQuote(ZEMWriteToolArchive(
      _Folder, "stale-techrep.kovex", withTechRep,
      {ZEMToolEntry("IntegrityCertificate.bin", Certificate8(1699999000))}));
  report = Check(archive, 1);
  EXPECT_EQ(report["integrity"]["techRepElements"], 1);
  EXPECT_EQ(report["problems"],
            Json::array({{{"place", "integrity certificate"},
                          {"problem", "a Kovex document is newer than the integrity certificate: 1 TECHREP element "
                                      "left out"}}}));

  // The boundary case: the certificate has exactly the entry's time, 1700000000, and passes, so it
  // must be strictly older to fail.
  archive = ZEMShellQuote(ZEMWriteToolArchive(
      _Folder, "fresh.kovex", document, {ZEMToolEntry("IntegrityCertificate.bin", Certificate8(1700000000))}));
  EXPECT_EQ(Check(archive, 0)["integrity"]["outcome"], "passed");
}

// A file that does not open: exit status 1, the error line, and still a JSON report.
TEST_F(KovexCheckVerbTest, UnreadableFile) {
  std::string missing = _Folder.File("missing.kovex");
  // Run without Check, because the error line has to be compared by itself.
  ZEMToolRun run = ZEMRunTool(_Folder, "check " + ZEMShellQuote(missing) + " --json");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "kovex: " + missing + ": open failed: No such file or directory\n");
  Json report = Json::parse(run.out);
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["problems"].size(), 1u);

  ZEMToolRun text = ZEMRunTool(_Folder, "check " + ZEMShellQuote(missing));
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(text.out, "");
}
