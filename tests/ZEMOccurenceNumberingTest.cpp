// Occurrence numbering of opened documents and the occurrence numbers of views.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMTestArchive.h"
#include "ZEMTestXml.h"
#include "ZEMTrace.h"
#include <vector>

namespace {

// An archive entry stamped with the fixed entry time.
ZEMTestEntry Entry(const std::string& name, const std::string& bytes) { return ZEMTimedTestEntry(name, bytes); }

// The caller supplies the whole ProductStructure element, so a test can choose its root id, even
// one that names no reference. The version decides whether opening by path numbers anything: "4.2"
// does, "3.1" does not.
std::string Document(const std::string& version, const std::string& productStructure) {
  return "<Model><Header><SchemaVersion>" + version + "</SchemaVersion></Header>" + productStructure + "</Model>";
}

std::string Reference(int id) { return "<Reference3D id=\"" + std::to_string(id) + "\"/>"; }

// The id is text, unlike the two references, so a test can write "05" and check that the leading
// zero survives in the key.
std::string Instance(const std::string& id, int aggregatedBy, int instanceOf) {
  return "<Instance3D id=\"" + id + "\"><IsAggregatedBy>" + std::to_string(aggregatedBy) +
         "</IsAggregatedBy><IsInstanceOf>" + std::to_string(instanceOf) + "</IsInstanceOf></Instance3D>";
}

// Each representation instance points at id 99, which ExampleStructure never declares.
// Representation instances still get a number there, so they are numbered without their target
// being present.
std::string InstanceRep(int id, int aggregatedBy) {
  return "<InstanceRep id=\"" + std::to_string(id) + "\"><IsAggregatedBy>" + std::to_string(aggregatedBy) +
         "</IsAggregatedBy><IsInstanceOf>99</IsInstanceOf></InstanceRep>";
}

// Root 1 holds instances 5 and 3 of reference 2; reference 2 holds instance 7
// of reference 4 and representation instance 8; reference 4 holds only
// representation instance 9.
std::string ExampleStructure() {
  // Instance 5 is written before instance 3 on purpose: numbering in document order would give 5
  // the number 2, while ascending order gives it to 3.
  return "<ProductStructure root=\"1\">" + Reference(1) + Reference(2) + Reference(4) + Instance("5", 1, 2) +
         Instance("3", 1, 2) + Instance("7", 2, 4) + InstanceRep(8, 2) + InstanceRep(9, 4) + "</ProductStructure>";
}

std::map<std::string, int> FiledOccurrences() {
  std::map<std::string, int> filed;
  // The numbers are copied out, so the map stays usable after the dictionary is cleared. Each
  // value is read as an int, so a key filed with a null value must not be present when this runs.
  ZEMKovexImportUtilities::_OccurenceHashDico.ForEach(
      [&](const std::string& key, void* value) { filed[key] = *static_cast<int*>(value); });
  return filed;
}

class OccurenceNumberingTest : public ::testing::Test {
 protected:
  // The dictionary is static and shared by every test in the process. Keys left by another test
  // would keep their old numbers and change the ones expected here.
  void SetUp() override { ZEMKovexImportUtilities::ClearOccurences(); }
  void TearDown() override { ZEMKovexImportUtilities::ClearOccurences(); }

  // Writes an archive whose manifest names Assembly.kovex and opens it.
  HRESULT Open(ZEMKovexParser& parser, const std::string& document, const std::string& archiveName = "a.kovex") {
    // A second opening in one test passes another archive name so that it does not overwrite the
    // first archive. The root entry remains Assembly.kovex, and keys are built from that name, so
    // both archives yield the same keys.
    std::string path = _Folder.File(archiveName);
    ZEMWriteTestArchive(path, {Entry("Manifest.xml", "<Manifest><Root>Assembly.kovex</Root></Manifest>"),
                               Entry("Assembly.kovex", document)});
    return parser.InitParsing(ZEMUnicodeString(path));
  }

  ZEMTestFolder _Folder;
  const std::string U = "urn:KOVEX:Assembly.kovex#";
};
}  // namespace

// The worked example: depth first, ascending identifiers, Instance3D before InstanceRep, from 2.
TEST_F(OccurenceNumberingTest, ExampleTreeKeysAndNumbers) {
  ZEMKovexParser parser;
  ASSERT_EQ(Open(parser, Document("4.2", ExampleStructure())), S_OK);
  // The walk files 3 as 2, goes below it for 7 and 8 (3 and 4), then returns to 5 and repeats the
  // shared reference 2 under a new prefix (5, 6, 7). Representation instance 9 gets no key, as
  // reference 4 holds no Instance3D.
  const std::map<std::string, int> expected = {
      {U + "3", 2}, {U + "3 " + U + "7", 3}, {U + "3 " + U + "8", 4},
      {U + "5", 5}, {U + "5 " + U + "7", 6}, {U + "5 " + U + "8", 7},
  };
  EXPECT_EQ(FiledOccurrences(), expected);
  // The count is the number of occurrences, not the last number given: numbers 2 to 7 make 6.
  int count = 0;
  EXPECT_EQ(parser.GetOccurenceCount(count), S_OK);
  EXPECT_EQ(count, 6);
}

