// The two times the integrity certificate check compares, as a host reads
// them: the certificate's, decoded by its length, and the newest Kovex entry's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ZEMKovexParser.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMTestArchive.h"

namespace {

constexpr int64_t kWritten = 1700000000;

std::string LittleEndian(uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

struct Times {
  HRESULT status = E_FAIL;
  bool hasCertificate = true, hasKovexEntry = false;
  int64_t certificate = -1, newest = -1;
};

// Opens an archive of a root document stamped kWritten, the extra entries, and reads the times.
Times Read(const ZEMTestFolder& folder, std::vector<ZEMTestEntry> extra) {
  std::vector<ZEMTestEntry> entries = {
      {"Manifest.xml", "<Manifest><Root>Root.kovex</Root></Manifest>", kWritten + 500},
      {"Root.kovex",
       "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header>"
       "<ProductStructure root='1'><Reference3D id='1' name='R'/></ProductStructure></Model_KOVEX>",
       kWritten}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  std::string path = folder.File("times.kovex");
  ZEMWriteTestArchive(path, entries);
  ZEMKovexParser parser;
  static_cast<void>(parser.InitParsing(ZEMUnicodeString(path.c_str())));
  Times times;
  times.status = parser.GetIntegrityTimes(times.hasCertificate, times.certificate, times.hasKovexEntry, times.newest);
  return times;
}

}  // namespace

// The certificate's time by its form; the newest ".kovex" entry, however many there are.
TEST(IntegrityTimes, CertificateFormsAndNewestEntry) {
  ZEMScopedEnvironment zone("TZ", "UTC0");
  ZEMTestFolder folder;
  Times eight = Read(folder, {{"IntegrityCertificate.bin", LittleEndian(kWritten, 8), kWritten},
                              {"Other.kovex", "<x/>", kWritten + 10}});
  ASSERT_EQ(eight.status, S_OK);
  EXPECT_TRUE(eight.hasCertificate);
  EXPECT_EQ(eight.certificate, kWritten);
  EXPECT_TRUE(eight.hasKovexEntry);
  EXPECT_EQ(eight.newest, kWritten + 10);  // the manifest, newer still, is no Kovex document

  // Four bytes with the top bit set are a time after 2038, not a negative one.
  Times four = Read(folder, {{"IntegrityCertificate.bin", LittleEndian(0x80000000u, 4), kWritten}});
  EXPECT_EQ(four.certificate, int64_t{0x80000000});

  // Nine bytes: the separator is ignored and the signed offset added.
  Times nine = Read(folder, {{"IntegrityCertificate.bin",
                              LittleEndian(kWritten, 4) + "\x7f" + LittleEndian(static_cast<uint32_t>(-100), 4),
                              kWritten}});
  EXPECT_EQ(nine.certificate, kWritten - 100);
}

// The shifted forms are read back as local time: five hours later under EST5.
TEST(IntegrityTimes, ShiftedFormsFollowTheTimeZone) {
  ZEMScopedEnvironment zone("TZ", "EST5");
  ZEMTestFolder folder;
  Times thirteen = Read(folder, {{"IntegrityCertificate.bin",
                                  LittleEndian(kWritten, 8) + "-" + LittleEndian(60, 4), kWritten}});
  EXPECT_EQ(thirteen.certificate, kWritten + 60 + 5 * 3600);
}

// Without a certificate the time is 0 and said to be absent.
TEST(IntegrityTimes, NoCertificate) {
  ZEMTestFolder folder;
  Times none = Read(folder, {});
  ASSERT_EQ(none.status, S_OK);
  EXPECT_FALSE(none.hasCertificate);
  EXPECT_EQ(none.certificate, 0);
  EXPECT_TRUE(none.hasKovexEntry);
  EXPECT_EQ(none.newest, kWritten);
}
