// kovex check on damaged archives: each damage found, with its place, exit
// status 1; the examples pass with exit status 0.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ZEMToolRun.h"

namespace {
using Json = nlohmann::json;

// Each test writes its archives into the fixture's folder and runs the tool on them, so exit
// status, output and error text are judged together, as a caller of the command sees them.
class KovexCheckDamageTest : public ZEMToolTest {
 protected:
  // Runs the check with --json and hands back the parsed report. A wrong exit status is recorded
  // without stopping the test, and empty output becomes a null Json, so the caller's comparisons
  // fail instead of the parser throwing.
  Json Check(const std::string& path, int expectedExit) {
    ZEMToolRun run = Run("check " + ZEMShellQuote(path) + " --json");
    EXPECT_EQ(run.exitStatus, expectedExit) << path << "\n" << run.out << run.err;
    return run.out.empty() ? Json() : Json::parse(run.out);
  }
};

// The text "0 1 3 2" occurs just once here, in the strip; the CRC case searches for it to find the
// byte it changes.
const char* const kMesh =
    "<AssociatedXML name='Box'><Mesh><Positions count='4'>0 0 0  1 0 0  1 1 0  0 1 0</Positions>"
    "<Face><Strip count='4'>0 1 3 2</Strip></Face></Mesh></AssociatedXML>";

// A root with one part whose mesh is Box.xml; extra replaces its parts.
std::string Document(const std::string& extra = "") {
  // Ids 1 to 5 are taken, so an extra element needs 6 or higher. It is added after these five
  // elements, inside ProductStructure, and replaces none of them.
  return "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
         "<Reference3D id='1' name='Root'/><Reference3D id='2' name='Part'/>"
         "<Instance3D id='3' name='Part.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf>"
         "</Instance3D>"
         "<ReferenceRep id='4' name='Box' format='Tessellated' version='1.0' associatedFile='urn:KOVEX:Box.xml'/>"
         "<InstanceRep id='5' name='Box.1'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>4</IsInstanceOf>"
         "</InstanceRep>" +
         extra + "</ProductStructure></Model_KOVEX>";
}

// The certificate of the 13-byte form for the tests' entry time.
std::string Certificate() {
  // Thirteen zero bytes, of which the loop fills the first eight with the time, lowest byte first:
  // 0x0102 would give 02 01 and six zeros. The separator and the four offset bytes stay zero, so
  // the offset is 0.
  std::string bytes(13, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((ZEMTestEntryTime >> (8 * i)) & 0xFF);
  return bytes;
}

// Box.xml must stay first, because the CRC case marks entries[0] as stored.
std::vector<ZEMTestEntry> Parts(const std::string& mesh = kMesh) {
  return {ZEMToolEntry("Box.xml", mesh), ZEMToolEntry("IntegrityCertificate.bin", Certificate())};
}

// The outer list holds pairs that begin with a string, so the Json library builds an object from
// it, not an array.
Json Problem(const std::string& place, const std::string& problem) { return {{"place", place}, {"problem", problem}}; }
}  // namespace

TEST_F(KovexCheckDamageTest, SoundArchivePasses) {
  Json report = Check(ZEMWriteToolArchive(_Folder, "sound.kovex", Document(), Parts()), 0);
  EXPECT_EQ(report["ok"], true);
  // The certificate is read but is not XML, hence one less in the second count.
  EXPECT_EQ(report["entries"], Json({{"read", 4}, {"xml", 3}}));
  EXPECT_EQ(report["representations"], 1);
  EXPECT_EQ(report["problems"], Json::array());
  EXPECT_EQ(report["warnings"], Json::array());
}

// Each damage alone: the one problem it gives, with its place.
TEST_F(KovexCheckDamageTest, EachDamageIsFound) {
  // A stored entry whose bytes change after writing: its CRC no longer matches.
  std::string corrupt = ZEMWriteToolArchive(_Folder, "crc.kovex", Document(), {});
  {
    std::vector<ZEMTestEntry> entries = Parts();
    // Stored without compression, the mesh text stands in the file as written and can be found by
    // a plain search.
    entries[0].stored = true;
    corrupt = ZEMWriteToolArchive(_Folder, "crc.kovex", Document(), entries);
    std::string bytes = ZEMReadTestFile(corrupt);
    size_t at = bytes.find("0 1 3 2");
    ASSERT_NE(at, std::string::npos);
    // One byte is swapped for another, so the length and all offsets in the archive still hold and
    // only the checksum disagrees.
    bytes[at] = '9';
    ZEMWriteTestFile(corrupt, bytes);
  }
  std::string missing = ZEMWriteToolArchive(_Folder, "missing.kovex", Document(),
                                            {ZEMToolEntry("IntegrityCertificate.bin", Certificate())});
  // The text is 21 bytes long, so byte 20, counted from 0, is its last character, and column 21 is
  // the same place counted from 1.
  std::string brokenXml = ZEMWriteToolArchive(_Folder, "xml.kovex", Document(), Parts("<AssociatedXML><Mesh>"));
  // The parent, id 1, exists; only id 99 is missing, so this instance gives no second problem.
  std::string dangling = ZEMWriteToolArchive(
      _Folder, "dangling.kovex",
      Document("<Instance3D id='6' name='Ghost.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>99</IsInstanceOf>"
               "</Instance3D>"),
      Parts());
  // No InstanceRep uses id 7, so the case also shows that an unplaced representation is checked.
  std::string noGeometry = ZEMWriteToolArchive(
      _Folder, "rep.kovex",
      Document("<ReferenceRep id='7' name='Nowhere' format='Tessellated' version='1.0'/>"), Parts());
  struct Case {
    std::string path;
    Json problem;
  };
  const Case cases[] = {
      {corrupt, Problem("entry Box.xml", "archive entry missing or unreadable: Box.xml: CRC error")},
      {missing, Problem("ReferenceRep Box [4]", "names entry 'Box.xml', which the archive does not hold")},
      {brokenXml, Problem("entry Box.xml", "Box.xml line 1 column 21 (byte 20): Start-end tags mismatch")},
      {dangling, Problem("Instance3D Ghost.1 [6]", "its Reference3D does not exist")},
      {noGeometry, Problem("ReferenceRep Nowhere [7]",
                           "its representation does not convert: the ReferenceRep names no associated file, "
                           "directly or through a RepFormat")},
  };
  for (const Case& c : cases) {
    Json report = Check(c.path, 1);
    EXPECT_EQ(report["ok"], false) << c.path;
    // Only the first problem is compared. An empty list counts as null, so a missed damage fails
    // here and prints the whole report.
    EXPECT_EQ(report["problems"].size() ? report["problems"][0] : Json(), c.problem) << c.path << "\n"
                                                                                      << report.dump(2);
  }

  // The broken XML also fails its representation: both are listed.
  EXPECT_EQ(Check(brokenXml, 1)["problems"].size(), 2u);

  // Cut short, the archive does not open: one problem, the file's, and the error line.
  std::string bytes = ZEMReadTestFile(ZEMWriteToolArchive(_Folder, "whole.kovex", Document(), Parts()));
  std::string truncated = _Folder.File("truncated.kovex");
  // A ZIP ends with a directory record of at least 22 bytes; cutting 30 removes it, while the
  // start of the file still looks like a ZIP.
  ZEMWriteTestFile(truncated, bytes.substr(0, bytes.size() - 30));
  ZEMToolRun run = Run("check " + ZEMShellQuote(truncated));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("kovex: " + truncated + ": open failed: root document unreadable: begins as a ZIP archive"),
            std::string::npos)
      << run.err;
  Json report = Check(truncated, 1);
  // This must stop the test on failure, since the next line indexes the first problem.
  ASSERT_EQ(report["problems"].size(), 1u);
  EXPECT_EQ(report["problems"][0]["place"], truncated);
}

