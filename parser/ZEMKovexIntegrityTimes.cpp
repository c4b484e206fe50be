// The times the integrity certificate check compares, for hosts that show
// them: the certificate's (decoded as docs/integrity-certificate.md says)
// and that of the newest Kovex document of the archive.
#include <cstdint>
#include <cstdlib>

#include "ZEMKovexCertificateDecoding.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexVocabulary.h"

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
    certificateTime = ZEMKovexDecodeCertificate(bytes, length).Compared();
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
