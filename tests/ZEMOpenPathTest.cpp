// Opening a document from a path: manifest, root document name, local copies
// of "http://" locations, and the statuses of the opening.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMTestArchive.h"
#include "ZEMTestXml.h"

namespace {

// An archive entry stamped with the fixed entry time.
ZEMTestEntry Entry(const std::string& name, const std::string& bytes) { return ZEMTimedTestEntry(name, bytes); }

// The extra text goes inside ProductStructure, after reference 1, so a test can add instances or
// representations that refer to that reference.
std::string Document(const std::string& version, const std::string& extra = "") {
  return "<Model><Header><SchemaVersion>" + version +
         "</SchemaVersion></Header><ProductStructure root=\"1\"><Reference3D id=\"1\"/>" + extra +
         "</ProductStructure></Model>";
}

std::string Manifest(const std::string& root) { return "<Manifest><Root>" + root + "</Root></Manifest>"; }

// Certificate of the 8-byte form: a signed little-endian time.
std::string Certificate(int64_t time) {
  std::string bytes(8, '\0');
  // Writes the lowest byte first: 258 (0x0102) becomes 02 01 and six zeros. The shift works on the
  // unsigned value so that a negative time yields its two's complement bytes.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((static_cast<uint64_t>(time) >> (8 * i)) & 0xFF);
  return bytes;
}

size_t FileCount(const std::string& directory) {
  size_t count = 0;
  // The iterator does not descend into subdirectories and leaves out "." and "..". A symbolic link
  // counts as one entry, whatever it points to.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

class OpenPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEMKovexImportUtilities::ClearOccurences();
    // The product file name is static and survives a parser. Without this reset, the test that
    // expects it to be empty could see the name left by an earlier test.
    ZEMKovexImportUtilities::_KovexProductFile = ZEMUnicodeString();
    std::filesystem::create_directory(_Temp.Path() + "/temp");
    // The variable belongs to the whole process, so TearDown removes it again. The directory has
    // to exist before an opening, because a missing one makes the remote copy fail.
    setenv("ZEMTemp", (_Temp.Path() + "/temp").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZEMTemp");
    ZEMKovexImportUtilities::ClearOccurences();
  }
  std::string TempDirectory() const { return _Temp.Path() + "/temp"; }

  // Archives and temporary copies live in separate folders, so counting the files in the temporary
  // directory sees nothing the test wrote as input.
  ZEMTestFolder _Folder;
  ZEMTestFolder _Temp;
};

std::string FilePath(ZEMKovexParser& parser) {
  ZEMUnicodeString path;
  EXPECT_EQ(parser.GetFilePath(path), S_OK);
  return path.Utf8();
}
}  // namespace

// The manifest names the root document: it is the file path and the product file.
TEST_F(OpenPathTest, ManifestNamesTheRootDocument) {
  // The archive and its root document have different names, so the file path checked below can
  // only come from the manifest.
  std::string path = _Folder.File("archive.kovex");
  ZEMWriteTestArchive(path, {Entry("Manifest.xml", Manifest("assembly.kovex")),
                             Entry("assembly.kovex", Document("4.2"))});
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(path)), S_OK);
  EXPECT_EQ(FilePath(parser), "assembly.kovex");
  EXPECT_EQ(ZEMKovexImportUtilities::_KovexProductFile.Utf8(), "assembly.kovex");
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(parser.GetProductStructureRootReference(&root), S_OK);
  EXPECT_NE(root, nullptr);
}

// Without manifest the root is the archive's own file name; a plain document is read under its path.
TEST_F(OpenPathTest, RootNameWithoutManifest) {
  std::string archive = _Folder.File("parts.kovex");
  ZEMWriteTestArchive(archive, {Entry("parts.kovex", Document("4.2"))});
  ZEMKovexParser fromArchive;
  EXPECT_EQ(fromArchive.InitParsing(ZEMUnicodeString(archive)), S_OK);
  EXPECT_EQ(FilePath(fromArchive), "parts.kovex");
  // Only a manifest sets the product file; the name taken from the archive itself does not.
  EXPECT_TRUE(ZEMKovexImportUtilities::_KovexProductFile.IsEmpty());

  std::string plain = _Folder.File("plain.xml");
  ZEMWriteTestFile(plain, Document("4.2"));
  ZEMKovexParser fromFile;
  EXPECT_EQ(fromFile.InitParsing(ZEMUnicodeString(plain)), S_OK);
  // A plain document reports the full path it was opened with, whereas the archive above reports
  // the bare entry name.
  EXPECT_EQ(FilePath(fromFile), plain);
}

