// Decoding colour, line and behaviour attributes of graphic-properties elements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMTestXml.h"

namespace {
// Feeds small XML fragments to ZEMKovexParser and compares the returned status and the
// out-parameters with expected values. The main cases sit in tables, one row a fragment, and each
// row's text is appended to the assertions so that a failure names its row. Many outputs start at
// a marker, 7.0 or 42, so an output the parser left alone can be told from one it wrote. The
// parsed tree stays owned by the test, and the parser gets a plain pointer to it for the call.
constexpr double kUnset = 7.0;  // what the caller had in an out-parameter
}  // namespace

// The colour table: the -1 rules with and without alpha, the decimal comma, a missing component.
TEST(AttributeDecodingTest, ColourCases) {
  // The text goes inside a Color start tag. A kUnset in an expected column means that the parser
  // must not write that output.
  struct Case {
    const char* attributes;
    HRESULT status;
    double red, green, blue, alpha;
  };
  // The rows show what picks the success status: 21 without alpha, 20 with it, and 8 or 22 in the
  // same way when all three components are -1. Two out of three are not enough: -1, 0.5, -1 with
  // alpha gives 20. The presence of the alpha attribute decides, not its value, since alpha="y"
  // still gives 20 while alpha stays unset.
  const Case cases[] = {
      {R"(red="1" green="0,5" blue="0.25")", 21, 1.0, 0.5, 0.25, kUnset},
      {R"(red="0.1" green="0.2" blue="0.3" alpha="0,75")", 20, 0.1, 0.2, 0.3, 0.75},
      {R"(red="-1" green="-1" blue="-1")", 8, -1.0, -1.0, -1.0, kUnset},
      {R"(red="-1" green="-1" blue="-1" alpha="0.3")", 22, -1.0, -1.0, -1.0, 0.3},
      {R"(red="-1" green="0.5" blue="-1" alpha="0.3")", 20, -1.0, 0.5, -1.0, 0.3},
      {R"(red="-1,0" green="-1" blue="-1")", 8, -1.0, -1.0, -1.0, kUnset},
      // A text holding a point keeps its comma: the number ends there.
      {R"(red="1,5.2" green="0" blue="0")", 21, 1.0, 0.0, 0.0, kUnset},
      // Texts that hold no number leave the caller's values.
      {R"(red="x" green="0" blue="0" alpha="y")", 20, kUnset, 0.0, 0.0, kUnset},
      // A missing component fails at once, the ones before it written.
      {R"(red="0.5" blue="0.25")", E_FAIL, 0.5, kUnset, kUnset, kUnset},
      {R"(red="" green="0" blue="0")", E_FAIL, kUnset, kUnset, kUnset, kUnset},
  };
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    std::unique_ptr<ZEMLightXmlElementItf> color = ZEMParseTestXml(std::string("<Color ") + c.attributes + "/>");
    // Declared inside the loop so that every row starts from the marker; a value left by the row
    // before could otherwise pass for one the parser wrote.
    double red = kUnset, green = kUnset, blue = kUnset, alpha = kUnset;
    EXPECT_EQ(parser.GetColor(color.get(), red, green, blue, alpha), c.status) << c.attributes;
    EXPECT_DOUBLE_EQ(red, c.red) << c.attributes;
    EXPECT_DOUBLE_EQ(green, c.green) << c.attributes;
    EXPECT_DOUBLE_EQ(blue, c.blue) << c.attributes;
    EXPECT_DOUBLE_EQ(alpha, c.alpha) << c.attributes;
  }
  // One variable can stand for all four outputs because the status alone is checked here.
  double value = 0;
  EXPECT_EQ(parser.GetColor(nullptr, value, value, value, value), E_INVALIDARG);
}

