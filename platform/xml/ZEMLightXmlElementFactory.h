// Factory of empty elements and parser of XML texts into element trees.
#pragma once

#include <cstddef>
#include <string>

#include "ZEMLightXmlElementItf.h"
#include "ZEMStatusNames.h"

class ZEMLightXmlElementFactory {
 public:
  // A new, empty element (no tag, no children), owned by the caller.
  ZEMLightXmlElementItf* CreateElement();
};

// ZEMLightXmlParse answers ZEM_E_XML_MALFORMED (ZEMStatusNames.h) for a
// text that is not well-formed XML, and ZEM_E_XML_TOO_DEEP for elements
// nested deeper than the depth limit of its options.

struct ZEMLightXmlParseOptions {
  // Deepest element nesting accepted (the document element is level 1); 0
  // accepts any depth.
  size_t depthLimit = 0;
};

// Parses an XML text (UTF-8, UTF-16 or UTF-32, detected from its start)
// into a tree, after copying it. On S_OK, root is the document element, owned by the caller,
// who deletes it. A text that is not one well-formed document gives
// ZEM_E_XML_MALFORMED and no tree; error, when given, receives a one-line
// description with the byte offset.
HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root,
                         std::string* error = nullptr);

// Why a text is not well-formed XML, and where when the XML parser tells.
struct ZEMLightXmlError {
  std::string description;
  bool placed = false;   // whether offset, line and column are known
  bool offsetKnown = false;  // whether offset is known (line and column may not be yet)
  size_t offset = 0;     // bytes from the start of the text
  unsigned line = 0;     // from 1
  unsigned column = 0;   // from 1, in bytes from the line's start
};

// As above, with the cause in error (cleared on success).
HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root, ZEMLightXmlError& error);
HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root,
                         const ZEMLightXmlParseOptions& options, ZEMLightXmlError& error);

// As ZEMLightXmlParse, on a malloc block of size + 1 bytes (the last one is
// room for a terminator) that the call takes over, whatever its outcome: the
// text is read in place and the tree keeps the block for its texts, so no
// second copy of the document is made. The block is freed with the tree, or
// at once when no tree comes. The text is changed as it is read, so a
// failure gives the offset only (offsetKnown); a caller that can read the
// text again places it with ZEMLightXmlPlaceError.
HRESULT ZEMLightXmlParseOwned(unsigned char* bytes, size_t size, ZEMLightXmlElementItf*& root,
                              const ZEMLightXmlParseOptions& options, ZEMLightXmlError& error);

// Fills the place of error from a byte offset into the text data: line and
// column counted over the bytes before it (line ends: LF, CR LF or CR).
void ZEMLightXmlPlaceError(const void* data, size_t size, size_t offset, ZEMLightXmlError& error);
