/*
 * Keeps UTF-8 bytes together with a cached count of their characters, and translates between
 * character positions and byte offsets around the std::string operations. Whatever changes the
 * bytes must also update the count, since the offset shortcuts and range checks rely on it. The
 * number readers share one path: check the format, skip blanks, parse, and write the target only
 * on success.
 */
#include "ZEMUnicodeString.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Bytes after the first of a multi-byte character have the top bits 10, which the mask 0xC0
// isolates.
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts the bytes that begin a character: "é" is C3 A9, and only C3 counts.
int CountChars(const std::string& text) {
  int count = 0;
  for (unsigned char c : text) count += IsContinuationByte(c) ? 0 : 1;
  return count;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips the blanks a formatted scan skips; null when only blanks remain.
const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  // When nothing but blanks is left this is end itself, which the callers test for to answer -1.
  return p;
}

// Magnitude of an optionally signed decimal integer, as a scan reads it.
// Answers false when no digit follows, or when the magnitude exceeds limit.
bool ReadMagnitude(const char* p, const char* end, bool& negative, unsigned long long limit,
                   unsigned long long& magnitude) {
  negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  if (p == end || *p < '0' || *p > '9') return false;
  magnitude = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so a long run of digits stops before it can overflow: with limits
    // of at most 32 bits, ten times the limit plus 9 still fits in 64 bits.
    if (magnitude > limit) return false;
  }
  return true;
}

// Made on first use and kept, since the decimal separator must be a point whatever locale the
// process has set. It is null if the system cannot create it, and the double reader then answers
// 0.
locale_t CLocale() {
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsFormat(const char* format, std::initializer_list<const char*> accepted) {
  if (!format) return false;
  for (const char* a : accepted)
    if (std::strcmp(format, a) == 0) return true;
  return false;
}

}  // namespace

ZEMUnicodeString::ZEMUnicodeString(const char* utf8) : _Text(utf8 ? utf8 : "") { Recount(); }
// Bytes are taken by count, so the text may contain NUL; a null pointer gives the empty text
// whatever the count.
ZEMUnicodeString::ZEMUnicodeString(const char* utf8, size_t bytes)
    : _Text(utf8 ? std::string(utf8, bytes) : std::string()) {
  Recount();
}
ZEMUnicodeString::ZEMUnicodeString(std::string_view utf8) : _Text(utf8) { Recount(); }
ZEMUnicodeString::ZEMUnicodeString(std::string&& utf8) : _Text(std::move(utf8)) { Recount(); }

ZEMUnicodeString& ZEMUnicodeString::operator=(const char* utf8) {
  _Text = utf8 ? utf8 : "";
  Recount();
  return *this;
}

const ZEMUnicodeString& ZEMUnicodeString::Empty() {
  static const ZEMUnicodeString empty;
  return empty;
}

void ZEMUnicodeString::Recount() { _Chars = CountChars(_Text); }

// Equal counts mean one byte per character, so index and offset agree and no scan is needed.
// Otherwise it walks to the byte that begins the character: in "aéb" index 2 gives offset 3, and
// index 3, the end, gives 4. The shortcut does not clip, so callers keep charIndex within the
// character count.
size_t ZEMUnicodeString::ByteOffset(int charIndex) const {
  if (charIndex <= 0) return 0;
  if (static_cast<size_t>(_Chars) == _Text.size()) return static_cast<size_t>(charIndex);
  size_t i = 0;
  int seen = 0;
  for (; i < _Text.size(); ++i) {
    if (!IsContinuationByte(static_cast<unsigned char>(_Text[i]))) {
      if (seen == charIndex) return i;
      ++seen;
    }
  }
  return _Text.size();
}

// The inverse of ByteOffset: counts the characters that begin before the offset, so offset 3 in
// "aéb" gives 2.
int ZEMUnicodeString::CharIndex(size_t byteOffset) const {
  if (static_cast<size_t>(_Chars) == _Text.size()) return static_cast<int>(byteOffset);
  int index = 0;
  for (size_t i = 0; i < byteOffset && i < _Text.size(); ++i)
    index += IsContinuationByte(static_cast<unsigned char>(_Text[i])) ? 0 : 1;
  return index;
}

int ZEMUnicodeString::SearchSubString(const ZEMUnicodeString& text, int start, int mode) const {
  if (text._Text.empty()) return -1;
  if (start < 0) start = 0;
  size_t found;
  // rfind takes the last match beginning at or before the offset: in "abab", "ab" sought backward
  // from 1 is found at 0, and from 2 at 2. A start past the end searches the whole text. Any other
  // mode searches forward.
  if (mode == SearchBackward) {
    found = _Text.rfind(text._Text, start >= _Chars ? std::string::npos : ByteOffset(start));
  } else {
    if (start >= _Chars) return -1;
    found = _Text.find(text._Text, ByteOffset(start));
  }
  return found == std::string::npos ? -1 : CharIndex(found);
}

