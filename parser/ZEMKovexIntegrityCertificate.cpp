// The integrity certificate check: no Kovex document of the archive may be
// newer than the time its certificate records. docs/integrity-certificate.md
// gives the certificate's layout and the time zone handling.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {

constexpr HRESULT kIntegrityFailed = 26;

struct Certificate {
  int64_t time = 0;        // seconds since 1970-01-01 UTC, offset included
  bool converted = false;  // compared after the UTC to local time shift
};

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

// 4 or 8 bytes of time; 9 or 13 bytes add a separator and a signed 32-bit
// offset and ask for the shift to local time, as does any other length above 8.
Certificate DecodeCertificate(const unsigned char* bytes, unsigned int length) {
  Certificate certificate;
  int timeSize = (length == 4 || length == 9) ? 4 : (length == 8 || length == 13) ? 8 : 0;
  int64_t time = 0;
  if (timeSize == 4) time = static_cast<int64_t>(ReadLittleEndian(bytes, 4));
  if (timeSize == 8) time = static_cast<int64_t>(ReadLittleEndian(bytes, 8));
  int64_t offset = 0;
  if (length == 9 || length == 13)
    offset = static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(bytes + timeSize + 1, 4)));
  certificate.time = SaturatingAdd(time, offset);
  certificate.converted = length > 8;
  return certificate;
}

// The UTC calendar time of the certificate read back as a local time; the
// time unchanged when the C runtime cannot break it down or build it again.
int64_t UtcToLocalReading(int64_t time) {
  if (time < std::numeric_limits<time_t>::min() || time > std::numeric_limits<time_t>::max()) return time;
  time_t value = static_cast<time_t>(time);
  struct tm broken;
  if (!gmtime_r(&value, &broken)) return time;
  broken.tm_isdst = -1;
  time_t local = mktime(&broken);
  if (local == static_cast<time_t>(-1)) return time;
  return static_cast<int64_t>(local);
}

// The ctime text of a time, without its line end; nothing for a time the C
// runtime cannot write.
void TraceTime(int64_t time) {
  if (time < std::numeric_limits<time_t>::min() || time > std::numeric_limits<time_t>::max()) return;
  time_t value = static_cast<time_t>(time);
  char text[64];
  if (!ctime_r(&value, text)) return;
  text[std::strcspn(text, "\n")] = '\0';
  ZEMKovexImportToolsTraces.TraPutLN(text);
}

}  // namespace

HRESULT ZEMKovexParser::CheckIntegrityCertificat() {
  ZEMKovexImportToolsTraces.TraPutLN("CheckIntegrityCertificat");
  if (!IsIntegrityCheckEnabled()) {
    _IntegrityCertified = true;
    _IntegrityChecked = true;
    return S_OK;
  }
  if (!_ImportManager) return E_FAIL;
  _IntegrityChecked = true;

  Certificate certificate;
  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  _ImportManager->GetEntryBuffer(INTEGRITY_CERTIFICAT_S, bytes, length);
  if (bytes) {
    certificate = DecodeCertificate(bytes, length);
    std::free(bytes);
  }

  _IntegrityCertified = true;
  HRESULT result = S_OK;
  unsigned int count = _ImportManager->GetEntryCount();
  for (unsigned int index = 0; index < count; ++index) {
    ZEMUnicodeString name;
    _ImportManager->GetEntryName(index, name);
    if (name.SearchSubString(".kovex", 0, ZEMUnicodeString::SearchForward) < 0) continue;
    int64_t certified = certificate.converted ? UtcToLocalReading(certificate.time) : certificate.time;
    // An entry whose time cannot be read stays just older than the certificate.
    int64_t entryTime = SaturatingAdd(certified, -1);
    _ImportManager->GetEntryTime(index, entryTime);
    ZEMKovexImportToolsTraces.TraPutLN("Time computed from Integrity Certificate");
    TraceTime(certified);
    ZEMKovexImportToolsTraces.TraPutLN("Time retrieved from ZIP");
    TraceTime(entryTime);
    if (certified < entryTime) {
      _IntegrityCertified = false;
      result = kIntegrityFailed;
      break;
    }
  }
  return result;
}
