// The import manager on real ZIP archives written with libzip: lookups, times, damage, limits.
#include "ZEMKovexImportManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "ZEMTestArchive.h"

namespace {

// A fresh manager of its own (not the process-wide one), released at the end.
struct ManagerDeleter {
  void operator()(ZEMKovexImportManager* manager) const { manager->Release(); }
};
using Manager = std::unique_ptr<ZEMKovexImportManager, ManagerDeleter>;
Manager NewManager() { return Manager(new ZEMKovexImportManager); }

// Sets TZ for one scope and puts the previous value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* current = std::getenv("TZ");
    _Had = current != nullptr;
    if (_Had) _Saved = current;
    Set(zone);
  }
  ~TimeZone() {
    if (_Had)
      setenv("TZ", _Saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  void Set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool _Had;
  std::string _Saved;
};

// Reads an entry's bytes; the status, and the bytes as a string (freed here).
HRESULT ReadBuffer(ZEMIKovexImportManager& manager, const char* name, std::string& bytes) {
  unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
  unsigned int length = 99;
  HRESULT status = manager.GetEntryBuffer(name, buffer, length);
  if (FAILED(status)) {
    EXPECT_EQ(buffer, nullptr) << name;
    EXPECT_EQ(length, 0u) << name;
  } else {
    EXPECT_NE(buffer, nullptr) << name;
  }
  bytes.assign(buffer ? reinterpret_cast<const char*>(buffer) : "", buffer ? length : 0);
  std::free(buffer);
  return status;
}

// GetXmlEntry's failure contract: a negative status and an empty element the caller deletes.
void ExpectEmptyElementOnFailure(ZEMIKovexImportManager& manager, const char* name, HRESULT want) {
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(manager.GetXmlEntry(name, root), want) << name;
  ASSERT_NE(root, nullptr) << name;
  EXPECT_TRUE(root->GetTag().IsEmpty()) << name;
  EXPECT_TRUE(root->GetValue().IsEmpty()) << name;
  EXPECT_EQ(root->GetFirstChildPosition(), nullptr) << name;
  EXPECT_EQ(root->GetFirstAttributePosition(), nullptr) << name;
  delete root;
}

std::string PatchAt(std::string bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

// Entries are found by their exact name only; names, count and bytes are as written.
TEST(ZEMImportManager, ExactNameLookup) {
  ZEMTestFolder folder;
  const std::string path = folder.File("a.kovex");
  ZEMWriteTestArchive(path, {{"Manifest.xml", "<Manifest><Root>Doc.kovex</Root></Manifest>"},
                             {"Doc.kovex", "<Kovex a='1'><Header/></Kovex>"},
                             {"dir/Rep.bin", std::string("\x00\x01\x02", 3), 0, true},
                             {"empty", ""}});
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  EXPECT_EQ(manager->GetEntryCount(), 4u);
  const char* kNames[] = {"Manifest.xml", "Doc.kovex", "dir/Rep.bin", "empty"};
  for (unsigned i = 0; i < 4; ++i) {
    ZEMUnicodeString name;
    EXPECT_EQ(manager->GetEntryName(i, name), S_OK);
    EXPECT_EQ(name, kNames[i]);
  }
  ZEMUnicodeString name("kept");
  EXPECT_EQ(manager->GetEntryName(4, name), E_INVALIDARG);

  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(manager->GetXmlEntry("Doc.kovex", root), S_OK);
  EXPECT_EQ(root->GetTag(), "Kovex");
  EXPECT_EQ(root->GetAttributeValue("a"), "1");
  delete root;

  std::string bytes;
  EXPECT_EQ(ReadBuffer(*manager, "dir/Rep.bin", bytes), S_OK);
  EXPECT_EQ(bytes, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(ReadBuffer(*manager, "empty", bytes), S_OK);
  EXPECT_EQ(bytes, "");
  for (const char* wrong : {"doc.kovex", "DOC.KOVEX", "Doc", "Doc.kovex ", "Rep.bin", "/dir/Rep.bin", "dir", ""}) {
    EXPECT_EQ(ReadBuffer(*manager, wrong, bytes), ZEM_E_ENTRY_UNREADABLE) << wrong;
    ExpectEmptyElementOnFailure(*manager, wrong, ZEM_E_ENTRY_UNREADABLE);
  }
}

// Entry times are the DOS date and time of the entry read as local time (2-second steps).
TEST(ZEMImportManager, EntryTimesAsLocalTime) {
  TimeZone zone("UTC0");
  ZEMTestFolder folder;
  const std::string path = folder.File("t.kovex");
  const int64_t kEven = 1600000000, kOdd = 1262304001;  // 2020-09-13 12:26:40, 2010-01-01 00:00:01
  ZEMWriteTestArchive(path, {{"a", "1", kEven}, {"b", "2", kOdd}});
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  int64_t time = 0;
  EXPECT_EQ(manager->GetEntryTime(0, time), S_OK);
  EXPECT_EQ(time, kEven);
  EXPECT_EQ(manager->GetEntryTime(1, time), S_OK);
  EXPECT_EQ(time, kOdd - 1);
  time = 5;
  EXPECT_EQ(manager->GetEntryTime(2, time), E_INVALIDARG);
  EXPECT_EQ(time, 5);

  // The same stored wall-clock time read five hours west of UTC is five hours later.
  zone.Set("EST5");
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  EXPECT_EQ(manager->GetEntryTime(0, time), S_OK);
  EXPECT_EQ(time, kEven + 5 * 3600);
}

// A stored entry whose bytes were damaged after writing fails its CRC and reads as absent.
TEST(ZEMImportManager, CorruptEntryReadsAsAbsent) {
  ZEMTestFolder folder;
  const std::string path = folder.File("c.kovex");
  const std::string payload = "<Kovex>" + std::string(1000, 'p') + "</Kovex>";
  ZEMWriteTestArchive(path, {{"good.xml", "<ok/>"}, {"bad.xml", payload, 0, true},
                             {"deflated.xml", "<d>" + std::string(5000, 'q') + "</d>"}});
  std::string bytes = ZEMReadTestFile(path);
  size_t at = bytes.find(std::string(1000, 'p'));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 500] = 'X';
  ZEMWriteTestFile(path, bytes);

  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  std::string read;
  EXPECT_EQ(ReadBuffer(*manager, "bad.xml", read), ZEM_E_ENTRY_UNREADABLE);
  ExpectEmptyElementOnFailure(*manager, "bad.xml", ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(ReadBuffer(*manager, "good.xml", read), S_OK);
  EXPECT_EQ(read, "<ok/>");
}

// Damaged compressed data of a deflated entry reads as absent too.
TEST(ZEMImportManager, CorruptDeflatedEntryReadsAsAbsent) {
  ZEMTestFolder folder;
  const std::string path = folder.File("d.kovex");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i * 7919 % 10007) + " ";
  ZEMWriteTestArchive(path, {{"d.xml", "<d>" + text + "</d>"}});
  std::string bytes = ZEMReadTestFile(path);
  // The compressed data starts after the 30-byte local header and the name.
  for (size_t i = 30 + 5 + 40; i < 30 + 5 + 80; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  ZEMWriteTestFile(path, bytes);
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  std::string read;
  EXPECT_EQ(ReadBuffer(*manager, "d.xml", read), ZEM_E_ENTRY_UNREADABLE);
}

// Files that are not (whole) archives fail to load, and no archive stays open.
TEST(ZEMImportManager, NotAnArchiveLeavesNoneOpen) {
  ZEMTestFolder folder;
  const std::string good = folder.File("good.kovex");
  ZEMWriteTestArchive(good, {{"a.xml", "<a/>"}, {"b.xml", "<b>" + std::string(4000, 'b') + "</b>"}});
  const std::string archive = ZEMReadTestFile(good);
  ZEMWriteTestFile(folder.File("half.kovex"), archive.substr(0, archive.size() / 2));
  ZEMWriteTestFile(folder.File("cut.kovex"), archive.substr(0, archive.size() - 10));
  ZEMWriteTestFile(folder.File("text.kovex"), "<Kovex/> this is no archive");
  ZEMWriteTestFile(folder.File("empty.kovex"), "");
  std::filesystem::create_directory(folder.File("dir.kovex"));

  Manager manager = NewManager();
  for (const char* name : {"half.kovex", "cut.kovex", "text.kovex", "empty.kovex", "dir.kovex", "missing.kovex"}) {
    ASSERT_EQ(manager->LoadArchive(good.c_str()), S_OK);
    EXPECT_EQ(manager->LoadArchive(folder.File(name).c_str()), ZEM_E_NOT_AN_ARCHIVE) << name;
    EXPECT_EQ(manager->GetEntryCount(), 0u) << name;
    EXPECT_TRUE(manager->GetArchivePath().IsEmpty()) << name;
    std::string read;
    EXPECT_EQ(ReadBuffer(*manager, "a.xml", read), ZEM_E_ENTRY_UNREADABLE) << name;
    ZEMUnicodeString entry;
    EXPECT_EQ(manager->GetEntryName(0, entry), E_INVALIDARG);
  }
  EXPECT_EQ(manager->LoadArchive(""), ZEM_E_NOT_AN_ARCHIVE);
}

// An encrypted entry (no password is ever given) reads as absent.
TEST(ZEMImportManager, EncryptedEntryReadsAsAbsent) {
  if (!ZEMTestArchiveCanEncrypt()) GTEST_SKIP() << "this libzip cannot write AES-128 entries";
  ZEMTestFolder folder;
  const std::string path = folder.File("e.kovex");
  ZEMWriteTestArchive(path, {{"secret.xml", "<s/>", 0, false, "password"}, {"open.xml", "<o/>"}});
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  std::string read;
  EXPECT_EQ(ReadBuffer(*manager, "secret.xml", read), ZEM_E_ENTRY_UNREADABLE);
  ExpectEmptyElementOnFailure(*manager, "secret.xml", ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(ReadBuffer(*manager, "open.xml", read), S_OK);
}

// An entry larger than the size limit reads as absent, from an archive and from a file.
TEST(ZEMImportManager, EntrySizeLimit) {
  ZEMTestFolder folder;
  const std::string path = folder.File("l.kovex");
  ZEMWriteTestArchive(path, {{"ten", "0123456789"}, {"eleven", "0123456789a"}});
  ZEMWriteTestFile(folder.File("eleven.xml"), "<a>67890</a>");
  Manager manager = NewManager();
  EXPECT_EQ(manager->GetEntrySizeLimit(), uint64_t(2) << 30);
  manager->SetEntrySizeLimit(uint64_t(1) << 40);
  EXPECT_EQ(manager->GetEntrySizeLimit(), 0xFFFFFFFFu);
  manager->SetEntrySizeLimit(10);
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  std::string read;
  EXPECT_EQ(ReadBuffer(*manager, "ten", read), S_OK);
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(ReadBuffer(*manager, "eleven", read), ZEM_E_ENTRY_UNREADABLE);
  ExpectEmptyElementOnFailure(*manager, folder.File("eleven.xml").c_str(), ZEM_E_ENTRY_UNREADABLE);
  manager->SetEntrySizeLimit(11);
  EXPECT_EQ(ReadBuffer(*manager, "eleven", read), S_OK);
}

// A readable entry that is not XML gives ZEM_E_ENTRY_NOT_XML and an empty element.
TEST(ZEMImportManager, NonXmlEntry) {
  ZEMTestFolder folder;
  const std::string path = folder.File("n.kovex");
  ZEMWriteTestArchive(path, {{"image.png", "\x89PNG\r\n\x1a\n"}, {"half.xml", "<a><b></a>"}, {"empty.xml", ""}});
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  for (const char* name : {"image.png", "half.xml", "empty.xml"})
    ExpectEmptyElementOnFailure(*manager, name, ZEM_E_ENTRY_NOT_XML);
}

// A plain XML file is read by its path when no archive is open; while one is open, only its
// entries are read, so names from the archive never reach the disk.
TEST(ZEMImportManager, PlainXmlFileByPath) {
  ZEMTestFolder folder;
  const std::string file = folder.File("plain.kovex");
  ZEMWriteTestFile(file, "<?xml version='1.0'?>\n<Kovex><Header/></Kovex>\n");
  Manager manager = NewManager();
  EXPECT_EQ(manager->GetEntryCount(), 0u);
  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(manager->GetXmlEntry(file.c_str(), root), S_OK);
  EXPECT_EQ(root->GetTag(), "Kovex");
  delete root;
  ExpectEmptyElementOnFailure(*manager, folder.File("missing.xml").c_str(), ZEM_E_ENTRY_UNREADABLE);
  ExpectEmptyElementOnFailure(*manager, folder.Path().c_str(), ZEM_E_ENTRY_UNREADABLE);

  const std::string path = folder.File("a.kovex");
  ZEMWriteTestArchive(path, {{"x.xml", "<x/>"}});
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  ExpectEmptyElementOnFailure(*manager, file.c_str(), ZEM_E_ENTRY_UNREADABLE);
  unsigned char* bytes = nullptr;
  unsigned int length = 7;
  EXPECT_EQ(manager->GetEntryBuffer(file.c_str(), bytes, length), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
}

// Sizes patched far beyond the data read as absent or fail to open; nothing is sized by them.
TEST(ZEMImportManager, DeclaredSizesBeyondData) {
  ZEMTestFolder folder;
  const std::string path = folder.File("bomb.kovex");
  const std::string payload = "<tiny/>";
  ZEMWriteTestArchive(path, {{"e.xml", payload, 0, true}});
  const std::string archive = ZEMReadTestFile(path);
  const size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  ASSERT_EQ(archive.compare(0, 4, "PK\x03\x04"), 0);
  struct Case {
    const char* what;
    uint32_t compressed;
    uint32_t uncompressed;
  };
  const Case kCases[] = {
      {"uncompressed 4 GiB - 1", 7, 0xFFFFFFF0u},   {"uncompressed 1 GiB", 7, 1u << 30},
      {"both 1 GiB", 1u << 30, 1u << 30},           {"both 4 GiB - 1", 0xFFFFFFF0u, 0xFFFFFFF0u},
      {"uncompressed smaller", 7, 3},
  };
  for (const Case& c : kCases) {
    std::string patched = archive;
    for (size_t header : {size_t(0), central}) {
      size_t sizes = header + (header == 0 ? 18 : 20);
      patched = PatchAt(patched, sizes, c.compressed);
      patched = PatchAt(patched, sizes + 4, c.uncompressed);
    }
    ZEMWriteTestFile(path, patched);
    Manager manager = NewManager();
    if (manager->LoadArchive(path.c_str()) != S_OK) continue;
    std::string read;
    HRESULT status = ReadBuffer(*manager, "e.xml", read);
    EXPECT_TRUE(status == ZEM_E_ENTRY_UNREADABLE || (status == S_OK && read == payload)) << c.what;
  }
}

namespace {
// Text that deflates to almost nothing: about 1000 to 1.
std::string Spaces(size_t count) { return "<a>" + std::string(count, ' ') + "</a>"; }
// Text that deflates far less well.
std::string Numbers(size_t count) {
  std::string text = "<n>";
  for (size_t i = 0; text.size() < count; ++i) text += std::to_string(i * 2654435761u % 1000003u) + " ";
  return text + "</n>";
}
}  // namespace

// Past the size floor an entry may inflate to at most ratio times its compressed size;
// a stored entry never exceeds it. A hit reads as unreadable, by both read operations.
TEST(ZEMImportManager, InflationRatioLimit) {
  ZEMTestFolder folder;
  const std::string path = folder.File("r.kovex");
  const size_t kSize = size_t(2) << 20;
  ZEMWriteTestArchive(path, {{"spaces.xml", Spaces(kSize)},
                             {"numbers.xml", Numbers(kSize)},
                             {"stored.xml", Spaces(kSize), 0, true}});
  Manager manager = NewManager();
  EXPECT_EQ(manager->GetInflationRatioLimit(), 200u);
  EXPECT_EQ(manager->GetInflationSizeFloor(), uint64_t(8) << 20);
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  struct Case {
    uint64_t ratio;
    uint64_t floor;
    HRESULT spaces;
  };
  const Case kCases[] = {
      {200, uint64_t(8) << 20, S_OK},              // the defaults: below the floor
      {200, uint64_t(1) << 20, ZEM_E_ENTRY_UNREADABLE},
      {200, kSize + 7, S_OK},                      // the entry's exact size is not past the floor
      {200, kSize + 6, ZEM_E_ENTRY_UNREADABLE},
      {2000, 0, S_OK},
      {0, 0, S_OK},                                // no ratio limit
  };
  for (const Case& c : kCases) {
    manager->SetInflationRatioLimit(c.ratio, c.floor);
    std::string read;
    EXPECT_EQ(ReadBuffer(*manager, "spaces.xml", read), c.spaces) << c.ratio << " " << c.floor;
    if (c.spaces == S_OK) {
      EXPECT_EQ(read, Spaces(kSize));
      ZEMLightXmlElementItf* root = nullptr;
      EXPECT_EQ(manager->GetXmlEntry("spaces.xml", root), S_OK);
      delete root;
    } else {
      ExpectEmptyElementOnFailure(*manager, "spaces.xml", ZEM_E_ENTRY_UNREADABLE);
      const std::string detail = manager->GetLastFailureDetail().Utf8();
      const std::string start = "entry spaces.xml inflates past the ratio limit of " + std::to_string(c.ratio) + " (" +
                                std::to_string(kSize + 7) + " bytes from ";
      EXPECT_EQ(detail.substr(0, start.size()), start) << detail;
    }
    EXPECT_EQ(ReadBuffer(*manager, "numbers.xml", read), S_OK) << c.ratio << " " << c.floor;
    EXPECT_EQ(read, Numbers(kSize));
    EXPECT_EQ(ReadBuffer(*manager, "stored.xml", read), S_OK) << c.ratio << " " << c.floor;
  }
}

// The root document limit applies to GetRootXmlEntry only, under the entry size limit.
TEST(ZEMImportManager, RootDocumentSizeLimit) {
  ZEMTestFolder folder;
  const std::string path = folder.File("root.kovex");
  ZEMWriteTestArchive(path, {{"ten.xml", "<a>67</a>\n"}});
  ZEMWriteTestFile(folder.File("plain.xml"), "<a>67</a>\n");
  Manager manager = NewManager();
  EXPECT_EQ(manager->GetRootDocumentSizeLimit(), uint64_t(1) << 30);
  manager->SetRootDocumentSizeLimit(uint64_t(1) << 40);
  EXPECT_EQ(manager->GetRootDocumentSizeLimit(), 0xFFFFFFFFu);
  manager->SetRootDocumentSizeLimit(9);
  ZEMLightXmlElementItf* root = nullptr;
  for (const std::string& name : {folder.File("plain.xml"), std::string("ten.xml")}) {
    if (name == "ten.xml") {
      ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
    }
    ASSERT_EQ(manager->GetRootXmlEntry(name.c_str(), root), ZEM_E_ENTRY_UNREADABLE) << name;
    EXPECT_EQ(manager->GetLastFailureDetail().Utf8(),
              name + " is 10 bytes, larger than the root document size limit of 9 bytes");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetTag().IsEmpty());
    delete root;
    ASSERT_EQ(manager->GetXmlEntry(name.c_str(), root), S_OK) << name;
    delete root;
    manager->SetRootDocumentSizeLimit(10);
    ASSERT_EQ(manager->GetRootXmlEntry(name.c_str(), root), S_OK) << name;
    EXPECT_EQ(root->GetValue(), "67");
    delete root;
    manager->SetEntrySizeLimit(9);
    ExpectEmptyElementOnFailure(*manager, name.c_str(), ZEM_E_ENTRY_UNREADABLE);
    EXPECT_EQ(manager->GetRootXmlEntry(name.c_str(), root), ZEM_E_ENTRY_UNREADABLE) << name;
    delete root;
    manager->SetEntrySizeLimit(uint64_t(2) << 30);
    manager->SetRootDocumentSizeLimit(9);
  }
}

// Elements nested deeper than the depth limit make the entry not XML; 0 lifts the limit.
TEST(ZEMImportManager, ElementDepthLimit) {
  auto nested = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "<e>";
    for (size_t i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  ZEMTestFolder folder;
  const std::string path = folder.File("deep.kovex");
  ZEMWriteTestArchive(path, {{"1000.xml", nested(1000)}, {"1001.xml", nested(1001)}});
  Manager manager = NewManager();
  EXPECT_EQ(manager->GetElementDepthLimit(), 1000u);
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  ZEMLightXmlElementItf* root = nullptr;
  EXPECT_EQ(manager->GetXmlEntry("1000.xml", root), S_OK);
  delete root;
  ExpectEmptyElementOnFailure(*manager, "1001.xml", ZEM_E_ENTRY_NOT_XML);
  EXPECT_EQ(manager->GetLastFailureDetail().Utf8(), "1001.xml: elements nested deeper than the depth limit of 1000");
  EXPECT_EQ(manager->GetRootXmlEntry("1001.xml", root), ZEM_E_ENTRY_NOT_XML);
  delete root;
  manager->SetElementDepthLimit(0);
  EXPECT_EQ(manager->GetXmlEntry("1001.xml", root), S_OK);
  delete root;
  manager->SetElementDepthLimit(3);
  ExpectEmptyElementOnFailure(*manager, "1000.xml", ZEM_E_ENTRY_NOT_XML);
}

// A deflated entry whose data does not match the CRC of its headers reads as absent.
TEST(ZEMImportManager, DeflatedEntryWithWrongCrcReadsAsAbsent) {
  ZEMTestFolder folder;
  const std::string path = folder.File("crc.kovex");
  ZEMWriteTestArchive(path, {{"n.xml", Numbers(20000)}});
  const std::string archive = ZEMReadTestFile(path);
  const size_t central = archive.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  std::string patched = archive;
  for (size_t crc : {size_t(14), central + 16}) patched[crc] = static_cast<char>(patched[crc] ^ 1);
  ZEMWriteTestFile(path, patched);
  Manager manager = NewManager();
  ASSERT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  std::string read;
  EXPECT_EQ(ReadBuffer(*manager, "n.xml", read), ZEM_E_ENTRY_UNREADABLE);
  EXPECT_EQ(manager->GetLastFailureDetail().Utf8(), "n.xml: CRC error");
  // Without the ratio limit the entry goes through libzip's own reading, which checks as well.
  manager->SetInflationRatioLimit(0, 0);
  EXPECT_EQ(ReadBuffer(*manager, "n.xml", read), ZEM_E_ENTRY_UNREADABLE);
}
