// Fuzz target: every element of an XML text given to every translator of
// colours, lights, materials and integer lists, to the visualization
// layer's own material reading, and to the material decoding of the stream
// options of both schema generations.
#include <cstddef>
#include <cstdint>

#include "ZEMFuzzWalk.h"
#include "ZEMGraphicMaterial.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMKovexMaterialReading.h"
#include "ZEMKovexXMLStreamOptions.h"
#include "ZEMLightXmlElementFactory.h"
#include "ZEMPixelImage.h"
#include "ZEMVizMaterialXml.h"

namespace {
constexpr int kElementBudget = 512;

void Drop(ZEMGraphicMaterial*& material) {
  if (material) material->Release();
  material = nullptr;
}

void Translate(ZEMLightXmlElementItf& element, ZEMPixelImage* image, ZEMKovexXMLStreamOptions& older,
               ZEMKovexXMLStreamOptions& newer) {
  float r = 0, g = 0, b = 0;
  ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(&element, r, g, b);
  ZEM3DLightSourceRep* light = nullptr;
  if (ZEMKovexLightTranslatorServices::TranslateKovexLightSource(&element, &light) == S_OK && light)
    light->Release();
  ZEMGraphicMaterial* material = nullptr;
  ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(&element, &material);
  Drop(material);
  ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(&element, image, &material);
  Drop(material);
  ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(&element, nullptr, &material);
  Drop(material);
  if (ZEMKovexReadMaterialProperties(element, material) == S_OK) Drop(material);
  material = nullptr;
  if (ZEMVizReadMaterialProperties(element, material) == S_OK) Drop(material);
  material = nullptr;
  if (ZEMVizReadMaterial(element, material) == S_OK) Drop(material);
  material = nullptr;
  double red = 0, green = 0, blue = 0, alpha = 0;
  ZEMVizReadColor(element, red, green, blue, alpha);
  older.UnStreamMaterial(element, material);
  Drop(material);
  newer.UnStreamMaterial(element, material);
  Drop(material);
  ZEMRawCollint values;
  ZEMKovexLightTranslatorServices::TranslateIntegerList(element.GetValue(), values);
  ZEMXmlPosition position = element.GetFirstAttributePosition();
  while (position) {
    const ZEMUnicodeString& name = element.GetNextAttribute(position);
    ZEMKovexLightTranslatorServices::TranslateIntegerList(element.GetAttributeValue(name), values);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEMLightXmlElementItf* root = nullptr;
  if (FAILED(ZEMLightXmlParse(data, size, root))) return 0;
  static const unsigned char kPixels[] = {0x89, 'P', 'N', 'G'};
  auto* image = new ZEMPixelImage("texture.png", kPixels, sizeof kPixels);
  {
    // Texture images of the decoding come through an import manager bound
    // to a document; with no archive open it looks their names up as files.
    ZEMLightXmlElementItf* document = ZEMLightXmlElementFactory().CreateElement();
    ZEMKovexXMLStreamOptions older(document, 3), newer(document, 4);
    ZEMFuzzForEachElement(root, kElementBudget,
                          [&](ZEMLightXmlElementItf& element) { Translate(element, image, older, newer); });
    delete document;
  }
  image->Release();
  delete root;
  return 0;
}
