// Typo suggestions, the range validator and the terminal's escaping.
#include "KovexCommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "KovexVerb.h"

namespace {
// Supplies the tool's command-line helpers: spelling suggestions, escaped terminal output and two
// numeric validators. KovexNearest ranks candidates by the edit distance computed here. Escape is
// the one place that decides which bytes are rewritten; KovexEscapeControls runs it over a text in
// memory, while KovexEscapeTerminalStreams installs stdio streams whose write callback runs it on
// the way to the descriptor. The state between two chunks is a single held byte in EscapingStream,
// so whoever ends a stream or text must put out a byte still held.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row is enough because the value up and to the left is saved here before it is
    // overwritten. A swap of two letters costs 2: "exprot" is at distance 2 from "export".
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Escapes as the bytes pass; a C1 control is a two-byte UTF-8 sequence
// (0xC2 0x80..0x9F) that may be split between two writes.
struct EscapingStream {
  int fd;
  bool pendingC2 = false;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Escape(EscapingStream& stream, const char* data, size_t size, std::string& out) {
  char hex[16];
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    // The byte held from before is settled first. C2 9B becomes the text \xC2\x9B, while C2 A9, a
    // printable character, gets its C2 back and passes unchanged.
    if (stream.pendingC2) {
      stream.pendingC2 = false;
      if (c >= 0x80 && c <= 0x9F) {
        std::snprintf(hex, sizeof hex, "\\xC2\\x%02X", c);
        out += hex;
        continue;
      }
      out += '\xC2';
    }
    if (c == 0xC2) {
      stream.pendingC2 = true;
    } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
}

ssize_t WriteEscaped(void* cookie, const char* data, size_t size) {
  EscapingStream& stream = *static_cast<EscapingStream*>(cookie);
  std::string out;
  Escape(stream, data, size, out);
  // On success the count is that of the bytes taken in, not of the longer escaped text, because
  // the stdio layer compares it with what it handed over.
  return WriteAll(stream.fd, out.data(), out.size()) ? static_cast<ssize_t>(size) : -1;
}

int CloseEscaped(void* cookie) {
  EscapingStream* stream = static_cast<EscapingStream*>(cookie);
  // A lone C2 at the very end has no second byte to settle it, so it is put out as it came.
  if (stream->pendingC2) WriteAll(stream->fd, "\xC2", 1);
  stream->pendingC2 = false;
  return 0;
}

// The streams live as long as the process: the standard streams are never closed before it ends.
FILE* EscapingFile(EscapingStream& stream, int buffering) {
  cookie_io_functions_t functions{};
  functions.write = WriteEscaped;
  functions.close = CloseEscaped;
  FILE* file = fopencookie(&stream, "w", functions);
  if (file) setvbuf(file, nullptr, buffering, 0);
  return file;
}
}  // namespace

std::string KovexNearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDistance = std::string::npos;
  std::vector<std::string> prefixed;
  for (const std::string& candidate : candidates) {
    // An empty word is a prefix of everything and is therefore left out of the prefix count.
    if (!word.empty() && candidate.compare(0, word.size(), word) == 0) prefixed.push_back(candidate);
    size_t distance = EditDistance(word, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  if (prefixed.size() == 1) return prefixed.front();
  // Up to 2 edits are allowed, or a third of the word's length when that is more: 9 letters allow
  // 3. The distance must also stay below the word's length, so a two-letter word allows 1 edit and
  // an empty word finds nothing.
  size_t allowed = std::max<size_t>(2, word.size() / 3);
  return bestDistance <= allowed && bestDistance < word.size() ? best : "";
}

std::string KovexEscapeControls(const std::string& text) {
  // The descriptor is a dummy; Escape appends to a string and does not touch it.
  EscapingStream stream{-1};
  std::string out;
  Escape(stream, text.data(), text.size(), out);
  if (stream.pendingC2) out += '\xC2';
  return out;
}

void KovexEscapeTerminalStreams() {
  static EscapingStream output{STDOUT_FILENO}, error{STDERR_FILENO};
  if (::isatty(STDOUT_FILENO)) {
    // Text still buffered in the old stream goes out before the replacement, or it would appear
    // after later output.
    std::fflush(stdout);
    if (FILE* file = EscapingFile(output, _IOLBF)) stdout = file;
  }
  if (::isatty(STDERR_FILENO)) {
    std::fflush(stderr);
    if (FILE* file = EscapingFile(error, _IONBF)) stderr = file;
  }
}

const CLI::Validator& KovexAtLeastOne() {
  static const CLI::Validator validator(
      [](std::string& text) -> std::string {
        long long value = 0;
        // In a CLI11 validator an empty result means accepted; other text is the error shown to
        // the user.
        if (CLI::detail::lexical_cast(text, value) && value >= 1) return "";
        return text + " is not allowed: give a whole number of 1 or more";
      },
      "NUMBER>=1");
  return validator;
}

const CLI::Validator& KovexAboveZero() {
  static const CLI::Validator validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) && value > 0) return "";
        return text + " is not allowed: give a number above 0";
      },
      "NUMBER>0");
  return validator;
}
