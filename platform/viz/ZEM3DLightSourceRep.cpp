#include "ZEM3DLightSourceRep.h"

ZEM3DLightSourceRep::ZEM3DLightSourceRep() = default;

void ZEM3DLightSourceRep::SetColor(float red, float green, float blue) {
  _Color[0] = red;
  _Color[1] = green;
  _Color[2] = blue;
}
void ZEM3DLightSourceRep::GetColor(float& red, float& green, float& blue) const {
  red = _Color[0];
  green = _Color[1];
  blue = _Color[2];
}
void ZEM3DLightSourceRep::SetDirection(float x, float y, float z) {
  _Direction[0] = x;
  _Direction[1] = y;
  _Direction[2] = z;
}
void ZEM3DLightSourceRep::GetDirection(float& x, float& y, float& z) const {
  x = _Direction[0];
  y = _Direction[1];
  z = _Direction[2];
}
void ZEM3DLightSourceRep::SetPosition(float x, float y, float z) {
  _Position[0] = x;
  _Position[1] = y;
  _Position[2] = z;
}
void ZEM3DLightSourceRep::GetPosition(float& x, float& y, float& z) const {
  x = _Position[0];
  y = _Position[1];
  z = _Position[2];
}

const ZEMMetaObject* ZEM3DLightSourceRep::MetaObject() {
  static const ZEMMetaObject* meta = fct_RetrieveMetaObject("ZEM3DLightSourceRep", ZEMClassImplementation,
                                                            ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMViz",
                                                            sizeof(ZEM3DLightSourceRep));
  return meta;
}
const ZEMMetaObject* ZEM3DLightSourceRep::GetMetaObject() const { return MetaObject(); }
