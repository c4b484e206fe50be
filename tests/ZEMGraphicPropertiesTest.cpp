// Finding graphic-properties elements, sub-element aspects, materials and
// the dressing of surfaces in an opened document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZEMKovexNullChildTree.h"
#include "ZEMKovexParser.h"
#include "ZEMTestXml.h"

namespace {

// Entities 7, 07 and 8 with their aspects; ReferenceRep 4 is named by two
// sub-element aspects, one of them before it, and ReferenceRep 6 by none.
const char* const kDocument = R"(<Kovex><Header><SchemaVersion>4.2</SchemaVersion></Header>
<ProductStructure root="1">
  <Reference3D id="1" name="root"/>
  <Reference3D id="7" name="seven"/>
  <Reference3D id="07" name="oh-seven"/>
  <Reference3D id="8" name="eight"/>
  <Reference3D id="-1" name="minus-one"/>
  <Reference3D id="9" name="nine"/>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="07" name="a07">
    <GraphicProperties name="gp07"/>
  </Aspect>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="7" name="a7">
    <GraphicProperties name="gp7"/><GraphicProperties name="gp7-second"/>
  </Aspect>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="8" name="a8-first"><Other/></Aspect>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="8" name="a8-second">
    <GraphicProperties name="gp8"/>
  </Aspect>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="-1" name="a-1"><GraphicProperties/></Aspect>
  <Aspect xsi:type="GraphicPropertiesAspectType" aspectOwner="9" name="a9"/>
  <Sub xsi:type="SubElementGPAspectType" aspectOwner="4" elementId="1 5 7" name="s1">
    <Other/><GraphicProperties name="gps1"/>
  </Sub>
  <ReferenceRep id="4" name="rep4"/>
  <Sub xsi:type="SubElementGPAspectType" aspectOwner="4" elementId="" name="s2"/>
  <ReferenceRep id="6" name="rep6"/>
</ProductStructure>
<GraphicMaterialSet>
  <GraphicMaterial id="0" xsi:type="BasicMaterialType" name="m0"/>
  <GraphicMaterial id="3" xsi:type="BasicMaterialType" name="m3"/>
  <GraphicMaterial id="4" xsi:type="TextureMaterialType" name="m4"/>
  <GraphicMaterial id="3" xsi:type="TextureMaterialType" name="m3-second"/>
  <GraphicMaterial id="5" xsi:type="OtherMaterialType" name="m5"/>
</GraphicMaterialSet>
</Kovex>)";

std::string NameOf(const void* element) {
  return element ? static_cast<const ZEMLightXmlElementItf*>(element)->GetAttributeValue("name").Utf8() : "null";
}

std::vector<std::string> Names(const ZEMRawCollPV& list) {
  std::vector<std::string> names;
  for (int i = 1; i <= list.Size(); ++i) names.push_back(NameOf(list[i]));
  return names;
}

class GraphicPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(_Parser.InitParsing(ZEMParseTestXml(kDocument).release()), S_OK); }

  // The Reference3D (or ReferenceRep) element with that id text.
  ZEMLightXmlElementItf* Entity(const char* id) {
    ZEMLightXmlElementItf* structure = nullptr;
    EXPECT_EQ(_Parser.GetProductStructureNode(&structure), S_OK);
    for (ZEMXmlPosition at = structure->GetFirstChildPosition(); at;) {
      ZEMLightXmlElementItf* child = structure->GetNextChild(at);
      if (child->GetAttributeValue("id") == id) return child;
    }
    return nullptr;
  }
  ZEMLightXmlElementItf* Named(const char* name) {
    ZEMLightXmlElementItf* structure = nullptr;
    EXPECT_EQ(_Parser.GetProductStructureNode(&structure), S_OK);
    for (ZEMXmlPosition at = structure->GetFirstChildPosition(); at;) {
      ZEMLightXmlElementItf* child = structure->GetNextChild(at);
      if (child->GetAttributeValue("name") == name) return child;
    }
    return nullptr;
  }

  ZEMKovexParser _Parser;
};

}  // namespace

// Owner keys are compared as texts, and the first owning aspect decides even without graphic properties.
TEST_F(GraphicPropertiesTest, GraphicPropertiesOfAnEntity) {
  struct Case {
    const char* id;
    HRESULT status;
    const char* want;
  };
  const Case cases[] = {
      {"7", S_OK, "gp7"},       // the first GraphicProperties child of a7
      {"07", S_OK, "gp07"},     // "07" is its own owner, not "7"
      {"8", 5, "null"},         // a8-first has none; a8-second is not looked at
      {"9", 5, "null"},         // an aspect without children
      {"1", 5, "null"},         // no aspect at all
      {"-1", E_FAIL, "null"},   // refused even though an aspect names "-1"
  };
  for (const Case& c : cases) {
    ZEMLightXmlElementItf* graphicProperties = Entity("1");  // not null, to see it cleared
    EXPECT_EQ(_Parser.GetGraphicPropertiesNode(Entity(c.id), &graphicProperties), c.status) << c.id;
    EXPECT_EQ(NameOf(graphicProperties), c.want) << c.id;
  }
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  EXPECT_EQ(_Parser.GetGraphicPropertiesNode(nullptr, &graphicProperties), E_INVALIDARG);
  EXPECT_EQ(_Parser.GetGraphicPropertiesNode(Entity("7"), nullptr), E_INVALIDARG);
}

