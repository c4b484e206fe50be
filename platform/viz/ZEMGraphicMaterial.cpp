/*
 * Keeps a surface's colour within 0 to 1 and shares its texture image by reference count; the
 * destructor passes null through the setter to give the held reference back.
 */
#include "ZEMGraphicMaterial.h"

#include <cmath>

#include "ZEMPixelImage.h"

ZEMGraphicMaterial* ZEMGraphicMaterial::Create() { return new ZEMGraphicMaterial(); }

ZEMGraphicMaterial::~ZEMGraphicMaterial() { SetTextureImage(nullptr); }

const ZEMMetaObject* ZEMGraphicMaterial::MetaObject() {
  static const ZEMMetaObject* meta = fct_RetrieveMetaObject(ClassName(), 1, ZEMBaseUnknown::MetaObject(), "ZEMNull",
                                                            "ZEMViz", sizeof(ZEMGraphicMaterial));
  return meta;
}
const ZEMMetaObject* ZEMGraphicMaterial::GetMetaObject() const { return MetaObject(); }

// NaN reads as 0 so that a material never carries a colour that cannot be drawn.
double ZEMGraphicMaterial::Clamp(double value) {
  // Written as a negation because every ordered comparison with NaN is false; testing value <= 0.0
  // would let NaN reach the return below.
  if (!(value > 0.0)) return 0.0;
  return value > 1.0 ? 1.0 : value;
}

void ZEMGraphicMaterial::SetColor(double red, double green, double blue, double alpha) {
  _Color[0] = Clamp(red);
  _Color[1] = Clamp(green);
  _Color[2] = Clamp(blue);
  _Color[3] = Clamp(alpha);
}

void ZEMGraphicMaterial::GetColor(double& red, double& green, double& blue, double& alpha) const {
  red = _Color[0];
  green = _Color[1];
  blue = _Color[2];
  alpha = _Color[3];
}

void ZEMGraphicMaterial::SetTextureImage(ZEMPixelImage* image) {
  // The new image is referenced first: if it is the one already held, releasing first could
  // destroy it.
  if (image) image->AddRef();
  if (_TextureImage) _TextureImage->Release();
  _TextureImage = image;
}
