// ZEMKovexDefaultSessionPropertiesImpl: the object of the session-properties
// late type. It holds nothing; its interfaces come from its extensions.
#pragma once

#include "ZEMBaseUnknown.h"

class ZEMKovexDefaultSessionPropertiesImpl : public ZEMBaseUnknown {
 public:
  ZEMKovexDefaultSessionPropertiesImpl() = default;
  ZEMKovexDefaultSessionPropertiesImpl(const ZEMKovexDefaultSessionPropertiesImpl&) = delete;
  ZEMKovexDefaultSessionPropertiesImpl& operator=(const ZEMKovexDefaultSessionPropertiesImpl&) = delete;

  const ZEMMetaObject* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* name) const override;
  static const ZEMMetaObject* MetaObject();

 protected:
  ~ZEMKovexDefaultSessionPropertiesImpl() override;
};
