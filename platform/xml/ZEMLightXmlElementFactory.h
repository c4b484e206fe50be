// Factory of empty elements and parser of XML texts into element trees.
#pragma once

#include <cstddef>
#include <string>

#include "ZEMLightXmlElementItf.h"
#include "ZEMStatus.h"

class ZEMLightXmlElementFactory {
 public:
  // A new, empty element (no tag, no children), owned by the caller.
  ZEMLightXmlElementItf* CreateElement();
};

// Status of ZEMLightXmlParse for a text that is not well-formed XML.
#define ZEM_E_XML_MALFORMED ((HRESULT)0x80040201)
// Status of ZEMLightXmlParse for elements nested deeper than the depth limit.
#define ZEM_E_XML_TOO_DEEP ((HRESULT)0x80040202)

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
HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root,
                         const ZEMLightXmlParseOptions& options, std::string* error = nullptr);

// As ZEMLightXmlParse, on a malloc block of size + 1 bytes (the last one is
// room for a terminator) that the call takes over, whatever its outcome: the
// text is read in place and the tree keeps the block for its texts, so no
// second copy of the document is made. The block is freed with the tree, or
// at once when no tree comes.
HRESULT ZEMLightXmlParseOwned(unsigned char* bytes, size_t size, ZEMLightXmlElementItf*& root,
                              const ZEMLightXmlParseOptions& options = {}, std::string* error = nullptr);
