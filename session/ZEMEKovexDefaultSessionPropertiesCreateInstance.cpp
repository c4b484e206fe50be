/*
 * Makes a fresh session-properties object on request, storing it only once the allocation has
 * succeeded, and answers the type queries from one meta-object that MetaObject fetches at its
 * first call.
 */
#include "ZEMEKovexDefaultSessionPropertiesCreateInstance.h"

#include <new>

#include "ZEMKovexDefaultSessionPropertiesImpl.h"

ZEMEKovexDefaultSessionPropertiesCreateInstance::~ZEMEKovexDefaultSessionPropertiesCreateInstance() = default;

HRESULT ZEMEKovexDefaultSessionPropertiesCreateInstance::CreateInstance(void** object) {
  if (!object) return E_INVALIDARG;
  // The pointer becomes a ZEMBaseUnknown* before it is stored as void*, so a caller must cast it
  // back to ZEMBaseUnknown* and not to the implementation class.
  ZEMBaseUnknown* created = new (std::nothrow) ZEMKovexDefaultSessionPropertiesImpl;
  if (!created) return E_OUTOFMEMORY;
  *object = created;
  return S_OK;
}

const ZEMMetaObject* ZEMEKovexDefaultSessionPropertiesCreateInstance::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveMetaObject("ZEMEKovexDefaultSessionPropertiesCreateInstance", 3, nullptr,
                             "ZEMKovexDefaultSessionPropertiesImpl", "ZEMKovexImportTools", 32);
  return meta;
}
const ZEMMetaObject* ZEMEKovexDefaultSessionPropertiesCreateInstance::GetMetaObject() const { return MetaObject(); }
const char* ZEMEKovexDefaultSessionPropertiesCreateInstance::IsA() const { return MetaObject()->IsA(); }
int ZEMEKovexDefaultSessionPropertiesCreateInstance::IsAKindOf(const char* name) const {
  return MetaObject()->IsAKindOf(name);
}
