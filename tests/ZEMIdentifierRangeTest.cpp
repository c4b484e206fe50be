// Identifiers that do not fit an int: refused where they are read, instead
// of being read as 0 and taking the place of entity 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMKovexParser.h"
#include "ZEMTestXml.h"
#include "ZEMToolRun.h"
#include "ZEMTrace.h"

namespace {
// Both arguments and children go into the markup unescaped, so children can carry whole elements.
// The name sits in a V_Name child, which is where GetName finds it for NameOf.
std::string Named(const std::string& tag, const std::string& id, const std::string& name, const std::string& children = "") {
  return "<" + tag + " id=\"" + id + "\"><V_Name>" + name + "</V_Name>" + children + "</" + tag + ">";
}

// Reference 0 comes first; an entity of each kind with the identifier follows,
// and an instance aggregated by that number.
std::string Document(const std::string& id) {
  // The big number occurs three times: as a Reference3D id, as an Instance3D id, and as the
  // IsAggregatedBy target of instance 7. Both zero entities stand before the big ones, so a number
  // wrongly read as 0 would collide with them.
  return "<Model><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root=\"1\">" +
         Named("Reference3D", "1", "root") + Named("Reference3D", "0", "zero") + Named("Reference3D", id, "big") +
         Named("Instance3D", "0", "zero instance", "<IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>0</IsInstanceOf>") +
         Named("Instance3D", id, "big instance", "<IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>1</IsInstanceOf>") +
         Named("Instance3D", "7", "in big", "<IsAggregatedBy>" + id + "</IsAggregatedBy><IsInstanceOf>1</IsInstanceOf>") +
         "</ProductStructure></Model>";
}

// A null element gives an empty string, so a failed lookup shows up as a name mismatch.
std::string NameOf(ZEMKovexParser& parser, ZEMLightXmlElementItf* element) {
  ZEMUnicodeString name;
  if (element) static_cast<void>(parser.GetName(element, name));
  return name.Utf8();
}
}  // namespace

TEST(IdentifierRange, IdentifiersBeyondAnIntAreRefused) {
  // 4294967297 is 2^32 + 1, which would become 1, the root's id, if cut to 32 bits. The next two
  // lie one past either end of a 32-bit int. The last exceeds 64 bits as well and has a leading
  // blank and plus sign.
  for (const char* id : {"4294967297", "2147483648", "-2147483649", " +99999999999999999999"}) {
    SCOPED_TRACE(id);
    std::vector<std::string> lines;
    ZEMKovexImportToolsTraces.SetCapture([&](const std::string& line) { lines.push_back(line); });
    ZEMKovexParser parser;
    EXPECT_EQ(parser.InitParsing(ZEMParseTestXml(Document(id)).release()), S_OK);
    // The capture holds a reference to lines, which dies with this iteration, so it is removed
    // before any ASSERT can leave the test.
    ZEMKovexImportToolsTraces.SetCapture({});

    ZEMLightXmlElementItf* element = nullptr;
    ASSERT_EQ(parser.GetReference3DFromLocalID(0, &element), S_OK);
    EXPECT_EQ(NameOf(parser, element), "zero");
    ASSERT_EQ(parser.GetInstance3DFromLocalID(0, &element), S_OK);
    EXPECT_EQ(NameOf(parser, element), "zero instance");
    int references = 0, instances = 0, referenceReps = 0, instanceReps = 0;
    EXPECT_EQ(parser.GetEntityCounts(references, instances, referenceReps, instanceReps), S_OK);
    // References 1 and 0.
    EXPECT_EQ(references, 2);
    EXPECT_EQ(instances, 2);  // 0 and 7; 7 is aggregated by no reference
    ZEMRawCollPV underRoot;
    EXPECT_EQ(parser.GetInstancesFromReference3D(1, &underRoot), S_OK);
    // Only instance 0 remains: the big instance also names reference 1 as its parent, but it was
    // not indexed.
    EXPECT_EQ(underRoot.Size(), 1);

    ZEMListValZEMUnicodeString kinds, identifiers;
    EXPECT_EQ(parser.GetRefusedIdentifiers(kinds, identifiers), S_OK);
    // Instance 7's unusable IsAggregatedBy adds no third entry; just an entity's own id is listed,
    // with its text unchanged.
    EXPECT_EQ(kinds.Items(), (std::vector<ZEMUnicodeString>{"Reference3D", "Instance3D"}));
    EXPECT_EQ(identifiers.Items(), (std::vector<ZEMUnicodeString>{id, id}));
    // One line sums up both refusals and quotes the first in document order.
    EXPECT_EQ(lines, std::vector<std::string>{"2 identifiers do not fit an int, not indexed (first: Reference3D " +
                                              std::string(id) + ")"});
  }
}

TEST(IdentifierRange, TheLargestIntIsAnIdentifier) {
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMParseTestXml(Document("2147483647")).release()), S_OK);
  ZEMLightXmlElementItf* element = nullptr;
  ASSERT_EQ(parser.GetReference3DFromLocalID(2147483647, &element), S_OK);
  EXPECT_EQ(NameOf(parser, element), "big");
  ZEMListValZEMUnicodeString kinds, identifiers;
  // S_FALSE with empty lists means nothing was refused.
  EXPECT_EQ(parser.GetRefusedIdentifiers(kinds, identifiers), S_FALSE);
  EXPECT_EQ(kinds.Size(), 0);
}

class IdentifierRangeToolTest : public ZEMToolTest {};

// kovex check names them as problems.
TEST_F(IdentifierRangeToolTest, CheckReportsThem) {
  std::string path = ZEMWriteToolArchive(_Folder, "big.kovex", Document("4294967297"));
  ZEMToolRun run = Run("check " + ZEMShellQuote(path));
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  // The closing newline pins the end of the message, and searching for each line separately leaves
  // their order open.
  EXPECT_NE(run.out.find("problem: Instance3D [4294967297]: its identifier does not fit an int: not indexed\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("problem: Reference3D [4294967297]: its identifier does not fit an int: not indexed\n"),
            std::string::npos);
}
