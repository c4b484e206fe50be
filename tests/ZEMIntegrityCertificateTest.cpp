// The integrity certificate check against the entry times of real archives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ZEMKovexParser.h"
#include "ZEMKovexParsingTestPeer.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMKovexVocabulary.h"

namespace {

// Entry times are even: ZIP stores them in steps of two seconds.
constexpr int64_t kWritten = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr int64_t kEstShift = 5 * 3600;    // EST5: a UTC reading taken as local time lies 5 hours later

std::string LittleEndian(uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

std::string Certificate4(uint32_t time) { return LittleEndian(time, 4); }
std::string Certificate8(int64_t time) { return LittleEndian(static_cast<uint64_t>(time), 8); }
std::string Certificate9(uint32_t time, char separator, int32_t offset) {
  return LittleEndian(time, 4) + separator + LittleEndian(static_cast<uint32_t>(offset), 4);
}
std::string Certificate13(int64_t time, char separator, int32_t offset) {
  return LittleEndian(static_cast<uint64_t>(time), 8) + separator + LittleEndian(static_cast<uint32_t>(offset), 4);
}

class IntegrityCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEMKovexParser::SetIntegrityCheckEnabled(true);
    ZEMKovexImportToolsTraces.SetCapture([this](const std::string& line) { _Lines.push_back(line); });
  }
  void TearDown() override {
    ZEMKovexImportToolsTraces.SetCapture({});
    ZEMKovexParser::SetIntegrityCheckEnabled(_WasEnabled);
  }

  // Loads an archive of Kovex documents stamped with the given times, a
  // newer manifest, and the certificate when one is given.
  void LoadDocuments(const std::vector<int64_t>& times, const std::string* certificate) {
    std::vector<ZEMTestEntry> entries;
    for (size_t i = 0; i < times.size(); ++i)
      entries.push_back({"part" + std::to_string(i) + ".kovex", "<Kovex/>", times[i]});
    entries.push_back({"Manifest.xml", "<Manifest/>", kWritten + 86400 * 365});
    if (certificate) entries.push_back({INTEGRITY_CERTIFICAT_S.Utf8(), *certificate, kWritten - 86400 * 365});
    ZEMLoadTestArchive(_Folder, entries);
  }

  HRESULT Check(const std::vector<int64_t>& times, const std::string& certificate) {
    LoadDocuments(times, &certificate);
    return _Parser.CheckIntegrityCertificat();
  }

  bool _WasEnabled = ZEMKovexParser::IsIntegrityCheckEnabled();
  ZEMScopedEnvironment _Utc{"TZ", "UTC0"};
  ZEMKovexParser _Parser;
  ZEMTestFolder _Folder;
  std::vector<std::string> _Lines;
};

}  // namespace

// Forms without shift: 4 bytes unsigned, 8 bytes signed; equal times pass, one second newer fails.
TEST_F(IntegrityCertificate, UnshiftedForms) {
  struct Case {
    const char* what;
    std::string certificate;
    std::vector<int64_t> times;
    HRESULT status;
  };
  const uint32_t after2038 = 0x83000000u;  // 2039-08-23, top bit set
  const Case cases[] = {
      {"8 bytes, entries at or before", Certificate8(kWritten), {kWritten - 2, kWritten}, S_OK},
      {"8 bytes, one entry a second newer", Certificate8(kWritten - 1), {kWritten - 2, kWritten}, 26},
      {"4 bytes, equal", Certificate4(static_cast<uint32_t>(kWritten)), {kWritten}, S_OK},
      {"4 bytes, a second older", Certificate4(static_cast<uint32_t>(kWritten - 1)), {kWritten}, 26},
      {"4 bytes past 2038 read unsigned", Certificate4(after2038), {after2038}, S_OK},
      {"8 bytes of the largest time", Certificate8(std::numeric_limits<int64_t>::max()), {kWritten}, S_OK},
      {"8 bytes of the smallest time", Certificate8(std::numeric_limits<int64_t>::min()), {kWritten}, 26},
      {"other length: time 0", std::string("\x01\x02\x03\x04\x05", 5), {kWritten}, 26},
      {"no .kovex entry passes", Certificate8(0), {}, S_OK},
  };
  for (const Case& c : cases) {
    ZEMKovexParser parser;
    ZEMTestFolder folder;
    std::vector<ZEMTestEntry> entries;
    for (int64_t time : c.times) entries.push_back({"doc" + std::to_string(time) + ".kovex", "<K/>", time});
    entries.push_back({"Manifest.xml", "<M/>", kWritten + 1000000});
    entries.push_back({INTEGRITY_CERTIFICAT_S.Utf8(), c.certificate, kWritten});
    ZEMLoadTestArchive(folder, entries);
    EXPECT_EQ(parser.CheckIntegrityCertificat(), c.status) << c.what;
    ZEMKovexParsingTestPeer peer(parser);
    EXPECT_TRUE(peer.IntegrityChecked()) << c.what;
    EXPECT_EQ(peer.IntegrityCertified(), c.status == S_OK) << c.what;
  }
}

