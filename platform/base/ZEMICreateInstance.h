// ZEMICreateInstance: the interface through which a late type makes its
// objects. The object CreateInstance stores carries one reference, owned by
// the caller, who releases it.
#pragma once

#include "ZEMBaseUnknown.h"

extern const ZEMIID IID_ZEMICreateInstance;

class ZEMICreateInstance : public ZEMBaseUnknown {
 public:
  // *object receives a new object of the late type (a ZEMBaseUnknown*).
  virtual HRESULT CreateInstance(void** object) = 0;

  static const ZEMMetaObject* MetaObject();
};
