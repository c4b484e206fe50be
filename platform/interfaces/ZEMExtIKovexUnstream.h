// ZEMExtIKovexUnstream: adapter base of the extensions that implement
// ZEMIKovexUnstream. An extension overrides the operations it provides; the
// others answer ZEM_E_NOTIMPL and touch nothing. Ownership as in
// ZEMIKovexUnstream.h.
#pragma once

#include "ZEMIKovexUnstream.h"

class ZEMExtIKovexUnstream : public ZEMBaseUnknown {
 public:
  virtual HRESULT Unstream(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target, ZEMBaseUnknown** result);
  virtual HRESULT UnstreamInto(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target);
  virtual HRESULT UnstreamTechnoRep(ZEMLightXmlElementItf* element, ZEMBaseUnknown** representation);

  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();

 protected:
  ~ZEMExtIKovexUnstream() override = default;
};