// Keys keep the identifier text as written; a second opening keeps the numbers filed first.
TEST_F(OccurenceNumberingTest, KeysAsWrittenAndFiledOnce) {
  std::string structure = "<ProductStructure root=\"1\">" + Reference(1) + Reference(2) + Instance("05", 1, 2) +
                          Instance("4", 1, 2) + "</ProductStructure>";
  ZEMKovexParser parser;
  ASSERT_EQ(Open(parser, Document("4.2", structure)), S_OK);
  // Identifiers are ordered by value and filed as text. Ordered as text, "05" would come before
  // "4" and take the number 2.
  const std::map<std::string, int> expected = {{U + "4", 2}, {U + "05", 3}};
  EXPECT_EQ(FiledOccurrences(), expected);

  // Same keys, other order of numbering: the keys keep 2 and 3.
  std::string swapped = "<ProductStructure root=\"1\">" + Reference(1) + Reference(2) + Instance("05", 1, 2) +
                        Instance("6", 1, 2) + Instance("4", 1, 2) + "</ProductStructure>";
  // The first parser is still alive, so its two keys are in the dictionary when this one opens.
  // The walk meets 4, 05 and 6 in that order, and only 6 is new; it gets 4.
  ZEMKovexParser again;
  ASSERT_EQ(Open(again, Document("4.2", swapped), "b.kovex"), S_OK);
  const std::map<std::string, int> after = {{U + "4", 2}, {U + "05", 3}, {U + "6", 4}};
  EXPECT_EQ(FiledOccurrences(), after);
}

// The numbered keys go with the last parser that numbered, unless the host keeps them.
TEST_F(OccurenceNumberingTest, KeysReleasedWithTheLastParser) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    ZEMKovexImportUtilities::SetKeepOccurences(keep);
    {
      auto first = std::make_unique<ZEMKovexParser>();
      ASSERT_EQ(Open(*first, Document("4.2", ExampleStructure())), S_OK);
      {
        // The second parser ends first, at the inner brace. The keys must outlive it because the
        // first parser has numbered too and is still open.
        ZEMKovexParser second;
        ASSERT_EQ(Open(second, Document("4.2", ExampleStructure()), "b.kovex"), S_OK);
      }
      // Both openings describe the same six keys, so the dictionary holds 6 entries and not 12.
      EXPECT_EQ(FiledOccurrences().size(), 6u);
      EXPECT_GT(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), 0u);
    }
    EXPECT_EQ(FiledOccurrences().size(), keep ? 6u : 0u);
    // Compares two truth values: the key bytes must be zero exactly when the keys are not kept.
    // Checking only the entries would miss key storage left behind.
    EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes() == 0, !keep);
    // An explicit clear empties the dictionary even while keeping is switched on, and it gives the
    // next round an empty start.
    ZEMKovexImportUtilities::ClearOccurences();
    EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), 0u);
  }
  ZEMKovexImportUtilities::SetKeepOccurences(false);
}

// Documents below schema 4 and documents opened from an element are not numbered.
TEST_F(OccurenceNumberingTest, OnlySchemaFourOpenedByPath) {
  {
    ZEMKovexParser parser;
    ASSERT_EQ(Open(parser, Document("3.1", ExampleStructure())), S_OK);
  }
  {
    ZEMKovexParser parser;
    auto root = ZEMParseTestXml(Document("4.2", ExampleStructure()));
    ASSERT_EQ(parser.InitParsing(root.release()), S_OK);
  }
  EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), 0);
}

