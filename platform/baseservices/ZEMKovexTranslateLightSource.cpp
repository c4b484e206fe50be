/*
 * Builds a light-source representation from a light element in two stages. ReadKind, ReadIntensity
 * and ReadChildren first turn the element's attributes and children into plain local values, and
 * any bad one ends the translation. TranslateKovexLightSource then checks that the kind has the
 * vector it needs, and only after that allocates the object and copies the values in. No failure
 * path therefore has an object to release.
 */
#include <cfloat>
#include <cmath>
#include <new>

#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexTranslatorNumbers.h"
#include "ZEMKovexVocabulary.h"

namespace {

// Light kinds (values of XSI_TYPE_S) and the intensity attribute; the
// other words of a light element are the format's own (docs/session-properties.md).
const ZEMUnicodeString kDirectionalLightType("DirectionalLightType");
const ZEMUnicodeString kPointLightType("PointLightType");
const ZEMUnicodeString kAmbientLightType("AmbientLightType");
const ZEMUnicodeString kIntensity("intensity");

// The match is exact; an absent or unknown type answers false and leaves kind as it was, and the
// caller then refuses the element.
bool ReadKind(const ZEMLightXmlElementItf& light, ZEMLightSourceKind& kind) {
  const ZEMUnicodeString& type = light.GetAttributeValue(XSI_TYPE_S);
  if (type == kDirectionalLightType) kind = ZEMDirectionalLight;
  else if (type == kPointLightType) kind = ZEMPointLight;
  else if (type == kAmbientLightType) kind = ZEMAmbientLight;
  else return false;
  return true;
}

// Absent: full intensity. Written: a real in [0, 1].
bool ReadIntensity(const ZEMLightXmlElementItf& light, float& intensity) {
  const ZEMUnicodeString& text = light.GetAttributeValue(kIntensity);
  // Leaves intensity at the caller's starting value, 1.0.
  if (text.IsEmpty()) return true;
  double value = 0.0;
  if (!ZEMKovexReadReal(text, value) || value < 0.0 || value > 1.0) return false;
  intensity = static_cast<float>(value);
  return true;
}

// What the children said, with white as the colour when none is given. The flags are needed
// because a written position of 0 0 0 is valid and must differ from an absent one.
struct LightValues {
  float color[3] = {1.0f, 1.0f, 1.0f};
  double direction[3] = {0.0, 0.0, 0.0};
  double position[3] = {0.0, 0.0, 0.0};
  bool hasDirection = false;
  bool hasPosition = false;
};

// Three reals of a vector child, each within the range of a float.
bool ReadVector(const ZEMLightXmlElementItf& child, double* vector) {
  // Doubles are tested before they are narrowed: 1e39 is a finite double but does not fit a float,
  // and converting it would be undefined.
  if (!ZEMKovexReadReals(child.GetValue(), vector, 3)) return false;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(vector[i]) > FLT_MAX) return false;
  return true;
}

// The colour, direction and position children; a later child of the same
// tag replaces an earlier one.
bool ReadChildren(const ZEMLightXmlElementItf& light, LightValues& values) {
  ZEMXmlPosition position = light.GetFirstChildPosition();
  // GetNextChild moves position on, and a null position ends the loop. Children with other tags
  // are skipped.
  while (position) {
    const ZEMLightXmlElementItf* child = light.GetNextChild(position);
    if (!child) return false;
    const ZEMUnicodeString& tag = child->GetTag();
    if (tag == COLOR_S) {
      if (FAILED(ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(child, values.color[0], values.color[1],
                                                                         values.color[2])))
        return false;
    } else if (tag == SIGHT_S) {
      if (!ReadVector(*child, values.direction)) return false;
      // A zero vector points nowhere, so it fails the light even if a later sight child would be
      // usable.
      if (values.direction[0] == 0.0 && values.direction[1] == 0.0 && values.direction[2] == 0.0) return false;
      values.hasDirection = true;
    } else if (tag == POSITION_S) {
      if (!ReadVector(*child, values.position)) return false;
      values.hasPosition = true;
    }
  }
  return true;
}

}  // namespace

HRESULT ZEMKovexLightTranslatorServices::TranslateKovexLightSource(const ZEMLightXmlElementItf* lightElement,
                                                                   ZEM3DLightSourceRep** light) {
  if (!lightElement || !light) return E_INVALIDARG;
  *light = nullptr;
  ZEMLightSourceKind kind = ZEMDirectionalLight;
  float intensity = 1.0f;
  LightValues values;
  if (!ReadKind(*lightElement, kind) || !ReadIntensity(*lightElement, intensity) ||
      !ReadChildren(*lightElement, values))
    return E_FAIL;
  // An ambient light needs neither vector; one that is written is still stored below.
  if ((kind == ZEMDirectionalLight && !values.hasDirection) || (kind == ZEMPointLight && !values.hasPosition))
    return E_FAIL;
  // The nothrow form turns a failed allocation into a status, with *light still null.
  ZEM3DLightSourceRep* rep = new (std::nothrow) ZEM3DLightSourceRep;
  if (!rep) return E_OUTOFMEMORY;
  rep->SetKind(kind);
  rep->SetIntensity(intensity);
  rep->SetColor(values.color[0], values.color[1], values.color[2]);
  if (values.hasDirection)
    rep->SetDirection(static_cast<float>(values.direction[0]), static_cast<float>(values.direction[1]),
                      static_cast<float>(values.direction[2]));
  if (values.hasPosition)
    rep->SetPosition(static_cast<float>(values.position[0]), static_cast<float>(values.position[1]),
                     static_cast<float>(values.position[2]));
  *light = rep;
  return S_OK;
}
