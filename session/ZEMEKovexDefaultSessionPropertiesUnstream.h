// ZEMEKovexDefaultSessionPropertiesUnstream: the extension that gives the
// session-properties late type ZEMIKovexUnstream: Unstream applies a
// default-session-properties element to the selected viewer. The element
// stays the caller's; the lights made from it go to the viewer.
#pragma once

#include "ZEMExtIKovexUnstream.h"

class ZEMVizViewer;

class ZEMEKovexDefaultSessionPropertiesUnstream : public ZEMExtIKovexUnstream {
 public:
  ZEMEKovexDefaultSessionPropertiesUnstream() = default;
  ZEMEKovexDefaultSessionPropertiesUnstream(const ZEMEKovexDefaultSessionPropertiesUnstream&) = delete;
  ZEMEKovexDefaultSessionPropertiesUnstream& operator=(const ZEMEKovexDefaultSessionPropertiesUnstream&) = delete;

  // target is not used; result must not be null and is not written.
  // S_OK; S_FALSE when no viewer is selected; E_INVALIDARG for a null
  // element or result; E_FAIL for an element without children or with a
  // null child (settings met before it stay applied).
  HRESULT Unstream(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target, ZEMBaseUnknown** result) override;

  const ZEMMetaObject* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* name) const override;
  static const ZEMMetaObject* MetaObject();

 protected:
  ~ZEMEKovexDefaultSessionPropertiesUnstream() override;
};
