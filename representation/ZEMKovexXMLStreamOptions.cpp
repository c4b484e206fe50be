// Stream options of the XML-to-Lumo conversions: texture lookup through a
// document's own import manager and the material decoding of documents
// below schema 4.
#include "ZEMKovexXMLStreamOptions.h"

#include "ZEMGraphicMaterial.h"
#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexVocabulary.h"
#include "ZEMPixelImage.h"

ZEMKovexXMLStreamOptions::ZEMKovexXMLStreamOptions(ZEMLightXmlElementItf* root, int schemaMajorVersion,
                                                   ZEMIKovexImportManager* entries)
    : ZEMVizXMLStreamOptions(ZEMVizXMLFormatKovex), _LocalImportManager(nullptr), _UseDefaultMaterialUnstream(false) {
  ZEMKovexLocalImportManagerFactory::CreateKovexLocalImportManager(root, entries, _LocalImportManager);
  // A negative version, taken as unsigned, counts as a newer one.
  _UseDefaultMaterialUnstream = static_cast<unsigned int>(schemaMajorVersion) > 3u;
}

ZEMKovexXMLStreamOptions::~ZEMKovexXMLStreamOptions() {
  if (_LocalImportManager) {
    _LocalImportManager->Release();
    _LocalImportManager = nullptr;
  }
}

ZEMGraphicMaterial* ZEMKovexXMLStreamOptions::GetDefaultMaterial() const { return nullptr; }

void ZEMKovexXMLStreamOptions::TranslateTextureMaterial(const ZEMLightXmlElementItf& materialElement,
                                                        ZEMGraphicMaterial*& material) {
  if (!_LocalImportManager) return;
  ZEMBaseUnknown* image = nullptr;
  _LocalImportManager->GetTextureImage(materialElement.GetAttributeValue(TEXTURE_S), image);
  if (!image) return;
  if (image->IsAKindOf(ZEMPixelImage::ClassName()))
    ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(&materialElement,
                                                                   static_cast<ZEMPixelImage*>(image), &material);
  image->Release();
}

HRESULT ZEMKovexXMLStreamOptions::UnStreamMaterial(const ZEMLightXmlElementItf& materialApplication,
                                                   ZEMGraphicMaterial*& material) {
  if (_UseDefaultMaterialUnstream) return ZEMVizXMLStreamOptions::UnStreamMaterial(materialApplication, material);

  const ZEMUnicodeString& applicationType = materialApplication.GetAttributeValue(XSI_TYPE_S);
  const ZEMUnicodeString& mappingType = materialApplication.GetAttributeValue(MAPPING_TYPE_S);
  for (ZEMXmlPosition position = materialApplication.GetFirstChildPosition(); position;) {
    ZEMLightXmlElementItf* child = materialApplication.GetNextChild(position);
    if (!child) return E_FAIL;
    if (!(child->GetTag() == MATERIAL_S)) continue;

    if (applicationType == MATERIAL_APPLICATION_TYPE_S) {
      ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(child, &material);
    } else if (applicationType == TEXTURE_MATERIAL_APPLICATION_TYPE_S) {
      TranslateTextureMaterial(*child, material);
      if (!material) return E_FAIL;
      if (mappingType == ENVIRONMENT_MAPPING_S)
        material->SetMappingType(ZEMMappingTypeEnvironment);
      else if (mappingType == IMPLICIT_MAPPING_S)
        material->SetMappingType(ZEMMappingTypeImplicit);
    }
  }
  return S_OK;
}
