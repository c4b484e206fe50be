// Status names, and the causes the import manager and the parser keep of their failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ZEMKovexImportManager.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMStatusNames.h"
#include "ZEMTestArchive.h"

namespace {
// The manager is given up through Release, not delete. Held in a unique_ptr, it is also released
// when a failed ASSERT leaves the test early.
struct ManagerDeleter {
  void operator()(ZEMKovexImportManager* manager) const { manager->Release(); }
};
using Manager = std::unique_ptr<ZEMKovexImportManager, ManagerDeleter>;

std::string Detail(const ZEMIKovexImportManager& manager) { return manager.GetLastFailureDetail().Utf8(); }

// The caller owns the element handed out, so it is deleted here. Starting from null keeps the
// delete harmless when the read fails. The cause stays in the manager, for Detail to fetch
// afterwards.
HRESULT ReadXml(ZEMIKovexImportManager& manager, const char* name) {
  ZEMLightXmlElementItf* root = nullptr;
  HRESULT status = manager.GetXmlEntry(name, root);
  delete root;
  return status;
}

// The status is dropped on purpose: a parser without a failure answers S_FALSE and leaves the text
// empty, which callers here compare directly.
std::string ParserDetail(const ZEMKovexParser& parser) {
  ZEMUnicodeString detail;
  static_cast<void>(parser.GetFailureDetail(detail));
  return detail.Utf8();
}

// The %s is a marker that DocumentNaming replaces, not a printf format. The ReferenceRep has id 2,
// the number the folder test looks up.
const char* kDocument =
    "<?xml version='1.0'?>\n<Model_KOVEX>\n  <Header><SchemaVersion>4.2</SchemaVersion></Header>\n"
    "  <ProductStructure root='1'>\n    <Reference3D id='1' name='R'/>\n"
    "    <ReferenceRep id='2' name='Mesh' format='Tessellated' version='1.0' associatedFile='urn:KOVEX:%s'/>\n"
    "  </ProductStructure>\n</Model_KOVEX>\n";

// Exactly the two characters of the marker are replaced. The name goes in unescaped, so it must
// not hold a quote or an ampersand, which would break the XML.
std::string DocumentNaming(const std::string& file) {
  std::string text = kDocument;
  text.replace(text.find("%s"), 2, file);
  return text;
}
}  // namespace

TEST(ZEMStatusNames, NamesAndTextsOfEveryKind) {
  struct Case {
    HRESULT status;
    HRESULT number;
    const char* name;
    const char* text;
  };
  // Success kinds are small positive numbers, while failures have the top bit set and so are
  // negative as HRESULT. FAILED and SUCCEEDED tell them apart by that sign.
  const Case kCases[] = {
      {S_OK, 0, "S_OK", "success"},
      {ZEM_S_NO_GRAPHIC_PROPERTIES, 5, "ZEM_S_NO_GRAPHIC_PROPERTIES", "no graphic-properties element"},
      {ZEM_S_NEWER_MINOR_VERSION, 23, "ZEM_S_NEWER_MINOR_VERSION", "opened, newer minor schema version"},
      {ZEM_S_INTEGRITY_FAILED, 26, "ZEM_S_INTEGRITY_FAILED", "opened, integrity certificate failed"},
      {ZEM_S_ROOT_DOCUMENT_UNREADABLE, 32, "ZEM_S_ROOT_DOCUMENT_UNREADABLE", "root document unreadable"},
      {ZEM_E_NULL_ARGUMENT, static_cast<HRESULT>(0x80000001), "ZEM_E_NULL_ARGUMENT", "null argument"},
      {ZEM_E_VERSION_NOT_SUPPORTED, static_cast<HRESULT>(0x80000004), "ZEM_E_VERSION_NOT_SUPPORTED",
       "schema version not supported"},
      {E_FAIL, static_cast<HRESULT>(0x80004005), "E_FAIL", "failed"},
      {ZEM_E_ENTRY_UNREADABLE, static_cast<HRESULT>(0x80040210), "ZEM_E_ENTRY_UNREADABLE",
       "archive entry missing or unreadable"},
      {ZEM_E_NAME_OUTSIDE_FOLDER, static_cast<HRESULT>(0x80040213), "ZEM_E_NAME_OUTSIDE_FOLDER",
       "name leaves the document's folder"},
  };
  for (const Case& c : kCases) {
    // Pins the numeric value too, so renumbering a status breaks the test even when its name and
    // text still match.
    EXPECT_EQ(c.status, c.number) << c.name;
    EXPECT_STREQ(ZEMStatusName(c.status), c.name);
    EXPECT_STREQ(ZEMStatusText(c.status), c.text);
  }
  // A number outside the table yields a fixed text rather than null, for a positive value as well
  // as for a negative one.
  EXPECT_STREQ(ZEMStatusName(7), "unknown status");
  EXPECT_STREQ(ZEMStatusText(static_cast<HRESULT>(0x80001234)), "unknown status");
}

