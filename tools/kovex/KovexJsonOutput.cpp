// A text read from a document may hold any bytes; the report must still print.
#include "KovexJsonOutput.h"

#include <cstdio>

#include "KovexStatusText.h"

void KovexPrintJson(const nlohmann::ordered_json& report) {
  std::string text = report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

nlohmann::ordered_json KovexStatusJson(HRESULT status) {
  return {{"code", KovexStatusHex(status)}, {"name", ZEMStatusName(status)}, {"words", KovexStatusWords(status)}};
}
