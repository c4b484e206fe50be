// The tree verb of the kovex tool, run as a user runs it on archives written here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {

using ToolRun = ZEMToolRun;

class KovexTreeVerbTest : public ZEMToolTest {
 protected:
  // Packs the document as the root of an archive and runs the tree verb on it.
  ToolRun Tree(const std::string& document, const std::string& options) {
    return Run("tree '" + ZEMWritePlantArchive(_Folder, document) + "' " + options);
  }
};

std::string Document(const std::string& entities) {
  return "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>" + entities +
         "</ProductStructure></Model_KOVEX>";
}

std::string Instance(int id, const char* name, int parent, const std::string& reference, const char* matrix = nullptr) {
  std::string xml = "<Instance3D id='" + std::to_string(id) + "' name='" + name + "'><IsAggregatedBy>" +
                    std::to_string(parent) + "</IsAggregatedBy><IsInstanceOf>" + reference + "</IsInstanceOf>";
  if (matrix) xml += std::string("<RelativeMatrix>") + matrix + "</RelativeMatrix>";
  return xml + "</Instance3D>";
}

std::string Reference(int id, const char* name) {
  return "<Reference3D id='" + std::to_string(id) + "' name='" + name + "'/>";
}

// A gearbox: a housing, and a shaft instanced twice that holds a nut and a
// bolt of another document.
const std::string kGearbox = Document(
    Reference(1, "Gearbox") + Reference(2, "Housing") + Reference(3, "Shaft") + Reference(4, "Nut") +
    Instance(12, "Shaft.2", 1, "3", "1 0 0 0 1 0 0 0 1 0 0 -20") + Instance(10, "Housing.1", 1, "2") +
    Instance(11, "Shaft.1", 1, "3", "1 0 0 0 1 0 0 0 1 0 0 20.5") + Instance(20, "Nut.1", 3, "4", "1,5 0 0 0 1 0 0 0 1 0 0 0") +
    Instance(21, "Bolt.1", 3, "urn:KOVEX:Bolt.kovex#7"));

}  // namespace

// One line per occurrence, indented by depth, in ascending identifier order;
// external references as file#id.
TEST_F(KovexTreeVerbTest, PrintsTheExpandedTree) {
  ToolRun run = Tree(kGearbox, "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "Gearbox [1]\n"
            "  Housing.1 [10] -> Housing [2]\n"
            "  Shaft.1 [11] -> Shaft [3]\n"
            "    Nut.1 [20] -> Nut [4]\n"
            "    Bolt.1 [21] -> Bolt.kovex#7\n"
            "  Shaft.2 [12] -> Shaft [3]\n"
            "    Nut.1 [20] -> Nut [4]\n"
            "    Bolt.1 [21] -> Bolt.kovex#7\n");
}

