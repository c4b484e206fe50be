/*
 * Supplies the type identity of the session-properties object, whose type queries all go through
 * MetaObject.
 */
#include "ZEMKovexDefaultSessionPropertiesImpl.h"

ZEMKovexDefaultSessionPropertiesImpl::~ZEMKovexDefaultSessionPropertiesImpl() = default;

const ZEMMetaObject* ZEMKovexDefaultSessionPropertiesImpl::MetaObject() {
  // A function-local static is initialised once, at the first call, even when several threads
  // arrive together; later calls reuse the pointer.
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMKovexDefaultSessionPropertiesImpl", 1, ZEMBaseUnknown::MetaObject(), "ZEMNull",
                             "ZEMKovexImportTools", 32);
  return meta;
}
const ZEMMetaObject* ZEMKovexDefaultSessionPropertiesImpl::GetMetaObject() const { return MetaObject(); }
const char* ZEMKovexDefaultSessionPropertiesImpl::IsA() const { return MetaObject()->IsA(); }
int ZEMKovexDefaultSessionPropertiesImpl::IsAKindOf(const char* name) const { return MetaObject()->IsAKindOf(name); }
