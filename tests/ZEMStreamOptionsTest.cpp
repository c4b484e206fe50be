// The Kovex stream options: the base class's material decoding from schema
// 4 on, the translators below it, texture images through the document's own
// import manager and the two mapping types.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../representation/ZEMKovexXMLStreamOptions.h"
#include "ZEMGraphicMaterial.h"
#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMKovexTestEnvironment.h"
#include "ZEMPixelImage.h"
#include "ZEMTestXml.h"

namespace {

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);

std::string Application(const char* type, const char* mapping, const char* texture) {
  return std::string("<MaterialApplication xsi:type=\"") + type + "\" mappingType=\"" + mapping +
         "\"><MaterialId>4</MaterialId><Material xsi:type=\"TextureMaterialType\" name=\"oak\" texture=\"" + texture +
         "\" diffuse=\"0.9\"/></MaterialApplication>";
}

class StreamOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEMLoadTestArchive(_Folder, {{"Wood.png", kPng}});
    _Root = ZEMParseTestXml("<Kovex/>");
  }
  // Decodes the application text with options for that schema version.
  HRESULT Decode(int schema, const std::string& application, ZEMGraphicMaterial*& material) {
    ZEMKovexXMLStreamOptions options(_Root.get(), schema);
    return options.UnStreamMaterial(*ZEMParseTestXml(application), material);
  }

  ZEMKovexParser _Parser;  // the first parser creates the shared import manager
  ZEMTestFolder _Folder;
  std::unique_ptr<ZEMLightXmlElementItf> _Root;
};

struct MaterialRef {
  ZEMGraphicMaterial* material = nullptr;
  ~MaterialRef() {
    if (material) material->Release();
  }
};

}  // namespace

// The options hold a local import manager and choose the base decoding
// above schema 3, a negative version counting as above.
TEST_F(StreamOptionsTest, SchemaVersionChoosesTheDecoding) {
  struct Case {
    int schema;
    bool useDefault;
  };
  const Case kCases[] = {{3, false}, {0, false}, {4, true}, {5, true}, {-1, true}};
  for (const Case& c : kCases) {
    ZEMKovexXMLStreamOptions options(_Root.get(), c.schema);
    EXPECT_EQ(options.UsesDefaultMaterialUnstream(), c.useDefault) << c.schema;
    EXPECT_NE(options.GetLocalImportManager(), nullptr);
    EXPECT_EQ(options.GetDefaultMaterial(), nullptr);
  }
  // A texture that names no image: the base decoding keeps the name, the
  // older one refuses the application.
  std::string application = Application("TextureMaterialApplicationType", "ImplicitMapping", "Nowhere.png");
  MaterialRef fromBase, fromTranslators;
  EXPECT_EQ(Decode(4, application, fromBase.material), S_OK);
  ASSERT_NE(fromBase.material, nullptr);
  EXPECT_EQ(fromBase.material->GetTextureName(), "Nowhere.png");
  EXPECT_EQ(fromBase.material->GetTextureImage(), nullptr);
  EXPECT_EQ(Decode(3, application, fromTranslators.material), E_FAIL);
  EXPECT_EQ(fromTranslators.material, nullptr);
}

// Below schema 4: basic and texture applications, with both mapping types
// and one that is neither.
TEST_F(StreamOptionsTest, TranslatedMaterials) {
  MaterialRef basic;
  ASSERT_EQ(Decode(3,
                   "<MaterialApplication xsi:type=\"MaterialApplicationType\"><Material name=\"first\"/>"
                   "<Material name=\"steel\" specular=\"0.5\"/></MaterialApplication>",
                   basic.material),
            S_OK);
  ASSERT_NE(basic.material, nullptr);
  EXPECT_EQ(basic.material->GetName(), "steel");
  EXPECT_DOUBLE_EQ(basic.material->GetSpecular(), 0.5);
  EXPECT_EQ(basic.material->GetMappingType(), ZEMMappingTypeNone);

  struct Case {
    const char* mapping;
    int want;
  };
  const Case kCases[] = {{"EnvironmentMapping", 3}, {"ImplicitMapping", 0}, {"SphericalMapping", -1}};
  for (const Case& c : kCases) {
    MaterialRef texture;
    ASSERT_EQ(Decode(3, Application("TextureMaterialApplicationType", c.mapping, "Wood.png"), texture.material), S_OK)
        << c.mapping;
    ASSERT_NE(texture.material, nullptr);
    EXPECT_EQ(texture.material->GetName(), "oak");
    EXPECT_EQ(texture.material->GetMappingType(), c.want) << c.mapping;
    ASSERT_NE(texture.material->GetTextureImage(), nullptr);
    EXPECT_EQ(texture.material->GetTextureImage()->GetFormat(), ZEMPixelImage::PNG);
    EXPECT_EQ(texture.material->GetTextureImage()->GetWidth(), 2u);
  }
}

// A texture without image fails unless a material came in, which then
// receives the mapping type; other applications and children change nothing.
TEST_F(StreamOptionsTest, TextureWithoutImageAndOtherChildren) {
  MaterialRef given;
  given.material = ZEMGraphicMaterial::Create();
  ZEMGraphicMaterial* before = given.material;
  EXPECT_EQ(Decode(3, Application("TextureMaterialApplicationType", "EnvironmentMapping", "Nowhere.png"),
                   given.material),
            S_OK);
  EXPECT_EQ(given.material, before);
  EXPECT_EQ(given.material->GetMappingType(), 3);

  MaterialRef none;
  EXPECT_EQ(Decode(3, Application("OtherApplicationType", "EnvironmentMapping", "Wood.png"), none.material), S_OK);
  EXPECT_EQ(Decode(3, "<MaterialApplication xsi:type=\"MaterialApplicationType\"><MaterialId>2</MaterialId>"
                      "</MaterialApplication>",
                   none.material),
            S_OK);
  EXPECT_EQ(none.material, nullptr);

  std::unique_ptr<ZEMLightXmlElementItf> withNull(ZEMParseNullChildXml(
      "<MaterialApplication xsi:type=\"MaterialApplicationType\"><NullChild/><Material name=\"m\"/>"
      "</MaterialApplication>"));
  ZEMKovexXMLStreamOptions options(_Root.get(), 3);
  EXPECT_EQ(options.UnStreamMaterial(*withNull, none.material), E_FAIL);
  EXPECT_EQ(none.material, nullptr);
}