// An element of another tree is looked up by its id text like one of the document.
TEST_F(GraphicPropertiesTest, OwnerKeyOfAForeignElement) {
  std::unique_ptr<ZEMLightXmlElementItf> foreign = ZEMParseTestXml(R"(<Thing id="07"/>)");
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  EXPECT_EQ(_Parser.GetGraphicPropertiesNode(foreign.get(), &graphicProperties), S_OK);
  EXPECT_EQ(NameOf(graphicProperties), "gp07");
}

// A sub-element aspect's own graphic properties, and its element identifiers.
TEST_F(GraphicPropertiesTest, SubElementAspects) {
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  EXPECT_EQ(_Parser.GetGraphicPropertiesNodeFromSubElementGPAspect(Named("s1"), &graphicProperties), S_OK);
  EXPECT_EQ(NameOf(graphicProperties), "gps1");
  graphicProperties = nullptr;
  EXPECT_EQ(_Parser.GetGraphicPropertiesNodeFromSubElementGPAspect(Named("s2"), &graphicProperties), 5);
  EXPECT_EQ(_Parser.GetGraphicPropertiesNodeFromSubElementGPAspect(Named("a8-first"), &graphicProperties), 5);
  EXPECT_EQ(_Parser.GetGraphicPropertiesNodeFromSubElementGPAspect(nullptr, &graphicProperties), 5);
  EXPECT_EQ(graphicProperties, nullptr);
  // The out-pointer is tested once an aspect with children is given.
  EXPECT_EQ(_Parser.GetGraphicPropertiesNodeFromSubElementGPAspect(Named("s1"), nullptr), E_FAIL);

  ZEMRawCollint ids;
  EXPECT_EQ(_Parser.GetElementIDListFromSubElementGPAspect(Named("s1"), ids), S_OK);
  EXPECT_EQ(ids.Items(), (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(_Parser.GetElementIDListFromSubElementGPAspect(Named("s2"), ids), S_FALSE);
  EXPECT_EQ(ids.Items(), (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(_Parser.GetElementIDListFromSubElementGPAspect(nullptr, ids), E_INVALIDARG);
}

// A null child among an aspect's children is a failure, not an absence.
TEST(GraphicPropertiesBrokenTreeTest, NullChildOfAnAspect) {
  std::unique_ptr<ZEMLightXmlElementItf> aspect(
      ZEMParseNullChildXml(R"(<Sub><NullChild/><GraphicProperties/></Sub>)"));
  ZEMKovexParser parser;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  EXPECT_EQ(parser.GetGraphicPropertiesNodeFromSubElementGPAspect(aspect.get(), &graphicProperties), E_FAIL);
  EXPECT_EQ(graphicProperties, nullptr);
}

// The aspects a ReferenceRep owns replace the list; an unknown one leaves it alone.
TEST_F(GraphicPropertiesTest, AspectsOfAReferenceRep) {
  ZEMRawCollPV aspects;
  aspects.Append(nullptr);
  EXPECT_EQ(_Parser.GetAspectListFromReferenceRep(Entity("4"), &aspects), S_OK);
  EXPECT_EQ(Names(aspects), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(_Parser.GetAspectListFromReferenceRep(Entity("6"), &aspects), S_OK);
  EXPECT_TRUE(Names(aspects).empty());

  aspects.Append(nullptr);
  std::unique_ptr<ZEMLightXmlElementItf> unknown = ZEMParseTestXml(R"(<ReferenceRep id="40"/>)");
  EXPECT_EQ(_Parser.GetAspectListFromReferenceRep(unknown.get(), &aspects), S_FALSE);
  EXPECT_EQ(aspects.Size(), 1);
  EXPECT_EQ(_Parser.GetAspectListFromReferenceRep(nullptr, &aspects), E_INVALIDARG);
  EXPECT_EQ(_Parser.GetAspectListFromReferenceRep(Entity("4"), nullptr), E_INVALIDARG);
}

// Without any ReferenceRep the dropped table answers E_INVALIDARG; before opening, S_FALSE.
TEST(GraphicPropertiesTableTest, AspectsWithoutReferenceRepTable) {
  std::unique_ptr<ZEMLightXmlElementItf> rep = ZEMParseTestXml(R"(<ReferenceRep id="4"/>)");
  ZEMRawCollPV aspects;
  ZEMKovexParser fresh;
  EXPECT_EQ(fresh.GetAspectListFromReferenceRep(rep.get(), &aspects), S_FALSE);

  ZEMKovexParser parser;
  ASSERT_EQ(parser.InitParsing(ZEMParseTestXml("<Kovex><Header><SchemaVersion>4.2</SchemaVersion></Header>"
                                               "<ProductStructure root='1'><Reference3D id='1'/></ProductStructure>"
                                               "</Kovex>")
                                   .release()),
            S_OK);
  EXPECT_EQ(parser.GetAspectListFromReferenceRep(rep.get(), &aspects), E_INVALIDARG);
}

// Materials by identifier: only ids above 0, the first of a duplicate, and their kind.
TEST_F(GraphicPropertiesTest, MaterialsAndTheirKinds) {
  struct Case {
    unsigned int id;
    HRESULT status;
    const char* want;
  };
  const Case cases[] = {
      {0, 12, "untouched"}, {3, 13, "m3"}, {4, 15, "m4"}, {5, E_FAIL, "m5"}, {6, 12, "untouched"},
      {0xFFFFFFFFu, 12, "untouched"},
  };
  std::unique_ptr<ZEMLightXmlElementItf> marker = ZEMParseTestXml(R"(<M name="untouched"/>)");
  for (const Case& c : cases) {
    ZEMLightXmlElementItf* material = marker.get();
    EXPECT_EQ(_Parser.GetGraphicMaterialNode(c.id, &material), c.status) << c.id;
    EXPECT_EQ(NameOf(material), c.want) << c.id;
  }
  EXPECT_EQ(_Parser.GetGraphicMaterialNode(3, nullptr), E_INVALIDARG);
}

// The scans go colour, material identifier, material application, whatever the order of the children.
TEST(SurfaceAttributesTest, ScanOrderOverChildOrder) {
  struct Case {
    const char* children;
    HRESULT status;
    const char* want;  // name of the dressing handed back
  };
  const Case cases[] = {
      {R"(<MaterialApplication name="app"/><MaterialId name="mid"/><Color name="col"/>)", 9, "col"},
      {R"(<MaterialApplication name="app"/><MaterialId name="mid"/><MaterialId name="mid2"/>)", 10, "mid"},
      {R"(<Other name="x"/><MaterialApplication name="app"/>)", 11, "app"},
      {R"(<Other name="x"/><Texture name="t"/>)", 8, "null"},
      {"", E_FAIL, "null"},
  };
  ZEMKovexParser parser;
  for (const Case& c : cases) {
    std::unique_ptr<ZEMLightXmlElementItf> gp = ZEMParseTestXml(
        std::string(R"(<GraphicProperties><Line xsi:type="LineAttributesType"/>)"
                    R"(<Surface xsi:type="SurfaceAttributesType">)") +
        c.children + R"(</Surface><Surface xsi:type="SurfaceAttributesType"><Color name="later"/></Surface>)" +
        "</GraphicProperties>");
    ZEMLightXmlElementItf* dressing = gp.get();
    EXPECT_EQ(parser.GetSurfaceAttributesElement(gp.get(), &dressing), c.status) << c.children;
    std::string name = dressing ? dressing->GetAttributeValue("name").Utf8() : "null";
    EXPECT_EQ(name, c.want) << c.children;
  }
}

// Without surface attributes: 8 with the caller's pointer untouched; the out-pointer is tested after the search.
TEST(SurfaceAttributesTest, MissingSurfaceAttributesAndArguments) {
  ZEMKovexParser parser;
  std::unique_ptr<ZEMLightXmlElementItf> none =
      ZEMParseTestXml(R"(<GraphicProperties><Line xsi:type="LineAttributesType"/></GraphicProperties>)");
  std::unique_ptr<ZEMLightXmlElementItf> empty = ZEMParseTestXml("<GraphicProperties/>");
  std::unique_ptr<ZEMLightXmlElementItf> some = ZEMParseTestXml(
      R"(<GraphicProperties><S xsi:type="SurfaceAttributesType"><Color/></S></GraphicProperties>)");
  ZEMLightXmlElementItf* dressing = none.get();
  EXPECT_EQ(parser.GetSurfaceAttributesElement(none.get(), &dressing), 8);
  EXPECT_EQ(dressing, none.get());
  EXPECT_EQ(parser.GetSurfaceAttributesElement(empty.get(), &dressing), 8);
  EXPECT_EQ(dressing, none.get());
  EXPECT_EQ(parser.GetSurfaceAttributesElement(none.get(), nullptr), 8);
  EXPECT_EQ(parser.GetSurfaceAttributesElement(some.get(), nullptr), E_FAIL);
  EXPECT_EQ(parser.GetSurfaceAttributesElement(nullptr, &dressing), E_INVALIDARG);

  std::unique_ptr<ZEMLightXmlElementItf> broken(ZEMParseNullChildXml(
      R"(<GraphicProperties><S xsi:type="SurfaceAttributesType"><NullChild/><Color/></S></GraphicProperties>)"));
  EXPECT_EQ(parser.GetSurfaceAttributesElement(broken.get(), &dressing), E_FAIL);
  std::unique_ptr<ZEMLightXmlElementItf> brokenAbove(ZEMParseNullChildXml(
      R"(<GraphicProperties><NullChild/><S xsi:type="SurfaceAttributesType"><Color/></S></GraphicProperties>)"));
  EXPECT_EQ(parser.GetSurfaceAttributesElement(brokenAbove.get(), &dressing), E_FAIL);
}
