// The times the integrity certificate check compares, for hosts that show
// them: the certificate's (decoded as docs/integrity-certificate.md says)
// and that of the newest Kovex document of the archive.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

uint64_t ReadLittleEndian(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

// The UTC calendar time read back as a local time; unchanged when the C runtime cannot.
int64_t UtcToLocalReading(int64_t time) {
  if (time < std::numeric_limits<time_t>::min() || time > std::numeric_limits<time_t>::max()) return time;
  time_t value = static_cast<time_t>(time);
  struct tm broken;
  if (!gmtime_r(&value, &broken)) return time;
  broken.tm_isdst = -1;
  time_t local = mktime(&broken);
  return local == static_cast<time_t>(-1) ? time : static_cast<int64_t>(local);
}

// The certificate time as the check compares it.
int64_t CertificateTime(const unsigned char* bytes, unsigned int length) {
  int timeSize = (length == 4 || length == 9) ? 4 : (length == 8 || length == 13) ? 8 : 0;
  int64_t time = timeSize ? static_cast<int64_t>(ReadLittleEndian(bytes, timeSize)) : 0;
  int64_t offset = 0;
  if (length == 9 || length == 13)
    offset = static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(bytes + timeSize + 1, 4)));
  time = SaturatingAdd(time, offset);
  return length > 8 ? UtcToLocalReading(time) : time;
}

}  // namespace

HRESULT ZEMKovexParser::GetIntegrityTimes(bool& hasCertificate, int64_t& certificateTime, bool& hasKovexEntry,
                                          int64_t& newestEntryTime) {
  hasCertificate = hasKovexEntry = false;
  certificateTime = newestEntryTime = 0;
  if (!_ImportManager) return E_FAIL;

  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  _ImportManager->GetEntryBuffer(INTEGRITY_CERTIFICAT_S, bytes, length);
  if (bytes) {
    hasCertificate = true;
    certificateTime = CertificateTime(bytes, length);
    std::free(bytes);
  }

  unsigned int count = _ImportManager->GetEntryCount();
  for (unsigned int index = 0; index < count; ++index) {
    ZEMUnicodeString name;
    _ImportManager->GetEntryName(index, name);
    if (name.SearchSubString(".kovex", 0, ZEMUnicodeString::SearchForward) < 0) continue;
    int64_t time = 0;
    if (FAILED(_ImportManager->GetEntryTime(index, time))) continue;
    if (!hasKovexEntry || time > newestEntryTime) newestEntryTime = time;
    hasKovexEntry = true;
  }
  return S_OK;
}
