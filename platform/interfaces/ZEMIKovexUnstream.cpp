/*
 * Defines the interface's identifier and its meta object, which is retrieved on the first
 * MetaObject call and reused by later ones.
 */
#include "ZEMIKovexUnstream.h"

const ZEMIID IID_ZEMIKovexUnstream = {0x5a454d02, 0x6b4f, 0x11d0, {0x8a, 0x2c, 0x00, 0x01, 0x02, 0x03, 0x04, 0x02}};

const ZEMMetaObject* ZEMIKovexUnstream::MetaObject() {
  static const ZEMMetaObject* meta =
      fct_RetrieveInterfaceMetaObject(IID_ZEMIKovexUnstream, "ZEMIKovexUnstream", ZEMBaseUnknown::MetaObject(),
                                      "ZEMKovexInterfaces", sizeof(ZEMIKovexUnstream));
  return meta;
}