// Line types by the table, thickness with its default, and the colour outcomes S_OK, 16 and S_FALSE.
TEST(AttributeDecodingTest, LineAttributes) {
  // Green and blue are passed to the parser but not compared; red stands for the whole colour.
  struct Case {
    const char* line;
    HRESULT status;
    unsigned int lineType;
    float thickness;
    double red;
  };
  // Names match by exact case, so "solid" gives 0xFFFFFFFF just as a missing lineType does.
  // Thickness is -1 when absent or unreadable, and a comma ends the number: "1,5" gives 1.0 here,
  // where the colour reader would give 1.5. A Color of another xsi:type still returns S_OK but
  // leaves red unset.
  const Case cases[] = {
      {R"(lineType="Solid" thickness="2.5"><Color xsi:type="RGBAColorType" red="0.5" green="0.25" blue="1"/>)", S_OK,
       1, 2.5f, 0.5},
      {R"(lineType="Dotted">)", S_FALSE, 2, -1.0f, kUnset},
      {R"(lineType="Dashed" thickness="0.1"><Other/>)", 16, 3, 0.1f, kUnset},
      {R"(lineType="DotDashed"><Other/><Color xsi:type="RGBAColorType" red="0.2" green="0" blue="0"/>)", S_OK, 4,
       -1.0f, 0.2},
      {R"(lineType="Phantom"><Color xsi:type="OtherColorType" red="0.2" green="0" blue="0"/>)", S_OK, 5, -1.0f,
       kUnset},
      {R"(lineType="SmallDotted" thickness="x">)", S_FALSE, 6, -1.0f, kUnset},
      {R"(lineType="JisAxis" thickness="1,5">)", S_FALSE, 7, 1.0f, kUnset},
      {R"(lineType="solid">)", S_FALSE, 0xFFFFFFFFu, -1.0f, kUnset},
      {R"(>)", S_FALSE, 0xFFFFFFFFu, -1.0f, kUnset},
      {R"(thickness="1e300">)", S_FALSE, 0xFFFFFFFFu, INFINITY, kUnset},
  };
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    // The surface element comes first, so the parser has to pass over it to reach the line
    // attributes. Each row's text must close the L start tag itself, because just the end tag is
    // appended.
    std::unique_ptr<ZEMLightXmlElementItf> gp =
        ZEMParseTestXml(std::string(R"(<GraphicProperties><S xsi:type="SurfaceAttributesType"/>)") +
                        R"(<L xsi:type="LineAttributesType" )" + c.line + "</L></GraphicProperties>");
    double red = kUnset, green = kUnset, blue = kUnset;
    unsigned int lineType = 0;
    float thickness = 0;
    EXPECT_EQ(parser.GetLineAttributes(gp.get(), red, green, blue, lineType, thickness), c.status) << c.line;
    EXPECT_EQ(lineType, c.lineType) << c.line;
    // Equal infinities pass this comparison, which the 1e300 row needs: that value is beyond the
    // range of a float.
    EXPECT_FLOAT_EQ(thickness, c.thickness) << c.line;
    EXPECT_DOUBLE_EQ(red, c.red) << c.line;
  }
}

// No line attributes, or no general attributes, is a failure that leaves the outputs alone.
TEST(AttributeDecodingTest, MissingLineAndGeneralAttributes) {
  ZEMKovexParser parser;
  // This Color belongs to the surface attributes and must not be taken for a line colour.
  std::unique_ptr<ZEMLightXmlElementItf> surfaceOnly = ZEMParseTestXml(
      R"(<GraphicProperties><S xsi:type="SurfaceAttributesType"><Color red="1" green="0" blue="0"/></S></GraphicProperties>)");
  std::unique_ptr<ZEMLightXmlElementItf> empty = ZEMParseTestXml("<GraphicProperties/>");
  double red = kUnset, green = kUnset, blue = kUnset;
  unsigned int lineType = 42;
  float thickness = 42;
  unsigned char visible = 42, selectable = 42;
  // Both trees share the same variables, so the checks after the loop would notice a write from
  // either pass.
  for (ZEMLightXmlElementItf* gp : {surfaceOnly.get(), empty.get()}) {
    EXPECT_EQ(parser.GetLineAttributes(gp, red, green, blue, lineType, thickness), E_FAIL);
    EXPECT_EQ(parser.GetBehaviourAttributes(gp, visible, selectable), E_FAIL);
  }
  EXPECT_EQ(lineType, 42u);
  EXPECT_EQ(thickness, 42.0f);
  EXPECT_EQ(visible, 42);
  EXPECT_EQ(selectable, 42);
  EXPECT_EQ(parser.GetLineAttributes(nullptr, red, green, blue, lineType, thickness), E_INVALIDARG);
  EXPECT_EQ(parser.GetBehaviourAttributes(nullptr, visible, selectable), E_INVALIDARG);

  // An L element of the right type is present in this tree, yet the call must fail and lineType
  // must still hold the 42 set at the top of the test.
  std::unique_ptr<ZEMLightXmlElementItf> broken(
      ZEMParseNullChildXml(R"(<GraphicProperties><NullChild/><L xsi:type="LineAttributesType"/></GraphicProperties>)"));
  EXPECT_EQ(parser.GetLineAttributes(broken.get(), red, green, blue, lineType, thickness), E_FAIL);
  EXPECT_EQ(lineType, 42u);
}

// Only the text "false" turns a behaviour flag off.
TEST(AttributeDecodingTest, BehaviourFlags) {
  struct Case {
    const char* attributes;
    unsigned char visible, selectable;
  };
  // A missing attribute counts as on, and the comparison respects case: "FALSE" and "0" both leave
  // the flag at 1.
  const Case cases[] = {
      {R"(visible="false")", 0, 1},
      {R"(visible="true" selectable="false")", 1, 0},
      {R"(visible="false" selectable="false")", 0, 0},
      {R"(visible="FALSE" selectable="0")", 1, 1},
      {"", 1, 1},
  };
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    // The second general element has both flags off. Rows that expect 1 would fail if it were read
    // in place of the first or merged into it.
    std::unique_ptr<ZEMLightXmlElementItf> gp =
        ZEMParseTestXml(std::string(R"(<GraphicProperties><G xsi:type="GeneralAttributesType" )") + c.attributes +
                        R"(/><G xsi:type="GeneralAttributesType" visible="false" selectable="false"/></GraphicProperties>)");
    // Starting at 42 shows that the default 1 is really written when the attribute is absent.
    unsigned char visible = 42, selectable = 42;
    EXPECT_EQ(parser.GetBehaviourAttributes(gp.get(), visible, selectable), S_OK) << c.attributes;
    EXPECT_EQ(visible, c.visible) << c.attributes;
    EXPECT_EQ(selectable, c.selectable) << c.attributes;
  }
}
