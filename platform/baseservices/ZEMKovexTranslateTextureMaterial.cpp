/*
 * Builds the material as the basic translator does, then adds the texture name and image before
 * handing it over.
 */
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexMaterialReading.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMPixelImage.h"

// The mapping type is the material application's matter, not the material's.
HRESULT ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(const ZEMLightXmlElementItf* element,
                                                                       ZEMPixelImage* image,
                                                                       ZEMGraphicMaterial** material) {
  if (!element || !material) return E_INVALIDARG;
  ZEMGraphicMaterial* made = nullptr;
  HRESULT status = ZEMKovexReadMaterialProperties(*element, made);
  if (FAILED(status)) return status;
  // Nothing from here on can fail, so made always reaches the caller. It is stored last, which
  // keeps the earlier material until its replacement is complete.
  made->SetTextureName(element->GetAttributeValue(TEXTURE_S));
  made->SetTextureImage(image);
  ZEMKovexStoreMaterial(made, material);
  return S_OK;
}
