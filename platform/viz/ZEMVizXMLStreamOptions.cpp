/*
 * Supplies the base answers for default attributes and decodes a material application by walking
 * its children and reading each material element. The result is held in a local pointer and handed
 * over only at the end, so a refused application, or one without a material, leaves the caller's
 * material as it was.
 */
#include "ZEMVizXMLStreamOptions.h"

#include "ZEMGraphicMaterial.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMVizMaterialXml.h"
#include "ZEMVizXmlVocabulary.h"

ZEMVizXMLStreamOptions::ZEMVizXMLStreamOptions(_ZEMVizXMLFormat format) : _Format(format) {}

ZEMVizXMLStreamOptions::~ZEMVizXMLStreamOptions() = default;

ZEMGraphicAttribute ZEMVizXMLStreamOptions::GetDefaultFaceAttribute() const { return ZEMGraphicAttribute(); }

ZEMGraphicAttribute ZEMVizXMLStreamOptions::GetDefaultLineAttribute() const {
  ZEMGraphicAttribute attribute;
  attribute.Thickness = 1.0f;
  return attribute;
}

ZEMGraphicAttribute ZEMVizXMLStreamOptions::GetDefaultEdgeAttribute() const {
  ZEMGraphicAttribute attribute;
  attribute.Thickness = 1.0f;
  return attribute;
}

ZEMGraphicAttribute ZEMVizXMLStreamOptions::GetDefaultPointAttribute() const {
  ZEMGraphicAttribute attribute;
  attribute.Thickness = 3.0f;
  return attribute;
}

int ZEMVizXMLStreamOptions::GetDefaultPointSymbol() const { return ZEMPointSymbolDot; }

ZEMGraphicMaterial* ZEMVizXMLStreamOptions::GetDefaultMaterial() const { return nullptr; }

namespace {
void ApplyMappingType(const ZEMUnicodeString& mappingType, ZEMGraphicMaterial& material) {
  // Text that matches neither word, such as an empty one, leaves the material's mapping type as it
  // was read.
  if (mappingType == ZEMVizXml::kEnvironmentMapping)
    material.SetMappingType(ZEMMappingTypeEnvironment);
  else if (mappingType == ZEMVizXml::kImplicitMapping)
    material.SetMappingType(ZEMMappingTypeImplicit);
}
}  // namespace

// The last "Material" child of the application is the one kept; the
// application's mapping type then applies to it.
HRESULT ZEMVizXMLStreamOptions::UnStreamMaterial(const ZEMLightXmlElementItf& materialApplication,
                                                 ZEMGraphicMaterial*& material) {
  ZEMGraphicMaterial* made = nullptr;
  ZEMXmlPosition position = materialApplication.GetFirstChildPosition();
  while (position) {
    // GetNextChild moves position on, so the continue below goes to the next child instead of
    // looping on this one.
    const ZEMLightXmlElementItf* child = materialApplication.GetNextChild(position);
    if (!child) break;
    if (!(child->GetTag() == ZEMVizXml::kMaterial)) continue;
    ZEMGraphicMaterial* read = nullptr;
    if (FAILED(ZEMVizReadMaterial(*child, read))) {
      if (made) made->Release();
      return E_FAIL;
    }
    if (made) made->Release();
    made = read;
  }
  // S_FALSE is not a failure code: FAILED answers false for it although nothing was stored, so a
  // caller that needs a material must test for S_OK.
  if (!made) return S_FALSE;
  ApplyMappingType(materialApplication.GetAttributeValue(ZEMVizXml::kMappingType), *made);
  // The reference held by made passes to the caller and is therefore not released here.
  if (material) material->Release();
  material = made;
  return S_OK;
}
