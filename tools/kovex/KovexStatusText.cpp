// The tool's lines about failures, on the standard error, one a failure.
#include "KovexStatusText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZEMKovexParser.h"

// These functions turn a status and an optional detail into one line on the standard error.
// KovexPrintError strips a repeated file name from the detail, lets KovexStatusCause join it with
// the status words, and hands the result to KovexPrintFailure, which does the writing.
std::string KovexStatusHex(HRESULT status) {
  char text[16];
  // The casts make a negative status unsigned, as %X expects. Prefix, eight digits and terminator
  // take 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(status)));
  return text;
}

std::string KovexStatusWords(HRESULT status) {
  if (std::strcmp(ZEMStatusName(status), "unknown status") == 0) return "status " + KovexStatusHex(status);
  return ZEMStatusText(status);
}

bool KovexOpenSucceeded(HRESULT status) {
  // The list is explicit because SUCCEEDED would also let through other success codes, such as
  // S_FALSE.
  return status == S_OK || status == ZEM_S_NEWER_MINOR_VERSION || status == ZEM_S_INTEGRITY_FAILED;
}

void KovexPrintFailure(const std::string& file, const std::string& operation, const std::string& detail) {
  // Output already printed is flushed first, so it appears ahead of the error when both streams
  // share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "kovex: %s: %s failed: %s\n", file.c_str(), operation.c_str(), detail.c_str());
}

namespace {
// The detail without a leading "FILE: " when it names the file the line is about already.
std::string WithoutFile(const std::string& file, const std::string& detail) {
  std::vector<std::string> names = {file};
  // The detail may name the file by its resolved path, so both spellings are tried. A path that
  // does not resolve gives null, and only the given spelling is used.
  if (char* resolved = ::realpath(file.c_str(), nullptr)) {
    names.emplace_back(resolved);
    std::free(resolved);
  }
  for (const std::string& name : names)
    if (detail.size() > name.size() + 2 && detail.compare(0, name.size() + 2, name + ": ") == 0)
      return detail.substr(name.size() + 2);
  return detail;
}
}  // namespace

void KovexPrintError(const std::string& file, const std::string& operation, HRESULT status,
                     const std::string& detail) {
  KovexPrintFailure(file, operation, KovexStatusCause(status, WithoutFile(file, detail)));
}

std::string KovexStatusCause(HRESULT status, const std::string& detail) {
  if (detail.empty()) return KovexStatusWords(status);
  return status == E_FAIL ? detail : KovexStatusWords(status) + ": " + detail;
}

std::string KovexFailureDetail(const ZEMKovexParser& parser) {
  ZEMUnicodeString detail;
  static_cast<void>(parser.GetFailureDetail(detail));
  return detail.Utf8();
}

std::string KovexSystemError(int error) { return std::strerror(error); }

void KovexPrintWarning(const std::string& file, const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "kovex: %s: warning: %s\n", file.c_str(), text.c_str());
}
