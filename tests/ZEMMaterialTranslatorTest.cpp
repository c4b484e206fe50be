// Material translators of the base services, and the visualization layer's own material decoding.
#include <gtest/gtest.h>

#include <string>

#include "ZEMGraphicMaterial.h"
#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMPixelImage.h"
#include "ZEMTestArchive.h"
#include "ZEMTestXml.h"
#include "ZEMVizXMLStreamOptions.h"

namespace {

// Holds the reference a translator hands out and releases it on scope exit, also when an ASSERT
// ends the test early.
struct ZEMMaterialHolder {
  ZEMGraphicMaterial* material = nullptr;
  ~ZEMMaterialHolder() {
    if (material) material->Release();
  }
};

// The length of 24 keeps the embedded zeros; without it the string would end after the 8-byte
// signature. The last eight bytes are the big-endian width 4 and height 8.
const std::string kPng("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x00\x04\x00\x00\x00\x08", 24);

}  // namespace

// A basic material element: name, colour (decimal comma included) and lighting coefficients.
TEST(ZEMMaterialTranslator, BasicMaterialIsTranslated) {
  auto element = ZEMParseTestXml(R"(<Material xsi:type="BasicMaterialType" name="steel" ambient="0.1"
      diffuse="0,8" specular="0.5" shininess="0.25" transparency="0.125">
      <Color xsi:type="RGBAColorType" red="0.5" green="0.25" blue="1"/></Material>)");
  ASSERT_TRUE(element);
  ZEMMaterialHolder held;
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element.get(), &held.material), S_OK);
  ASSERT_NE(held.material, nullptr);
  EXPECT_EQ(held.material->GetName(), "steel");
  double r, g, b, a;
  held.material->GetColor(r, g, b, a);
  EXPECT_DOUBLE_EQ(r, 0.5);
  EXPECT_DOUBLE_EQ(g, 0.25);
  EXPECT_DOUBLE_EQ(b, 1.0);
  // The colour element has no alpha, so it defaults to 1. The transparency of 0.125 is kept
  // separately and does not alter it.
  EXPECT_DOUBLE_EQ(a, 1.0);
  EXPECT_DOUBLE_EQ(held.material->GetAmbient(), 0.1);
  EXPECT_DOUBLE_EQ(held.material->GetDiffuse(), 0.8);
  EXPECT_DOUBLE_EQ(held.material->GetSpecular(), 0.5);
  EXPECT_DOUBLE_EQ(held.material->GetShininess(), 0.25);
  EXPECT_DOUBLE_EQ(held.material->GetTransparency(), 0.125);
  EXPECT_EQ(held.material->GetTextureImage(), nullptr);
  EXPECT_EQ(held.material->GetMappingType(), ZEMMappingTypeNone);
}

// A second translation into the same out-pointer releases the first material.
TEST(ZEMMaterialTranslator, TranslatingAgainReplacesTheMaterial) {
  auto element = ZEMParseTestXml(R"(<Material name="a"/>)");
  ZEMMaterialHolder held;
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element.get(), &held.material), S_OK);
  ZEMGraphicMaterial* first = held.material;
  // The extra reference keeps the first material alive once the translator lets go of it. Without
  // it the count below would be read from a deleted object, and the new material could land at the
  // same address and defeat the comparison.
  first->AddRef();
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element.get(), &held.material), S_OK);
  EXPECT_NE(held.material, first);
  // Only the reference taken above is left, so the translator released exactly the one the holder
  // had.
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  first->Release();
}

// Null arguments, another tag and values that are not numbers are refused; the out-pointer stays.
TEST(ZEMMaterialTranslator, BadMaterialsAreRefused) {
  ZEMMaterialHolder held;
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(nullptr, &held.material), E_INVALIDARG);
  auto good = ZEMParseTestXml("<Material/>");
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(good.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(nullptr, nullptr, &held.material),
            E_INVALIDARG);
  // In order: a wrong tag, a coefficient that is not a number, a colour without blue, and an alpha
  // that is not a number. Alpha may be left out, but if present it must be a number; red, green
  // and blue have no such default.
  const char* kBad[] = {
      "<Colour name=\"x\"/>",
      "<Material diffuse=\"much\"/>",
      "<Material><Color red=\"1\" green=\"1\"/></Material>",
      "<Material><Color red=\"1\" green=\"1\" blue=\"1\" alpha=\"half\"/></Material>",
  };
  for (const char* text : kBad) {
    auto element = ZEMParseTestXml(text);
    EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element.get(), &held.material), E_FAIL)
        << text;
    // The null image is not what gets refused here: the result is E_FAIL for the bad element, not
    // E_INVALIDARG.
    EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(element.get(), nullptr, &held.material),
              E_FAIL)
        << text;
    EXPECT_EQ(held.material, nullptr) << text;
  }
}

// A material of the graphic material set translates like an applied one.
TEST(ZEMMaterialTranslator, MaterialOfTheSetTranslates) {
  ZEMMaterialHolder held;
  // The tag is GraphicMaterial here, and the translator accepts it just like Material. The id
  // attribute does not get in the way.
  auto element = ZEMParseTestXml(
      "<GraphicMaterial id=\"50\" name=\"anodised\" shininess=\"0.75\">"
      "<Color red=\"0.25\" green=\"0.4\" blue=\"0.75\"/></GraphicMaterial>");
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexBasicMaterial(element.get(), &held.material), S_OK);
  double r = 0, g = 0, b = 0, a = 0;
  held.material->GetColor(r, g, b, a);
  EXPECT_DOUBLE_EQ(r, 0.25);
  EXPECT_DOUBLE_EQ(g, 0.4);
  EXPECT_DOUBLE_EQ(b, 0.75);
  EXPECT_DOUBLE_EQ(a, 1.0);
  EXPECT_DOUBLE_EQ(held.material->GetShininess(), 0.75);
}

