/*
 * Decodes the references in one XML text, appending the result to the caller's string. The entry
 * point at the end copies plain runs unchanged and hands the name between "&" and ";" to
 * DecodeReference. That function appends a predefined entity's character, or has a numeric
 * reference parsed, range-checked and written as UTF-8. Failure travels back as false through each
 * level, and out then keeps whatever was appended before the fault.
 */
#include "ZEMXmlReferences.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The lead byte tells the sequence length and the others carry six bits each: U+20AC becomes E2 82
// AC. Surrogates are not tested here, so callers check with IsXmlChar first.
void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#65" or "#x41" (the text between "&" and ";"): the character, or false.
bool DecodeCharacterReference(const char* name, size_t length, uint32_t& c) {
  int base = 10;
  size_t i = 1;
  if (length > 1 && name[1] == 'x') {
    base = 16;
    i = 2;
  }
  // Refuses "#" and "#x", which have no digits.
  if (i == length) return false;
  c = 0;
  for (; i < length; ++i) {
    int digit = DigitValue(name[i], base);
    if (digit < 0) return false;
    c = c * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    // Checked after each digit, so c stays small enough that the next multiplication by 16 cannot
    // overflow 32 bits.
    if (c > 0x10FFFF) return false;
  }
  return IsXmlChar(c);
}

bool DecodeReference(const char* name, size_t length, std::string& out) {
  static const struct {
    const char* name;
    char value;
  } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  if (length > 0 && name[0] == '#') {
    uint32_t c;
    if (!DecodeCharacterReference(name, length, c)) return false;
    AppendUtf8(c, out);
    return true;
  }
  for (const auto& entity : kPredefined) {
    if (std::strlen(entity.name) == length && std::memcmp(entity.name, name, length) == 0) {
      out += entity.value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ZEMDecodeXmlReferences(const char* text, ZEMXmlTextKind kind, std::string& out) {
  for (const char* p = text; *p;) {
    const char* special = p + std::strcspn(p, kind == ZEMXmlTextKind::AttributeValue ? "&<" : "&");
    out.append(p, static_cast<size_t>(special - p));
    if (!*special) return true;
    if (*special == '<') return false;
    const char* name = special + 1;
    const char* semicolon = std::strchr(name, ';');
    if (!semicolon || !DecodeReference(name, static_cast<size_t>(semicolon - name), out)) return false;
    p = semicolon + 1;
  }
  return true;
}
