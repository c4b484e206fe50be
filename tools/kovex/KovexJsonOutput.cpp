// A text read from a document may hold any bytes; the report must still print.
#include "KovexJsonOutput.h"

#include <cstdio>
#include <string>

#include "KovexStatusText.h"

namespace {

// The dump escapes C0 controls only; DEL and the C1 controls (U+0080 to
// U+009F, which some terminals obey) are escaped too. Outside strings a dump
// holds ASCII only, so every such byte is inside one.
std::string EscapeOtherControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    if (c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(text[++i]);
    } else {
      out += text[i];
      continue;
    }
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 15];
  }
  return out;
}

}  // namespace

void KovexPrintJson(const nlohmann::ordered_json& report) {
  std::string text = EscapeOtherControls(report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  std::printf("%s\n", text.c_str());
}

nlohmann::ordered_json KovexStatusJson(HRESULT status) {
  return {{"code", KovexStatusHex(status)}, {"name", ZEMStatusName(status)}, {"words", KovexStatusWords(status)}};
}