// 9 and 13 bytes: time plus offset, read as UTC and shifted to local time; the separator is never read.
TEST_F(IntegrityCertificate, ShiftedFormsUnderAnExplicitTimeZone) {
  ZEMScopedEnvironment est("TZ", "EST5");
  struct Case {
    const char* what;
    std::string certificate;
    HRESULT status;
  };
  const uint32_t base32 = static_cast<uint32_t>(kWritten - kEstShift);
  const Case cases[] = {
      {"9 bytes, shifted onto the entry", Certificate9(base32 - 50, '\xFF', 50), S_OK},
      {"9 bytes, shifted a second short", Certificate9(base32 - 51, '\x00', 50), 26},
      {"9 bytes, negative offset", Certificate9(base32 + 7, '|', -7), S_OK},
      {"13 bytes, shifted onto the entry", Certificate13(kWritten - kEstShift + 10, '\x7F', -10), S_OK},
      {"13 bytes, shifted a second short", Certificate13(kWritten - kEstShift + 10, '\x7F', -11), 26},
      {"13 bytes, largest time plus offset", Certificate13(std::numeric_limits<int64_t>::max(), 0, 100), S_OK},
      {"13 bytes, smallest time minus offset", Certificate13(std::numeric_limits<int64_t>::min(), 0, -100), 26},
  };
  for (const Case& c : cases) {
    ZEMKovexParser parser;
    ZEMTestFolder folder;
    ZEMLoadTestArchive(folder, {{"doc.kovex", "<K/>", kWritten}, {INTEGRITY_CERTIFICAT_S.Utf8(), c.certificate}});
    EXPECT_EQ(parser.CheckIntegrityCertificat(), c.status) << c.what;
  }
}

// Under UTC the shift is nothing: a 13-byte certificate compares as its time plus offset.
TEST_F(IntegrityCertificate, ShiftIsNothingUnderUtc) {
  EXPECT_EQ(Check({kWritten}, Certificate13(kWritten - 5, 0, 5)), S_OK);
  ZEMKovexParser again;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"doc.kovex", "<K/>", kWritten},
                              {INTEGRITY_CERTIFICAT_S.Utf8(), Certificate13(kWritten - 5, 0, 4)}});
  EXPECT_EQ(again.CheckIntegrityCertificat(), 26);
}

// East of UTC the shift goes back: a 13-byte certificate of the entry's own time fails there.
TEST_F(IntegrityCertificate, ShiftGoesBackEastOfUtc) {
  ZEMScopedEnvironment japan("TZ", "JST-9");
  EXPECT_EQ(Check({kWritten}, Certificate13(kWritten, 0, 0)), 26);
  ZEMKovexParser unshifted;
  ZEMTestFolder folder;
  ZEMLoadTestArchive(folder, {{"doc.kovex", "<K/>", kWritten}, {INTEGRITY_CERTIFICAT_S.Utf8(), Certificate8(kWritten)}});
  EXPECT_EQ(unshifted.CheckIntegrityCertificat(), S_OK);
}

// Without certificate the time is 0: every stamped Kovex document fails.
TEST_F(IntegrityCertificate, AbsentCertificateFails) {
  LoadDocuments({kWritten}, nullptr);
  EXPECT_EQ(_Parser.CheckIntegrityCertificat(), 26);
  EXPECT_FALSE(ZEMKovexParsingTestPeer(_Parser).IntegrityCertified());
}

// Switched off, the check passes whatever the archive holds and traces only its name.
TEST_F(IntegrityCertificate, SwitchedOff) {
  LoadDocuments({kWritten}, nullptr);
  ZEMKovexParser::SetIntegrityCheckEnabled(false);
  EXPECT_EQ(_Parser.CheckIntegrityCertificat(), S_OK);
  ZEMKovexParsingTestPeer peer(_Parser);
  EXPECT_TRUE(peer.IntegrityChecked());
  EXPECT_TRUE(peer.IntegrityCertified());
  EXPECT_EQ(_Lines, std::vector<std::string>{"CheckIntegrityCertificat"});
}

// Four lines per Kovex entry compared, none for other entries, nothing after the first failure.
TEST_F(IntegrityCertificate, TracesUpToTheFirstFailure) {
  EXPECT_EQ(Check({kWritten, kWritten + 100, kWritten + 200}, Certificate8(kWritten)), 26);
  ASSERT_EQ(_Lines.size(), 9u);
  EXPECT_EQ(_Lines[0], "CheckIntegrityCertificat");
  EXPECT_EQ(_Lines[1], "Time computed from Integrity Certificate");
  EXPECT_EQ(_Lines[2], "Tue Nov 14 22:13:20 2023");
  EXPECT_EQ(_Lines[3], "Time retrieved from ZIP");
  EXPECT_EQ(_Lines[4], "Tue Nov 14 22:13:20 2023");
  EXPECT_EQ(_Lines[7], "Time retrieved from ZIP");
  EXPECT_EQ(_Lines[8], "Tue Nov 14 22:15:00 2023");
}

// A time the C runtime cannot write gives no line, and nothing breaks.
TEST_F(IntegrityCertificate, UnwritableTimeGivesNoLine) {
  EXPECT_EQ(Check({kWritten}, Certificate8(std::numeric_limits<int64_t>::max())), S_OK);
  EXPECT_EQ(_Lines, (std::vector<std::string>{"CheckIntegrityCertificat", "Time computed from Integrity Certificate",
                                              "Time retrieved from ZIP", "Tue Nov 14 22:13:20 2023"}));
}

// A later direct call runs the check again on what the manager now holds.
TEST_F(IntegrityCertificate, RunsAgainWhenCalledAgain) {
  EXPECT_EQ(Check({kWritten}, Certificate8(kWritten - 2)), 26);
  ZEMTestFolder other;
  ZEMLoadTestArchive(other, {{"doc.kovex", "<K/>", kWritten}, {INTEGRITY_CERTIFICAT_S.Utf8(), Certificate8(kWritten)}});
  EXPECT_EQ(_Parser.CheckIntegrityCertificat(), S_OK);
  EXPECT_TRUE(ZEMKovexParsingTestPeer(_Parser).IntegrityCertified());
}
