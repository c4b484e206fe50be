// The views verb of the kovex tool, run on the packed sample and on archives written here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {

using ToolRun = ZEMToolRun;

class KovexViewsVerbTest : public ZEMToolTest {
 protected:
  // Packs the document as the root Plant.kovex of an archive and runs the verb on it.
  ToolRun Views(const std::string& document, const std::string& options) {
    return Run("views '" + ZEMWritePlantArchive(_Folder, document) + "' " + options);
  }
};

// Root 1 holds Arm.1 (5) of reference 2, which holds Clamp.1 (7) of reference 3.
std::string Document(const std::string& view) {
  return "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>"
         "<Reference3D id='1' name='Plant'/><Reference3D id='2' name='Arm'/><Reference3D id='3' name='Clamp'/>"
         "<Instance3D id='5' name='Arm.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf></Instance3D>"
         "<Instance3D id='7' name='Clamp.1'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>3</IsInstanceOf></Instance3D>"
         "</ProductStructure>" +
         view + "</Model_KOVEX>";
}

}  // namespace

#if defined(ZEM_KOVEX_SAMPLE)
// The sample's default view: its perspective camera and the two occurrences it dresses.
TEST_F(KovexViewsVerbTest, SampleAsText) {
  ToolRun run = Run(std::string("views '") + ZEM_KOVEX_SAMPLE + "'");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "view 0: Exploded\n"
            "  description: Shafts pulled out of the housing\n"
            "  viewpoint: perspective\n"
            "    position 0 -200 150\n"
            "    sight 0 0.8 -0.6\n"
            "    right 1 0 0\n"
            "    up 0 0.6 0.8\n"
            "    target distance 250, near plane 5, far plane 10000, field of view 35\n"
            "  occurrence 2 (Housing.1)\n"
            "    graphic properties: not selectable\n"
            "  occurrence 3 (Shaft.1)\n"
            "    position 1 0 0 0 1 0 0 0 1 0 0 60\n"
            "    graphic properties: colour 0.9 0.1 0.1 alpha 1, line solid 1.5\n"
            "    alternate representation: urn:KOVEX:ShaftMesh.xml\n");
}

// The same as JSON.
TEST_F(KovexViewsVerbTest, SampleAsJson) {
  ToolRun run = Run(std::string("views '") + ZEM_KOVEX_SAMPLE + "' --json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  nlohmann::json json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["views"].size(), 1u);
  const nlohmann::json& view = json["views"][0];
  EXPECT_EQ(view["name"], "Exploded");
  EXPECT_EQ(view["viewpoint"]["kind"], "perspective");
  EXPECT_EQ(view["viewpoint"]["up"], nlohmann::json::parse("[0, 0.6, 0.8]"));
  EXPECT_EQ(view["viewpoint"]["nearPlaneDistance"], 5.0);
  EXPECT_EQ(view["viewpoint"]["farPlaneDistance"], 10000.0);
  ASSERT_EQ(view["properties"].size(), 2u);
  const nlohmann::json& shaft = view["properties"][1];
  EXPECT_EQ(shaft["occurrence"], 3);
  EXPECT_EQ(shaft["path"], "Shaft.1");
  EXPECT_EQ(shaft["relativePosition"][11], 60.0);
  EXPECT_EQ(shaft["graphicProperties"]["color"]["red"], 0.9);
  EXPECT_EQ(shaft["graphicProperties"]["line"]["type"], "solid");
  EXPECT_EQ(shaft["alternateRepresentation"], "urn:KOVEX:ShaftMesh.xml");
  EXPECT_TRUE(view["properties"][0]["relativePosition"].is_null());
}
#endif

// A document without a default view says so, in both forms.
TEST_F(KovexViewsVerbTest, WithoutDefaultView) {
  ToolRun run = Views(Document(""), "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "no default view\n");
  run = Views(Document(""), "--json");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(nlohmann::json::parse(run.out)["views"].empty());
}

// A custom camera, a deep occurrence named by its key, and a camera that does not decode.
TEST_F(KovexViewsVerbTest, CustomCameraAndDeepOccurrence) {
  const std::string u = "urn:KOVEX:Plant.kovex#";
  ToolRun run = Views(
      Document("<DefaultView name='Top'><Viewpoint xsi:type='CustomViewpointType'>"
               "<ViewMatrix>1 0 0 0 1 0 0 0 1 0 0 0</ViewMatrix></Viewpoint>"
               "<DefaultViewProperty><OccurenceId><P>" + u + "5</P><P>" + u + "7</P></OccurenceId>"
               "<GraphicProperties><S xsi:type='SurfaceAttributesType'><MaterialId>4</MaterialId></S>"
               "<L xsi:type='LineAttributesType' lineType='DotDashed'><Color xsi:type='RGBAColorType' red='1' green='0' blue='0'/></L>"
               "<G xsi:type='GeneralAttributesType' visible='false'/></GraphicProperties>"
               "</DefaultViewProperty></DefaultView>"),
      "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "view 0: Top\n"
            "  viewpoint: custom\n"
            "    view matrix 1 0 0 0 1 0 0 0 1 0 0 0\n"
            "  occurrence 3 (Arm.1/Clamp.1)\n"
            "    graphic properties: material 4, line dot-dashed colour 1 0 0, hidden\n");

  run = Views(Document("<DefaultView name='Broken'><Viewpoint xsi:type='ParallelViewpointType'>"
                       "<Position>0 0 1</Position></Viewpoint></DefaultView>"),
              "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "view 0: Broken\n  viewpoint: parallel (not decoded: failed, 0x80004005)\n");
}

// A file that does not open fails with the usual error line.
TEST_F(KovexViewsVerbTest, FailureToOpen) {
  ToolRun run = Run("views '" + _Folder.File("missing.kovex") + "'");
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.err, "kovex: " + _Folder.File("missing.kovex") + ": open failed: No such file or directory\n");
}
