// The integrity certificate check: no Kovex document of the archive may be
// newer than the time its certificate records. docs/integrity-certificate.md
// gives the certificate's layout and the time zone handling.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "ZEMKovexCertificateDecoding.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

namespace {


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

  ZEMKovexCertificateTime certificate;
  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  _ImportManager->GetEntryBuffer(INTEGRITY_CERTIFICAT_S, bytes, length);
  if (bytes) {
    certificate = ZEMKovexDecodeCertificate(bytes, length);
    std::free(bytes);
  }

  _IntegrityCertified = true;
  HRESULT result = S_OK;
  unsigned int count = _ImportManager->GetEntryCount();
  for (unsigned int index = 0; index < count; ++index) {
    ZEMUnicodeString name;
    _ImportManager->GetEntryName(index, name);
    if (name.SearchSubString(".kovex", 0, ZEMUnicodeString::SearchForward) < 0) continue;
    int64_t certified = certificate.Compared();
    // An entry whose time cannot be read stays just older than the certificate.
    int64_t entryTime = ZEMKovexSaturatingAdd(certified, -1);
    _ImportManager->GetEntryTime(index, entryTime);
    ZEMKovexImportToolsTraces.TraPutLN("Time computed from Integrity Certificate");
    TraceTime(certified);
    ZEMKovexImportToolsTraces.TraPutLN("Time retrieved from ZIP");
    TraceTime(entryTime);
    if (certified < entryTime) {
      _IntegrityCertified = false;
      result = ZEM_S_INTEGRITY_FAILED;
      break;
    }
  }
  return result;
}
