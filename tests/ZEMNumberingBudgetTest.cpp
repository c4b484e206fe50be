// Budgets of the occurrence numbering on products a few kilobytes long that
// describe more occurrences than memory holds, and the keys of the
// occurrence dictionary at any depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"
#include "ZEMTrace.h"

namespace {

std::string Reference(int id) { return "<Reference3D id=\"" + std::to_string(id) + "\"/>"; }

std::string Instance(int id, int aggregatedBy, int instanceOf) {
  return "<Instance3D id=\"" + std::to_string(id) + "\"><IsAggregatedBy>" + std::to_string(aggregatedBy) +
         "</IsAggregatedBy><IsInstanceOf>" + std::to_string(instanceOf) + "</IsInstanceOf></Instance3D>";
}

std::string Document(const std::string& productStructure) {
  return "<Model><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root=\"1\">" +
         productStructure + "</ProductStructure></Model>";
}

// Each of the levels instances the next one twice: 2^(levels+1) - 2 occurrences.
std::string SharingProduct(int levels) {
  std::string structure;
  for (int level = 1; level <= levels; ++level) {
    structure += Reference(level);
    structure += Instance(1000 + 2 * level, level, level + 1);
    structure += Instance(1001 + 2 * level, level, level + 1);
  }
  return Document(structure + Reference(levels + 1));
}

// A chain of references, each instancing the next once.
std::string Chain(int depth) {
  std::string structure;
  for (int level = 1; level <= depth; ++level) {
    structure += Reference(level);
    structure += Instance(depth + level, level, level + 1);
  }
  return Document(structure + Reference(depth + 1));
}

class NumberingBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEMKovexImportUtilities::ClearOccurences();
    ZEMKovexImportToolsTraces.SetCapture([this](const std::string& line) { _Lines.push_back(line); });
  }
  void TearDown() override {
    ZEMKovexImportToolsTraces.SetCapture({});
    ZEMKovexImportUtilities::ClearOccurences();
  }

  std::string Write(const std::string& document, const std::string& root = "Assembly.kovex") {
    std::string path = _Folder.File("product.kovex");
    ZEMWriteTestArchive(path, {ZEMTimedTestEntry("Manifest.xml", "<Manifest><Root>" + root + "</Root></Manifest>"),
                               ZEMTimedTestEntry(root, document)});
    return path;
  }

  ZEMTestFolder _Folder;
  std::vector<std::string> _Lines;
};
}  // namespace

// 40 levels, each instancing the next twice (2^41 occurrences): the opening
// succeeds with the default budget's occurrences, says so, and the keys fit
// the default key budget; they go with the parser.
TEST_F(NumberingBudgetTest, SharingProductStopsAtTheOccurrenceBudget) {
  const ZEMKovexNumberingBudget budget = ZEMKovexImportUtilities::GetNumberingBudget();
  std::string path = Write(SharingProduct(40));
  {
    ZEMKovexParser parser;
    EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(path)), S_OK);
    int numbered = 0;
    bool stopped = false;
    EXPECT_EQ(parser.GetOccurenceNumbering(numbered, stopped), S_OK);
    EXPECT_EQ(numbered, budget.occurrences);
    EXPECT_TRUE(stopped);
    const std::string line = "occurrence numbering stopped after " + std::to_string(budget.occurrences) +
                             " occurrences: the budget of " + std::to_string(budget.occurrences) +
                             " occurrences was reached";
    EXPECT_EQ(_Lines, std::vector<std::string>{line});
    ZEMUnicodeString detail;
    EXPECT_EQ(parser.GetFailureDetail(detail), S_OK);
    EXPECT_EQ(detail.Utf8(), line);
    EXPECT_LE(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), budget.keyBytes);
    EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), budget.occurrences);
  }
  EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), 0u);
  EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), 0);
}

// The same product under a small key budget stops there, with its own line.
TEST_F(NumberingBudgetTest, SharingProductStopsAtTheKeyBudget) {
  const ZEMKovexNumberingBudget defaults = ZEMKovexImportUtilities::GetNumberingBudget();
  ZEMKovexImportUtilities::SetNumberingBudget({defaults.occurrences, 64 * 1024});
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(Write(SharingProduct(40)))), S_OK);
  ZEMKovexImportUtilities::SetNumberingBudget(defaults);
  int numbered = 0;
  bool stopped = false;
  EXPECT_EQ(parser.GetOccurenceNumbering(numbered, stopped), S_OK);
  EXPECT_TRUE(stopped);
  EXPECT_GT(numbered, 1000);
  ASSERT_EQ(_Lines.size(), 1u);
  EXPECT_EQ(_Lines[0], "occurrence numbering stopped after " + std::to_string(numbered) +
                           " occurrences: the budget of 65536 key bytes was reached");
  EXPECT_LE(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), 64u * 1024u);
  ZEMUnicodeString detail;
  EXPECT_EQ(parser.GetFailureDetail(detail), S_OK);
  EXPECT_EQ(detail.Utf8(), _Lines[0]);
}

