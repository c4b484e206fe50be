// Several documents open at once: each parser reads its later entries
// (representation entries, texture images, other documents of its archive)
// from the archive it opened, whatever other parsers open after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMReadLumo.h"
#include "ZEMStatusNames.h"
#include "ZEMTestArchive.h"

namespace {

// The start of a PNG of the given width and a height of 3: what the image reader looks at.
std::string Png(char width) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0", 19) + width + std::string("\0\0\0\x03\x08\x06\0\0\0", 10);
}

std::string Manifest() { return "<Manifest><Root>Main.kovex</Root></Manifest>"; }

// Schema 4: one representation stored as an entry, one XML entry converted.
std::string Schema4Main() {
  return R"(<Kovex><Header><SchemaVersion>4.0</SchemaVersion></Header><ProductStructure root="1">
  <Reference3D id="1" name="root"/>
  <ReferenceRep id="30" format="Tessellated" version="1.0" associatedFile="urn:KOVEX:Mesh.xml"/>
  <ReferenceRep id="31" format="Exact" version="1.1" associatedFile="urn:KOVEX:Data.bin"/>
</ProductStructure></Kovex>)";
}

std::string Mesh(const std::string& material, const std::string& texture = "") {
  std::string application =
      texture.empty()
          ? "<MaterialApplication xsi:type=\"MaterialApplicationType\"><Material xsi:type=\"BasicMaterialType\" "
            "name=\"" + material + "\"/></MaterialApplication>"
          : "<MaterialApplication xsi:type=\"TextureMaterialApplicationType\" mappingType=\"EnvironmentMapping\">"
            "<Material xsi:type=\"TextureMaterialType\" name=\"" + material + "\" texture=\"" + texture +
                "\"/></MaterialApplication>";
  return "<AssociatedXML>" + application +
         "<Mesh><Positions count=\"3\">0 0 0  1 0 0  1 1 0</Positions>"
         "<Face><Triangles count=\"1\">0 1 2</Triangles></Face></Mesh></AssociatedXML>";
}

// Schema 3: a representation inline whose texture image is an entry, and
// one in another document of the archive.
std::string Schema3Main(const std::string& material) {
  return "<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header><ProductStructure root=\"1\">"
         "<Reference3D id=\"1\" name=\"root\"/>"
         "<ReferenceRep id=\"10\" associatedFile=\"urn:KOVEX:Representation:loc:100\"/>"
         "<ReferenceRep id=\"20\" associatedFile=\"urn:KOVEX:Representation:ext:Other.kovex#3\"/>"
         "</ProductStructure><GeometricRepresentationSet>"
         "<Representation id=\"100\" format=\"Tessellated\" version=\"1.0\">" +
         Mesh(material, "Wood.png") + "</Representation></GeometricRepresentationSet></Kovex>";
}

std::string Schema3Other(const std::string& base64) {
  return "<Kovex><Header><SchemaVersion>3.0</SchemaVersion></Header>"
         "<ProductStructure root=\"1\"><Reference3D id=\"1\" name=\"other\"/></ProductStructure>"
         "<GeometricRepresentationSet><Representation id=\"3\" format=\"Tessellated\" version=\"2.1\">"
         "<AssociatedData>" + base64 + "</AssociatedData></Representation></GeometricRepresentationSet></Kovex>";
}

// What one parser reads of its document's representations.
struct Reading {
  std::string stored;      // the bytes of a representation handed out as they are
  std::string material;    // the material name of a converted representation
  unsigned int imageWidth = 0;
};

class SeveralDocuments : public ::testing::Test {
 protected:
  void TearDown() override { ZEMKovexImportUtilities::ClearOccurences(); }

  // Archives whose entries have the same names and different contents.
  std::string Archive(const std::string& name, const std::vector<ZEMTestEntry>& entries) {
    std::string path = _Folder.File(name);
    ZEMWriteTestArchive(path, entries);
    return path;
  }
  std::string Schema4Archive(const std::string& name, const std::string& tag) {
    return Archive(name, {ZEMTimedTestEntry("Manifest.xml", Manifest()), ZEMTimedTestEntry("Main.kovex", Schema4Main()),
                          ZEMTimedTestEntry("Mesh.xml", Mesh("steel " + tag)),
                          ZEMTimedTestEntry("Data.bin", "data of " + tag)});
  }
  // base64 is the Base64 form of the other document's representation bytes.
  std::string Schema3Archive(const std::string& name, const std::string& tag, char width, const std::string& base64) {
    return Archive(name, {ZEMTimedTestEntry("Manifest.xml", Manifest()),
                          ZEMTimedTestEntry("Main.kovex", Schema3Main("oak " + tag)),
                          ZEMTimedTestEntry("Other.kovex", Schema3Other(base64)),
                          ZEMTimedTestEntry("Wood.png", Png(width))});
  }

