/*
 * Reads the three components into local doubles and hands them out as floats only when all are
 * valid, so a bad blue leaves red and green untouched too.
 */
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexTranslatorNumbers.h"
#include "ZEMKovexVocabulary.h"

namespace {
// One colour component: a real in [0, 1].
bool ReadComponent(const ZEMLightXmlElementItf& color, const ZEMUnicodeString& name, double& value) {
  // May write value even when the range test then fails, so callers pass a local.
  return ZEMKovexReadReal(color.GetAttributeValue(name), value) && value >= 0.0 && value <= 1.0;
}
}  // namespace

HRESULT ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(const ZEMLightXmlElementItf* color, float& red,
                                                                float& green, float& blue) {
  if (!color) return E_INVALIDARG;
  double r = 0.0, g = 0.0, b = 0.0;
  if (!ReadComponent(*color, RED_S, r) || !ReadComponent(*color, GREEN_S, g) || !ReadComponent(*color, BLUE_S, b))
    return E_FAIL;
  red = static_cast<float>(r);
  green = static_cast<float>(g);
  blue = static_cast<float>(b);
  return S_OK;
}