// --matrix adds each placement, "none" for an instance without one.
TEST_F(KovexTreeVerbTest, PrintsPlacementsOnRequest) {
  ToolRun run = Tree(kGearbox, "--matrix");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("  Housing.1 [10] -> Housing [2]  matrix none\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  Shaft.1 [11] -> Shaft [3]  matrix 1 0 0 0 1 0 0 0 1 0 0 20.5\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("    Nut.1 [20] -> Nut [4]  matrix 1.5 0 0 0 1 0 0 0 1 0 0 0\n"), std::string::npos)
      << run.out;
}

// A reference that contains itself through another ends where the cycle closes, marked.
TEST_F(KovexTreeVerbTest, MarksWhereACycleCloses) {
  ToolRun run = Tree(Document(Reference(1, "Top") + Reference(2, "A") + Reference(3, "B") +
                              Instance(10, "a", 1, "2") + Instance(11, "b", 2, "3") + Instance(12, "back", 3, "2") +
                              Instance(13, "self", 3, "3")),
                     "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "Top [1]\n"
            "  a [10] -> A [2]\n"
            "    b [11] -> B [3]\n"
            "      back [12] -> A [2] (cycle)\n"
            "      self [13] -> B [3] (cycle)\n");
}

// The JSON form: one object per occurrence with its depth, external references and cycles.
TEST_F(KovexTreeVerbTest, PrintsJson) {
  ToolRun run = Tree(Document(Reference(1, "Top") + Reference(2, "A") + Instance(10, "a", 1, "2", "1 2 3 4 5 6 7 8 9 10 11 12") +
                              Instance(11, "ext", 2, "urn:KOVEX:Far.kovex#3") + Instance(12, "loop", 2, "2")),
                     "--json --matrix");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json tree = nlohmann::json::parse(run.out);
  EXPECT_EQ(tree["root"]["name"], "Top");
  EXPECT_EQ(tree["truncated"], false);
  const nlohmann::json& occurrences = tree["occurrences"];
  ASSERT_EQ(occurrences.size(), 3u);
  EXPECT_EQ(occurrences[0]["depth"], 1);
  EXPECT_EQ(occurrences[0]["instance"]["name"], "a");
  EXPECT_EQ(occurrences[0]["reference"]["id"], 2);
  EXPECT_EQ(occurrences[0]["matrix"][11], 12.0);
  EXPECT_EQ(occurrences[1]["depth"], 2);
  EXPECT_EQ(occurrences[1]["external"]["file"], "Far.kovex");
  EXPECT_EQ(occurrences[1]["external"]["id"], 3);
  EXPECT_TRUE(occurrences[1]["matrix"].is_null());
  EXPECT_EQ(occurrences[2]["cycle"], true);
}

// A chain of references far deeper than any call stack is walked to its end.
TEST_F(KovexTreeVerbTest, WalksAVeryDeepChain) {
  constexpr int kDepth = 20000;
  std::string entities;
  for (int i = 1; i <= kDepth + 1; ++i) entities += Reference(i, "R");
  for (int i = 1; i <= kDepth; ++i) entities += Instance(kDepth + 1 + i, "I", i, std::to_string(i + 1));
  ToolRun run = Tree(Document(entities), "--json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json tree = nlohmann::json::parse(run.out);
  ASSERT_EQ(tree["occurrences"].size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(tree["occurrences"][kDepth - 1]["depth"], kDepth);
  EXPECT_EQ(tree["occurrences"][kDepth - 1]["reference"]["id"], kDepth + 1);
}

// --depth keeps the occurrences down to that depth; nothing deeper is printed.
TEST_F(KovexTreeVerbTest, DepthLimitsTheLevelsPrinted) {
  ToolRun run = Tree(kGearbox, "--depth 1 --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json tree = nlohmann::json::parse(run.out);
  ASSERT_FALSE(tree["occurrences"].empty());
  for (const nlohmann::json& occurrence : tree["occurrences"]) EXPECT_EQ(occurrence["depth"], 1) << occurrence;
  EXPECT_EQ(tree["truncated"], false);
  EXPECT_NE(Tree(kGearbox, "--depth 0").exitStatus, 0);
}

// Names that are not UTF-8 still give a report that parses, with replacement characters.
TEST_F(KovexTreeVerbTest, JsonOfNamesThatAreNotUtf8) {
  ToolRun run = Tree(Document(Reference(1, "Root\xff") + Reference(2, "P") + Instance(3, "I\xfe", 1, "2")), "--json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json tree = nlohmann::json::parse(run.out);
  EXPECT_EQ(tree["root"]["name"], "Root\xef\xbf\xbd");
  EXPECT_EQ(tree["occurrences"][0]["instance"]["name"], "I\xef\xbf\xbd");
}

// An expansion larger than the budget stops with a message and a failure status.
TEST_F(KovexTreeVerbTest, StopsAtTheOccurrenceBudget) {
  ToolRun run = Tree(kGearbox, "--max-occurrences 3");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "Gearbox [1]\n  Housing.1 [10] -> Housing [2]\n  Shaft.1 [11] -> Shaft [3]\n    Nut.1 [20] -> Nut [4]\n");
  EXPECT_NE(run.err.find("tree stopped after 3 occurrences"), std::string::npos) << run.err;
}

// A file that does not open names the file, the operation and the status.
TEST_F(KovexTreeVerbTest, RefusesAFileThatDoesNotOpen) {
  ToolRun run = Run("tree '" + _Folder.File("missing.kovex") + "'");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("missing.kovex: open failed"), std::string::npos) << run.err;
}
