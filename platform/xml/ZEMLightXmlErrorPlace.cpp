// Line and column of a byte offset, for the messages that point into a text.
#include <algorithm>

#include "ZEMLightXmlElementFactory.h"

void ZEMLightXmlPlaceError(const void* data, size_t size, size_t offset, ZEMLightXmlError& error) {
  const unsigned char* text = static_cast<const unsigned char*>(data);
  size_t end = text ? std::min(offset, size) : 0;
  unsigned line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= size || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  error.placed = true;
  error.offset = offset;
  error.line = line;
  error.column = static_cast<unsigned>(end - lineStart + 1);
}