// Statuses of the opening: version outcomes, unreadable roots, missing files, second openings.
TEST_F(OpenPathTest, StatusesOfTheOpening) {
  struct Case {
    const char* manifestRoot;
    std::string document;
    HRESULT status;
  };
  // The archive opens in all five cases; what differs is the root document. A root that is absent
  // and one that is not XML both give 32, while well-formed XML without a header gives E_FAIL. 23
  // and 32 are positive, so a test for negative values alone would take them for success.
  const Case cases[] = {
      {"doc.kovex", Document("4.3"), 23},
      {"doc.kovex", Document("5.0"), (HRESULT)0x80000004},
      {"missing.kovex", Document("4.2"), 32},
      {"doc.kovex", "<Model><NoHeader/></Model>", E_FAIL},
      {"doc.kovex", "not xml <", 32},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::string path = _Folder.File("case" + std::to_string(index++) + ".kovex");
    ZEMWriteTestArchive(path, {Entry("Manifest.xml", Manifest(c.manifestRoot)),
                               Entry("doc.kovex", c.document)});
    // Each case needs its own parser, because one that has opened a document refuses another
    // opening.
    ZEMKovexParser parser;
    EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(path)), c.status) << c.manifestRoot << " " << c.document;
  }

  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(_Folder.File("nowhere.kovex"))), E_FAIL);
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString()), E_FAIL);

  std::string path = _Folder.File("twice.kovex");
  ZEMWriteTestArchive(path, {Entry("Manifest.xml", Manifest("doc.kovex")),
                             Entry("doc.kovex", Document("4.2"))});
  ZEMKovexParser twice;
  ASSERT_EQ(twice.InitParsing(ZEMUnicodeString(path)), S_OK);
  // The root is remembered before the refused second opening and compared afterwards, to show that
  // the refusal leaves the open document in place.
  ZEMLightXmlElementItf* first = nullptr;
  EXPECT_EQ(twice.GetKovexRootNode(&first), S_OK);
  EXPECT_EQ(twice.InitParsing(ZEMUnicodeString(path)), E_FAIL);
  ZEMLightXmlElementItf* after = nullptr;
  EXPECT_EQ(twice.GetKovexRootNode(&after), S_OK);
  EXPECT_EQ(after, first);
}

// A failed certificate is 26 from a path; the same tree from an element opens with S_OK.
TEST_F(OpenPathTest, FailedCertificateIsReportedByThePathForm) {
  // The switch is static and shared by all parsers, so its value is saved here and put back at the
  // end of the test.
  bool enabled = ZEMKovexParser::IsIntegrityCheckEnabled();
  ZEMKovexParser::SetIntegrityCheckEnabled(true);
  std::string document = Document("4.2", "<ReferenceRep id=\"5\" format=\"TECHREP\"/>");
  std::string path = _Folder.File("certified.kovex");
  // The entries carry the fixed entry time and the certificate a time 60 lower, so the entries are
  // newer than their certificate and the check fails.
  ZEMWriteTestArchive(path, {Entry("Manifest.xml", Manifest("doc.kovex")),
                             Entry("doc.kovex", document),
                             Entry("IntegrityCertificate.bin", Certificate(ZEMTestEntryTime - 60))});
  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(path)), 26);
  bool checked = false, certified = true;
  EXPECT_EQ(parser.GetIntegrityOutcome(checked, certified), S_OK);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(certified);
  int references = -1, instances = -1, referenceReps = -1, instanceReps = -1;
  EXPECT_EQ(parser.GetEntityCounts(references, instances, referenceReps, instanceReps), S_OK);
  // The document does contain one representation, id 5 with format TECHREP, but after the failed
  // check it is not counted.
  EXPECT_EQ(referenceReps, 0);

  ZEMKovexParser fromElement;
  // An element comes without an archive and so without a certificate. The opening gives S_OK
  // although the check is still enabled.
  EXPECT_EQ(fromElement.InitParsing(ZEMParseTestXml(document).release()), S_OK);
  ZEMKovexParser::SetIntegrityCheckEnabled(enabled);
}