// The text report: one line per problem with its place, then NOT OK.
TEST_F(KovexCheckDamageTest, TextLinesNameThePlace) {
  std::string missing = ZEMWriteToolArchive(_Folder, "missing.kovex", Document(),
                                            {ZEMToolEntry("IntegrityCertificate.bin", Certificate())});
  ZEMToolRun run = Run("check " + ZEMShellQuote(missing));
  EXPECT_EQ(run.exitStatus, 1);
  // The text runs from the line break before the problem to NOT OK, so nothing may stand between
  // the two lines.
  EXPECT_NE(run.out.find("\nproblem: ReferenceRep Box [4]: names entry 'Box.xml', which the archive does not "
                         "hold\nNOT OK\n"),
            std::string::npos)
      << run.out;
}

// The examples as packed, and the plain product document read from its folder, pass.
TEST_F(KovexCheckDamageTest, ExamplesPass) {
  std::vector<std::string> examples;
#if defined(ZEM_KOVEX_SAMPLE) && defined(ZEM_KOVEX_PRODUCT)
  examples = {ZEM_KOVEX_SAMPLE, ZEM_KOVEX_PRODUCT};
#endif
#if defined(ZEM_KOVEX_EXAMPLES)
  examples.push_back(std::string(ZEM_KOVEX_EXAMPLES) + "/product/Gripper.kovex");
#endif
  // With no example path defined by the build, the loop would check nothing and pass, so the test
  // is reported as skipped.
  if (examples.empty()) GTEST_SKIP() << "built without the examples";
  for (const std::string& example : examples) {
    Json report = Check(example, 0);
    EXPECT_EQ(report["ok"], true) << example;
    EXPECT_EQ(report["problems"], Json::array()) << example;
    // More than one representation must be counted, so an example whose geometry was not looked at
    // cannot pass as free of problems.
    EXPECT_GT(report["representations"].get<int>(), 1) << example;
  }
}