// A texture named by the document, read from a real archive as a pixel image, goes into the material.
TEST(ZEMMaterialTranslator, TextureMaterialTakesTheArchiveImage) {
  ZEMTestFolder folder;
  ZEMWriteTestArchive(folder.File("doc.kovex"), {{"wood.png", kPng, 1700000000, true}});
  // Remembers whether this test created the shared manager. If one already existed, it is used as
  // it is and must not be torn down at the end.
  bool created = ZEMKovexImportManagerFactory::CreateKovexImportManager() == S_OK;
  ZEMIKovexImportManager* shared = nullptr;
  ASSERT_TRUE(SUCCEEDED(ZEMKovexImportManagerFactory::GetKovexImportManager(shared)) && shared);
  // The archive has to be loaded into the shared manager before the local one is asked for the
  // texture, because the local manager is given only the element and never the archive path.
  ASSERT_EQ(shared->LoadArchive(folder.File("doc.kovex").c_str()), S_OK);
  auto element = ZEMParseTestXml(R"(<Material xsi:type="TextureMaterialType" name="oak" texture="wood.png"/>)");
  ZEMIKovexImportManager* local = nullptr;
  ZEMKovexLocalImportManagerFactory::CreateKovexLocalImportManager(element.get(), local);
  ASSERT_NE(local, nullptr);
  ZEMBaseUnknown* image = nullptr;
  local->GetTextureImage(element->GetAttributeValue("texture"), image);
  ASSERT_NE(image, nullptr);
  // The image arrives as a ZEMBaseUnknown pointer, so its class is checked before the static cast
  // relies on it.
  ASSERT_TRUE(image->IsAKindOf(ZEMPixelImage::ClassName()));
  ZEMPixelImage* pixels = static_cast<ZEMPixelImage*>(image);

  ZEMMaterialHolder held;
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexTextureMaterial(element.get(), pixels, &held.material),
            S_OK);
  EXPECT_EQ(held.material->GetName(), "oak");
  EXPECT_EQ(held.material->GetTextureName(), "wood.png");
  ASSERT_EQ(held.material->GetTextureImage(), pixels);
  EXPECT_EQ(pixels->GetFormat(), ZEMPixelImage::PNG);
  EXPECT_EQ(pixels->GetWidth(), 4u);
  EXPECT_EQ(pixels->GetHeight(), 8u);
  EXPECT_EQ(pixels->GetReferenceCount(), 2u);  // ours and the material's
  // Gives up only the test's own reference. The material keeps the image alive until the holder
  // goes out of scope, which happens after both managers have been released.
  image->Release();
  local->Release();
  shared->Release();
  if (created) ZEMKovexImportManagerFactory::ReleaseKovexImportManager();
}

// The visualization layer's own decoding: the last material of the application, with its mapping type.
TEST(ZEMMaterialTranslator, VizOptionsDecodeApplicationsWithMappingTypes) {
  struct Case {
    const char* mapping;
    int want;
  };
  // An unknown mapping name is not an error: "Spherical" still gives S_OK and a material, just
  // without a mapping type.
  const Case kCases[] = {
      {"EnvironmentMapping", ZEMMappingTypeEnvironment},
      {"ImplicitMapping", ZEMMappingTypeImplicit},
      {"Spherical", ZEMMappingTypeNone},
  };
  for (const Case& c : kCases) {
    // The application mixes an id with two materials. The id does not stop the decoding, and
    // "wood" wins over "first" because it comes later.
    auto application = ZEMParseTestXml(std::string("<MaterialApplication mappingType=\"") + c.mapping +
                                       R"("><MaterialId>3</MaterialId><Material name="first"/>
        <Material xsi:type="TextureMaterialType" name="wood" texture="wood.png"/></MaterialApplication>)");
    ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
    ZEMMaterialHolder held;
    ASSERT_EQ(options.UnStreamMaterial(*application, held.material), S_OK) << c.mapping;
    EXPECT_EQ(held.material->GetName(), "wood");
    EXPECT_EQ(held.material->GetTextureName(), "wood.png");
    EXPECT_EQ(held.material->GetMappingType(), c.want) << c.mapping;
  }
  ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
  ZEMMaterialHolder held;
  auto idOnly = ZEMParseTestXml("<MaterialApplication><MaterialId>3</MaterialId></MaterialApplication>");
  // S_FALSE passes a SUCCEEDED test, so callers must compare with S_OK or check the pointer before
  // using the material.
  EXPECT_EQ(options.UnStreamMaterial(*idOnly, held.material), S_FALSE);
  EXPECT_EQ(held.material, nullptr);
  // A value that is not a number fails the whole application, and no half-filled material is
  // handed out.
  auto bad = ZEMParseTestXml(R"(<MaterialApplication><Material specular="x"/></MaterialApplication>)");
  EXPECT_EQ(options.UnStreamMaterial(*bad, held.material), E_FAIL);
  EXPECT_EQ(held.material, nullptr);
}
