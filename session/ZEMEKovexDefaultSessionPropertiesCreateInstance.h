// ZEMEKovexDefaultSessionPropertiesCreateInstance: the extension that gives
// the session-properties late type ZEMICreateInstance. The object stored by
// CreateInstance carries one reference, owned by the caller.
#pragma once

#include "ZEMBaseUnknown.h"

class ZEMEKovexDefaultSessionPropertiesCreateInstance : public ZEMBaseUnknown {
 public:
  ZEMEKovexDefaultSessionPropertiesCreateInstance() = default;
  ZEMEKovexDefaultSessionPropertiesCreateInstance(const ZEMEKovexDefaultSessionPropertiesCreateInstance&) = delete;
  ZEMEKovexDefaultSessionPropertiesCreateInstance& operator=(const ZEMEKovexDefaultSessionPropertiesCreateInstance&) =
      delete;

  // *object receives a new ZEMKovexDefaultSessionPropertiesImpl. S_OK;
  // E_INVALIDARG for a null object; E_OUTOFMEMORY when none could be made.
  HRESULT CreateInstance(void** object);

  const ZEMMetaObject* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* name) const override;
  static const ZEMMetaObject* MetaObject();

 protected:
  ~ZEMEKovexDefaultSessionPropertiesCreateInstance() override;
};