  static std::unique_ptr<ZEMKovexParser, void (*)(ZEMKovexParser*)> Open(const std::string& path) {
    std::unique_ptr<ZEMKovexParser, void (*)(ZEMKovexParser*)> parser(new ZEMKovexParser,
                                                                       [](ZEMKovexParser* p) { p->Release(); });
    EXPECT_EQ(parser->InitParsing(ZEMUnicodeString(path)), S_OK) << path;
    return parser;
  }

  static std::string Buffer(ZEMKovexParser& parser, int referenceRepId, ZEMUnicodeString& type) {
    ZEMLightXmlElementItf* referenceRep = nullptr;
    EXPECT_EQ(parser.GetReferenceRepFromLocalID(referenceRepId, &referenceRep), S_OK);
    char* bytes = nullptr;
    unsigned int length = 0;
    if (!referenceRep || parser.GetGeometricRepresentationBuffer(referenceRep, &bytes, length, type) != S_OK)
      return "(none)";
    std::string text(bytes, length);
    std::free(bytes);
    return text;
  }

  // storedId: a representation handed out as stored; convertedId: one converted to Lumo.
  static Reading Read(ZEMKovexParser& parser, int storedId, int convertedId) {
    Reading reading;
    ZEMUnicodeString type;
    reading.stored = Buffer(parser, storedId, type);
    std::string block = Buffer(parser, convertedId, type);
    ZEMLumoScene scene;
    if (ZEMReadLumo(block.data(), block.size(), scene) == S_OK && !scene.Materials.empty()) {
      reading.material = scene.Materials[0].Name;
      reading.imageWidth = scene.Materials[0].ImageWidth;
    }
    return reading;
  }

  ZEMTestFolder _Folder;
};

void ExpectReading(const Reading& reading, const std::string& stored, const std::string& material,
                   unsigned int imageWidth) {
  EXPECT_EQ(reading.stored, stored);
  EXPECT_EQ(reading.material, material);
  EXPECT_EQ(reading.imageWidth, imageWidth);
}

}  // namespace

// Schema 4: entries named by the document, stored or converted.
TEST_F(SeveralDocuments, EachParserReadsItsOwnEntries) {
  std::string first = Schema4Archive("first.kovex", "A");
  std::string second = Schema4Archive("second.kovex", "B");
  auto a = Open(first);
  auto b = Open(second);
  ExpectReading(Read(*a, 31, 30), "data of A", "steel A", 0);
  ExpectReading(Read(*b, 31, 30), "data of B", "steel B", 0);
  auto again = Open(first);  // a third opening changes nothing for the others
  ExpectReading(Read(*b, 31, 30), "data of B", "steel B", 0);
  ExpectReading(Read(*a, 31, 30), "data of A", "steel A", 0);
  b.reset();  // nor does a parser going away
  ExpectReading(Read(*a, 31, 30), "data of A", "steel A", 0);
  ExpectReading(Read(*again, 31, 30), "data of A", "steel A", 0);
}

// Schema 3: texture images and other documents of the archive.
TEST_F(SeveralDocuments, TexturesAndOtherDocumentsComeFromTheOwnArchive) {
  std::string first = Schema3Archive("first.kovex", "A", 2, "QUFB");   // "AAA"
  std::string second = Schema3Archive("second.kovex", "B", 7, "QkJC");  // "BBB"
  auto a = Open(first);
  auto b = Open(second);
  ExpectReading(Read(*a, 20, 10), "AAA", "oak A", 2);
  ExpectReading(Read(*b, 20, 10), "BBB", "oak B", 7);
  a.reset();
  auto c = Open(first);
  ExpectReading(Read(*b, 20, 10), "BBB", "oak B", 7);
  ExpectReading(Read(*c, 20, 10), "AAA", "oak A", 2);
}