// A reference that reaches itself: the instance closing the cycle is numbered, nothing below it.
TEST_F(OccurenceNumberingTest, CycleEndsAtTheClosingInstance) {
  // 1 -> 2 (instance 2); 2 -> 3 (instance 3) and 2 -> 1 (instance 4); 3 -> 2 (instance 6);
  // and the root instanced in itself (instance 8).
  std::string structure = "<ProductStructure root=\"1\">" + Reference(1) + Reference(2) + Reference(3) +
                          Instance("2", 1, 2) + Instance("3", 2, 3) + Instance("4", 2, 1) + Instance("6", 3, 2) +
                          Instance("8", 1, 1) + "</ProductStructure>";
  ZEMKovexParser parser;
  ASSERT_EQ(Open(parser, Document("4.2", structure)), S_OK);
  // Instance 6 leads back to reference 2 and instance 4 to reference 1, both already on the path
  // from the root, so each gets a number (4 and 5) and the walk turns back. Instance 8 closes the
  // shortest cycle, the root in itself, and gets 6.
  const std::map<std::string, int> expected = {
      {U + "2", 2}, {U + "2 " + U + "3", 3}, {U + "2 " + U + "3 " + U + "6", 4}, {U + "2 " + U + "4", 5},
      {U + "8", 6},
  };
  EXPECT_EQ(FiledOccurrences(), expected);
}

// Instances of other documents, unknown references and a missing root number nothing below them.
TEST_F(OccurenceNumberingTest, UnresolvedReferencesStopTheWalk) {
  std::string structure = "<ProductStructure root=\"1\">" + Reference(1) + Reference(2) + Instance("2", 1, 2) +
                          "<Instance3D id=\"3\"><IsAggregatedBy>1</IsAggregatedBy>"
                          "<IsInstanceOf>urn:KOVEX:other.kovex#2</IsInstanceOf></Instance3D>" +
                          Instance("4", 1, 77) + "<Instance3D id=\"5\"><IsAggregatedBy>1</IsAggregatedBy></Instance3D>" +
                          Instance("6", 2, 2) + "</ProductStructure>";
  ZEMKovexParser parser;
  ASSERT_EQ(Open(parser, Document("4.2", structure)), S_OK);
  // Instances 3, 4 and 5 point to another document, to the undeclared 77 and to nothing, yet they
  // take 4, 5 and 6. Only instance 2 has something below it: instance 6, which closes a cycle on
  // reference 2 and gets 3.
  const std::map<std::string, int> expected = {
      {U + "2", 2}, {U + "2 " + U + "6", 3}, {U + "3", 4}, {U + "4", 5}, {U + "5", 6}};
  EXPECT_EQ(FiledOccurrences(), expected);

  // The first parser is still open and its five keys are still filed, so they must be cleared
  // before the size can show that the rootless document adds none.
  ZEMKovexImportUtilities::ClearOccurences();
  ZEMKovexParser rootless;
  std::string noRoot = "<ProductStructure root=\"9\">" + Reference(1) + Instance("2", 1, 1) + "</ProductStructure>";
  ASSERT_EQ(Open(rootless, Document("4.2", noRoot), "c.kovex"), S_OK);
  EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), 0);
}

// A chain a hundred thousand references deep is walked without recursion.
TEST_F(OccurenceNumberingTest, DeepChainIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string structure = "<ProductStructure root=\"1\">";
  for (int level = 1; level <= kDepth; ++level) {
    structure += Reference(level);
    structure += Instance(std::to_string(kDepth + level), level, level + 1);
  }
  structure += Reference(kDepth + 1) + "</ProductStructure>";
  ZEMKovexParser parser;
  // Opening from an element files no keys, so the count here comes from the walk alone, without
  // 100,000 dictionary entries.
  auto root = ZEMParseTestXml(Document("4.2", structure));
  ASSERT_EQ(parser.InitParsing(root.release()), S_OK);
  int count = 0;
  EXPECT_EQ(parser.GetOccurenceCount(count), S_OK);
  EXPECT_EQ(count, kDepth);
}