// An "http://" location is read through a uniquely named copy in ZEMTemp, removed afterwards.
TEST_F(OpenPathTest, RemoteLocationGoesThroughARemovedUniqueCopy) {
  ASSERT_EQ(mkdir(_Folder.File("http:").c_str(), 0700), 0);
  std::string remote = _Folder.Path() + "/http://archive.kovex";
  // Instance 2 places reference 1 in itself. That cycle ends at once and gives exactly one
  // occurrence, the 1 checked at the end, which shows that a document read through a copy is
  // numbered as well.
  ZEMWriteTestArchive(remote, {Entry("Manifest.xml", Manifest("doc.kovex")),
                               Entry("doc.kovex", Document("4.2", "<Instance3D id=\"2\"><IsAggregatedBy>1"
                                                                  "</IsAggregatedBy><IsInstanceOf>1</IsInstanceOf>"
                                                                  "</Instance3D>"))});
  // A link planted under the old fixed name must not be written through.
  std::string victim = _Folder.File("victim.txt");
  ZEMWriteTestFile(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), (TempDirectory() + "/local.kovex").c_str()), 0);

  ZEMKovexParser parser;
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(remote)), S_OK);
  EXPECT_EQ(FilePath(parser), "doc.kovex");
  // Writing to the fixed name would follow the link and replace this text, so unchanged content
  // proves that another name was used.
  EXPECT_EQ(ZEMReadTestFile(victim), "keep me");
  EXPECT_EQ(FileCount(TempDirectory()), 1u);  // only the planted link
  EXPECT_EQ(ZEMKovexImportUtilities::_OccurenceHashDico.Size(), 1);
}

// The copy is removed on failures too, and a copy that cannot be made fails the opening.
TEST_F(OpenPathTest, RemoteCopyRemovedOnFailures) {
  ASSERT_EQ(mkdir(_Folder.File("http:").c_str(), 0700), 0);
  std::string unsupported = _Folder.Path() + "/http://unsupported.kovex";
  // The two archives fail at different stages: this one has a readable root with an unsupported
  // version, the next one names a root it does not contain. The copy has to be gone after both.
  ZEMWriteTestArchive(unsupported, {Entry("Manifest.xml", Manifest("doc.kovex")),
                                    Entry("doc.kovex", Document("5.0"))});
  std::string unreadable = _Folder.Path() + "/http://unreadable.kovex";
  ZEMWriteTestArchive(unreadable, {Entry("Manifest.xml", Manifest("missing.kovex"))});

  ZEMKovexParser first;
  EXPECT_EQ(first.InitParsing(ZEMUnicodeString(unsupported)), (HRESULT)0x80000004);
  ZEMKovexParser second;
  EXPECT_EQ(second.InitParsing(ZEMUnicodeString(unreadable)), 32);
  EXPECT_EQ(FileCount(TempDirectory()), 0u);

  setenv("ZEMTemp", _Folder.File("no-such-directory").c_str(), 1);
  ZEMKovexParser third;
  // The same location gave 0x80000004 above. E_FAIL now shows that the copy is made first and that
  // its failure ends the opening before the version is looked at.
  EXPECT_EQ(third.InitParsing(ZEMUnicodeString(unsupported)), E_FAIL);
  // The temporary directory is not created on demand.
  EXPECT_FALSE(std::filesystem::exists(_Folder.File("no-such-directory")));
}

// A root document past the root document size limit is unreadable (status 32); the
// manifest and other entries are still read under the entry size limit alone.
TEST_F(OpenPathTest, RootDocumentPastItsSizeLimit) {
  const std::string document = Document("4.2");
  std::string path = _Folder.File("limited.kovex");
  ZEMWriteTestArchive(path, {Entry("Manifest.xml", Manifest("doc.kovex")), Entry("doc.kovex", document)});
  ZEMKovexParser parser;
  ZEMIKovexImportManager* manager = nullptr;
  ZEMKovexImportManagerFactory::GetKovexImportManager(manager);
  ASSERT_NE(manager, nullptr);
  const uint64_t saved = manager->GetRootDocumentSizeLimit();
  // One byte less than the document is the largest limit that still refuses it. The parser already
  // exists at this point, so the limit is applied at the opening and not at construction.
  manager->SetRootDocumentSizeLimit(document.size() - 1);
  EXPECT_EQ(parser.InitParsing(ZEMUnicodeString(path)), 32);
  ZEMUnicodeString detail;
  EXPECT_EQ(parser.GetFailureDetail(detail), S_OK);
  EXPECT_NE(detail.Utf8().find("doc.kovex is " + std::to_string(document.size()) +
                               " bytes, larger than the root document size limit of " +
                               std::to_string(document.size() - 1) + " bytes"),
            std::string::npos)
      << detail.Utf8();
  // A document exactly as large as the limit is accepted, so the limit is inclusive.
  manager->SetRootDocumentSizeLimit(document.size());
  ZEMKovexParser second;
  EXPECT_EQ(second.InitParsing(ZEMUnicodeString(path)), S_OK);
  // The limit set through the manager also governs the parsers, so it is restored for later tests.
  // This has to come before Release, after which the pointer must not be used.
  manager->SetRootDocumentSizeLimit(saved);
  manager->Release();
}