// The process-wide manager holds the archive opened (or loaded by the host)
// last, for the host and for parsers opened from an element, while parsers
// opened by path read their own; the manager a path opening makes has the
// process-wide manager's limits.
TEST_F(SeveralDocuments, ProcessWideManagerAndItsLimits) {
  std::string hosts = Schema4Archive("host.kovex", "H");
  std::string other = Schema4Archive("other.kovex", "O");
  auto first = Open(other);  // the process-wide manager exists while a parser lives
  ZEMIKovexImportManager* shared = nullptr;
  ASSERT_EQ(ZEMKovexImportManagerFactory::GetKovexImportManager(shared), S_OK);
  ASSERT_EQ(shared->LoadArchive(ZEMUnicodeString(hosts)), S_OK);
  const uint64_t limit = shared->GetEntrySizeLimit();

  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(shared->GetXmlEntry("Main.kovex", root), S_OK);
  std::unique_ptr<ZEMKovexParser, void (*)(ZEMKovexParser*)> fromElement(new ZEMKovexParser,
                                                                          [](ZEMKovexParser* p) { p->Release(); });
  ASSERT_EQ(fromElement->InitParsing(root), S_OK);
  ExpectReading(Read(*fromElement, 31, 30), "data of H", "steel H", 0);
  auto second = Open(other);
  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  ASSERT_EQ(shared->GetEntryBuffer("Data.bin", bytes, length), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "data of O");  // the last opening's
  std::free(bytes);
  ExpectReading(Read(*first, 31, 30), "data of O", "steel O", 0);
  ASSERT_EQ(shared->LoadArchive(ZEMUnicodeString(hosts)), S_OK);
  ExpectReading(Read(*second, 31, 30), "data of O", "steel O", 0);  // its own, whatever the host loads

  shared->SetEntrySizeLimit(100);  // the manifest fits, the root document does not
  auto limited = std::unique_ptr<ZEMKovexParser, void (*)(ZEMKovexParser*)>(new ZEMKovexParser,
                                                                          [](ZEMKovexParser* p) { p->Release(); });
  EXPECT_EQ(limited->InitParsing(ZEMUnicodeString(other)), ZEM_S_ROOT_DOCUMENT_UNREADABLE);
  ZEMUnicodeString detail;
  EXPECT_EQ(limited->GetFailureDetail(detail), S_OK);
  EXPECT_NE(detail.Utf8().find("limit"), std::string::npos) << detail.Utf8();
  ExpectReading(Read(*second, 31, 30), "data of O", "steel O", 0);  // opened before: its own limit
  shared->SetEntrySizeLimit(limit);
  shared->Release();
}

// A document's manager starts with every limit of the manager it is made from, and no archive.
TEST_F(SeveralDocuments, DocumentManagerTakesEveryLimit) {
  auto parser = Open(Schema4Archive("any.kovex", "X"));  // the process-wide manager exists while a parser lives
  ZEMIKovexImportManager* shared = nullptr;
  ASSERT_EQ(ZEMKovexImportManagerFactory::GetKovexImportManager(shared), S_OK);
  const uint64_t entry = shared->GetEntrySizeLimit(), ratio = shared->GetInflationRatioLimit(),
                 floor = shared->GetInflationSizeFloor(), root = shared->GetRootDocumentSizeLimit(),
                 depth = shared->GetElementDepthLimit();
  shared->SetEntrySizeLimit(1001);
  shared->SetInflationRatioLimit(17, 1002);
  shared->SetRootDocumentSizeLimit(1003);
  shared->SetElementDepthLimit(19);
  ZEMIKovexImportManager* own = shared->CreateDocumentManager();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetEntrySizeLimit(), 1001u);
  EXPECT_EQ(own->GetInflationRatioLimit(), 17u);
  EXPECT_EQ(own->GetInflationSizeFloor(), 1002u);
  EXPECT_EQ(own->GetRootDocumentSizeLimit(), 1003u);
  EXPECT_EQ(own->GetElementDepthLimit(), 19u);
  EXPECT_EQ(own->GetEntryCount(), 0u);
  own->Release();
  shared->SetEntrySizeLimit(entry);
  shared->SetInflationRatioLimit(ratio, floor);
  shared->SetRootDocumentSizeLimit(root);
  shared->SetElementDepthLimit(depth);
  shared->Release();
}
