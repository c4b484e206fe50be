// ZEMLightXmlElementItf: one element of a parsed XML document. Children are
// the element children only, in document order; attributes come in document
// order, namespace declarations ("xmlns:…") included.
#pragma once

#include "ZEMUnicodeString.h"

// Opaque position of a child or an attribute; null past the last one.
typedef void* ZEMXmlPosition;

class ZEMLightXmlElementItf {
 public:
  // Deletes the element's whole subtree, iteratively (any depth).
  virtual ~ZEMLightXmlElementItf() = default;
  // Makes this element (fresh, without children) a deep copy of source; the
  // copy stays valid after source's tree is deleted. Answers 0, -1 for null.
  virtual int CopyFrom(const ZEMLightXmlElementItf* source) = 0;
  virtual ZEMXmlPosition GetFirstChildPosition() const = 0;
  // The child at position, and position moved on (null after the last one).
  // A position that names no child gives null and leaves position null.
  virtual ZEMLightXmlElementItf* GetNextChild(ZEMXmlPosition& position) const = 0;
  // The tag as written, namespace prefix and ":" included. Borrowed.
  virtual const ZEMUnicodeString& GetTag() const = 0;
  virtual ZEMXmlPosition GetFirstAttributePosition() const = 0;
  // The name of the attribute at position (borrowed), position moved on.
  virtual const ZEMUnicodeString& GetNextAttribute(ZEMXmlPosition& position) const = 0;
  // The value of the named attribute, or the shared empty text when absent.
  virtual const ZEMUnicodeString& GetAttributeValue(const ZEMUnicodeString& name) const = 0;
  // The element's own text and CDATA content, concatenated, entities decoded.
  virtual const ZEMUnicodeString& GetValue() const = 0;

 protected:
  ZEMLightXmlElementItf() = default;
  ZEMLightXmlElementItf(const ZEMLightXmlElementItf&) = default;
  ZEMLightXmlElementItf& operator=(const ZEMLightXmlElementItf&) = default;
};
