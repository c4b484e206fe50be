// ZEMKovexLightTranslatorServices: turns Kovex elements into the values and
// objects of the visualization layer. Elements passed in stay the caller's;
// an object a translator stores in an out-pointer carries one reference,
// owned by the caller. Every translator answers S_OK, or a negative status
// and leaves its outputs as they were, unless it says otherwise.
#pragma once

#include "ZEM3DLightSourceRep.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMOneBasedList.h"
#include "ZEMStatus.h"

class ZEMGraphicMaterial;
class ZEMPixelImage;

class ZEMKovexLightTranslatorServices {
 public:
  // A list of whole numbers separated by blanks (space, tab, CR, LF) or
  // commas, such as "3 7 12" or "3,7,12", each an optionally signed decimal
  // integer that fits an int, appended to values in the order written.
  // S_OK when at least one was appended, S_FALSE for a text holding none
  // (empty or only separators); E_FAIL for a token that is not such an
  // integer, values then left as it was.
  static HRESULT TranslateIntegerList(const ZEMUnicodeString& text, ZEMRawCollint& values);

  // A colour element (red, green and blue attributes, each a real in
  // [0, 1]) into red, green and blue. E_INVALIDARG for a null element,
  // E_FAIL for a component absent, not a number or out of range.
  static HRESULT TranslateKovexRGBColor(const ZEMLightXmlElementItf* color, float& red, float& green, float& blue);

  // A light element into *light, a new light-source representation (see
  // docs/session-properties.md). *light is overwritten, never released:
  // null on failure. E_INVALIDARG for a null argument, E_FAIL for a light
  // element that does not describe a light.
  static HRESULT TranslateKovexLightSource(const ZEMLightXmlElementItf* lightElement, ZEM3DLightSourceRep** light);

  // A MATERIAL_S element (docs/materials.md) into *material, a new material
  // with its name, colour and lighting coefficients; a material *material
  // held before is released. E_INVALIDARG for a null argument, E_FAIL for
  // another tag or a value that is not a number.
  static HRESULT TranslateKovexBasicMaterial(const ZEMLightXmlElementItf* element, ZEMGraphicMaterial** material);

  // The same for a texture material, which also takes its TEXTURE_S name and
  // image (a reference on image is taken; null leaves the name alone). The
  // mapping type is left to the caller (it belongs to the application).
  static HRESULT TranslateKovexTextureMaterial(const ZEMLightXmlElementItf* element, ZEMPixelImage* image,
                                               ZEMGraphicMaterial** material);
};
