/*
 * Reads colours and materials from XML elements into plain numbers or a new ZEMGraphicMaterial.
 * ZEMVizReadMaterial builds on ZEMVizReadMaterialProperties, which in turn uses ZEMVizReadColor
 * for the first Color child. In each of them results are held in local variables and reach the
 * caller's only after the values have parsed, so a failure leaves the arguments as they were.
 */
#include "ZEMVizMaterialXml.h"

#include "ZEMVizNumberText.h"
#include "ZEMVizXmlVocabulary.h"

namespace {
// An optional real attribute: absent keeps value; written but not a number fails.
bool ReadOptionalReal(const ZEMLightXmlElementItf& element, const char* name, double& value) {
  const ZEMUnicodeString& text = element.GetAttributeValue(name);
  return text.IsEmpty() || ZEMVizReadReal(text.Utf8(), value);
}

bool ReadRequiredReal(const ZEMLightXmlElementItf& element, const char* name, double& value) {
  // Empty text is rejected by ZEMVizReadReal, so a value left blank fails just like a malformed
  // one.
  return ZEMVizReadReal(element.GetAttributeValue(name).Utf8(), value);
}

const ZEMLightXmlElementItf* FirstChildTagged(const ZEMLightXmlElementItf& element, const char* tag) {
  ZEMXmlPosition position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (child && child->GetTag() == tag) return child;
  }
  return nullptr;
}
}  // namespace

HRESULT ZEMVizReadColor(const ZEMLightXmlElementItf& color, double& red, double& green, double& blue, double& alpha) {
  // Components are not limited to 0 to 1 here; a red of 1.5 is handed on as written.
  double r = 0, g = 0, b = 0, a = 1.0;
  if (!ReadRequiredReal(color, ZEMVizXml::kRed, r) || !ReadRequiredReal(color, ZEMVizXml::kGreen, g) ||
      !ReadRequiredReal(color, ZEMVizXml::kBlue, b) || !ReadOptionalReal(color, ZEMVizXml::kAlpha, a))
    return E_FAIL;
  red = r;
  green = g;
  blue = b;
  alpha = a;
  return S_OK;
}

HRESULT ZEMVizReadMaterialProperties(const ZEMLightXmlElementItf& materialElement, ZEMGraphicMaterial*& material) {
  double ambient = 0.2, diffuse = 1.0, specular = 0.0, shininess = 0.0, transparency = 0.0;
  if (!ReadOptionalReal(materialElement, ZEMVizXml::kAmbient, ambient) ||
      !ReadOptionalReal(materialElement, ZEMVizXml::kDiffuse, diffuse) ||
      !ReadOptionalReal(materialElement, ZEMVizXml::kSpecular, specular) ||
      !ReadOptionalReal(materialElement, ZEMVizXml::kShininess, shininess) ||
      !ReadOptionalReal(materialElement, ZEMVizXml::kTransparency, transparency))
    return E_FAIL;
  double red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0;
  const ZEMLightXmlElementItf* color = FirstChildTagged(materialElement, ZEMVizXml::kColor);
  // A missing Color child leaves the material opaque white, but one that is present and bad fails
  // the whole material.
  if (color && FAILED(ZEMVizReadColor(*color, red, green, blue, alpha))) return E_FAIL;

  // Created only once all parsing is done, so the failure returns above have no material to
  // release.
  ZEMGraphicMaterial* made = ZEMGraphicMaterial::Create();
  made->SetName(materialElement.GetAttributeValue(ZEMVizXml::kName));
  made->SetColor(red, green, blue, alpha);
  made->SetAmbient(ambient);
  made->SetDiffuse(diffuse);
  made->SetSpecular(specular);
  made->SetShininess(shininess);
  made->SetTransparency(transparency);
  material = made;
  return S_OK;
}

HRESULT ZEMVizReadMaterial(const ZEMLightXmlElementItf& materialElement, ZEMGraphicMaterial*& material) {
  ZEMGraphicMaterial* made = nullptr;
  if (FAILED(ZEMVizReadMaterialProperties(materialElement, made))) return E_FAIL;
  // A texture attribute on any other material type is ignored.
  if (materialElement.GetAttributeValue(ZEMVizXml::kType) == ZEMVizXml::kTextureMaterialType)
    made->SetTextureName(materialElement.GetAttributeValue(ZEMVizXml::kTexture));
  material = made;
  return S_OK;
}