ZEMUnicodeString ZEMUnicodeString::SubString(int start, int length) const {
  // Clip [start, start + length) to [0, _Chars) in 64 bits, so that no
  // argument pair overflows.
  long long first = start < 0 ? 0 : start;
  // The end is measured from the start as given, not as clipped: start -2 with length 5 gives the
  // characters 0 to 2. A negative length ends before it starts and yields the empty text.
  long long last = static_cast<long long>(start) + length;
  if (last > _Chars) last = _Chars;
  if (last <= first) return ZEMUnicodeString();
  size_t from = ByteOffset(static_cast<int>(first));
  size_t to = ByteOffset(static_cast<int>(last));
  return ZEMUnicodeString(std::string_view(_Text).substr(from, to - from));
}

int ZEMUnicodeString::ReplaceSubString(const ZEMUnicodeString& from, const ZEMUnicodeString& to) {
  if (from._Text.empty()) return 0;
  size_t pos = _Text.find(from._Text);
  if (pos == std::string::npos) return 0;
  std::string result;
  result.reserve(_Text.size());
  size_t last = 0;
  int count = 0;
  // The search resumes behind each match in the old text, so inserted text is never searched
  // again: "aa" to "b" turns "aaa" into "ba" with one replacement. As the result is built apart,
  // from and to may be this very string.
  for (; pos != std::string::npos; pos = _Text.find(from._Text, last)) {
    result.append(_Text, last, pos - last);
    result.append(to._Text);
    last = pos + from._Text.size();
    ++count;
  }
  result.append(_Text, last, std::string::npos);
  _Text = std::move(result);
  Recount();
  return count;
}

int ZEMUnicodeString::ConvertToNum(int* target, const char* format) const {
  if (!target || !IsFormat(format, {"%d", "%i"})) return 0;
  const char* end = _Text.data() + _Text.size();
  const char* p = SkipBlanks(_Text.data(), end);
  if (p == end) return -1;
  bool negative;
  unsigned long long magnitude;
  // The limit is one above INT_MAX so that "-2147483648" can be read; the next test refuses that
  // magnitude without a minus sign.
  if (!ReadMagnitude(p, end, negative, static_cast<unsigned long long>(INT_MAX) + 1, magnitude))
    return 0;
  if (!negative && magnitude > static_cast<unsigned long long>(INT_MAX)) return 0;
  *target = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
  return 1;
}

int ZEMUnicodeString::ConvertToNum(unsigned int* target, const char* format) const {
  if (!target || !IsFormat(format, {"%u"})) return 0;
  const char* end = _Text.data() + _Text.size();
  const char* p = SkipBlanks(_Text.data(), end);
  if (p == end) return -1;
  bool negative;
  unsigned long long magnitude;
  // The range is checked before the sign is applied: "-1" has magnitude 1 and becomes 4294967295,
  // while "-4294967296" is refused.
  if (!ReadMagnitude(p, end, negative, UINT_MAX, magnitude)) return 0;
  // As in a C scan, a minus sign negates modulo 2^32.
  *target = negative ? static_cast<unsigned int>(0u - static_cast<unsigned int>(magnitude))
                     : static_cast<unsigned int>(magnitude);
  return 1;
}

int ZEMUnicodeString::ConvertToNum(double* target, const char* format) const {
  if (!target || !IsFormat(format, {"%le", "%lf", "%lg", "%e", "%f", "%g"})) return 0;
  const char* end = _Text.data() + _Text.size();
  const char* p = SkipBlanks(_Text.data(), end);
  if (p == end) return -1;
  locale_t c = CLocale();
  if (!c) return 0;
  // The text is NUL-terminated, so strtod reads it in place: the same
  // decimal, hexadecimal, infinity and NaN forms and the same rounding as
  // a scan in the "C" locale.
  char* stop = nullptr;
  double value = strtod_l(p, &stop, c);
  // strtod_l leaves stop at the start when it finds no number.
  if (stop == p) return 0;
  // A scan refuses "0x" without hexadecimal digits, where strtod reads the "0".
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (stop == digits + 1 && (digits[1] == 'x' || digits[1] == 'X')) return 0;
  *target = value;
  return 1;
}

unsigned int ZEMUnicodeString::ComputeHashKey() const {
  uint32_t hash = 2166136261u;
  // Read as unsigned char, so bytes from 0x80 up are not sign-extended before the XOR. The product
  // wraps modulo 2^32, and the empty text yields the starting value.
  for (unsigned char c : _Text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

ZEMUnicodeString& ZEMUnicodeString::Append(const ZEMUnicodeString& other) {
  _Text += other._Text;
  // The counts simply add up, as each byte counts the same wherever it stands, so no rescan is
  // needed. Appending a text to itself doubles both.
  _Chars += other._Chars;
  return *this;
}

ZEMUnicodeString operator+(const ZEMUnicodeString& a, const ZEMUnicodeString& b) {
  ZEMUnicodeString result(a);
  result.Append(b);
  return result;
}
