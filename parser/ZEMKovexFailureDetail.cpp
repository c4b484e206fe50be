// The cause of the parser's last failure, kept for the host to show.
#include "ZEMKovexParser.h"

HRESULT ZEMKovexParser::GetFailureDetail(ZEMUnicodeString& detail) const {
  detail = _FailureDetail;
  return detail.IsEmpty() ? S_FALSE : S_OK;
}

HRESULT ZEMKovexParser::RecordFailureDetail(const ZEMUnicodeString& detail, HRESULT status) {
  _FailureDetail = detail;
  return status;
}

void ZEMKovexParser::RecordManagerFailure(const char* what) {
  std::string cause = _ImportManager ? _ImportManager->GetLastFailureDetail().Utf8() : "no import manager";
  if (cause.empty()) cause = "no cause known";
  _FailureDetail = ZEMUnicodeString(*what ? std::string(what) + ": " + cause : cause);
}