// References instanced twice at every level describe 2^60 occurrences: the walk stops at its limits.
TEST_F(OccurenceNumberingTest, ExponentialTreeStopsAtTheLimits) {
  constexpr int kLevels = 60;
  std::string structure = "<ProductStructure root=\"1\">";
  for (int level = 1; level <= kLevels; ++level) {
    structure += Reference(level);
    // Level n uses the ids 1000 + 2n and 1001 + 2n, so no two instances share one: 1002 and 1003
    // at level 1, 1004 and 1005 at level 2.
    structure += Instance(std::to_string(1000 + 2 * level), level, level + 1);
    structure += Instance(std::to_string(1001 + 2 * level), level, level + 1);
  }
  structure += Reference(kLevels + 1) + "</ProductStructure>";
  const ZEMKovexNumberingBudget defaults = ZEMKovexImportUtilities::GetNumberingBudget();
  struct Case {
    ZEMKovexNumberingBudget budget;
    const char* line;
  };
  // Each case leaves the other limit far out of reach, so it is clear which one stopped the walk.
  // The second line is only a beginning, since the number reached under 4096 key bytes depends on
  // the size of a key.
  const Case cases[] = {
      {{1000, size_t(1) << 30}, "occurrence numbering stopped after 1000 occurrences: the budget of 1000 occurrences was reached"},
      {{1 << 20, 4096}, "occurrence numbering stopped after "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ZEMKovexImportUtilities::ClearOccurences();
    ZEMKovexImportUtilities::SetNumberingBudget(c.budget);
    std::vector<std::string> lines;
    // The callback refers to the local vector, so the capture has to be removed before the vector
    // goes out of scope at the end of the round.
    ZEMKovexImportToolsTraces.SetCapture([&](const std::string& line) { lines.push_back(line); });
    ZEMKovexParser parser;
    EXPECT_EQ(Open(parser, Document("4.2", structure)), S_OK);
    ZEMKovexImportToolsTraces.SetCapture({});

    int numbered = 0;
    bool stopped = false;
    EXPECT_EQ(parser.GetOccurenceNumbering(numbered, stopped), S_OK);
    EXPECT_TRUE(stopped);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 tests whether the line begins with the expected text, which serves
    // both the complete line and the partial one.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    EXPECT_LE(ZEMKovexImportUtilities::_OccurenceHashDico.KeyBytes(), c.budget.keyBytes);
    EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), numbered);
    EXPECT_LE(numbered, c.budget.occurrences);
    int count = 0;
    EXPECT_EQ(parser.GetOccurenceCount(count), S_OK);
    if (c.budget.occurrences == 1000) {
      EXPECT_EQ(count, 1000);
    }
  }
  // The same numbering, in a walk that only counts.
  ZEMKovexImportUtilities::SetNumberingBudget({1000, 1});
  ZEMKovexParser parser;
  // The budget just set allows a single key byte, yet the walk reaches 1000. Opened from an
  // element, the parser files no keys, so only the occurrence limit applies.
  auto root = ZEMParseTestXml(Document("4.2", structure));
  ASSERT_EQ(parser.InitParsing(root.release()), S_OK);
  int count = 0;
  EXPECT_EQ(parser.GetOccurenceCount(count), S_OK);
  EXPECT_EQ(count, 1000);
  // The starting values are the opposite of the expected ones, which shows that both outputs are
  // written even when S_FALSE reports that the opening numbered nothing.
  int numbered = -1;
  bool stopped = true;
  EXPECT_EQ(parser.GetOccurenceNumbering(numbered, stopped), S_FALSE);
  EXPECT_EQ(numbered, 0);
  EXPECT_FALSE(stopped);
  ZEMKovexImportUtilities::SetNumberingBudget(defaults);
}

// View properties name occurrences by number or by key; other texts give 0.
TEST_F(OccurenceNumberingTest, OccurenceIdListOfAView) {
  ZEMKovexParser parser;
  ASSERT_EQ(Open(parser, Document("4.2", ExampleStructure())), S_OK);
  auto view = ZEMParseTestXml(
      "<View>"
      "<DefaultViewProperty><OccurenceId>12</OccurenceId></DefaultViewProperty>"
      "<AlternateViewProperty><Other/><OccurenceId><Part>" + U + "3</Part><Part>" + U + "7</Part></OccurenceId>"
      "</AlternateViewProperty>"
      "<AlternateViewProperty><OccurenceId>" + U + "5 " + U + "8</OccurenceId></AlternateViewProperty>"
      "<DefaultViewProperty><OccurenceId>no such occurrence</OccurenceId></DefaultViewProperty>"
      "<SomethingElse><OccurenceId>4</OccurenceId></SomethingElse>"
      "<DefaultViewProperty/>"
      "<DefaultViewProperty><NotAnOccurrence>5</NotAnOccurrence></DefaultViewProperty>"
      "</View>");
  ZEMRawCollint ids;
  // An entry placed beforehand shows that the call appends to the list and does not clear it.
  ids.Append(-1);
  EXPECT_EQ(parser.GetOccurenceIdList(view.get(), ids), S_OK);
  // 12 is taken as a number although the example only has 2 to 7. The two Part texts form the key
  // "3 7" and give 3, the key "5 8" gives 7, and the unknown text gives 0. The other element and
  // the properties without OccurenceId add nothing.
  EXPECT_EQ(ids.Items(), (std::vector<int>{-1, 12, 3, 7, 0}));

  EXPECT_EQ(parser.GetOccurenceIdList(nullptr, ids), E_FAIL);
  auto empty = ZEMParseTestXml("<View/>");
  EXPECT_EQ(parser.GetOccurenceIdList(empty.get(), ids), S_OK);
  // One check covers both calls above: neither the null view nor the empty one changed the five
  // entries.
  EXPECT_EQ(ids.Size(), 5);
}
