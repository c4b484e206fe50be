/*
 * Builds an interface object's meta-class from two meta-objects; without an extension, its late
 * type name falls back to interfaceName.
 */
#include "ZEMMetaClass.h"

ZEMMetaClass::ZEMMetaClass(const ZEMIID& iid, const char* interfaceName, const ZEMMetaObject* interfaceMeta,
                           const ZEMMetaObject* extensionMeta, int classKind)
    : ZEMMetaObject(interfaceName, classKind, interfaceMeta, extensionMeta ? extensionMeta->GetLateTypeName() : "ZEMNull",
                    extensionMeta ? extensionMeta->GetModuleName() : "", 0),
      _ExtensionMeta(extensionMeta) {
  SetInterfaceId(iid);
}