// Each failure of the manager names its cause and the file or entry; a success clears it.
TEST(ZEMFailureDetail, ImportManagerKeepsTheCause) {
  ZEMTestFolder folder;
  Manager manager(new ZEMKovexImportManager);
  // A missing file and a file that is no zip share one status; the detail alone tells the two
  // apart.
  EXPECT_EQ(manager->LoadArchive(folder.File("missing.kovex").c_str()), ZEM_E_NOT_AN_ARCHIVE);
  EXPECT_EQ(Detail(*manager), folder.File("missing.kovex") + ": No such file");

  ZEMWriteTestFile(folder.File("text.kovex"), "hello");
  EXPECT_EQ(manager->LoadArchive(folder.File("text.kovex").c_str()), ZEM_E_NOT_AN_ARCHIVE);
  EXPECT_EQ(Detail(*manager), folder.File("text.kovex") + ": Not a zip archive");

  const std::string payload = "<Kovex>" + std::string(1000, 'p') + "</Kovex>";
  const std::string path = folder.File("a.kovex");
  ZEMWriteTestArchive(path, {{"bad.xml", payload, 0, true},
                             {"typo.xml", "<a>\n  <b>\n  </c>\n</a>"},
                             {"big.xml", "<big>" + std::string(100, 'x') + "</big>"}});
  std::string bytes = ZEMReadTestFile(path);
  // The damage goes into the middle of the run of p's, found because the payload stands in the
  // archive uncompressed. The length stays the same, so nothing but the checksum can reveal it.
  bytes[bytes.find(std::string(1000, 'p')) + 500] = 'X';
  ZEMWriteTestFile(path, bytes);
  // Opening succeeds despite the damaged entry, which shows up when that entry is read. It also
  // clears the detail left by text.kovex.
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  EXPECT_EQ(Detail(*manager), "");

  EXPECT_EQ(ReadXml(*manager, "bad.xml"), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(Detail(*manager), "bad.xml: CRC error");
  EXPECT_EQ(ReadXml(*manager, "typo.xml"), ZEM_E_ENTRY_NOT_XML);
  EXPECT_EQ(Detail(*manager), "typo.xml line 3 column 5 (byte 14): Start-end tags mismatch");
  EXPECT_EQ(ReadXml(*manager, "gone.xml"), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(Detail(*manager), "no entry named 'gone.xml' in " + path);
  // The limit takes effect on the archive already open. The entry has 5 + 100 + 6 = 111 bytes, so
  // 50 refuses it and 1000 lets it through.
  manager->SetEntrySizeLimit(50);
  EXPECT_EQ(ReadXml(*manager, "big.xml"), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(Detail(*manager), "big.xml is 111 bytes, larger than the entry size limit of 50 bytes");
  manager->SetEntrySizeLimit(1000);
  EXPECT_EQ(ReadXml(*manager, "big.xml"), S_OK);
  EXPECT_EQ(Detail(*manager), "");

  manager->SetLastFailureDetail("a budget was hit");
  EXPECT_EQ(Detail(*manager), "a budget was hit");
}

// With a document folder set, names are read inside it only.
TEST(ZEMFailureDetail, DocumentFolderConfinesNames) {
  ZEMTestFolder folder;
  ZEMWriteTestFile(folder.File("inside.xml"), "<in/>");
  Manager manager(new ZEMKovexImportManager);
  manager->SetDocumentFolder(folder.Path().c_str());
  EXPECT_EQ(ReadXml(*manager, "inside.xml"), S_OK);
  EXPECT_EQ(ReadXml(*manager, "./inside.xml"), S_OK);
  // Refusal goes by the name, not by what is on disk. In "a/../../x" the first step goes down one
  // level and the next two go up two, which ends one above the folder. An empty name is refused as
  // well.
  const char* kRefused[] = {"../inside.xml", "/etc/passwd", "a/../../x", "..", ""};
  for (const char* name : kRefused) {
    EXPECT_EQ(ReadXml(*manager, name), ZEM_E_NAME_OUTSIDE_FOLDER) << name;
    EXPECT_NE(Detail(*manager).find("leaves the folder"), std::string::npos) << name;
  }
  // A name that stays inside but has no file gets the ordinary read error, with the full path in
  // its detail.
  EXPECT_EQ(ReadXml(*manager, "missing.xml"), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(Detail(*manager), folder.File("missing.xml") + ": No such file or directory");
}

class ParserFailureDetail : public ::testing::Test {
 protected:
  // Runs after the test body, when its parsers are already destroyed, and before _Folder goes. The
  // call takes no object: what it clears outlives a single parser.
  void TearDown() override { ZEMKovexImportUtilities::ClearOccurences(); }
  ZEMTestFolder _Folder;
};

// The opening's cause: the XML error with entry, line and column; the missing file.
TEST_F(ParserFailureDetail, OpeningKeepsTheCause) {
  ZEMWriteTestFile(_Folder.File("Typo.kovex"), "<Model_KOVEX>\n  <Header>\n</Model_KOVEX>\n");
  ZEMKovexParser typo;
  // This status is a success code, so SUCCEEDED would accept it; a missing file gives E_FAIL
  // instead. The first two lines take 14 and 11 bytes, which puts the M of the end tag at byte 27,
  // column 3.
  EXPECT_EQ(typo.InitParsing(ZEMUnicodeString(_Folder.File("Typo.kovex"))), ZEM_S_ROOT_DOCUMENT_UNREADABLE);
  EXPECT_EQ(ParserDetail(typo), "Typo.kovex line 3 column 3 (byte 27): Start-end tags mismatch");

  ZEMKovexParser missing;
  EXPECT_EQ(missing.InitParsing(ZEMUnicodeString(_Folder.File("none.kovex"))), E_FAIL);
  EXPECT_EQ(ParserDetail(missing), _Folder.File("none.kovex") + ": No such file or directory");

  ZEMWriteTestArchive(_Folder.File("other.zip"), {{"readme.txt", "hello"}});
  ZEMKovexParser other;
  EXPECT_EQ(other.InitParsing(ZEMUnicodeString(_Folder.File("other.zip"))), ZEM_S_ROOT_DOCUMENT_UNREADABLE);
  EXPECT_NE(ParserDetail(other).find("no Manifest.xml"), std::string::npos);

  ZEMKovexParser fresh;
  // Filled beforehand to show that the call empties the text even when there is nothing to report.
  ZEMUnicodeString detail("stale");
  EXPECT_EQ(fresh.GetFailureDetail(detail), S_FALSE);
  EXPECT_TRUE(detail.IsEmpty());
}

// A plain document reads its companions beside itself, whatever the current directory.
TEST_F(ParserFailureDetail, PlainDocumentReadsBesideItself) {
#if defined(ZEM_KOVEX_EXAMPLES)
  ZEMKovexParser parser;
  ASSERT_EQ(parser.InitParsing(ZEMUnicodeString(std::string(ZEM_KOVEX_EXAMPLES) + "/product/Gripper.kovex")), S_OK);
  int counts[4] = {};
  EXPECT_EQ(parser.GetEntityCounts(counts[0], counts[1], counts[2], counts[3]), S_OK);
  ZEMLightXmlElementItf* referenceRep = nullptr;
  int read = 0;
  for (int id = 30; id <= 34; ++id) {
    ASSERT_EQ(parser.GetReferenceRepFromLocalID(id, &referenceRep), S_OK);
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString type;
    // An S_OK with an empty block does not count as read, since the status alone does not promise
    // data.
    if (parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, type) == S_OK && length > 0) ++read;
    std::free(buffer);
  }
  EXPECT_EQ(read, 5);
#else
  GTEST_SKIP() << "examples folder not known to this build";
#endif
}

// Names leaving the document's folder are refused and read nothing, even when the file exists.
TEST_F(ParserFailureDetail, PlainDocumentRefusesNamesOutsideItsFolder) {
  ZEMTestFolder outer;
  ZEMWriteTestFile(outer.File("outside.xml"), "<whatever/>");
  const std::string inner = outer.File("doc");
  ASSERT_EQ(std::system(("mkdir '" + inner + "'").c_str()), 0);
  // Both names lead to the same existing file, one by climbing and one by absolute path, so a
  // missing file cannot explain the failure.
  for (const std::string& name : {std::string("../outside.xml"), outer.File("outside.xml")}) {
    ZEMWriteTestFile(inner + "/Doc.kovex", DocumentNaming(name));
    ZEMKovexParser parser;
    // Opening accepts the document; the name is refused when the buffer is asked for.
    ASSERT_EQ(parser.InitParsing(ZEMUnicodeString(inner + "/Doc.kovex")), S_OK) << name;
    ZEMLightXmlElementItf* referenceRep = nullptr;
    ASSERT_EQ(parser.GetReferenceRepFromLocalID(2, &referenceRep), S_OK);
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString type;
    EXPECT_TRUE(FAILED(parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, type))) << name;
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(ParserDetail(parser).find("leaves the folder"), std::string::npos) << ParserDetail(parser);
    // The next round opens another document at the same path, and TearDown would come too late for
    // it.
    ZEMKovexImportUtilities::ClearOccurences();
  }
}
