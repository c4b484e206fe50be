/*
 * Supplies default operations that refuse, leaving their arguments untouched, so an extension
 * overrides just what it supports.
 */
#include "ZEMExtIKovexUnstream.h"

HRESULT ZEMExtIKovexUnstream::Unstream(ZEMLightXmlElementItf*, ZEMBaseUnknown*, ZEMBaseUnknown**) {
  return ZEM_E_NOTIMPL;
}
HRESULT ZEMExtIKovexUnstream::UnstreamInto(ZEMLightXmlElementItf*, ZEMBaseUnknown*) { return ZEM_E_NOTIMPL; }
HRESULT ZEMExtIKovexUnstream::UnstreamTechnoRep(ZEMLightXmlElementItf*, ZEMBaseUnknown**) { return ZEM_E_NOTIMPL; }

const ZEMMetaObject* ZEMExtIKovexUnstream::MetaObject() {
  // Made on the first call and shared afterwards; a derived class that does not override
  // GetMetaObject reports this one.
  static const ZEMMetaObject* meta = fct_RetrieveMetaObject(
      "ZEMExtIKovexUnstream", ZEMClassImplementation, ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMKovexInterfaces",
      sizeof(ZEMExtIKovexUnstream));
  return meta;
}
const ZEMMetaObject* ZEMExtIKovexUnstream::GetMetaObject() const { return MetaObject(); }
