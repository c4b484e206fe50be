// The --style option of the kovex tree verb: each entity's colour, line and behaviour attributes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {

using ToolRun = ZEMToolRun;

class KovexTreeStyleTest : public ZEMToolTest {
 protected:
  // Packs the document as the root of an archive.
  std::string Archive(const std::string& document) { return ZEMWritePlantArchive(_Folder, document); }
};

std::string Aspect(const char* owner, const std::string& attributes) {
  return std::string("<A xsi:type='GraphicPropertiesAspectType' aspectOwner='") + owner + "'><GraphicProperties>" +
         attributes + "</GraphicProperties></A>";
}

// A root with a colour, an instance with a material and hidden, and a reference with only an alpha.
const std::string kPlant =
    "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
    "<Reference3D id='1' name='Plant'/><Reference3D id='2' name='Arm'/><Reference3D id='3' name='Base'/>"
    "<Instance3D id='5' name='Arm.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf></Instance3D>"
    "<Instance3D id='6' name='Base.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>3</IsInstanceOf></Instance3D>" +
    Aspect("1", "<S xsi:type='SurfaceAttributesType'><Color red='1' green='0,5' blue='0'/></S>") +
    Aspect("5",
           "<S xsi:type='SurfaceAttributesType'><MaterialId>12</MaterialId></S>"
           "<G xsi:type='GeneralAttributesType' visible='false'/>") +
    Aspect("2", "<S xsi:type='SurfaceAttributesType'><Color red='-1' green='-1' blue='-1' alpha='0.25'/></S>"
                "<L xsi:type='LineAttributesType' lineType='Phantom'/>") +
    "</ProductStructure></Model_KOVEX>";

}  // namespace

#if defined(ZEM_KOVEX_SAMPLE)
// The sample's housing and shafts with their colours, the shafts' dashed edges, the second shaft's transparency.
TEST_F(KovexTreeStyleTest, SampleStyles) {
  ToolRun run = Run(std::string("tree '") + ZEM_KOVEX_SAMPLE + "' --style");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "Gearbox [1]\n"
            "  Housing.1 [4] -> Housing [2]  style reference colour 0.6 0.6 0.62\n"
            "  Shaft.1 [5] -> Shaft [3]  style reference colour 0.2 0.3 0.8, line dashed 0.5 colour 0 0 0\n"
            "  Shaft.2 [6] -> Shaft [3]  style alpha 0.5, not selectable; reference colour 0.2 0.3 0.8, line dashed "
            "0.5 colour 0 0 0\n");
}
#endif

// Instance, reference and root styles in words, "none" where neither entity has graphic properties.
TEST_F(KovexTreeStyleTest, StylesAsText) {
  ToolRun run = Run("tree '" + Archive(kPlant) + "' --style");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "Plant [1]  style colour 1 0.5 0\n"
            "  Arm.1 [5] -> Arm [2]  style material 12, hidden; reference alpha 0.25, line phantom\n"
            "  Base.1 [6] -> Base [3]  style none\n");
  // Without the option nothing changes.
  run = Run("tree '" + Archive(kPlant) + "'");
  EXPECT_EQ(run.out, "Plant [1]\n  Arm.1 [5] -> Arm [2]\n  Base.1 [6] -> Base [3]\n");
}

// The same styles as JSON objects, null for an entity without graphic properties.
TEST_F(KovexTreeStyleTest, StylesAsJson) {
  ToolRun run = Run("tree '" + Archive(kPlant) + "' --style --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["root"]["style"]["color"]["green"], 0.5);
  const nlohmann::json& arm = json["occurrences"][0];
  EXPECT_EQ(arm["instance"]["style"]["materialId"], "12");
  EXPECT_EQ(arm["instance"]["style"]["visible"], false);
  EXPECT_EQ(arm["reference"]["style"]["color"], nlohmann::json::parse(R"({"alpha": 0.25})"));
  EXPECT_EQ(arm["reference"]["style"]["line"]["type"], "phantom");
  EXPECT_TRUE(arm["reference"]["style"]["line"]["thickness"].is_null());
  EXPECT_TRUE(json["occurrences"][1]["instance"]["style"].is_null());
}