// A chain 20,000 levels deep numbers every level in keys of constant size;
// its deepest key, 20,000 URNs long, is found by its text.
TEST_F(NumberingBudgetTest, DeepChainKeysDoNotGrowWithDepth) {
  constexpr int kDepth = 20000;
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(Write(Chain(kDepth)))), S_OK);
  int numbered = 0;
  bool stopped = true;
  EXPECT_EQ(parser.GetOccurenceNumbering(numbered, stopped), S_OK);
  EXPECT_EQ(numbered, kDepth);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(_Lines.empty());
  ZEMUnicodeString detail;
  EXPECT_EQ(parser.GetFailureDetail(detail), S_FALSE);
  // Well under 100 bytes per occurrence, where key texts would take 0.7 MB for the deepest key alone.
  EXPECT_LT(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), size_t(kDepth) * 100);

  std::string deepest;
  for (int level = 1; level <= kDepth; ++level)
    deepest += (level > 1 ? " " : "") + std::string("urn:KOVEX:Assembly.kovex#") + std::to_string(kDepth + level);
  auto* number = static_cast<int*>(ZEMKovexImportUtilities::_OccurenceHashDico.Locate(ZEMUnicodeString(deepest)));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(*number, kDepth + 1);
}

// Texts of keys: file names with spaces, identifiers as written, and pairs a
// host inserts beside the numbered keys.
TEST_F(NumberingBudgetTest, KeyTextsAndHostPairs) {
  const std::string U = "urn:KOVEX:My Part.kovex#";
  ZEMKovexOccurrenceDictionary& dictionary = ZEMKovexImportUtilities::_OccurenceHashDico;
  int* hostNumber = new int(40);
  ASSERT_EQ(dictionary.Insert(ZEMUnicodeString(U + "1002"), hostNumber), 1);
  ZEMKovexParser parser;
  ASSERT_EQ(parser.InitParsing(ZEMUnicodeString(Write(SharingProduct(1), "My Part.kovex"))), S_OK);
  // The host's pair was there first: it keeps its value, the other key is numbered.
  EXPECT_EQ(dictionary.Locate(ZEMUnicodeString(U + "1002")), hostNumber);
  auto* second = static_cast<int*>(dictionary.Locate(ZEMUnicodeString(U + "1003")));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second, 3);
  EXPECT_EQ(dictionary.Size(), 2);
  EXPECT_EQ(dictionary.Insert(ZEMUnicodeString(U + "1003"), nullptr), 0);
  for (const char* other : {"urn:KOVEX:My Part.kovex#1003 ", "urn:KOVEX:My Part.kovex#01003",
                            "urn:KOVEX:My Part.kovex#1003 urn:KOVEX:My Part.kovex#1003", "", "1003"})
    EXPECT_EQ(dictionary.Locate(ZEMUnicodeString(other)), nullptr) << other;

  std::vector<std::string> keys;
  dictionary.ForEach([&](const std::string& key, void*) { keys.push_back(key); });
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{U + "1002", U + "1003"}));
  // Forgotten keys are gone from every operation.
  EXPECT_EQ(*static_cast<int*>(dictionary.Remove(ZEMUnicodeString(U + "1003"))), 3);
  EXPECT_EQ(dictionary.Locate(ZEMUnicodeString(U + "1003")), nullptr);
  EXPECT_EQ(dictionary.Size(), 1);
}

// kovex info says the numbering stopped instead of printing the budget as the count.
class NumberingBudgetToolTest : public ZEMToolTest {};

TEST_F(NumberingBudgetToolTest, InfoSaysTheNumberingStopped) {
  std::string path = ZEMWriteToolArchive(_Folder, "sharing.kovex", SharingProduct(40));
  ZEMToolRun run = Run("info " + ZEMShellQuote(path));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const int budget = ZEMKovexImportUtilities::GetNumberingBudget().occurrences;
  EXPECT_NE(run.out.find("occurrences:    more than " + std::to_string(budget) + " (numbering stopped)\n"),
            std::string::npos)
      << run.out;
}
