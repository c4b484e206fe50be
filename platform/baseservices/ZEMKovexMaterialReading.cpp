#include "ZEMKovexMaterialReading.h"

#include "ZEMKovexMaterialWords.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMVizNumberText.h"

namespace {
// Absent keeps value; written but not a number fails.
bool ReadOptionalReal(const ZEMLightXmlElementItf& element, const ZEMUnicodeString& name, double& value) {
  const ZEMUnicodeString& text = element.GetAttributeValue(name);
  return text.IsEmpty() || ZEMVizReadReal(text.Utf8(), value);
}

// The first COLOR_S child: red, green and blue required, alpha 1 when absent.
bool ReadColor(const ZEMLightXmlElementItf& element, double rgba[4]) {
  ZEMXmlPosition position = element.GetFirstChildPosition();
  while (position) {
    const ZEMLightXmlElementItf* child = element.GetNextChild(position);
    if (!child || !(child->GetTag() == COLOR_S)) continue;
    return ZEMVizReadReal(child->GetAttributeValue(RED_S).Utf8(), rgba[0]) &&
           ZEMVizReadReal(child->GetAttributeValue(GREEN_S).Utf8(), rgba[1]) &&
           ZEMVizReadReal(child->GetAttributeValue(BLUE_S).Utf8(), rgba[2]) &&
           ReadOptionalReal(*child, ALPHA_S, rgba[3]);
  }
  return true;
}
}  // namespace

HRESULT ZEMKovexReadMaterialProperties(const ZEMLightXmlElementItf& element, ZEMGraphicMaterial*& made) {
  // A material applied to an element, or one of the graphic material set's.
  if (!(element.GetTag() == MATERIAL_S) && !(element.GetTag() == GRAPHIC_MATERIAL_S)) return E_FAIL;
  double ambient = 0.2, diffuse = 1.0, specular = 0.0, shininess = 0.0, transparency = 0.0;
  double rgba[4] = {1.0, 1.0, 1.0, 1.0};
  if (!ReadOptionalReal(element, ZEMKovexMaterialWords::AMBIENT, ambient) ||
      !ReadOptionalReal(element, ZEMKovexMaterialWords::DIFFUSE, diffuse) ||
      !ReadOptionalReal(element, ZEMKovexMaterialWords::SPECULAR, specular) ||
      !ReadOptionalReal(element, ZEMKovexMaterialWords::SHININESS, shininess) ||
      !ReadOptionalReal(element, ZEMKovexMaterialWords::TRANSPARENCY, transparency) || !ReadColor(element, rgba))
    return E_FAIL;
  made = ZEMGraphicMaterial::Create();
  made->SetName(element.GetAttributeValue(NAME_S));
  made->SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  made->SetAmbient(ambient);
  made->SetDiffuse(diffuse);
  made->SetSpecular(specular);
  made->SetShininess(shininess);
  made->SetTransparency(transparency);
  return S_OK;
}

void ZEMKovexStoreMaterial(ZEMGraphicMaterial* made, ZEMGraphicMaterial** material) {
  if (*material) (*material)->Release();
  *material = made;
}
