// ZEMMetaClass: the meta-class of an interface object, the object that gives
// a late type one interface by forwarding to one of its extensions. Its
// creator owns it and keeps it for the life of its module.
#pragma once

#include "ZEMMetaObject.h"

class ZEMMetaClass : public ZEMMetaObject {
 public:
  // interfaceMeta: the interface's meta-object (the base of this class);
  // extensionMeta: the meta-class of the extension the objects forward to;
  // classKind: ZEMClassTie or ZEMClassTieLinked.
  ZEMMetaClass(const ZEMIID& iid, const char* interfaceName, const ZEMMetaObject* interfaceMeta,
               const ZEMMetaObject* extensionMeta, int classKind);

  const ZEMMetaObject* GetInterfaceMetaObject() const { return GetBase(); }
  const ZEMMetaObject* GetExtensionMetaClass() const { return _ExtensionMeta; }
  // True when the objects of this class are linked to their object, so
  // that a second query finds the first interface object again.
  bool IsLinked() const { return GetClassKind() == ZEMClassTieLinked; }

 private:
  const ZEMMetaObject* _ExtensionMeta;
};
