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

// Parses an XML text (UTF-8, UTF-16 or UTF-32, detected from its start)
// into a tree. On S_OK, root is the document element, owned by the caller,
// who deletes it. A text that is not one well-formed document gives
// ZEM_E_XML_MALFORMED and no tree; error, when given, receives a one-line
// description with the byte offset.
HRESULT ZEMLightXmlParse(const void* data, size_t size, ZEMLightXmlElementItf*& root,
                         std::string* error = nullptr);
