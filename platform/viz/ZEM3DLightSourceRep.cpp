/*
 * Moves a light's colour, direction and position between separate floats and three-element member
 * arrays through one pair of helpers, and retrieves the class's metadata on first request. Values
 * are stored as given: a direction is not normalised and a colour is not clamped.
 */
#include "ZEM3DLightSourceRep.h"

namespace {

// The three numbers of a colour, a direction or a position, in and out.
void Store(float (&triple)[3], float a, float b, float c) {
  triple[0] = a;
  triple[1] = b;
  triple[2] = c;
}

// The reference to exactly three floats makes an array of another length a compile error, which a
// pointer parameter would accept.
void Load(const float (&triple)[3], float& a, float& b, float& c) {
  a = triple[0];
  b = triple[1];
  c = triple[2];
}

}  // namespace

ZEM3DLightSourceRep::ZEM3DLightSourceRep() = default;

void ZEM3DLightSourceRep::SetColor(float red, float green, float blue) { Store(_Color, red, green, blue); }
void ZEM3DLightSourceRep::GetColor(float& red, float& green, float& blue) const { Load(_Color, red, green, blue); }
void ZEM3DLightSourceRep::SetDirection(float x, float y, float z) { Store(_Direction, x, y, z); }
void ZEM3DLightSourceRep::GetDirection(float& x, float& y, float& z) const { Load(_Direction, x, y, z); }
void ZEM3DLightSourceRep::SetPosition(float x, float y, float z) { Store(_Position, x, y, z); }
void ZEM3DLightSourceRep::GetPosition(float& x, float& y, float& z) const { Load(_Position, x, y, z); }

const ZEMMetaObject* ZEM3DLightSourceRep::MetaObject() {
  // A function-local static is initialised once, even when threads make the first call together.
  static const ZEMMetaObject* meta = fct_RetrieveMetaObject("ZEM3DLightSourceRep", ZEMClassImplementation,
                                                            ZEMBaseUnknown::MetaObject(), "ZEMNull", "ZEMViz",
                                                            sizeof(ZEM3DLightSourceRep));
  return meta;
}
const ZEMMetaObject* ZEM3DLightSourceRep::GetMetaObject() const { return MetaObject(); }
