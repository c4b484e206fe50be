// The colour and light translators of the base services.
#include <gtest/gtest.h>

#include <string>

#include "ZEMKovexLightTranslatorServices.h"
#include "ZEMTestXml.h"

namespace {

// Colour elements: the three components must be there, be numbers and lie in [0, 1].
TEST(KovexLightTranslator, TranslatesColours) {
  // The refused rows expect 9, the value the outputs hold before the call, so they also prove that
  // a refused colour leaves all three outputs as they were.
  struct Case {
    const char* xml;
    HRESULT status;
    float red, green, blue;
  };
  // The two accepted rows fix how lenient the number reading is: a comma serves as decimal point
  // ('0,5' gives 0.5), a leading blank is skipped, an exponent is read, and text after the number
  // is dropped ('0.75xyz' gives 0.75). An empty attribute is refused, not read as 0, and 1e999
  // overflows.
  const Case kCases[] = {
      {"<C red='0.25' green='0,5' blue='1'/>", S_OK, 0.25f, 0.5f, 1.0f},
      {"<C red=' 0' green='1e-1' blue='0.75xyz'/>", S_OK, 0.0f, 0.1f, 0.75f},
      {"<C red='0.5' green='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='' green='0.5' blue='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='red' green='0.5' blue='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='1.5' green='0.5' blue='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='-0.1' green='0.5' blue='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='nan' green='0.5' blue='0.5'/>", E_FAIL, 9, 9, 9},
      {"<C red='0.5' green='0.5' blue='1e999'/>", E_FAIL, 9, 9, 9},
  };
  for (const Case& c : kCases) {
    std::unique_ptr<ZEMLightXmlElementItf> color = ZEMParseTestXml(c.xml);
    // 9 lies outside [0, 1], so it can't be mistaken for a translated component.
    float r = 9, g = 9, b = 9;
    EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(color.get(), r, g, b), c.status) << c.xml;
    EXPECT_FLOAT_EQ(r, c.red) << c.xml;
    EXPECT_FLOAT_EQ(g, c.green) << c.xml;
    EXPECT_FLOAT_EQ(b, c.blue) << c.xml;
  }
  float r = 0, g = 0, b = 0;
  // A null element is a caller's error and has its own code, apart from the E_FAIL of an element
  // with bad content.
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexRGBColor(nullptr, r, g, b), E_INVALIDARG);
}

// Builds a Light element with the attributes in its start tag and the children as its content. The
// xsi prefix is declared here because the callers write xsi:type, which needs it. The caller owns
// the tree.
std::unique_ptr<ZEMLightXmlElementItf> LightXml(const std::string& attributes, const std::string& children) {
  return ZEMParseTestXml("<Light xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' " + attributes + ">" +
                         children + "</Light>");
}

// Each kind of light with its colour, direction or position and intensity.
TEST(KovexLightTranslator, TranslatesEachKindOfLight) {
  // One pointer serves all three lights, so each is released before the next call overwrites it. A
  // Release that returns 0 shows that the caller held the only reference.
  ZEM3DLightSourceRep* light = nullptr;
  // The direction text has a leading blank, a tab and a fourth number. The first three count,
  // giving (0, -1, 0.5), and the 9 is ignored. The intensity has a decimal comma.
  auto directional = LightXml("xsi:type='DirectionalLightType' intensity='0,75'",
                              "<Color red='1' green='0.5' blue='0'/><Sight> 0 -1\t0.5 9 </Sight>");
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(directional.get(), &light), S_OK);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(light->GetKind(), ZEMDirectionalLight);
  EXPECT_FLOAT_EQ(light->GetIntensity(), 0.75f);
  light->GetColor(x, y, z);
  EXPECT_FLOAT_EQ(y, 0.5f);
  light->GetDirection(x, y, z);
  EXPECT_FLOAT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, -1.0f);
  EXPECT_FLOAT_EQ(z, 0.5f);
  EXPECT_EQ(light->Release(), 0u);

  // Without an intensity attribute the light gets 1. The second position differs from the first in
  // each component, so x = 4 can only come from the later child.
  auto point = LightXml("xsi:type='PointLightType'", "<Position>1 2 3</Position><Position>4 5 6</Position>");
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(point.get(), &light), S_OK);
  EXPECT_EQ(light->GetKind(), ZEMPointLight);
  EXPECT_FLOAT_EQ(light->GetIntensity(), 1.0f);
  light->GetColor(x, y, z);
  EXPECT_FLOAT_EQ(x + y + z, 3.0f);  // white when no colour is written
  light->GetPosition(x, y, z);
  EXPECT_FLOAT_EQ(x, 4.0f);  // the last position child counts
  EXPECT_EQ(light->Release(), 0u);

  // An ambient light needs neither a direction nor a position, so no child at all is still a valid
  // light.
  auto ambient = LightXml("xsi:type='AmbientLightType' intensity='0.2'", "");
  ASSERT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(ambient.get(), &light), S_OK);
  EXPECT_EQ(light->GetKind(), ZEMAmbientLight);
  EXPECT_EQ(light->Release(), 0u);
}

// Light elements that describe no light give E_FAIL and a null light.
TEST(KovexLightTranslator, RefusesLightsThatAreNotThere) {
  struct Case {
    const char* attributes;
    const char* children;
  };
  // In order: no type, an unknown type, then directions that are absent, of zero length, too
  // short, not numeric or too large (1e300 fits a double but not a float). A point light takes no
  // Sight in place of its Position. The intensity must be a number in [0, 1]. The last row shows
  // that a colour may be left out, but one that is written must be complete.
  const Case kCases[] = {
      {"", "<Sight>0 0 1</Sight>"},
      {"xsi:type='SpotLightType'", "<Sight>0 0 1</Sight>"},
      {"xsi:type='DirectionalLightType'", ""},
      {"xsi:type='DirectionalLightType'", "<Sight>0 0 0</Sight>"},
      {"xsi:type='DirectionalLightType'", "<Sight>0 1</Sight>"},
      {"xsi:type='DirectionalLightType'", "<Sight>0 a 1</Sight>"},
      {"xsi:type='DirectionalLightType'", "<Sight>0 1e300 1</Sight>"},
      {"xsi:type='PointLightType'", "<Sight>0 0 1</Sight>"},
      {"xsi:type='PointLightType'", "<Position></Position>"},
      {"xsi:type='AmbientLightType' intensity='1.5'", ""},
      {"xsi:type='AmbientLightType' intensity='-1'", ""},
      {"xsi:type='AmbientLightType' intensity='bright'", ""},
      {"xsi:type='AmbientLightType'", "<Color red='1' green='1'/>"},
  };
  for (const Case& c : kCases) {
    auto element = LightXml(c.attributes, c.children);
    // Starts as a non-null address that is no light, so the null check below proves that the
    // failing call cleared the pointer. It must not be dereferenced or released.
    ZEM3DLightSourceRep* light = reinterpret_cast<ZEM3DLightSourceRep*>(&light);
    EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(element.get(), &light), E_FAIL)
        << c.attributes << c.children;
    EXPECT_EQ(light, nullptr) << c.attributes << c.children;
  }
  // This element is a valid light, so the second E_INVALIDARG can only come from the null output
  // pointer.
  auto element = LightXml("xsi:type='AmbientLightType'", "");
  ZEM3DLightSourceRep* light = nullptr;
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(nullptr, &light), E_INVALIDARG);
  EXPECT_EQ(ZEMKovexLightTranslatorServices::TranslateKovexLightSource(element.get(), nullptr), E_INVALIDARG);
}

}  // namespace
