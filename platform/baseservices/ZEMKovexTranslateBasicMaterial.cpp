/*
 * Checks both pointers, has the shared reader build the material, and replaces the caller's
 * material only once that succeeded, so a failure keeps the old one.
 */
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexMaterialReading.h"

HRESULT ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(const ZEMLightXmlElementItf* element,
                                                                     ZEMGraphicMaterial** material) {
  if (!element || !material) return E_INVALIDARG;
  ZEMGraphicMaterial* made = nullptr;
  HRESULT status = ZEMKovexReadMaterialProperties(*element, made);
  if (FAILED(status)) return status;
  ZEMKovexStoreMaterial(made, material);
  return S_OK;
}
