// ZEMIKovexUnstream: the interface through which a component reads a Kovex
// element and applies or builds what it describes. Elements passed in stay
// the caller's; what an operation stores in an out-pointer carries one
// reference, owned by the caller.
#pragma once

#include "ZEMBaseUnknown.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMStatusNames.h"

extern const ZEMIID IID_ZEMIKovexUnstream;

// An operation a component does not provide answers ZEM_E_NOTIMPL.

class ZEMIKovexUnstream : public ZEMBaseUnknown {
 public:
  // Reads element and applies it. target: an object to read into, when the
  // component reads into one; result: where the component may store an
  // object it builds (components that build nothing leave it as it is).
  virtual HRESULT Unstream(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target, ZEMBaseUnknown** result) = 0;
  // Reads element into an existing object.
  virtual HRESULT UnstreamInto(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target) = 0;
  // Reads a technological representation element into a new object.
  virtual HRESULT UnstreamTechnoRep(ZEMLightXmlElementItf* element, ZEMBaseUnknown** representation) = 0;

  static const ZEMMetaObject* MetaObject();
};
