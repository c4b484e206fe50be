/*
 * Defines the interface's identifier and registers its meta-object on the first call; later calls
 * return the pointer kept in the static.
 */
#include "ZEMICreateInstance.h"

const ZEMIID IID_ZEMICreateInstance = {0x5a454d01, 0x6b4f, 0x11d0, {0x8a, 0x2c, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01}};

const ZEMMetaObject* ZEMICreateInstance::MetaObject() {
  static const ZEMMetaObject* meta = fct_RetrieveInterfaceMetaObject(
      IID_ZEMICreateInstance, "ZEMICreateInstance", ZEMBaseUnknown::MetaObject(), "ZEMBase", sizeof(ZEMICreateInstance));
  return meta;
}
