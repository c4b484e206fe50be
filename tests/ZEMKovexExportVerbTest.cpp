// The export verb of the kovex tool: the glTF binary file it writes, read
// back and checked the way a glTF viewer reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ZEMToolRun.h"

namespace {

using Json = nlohmann::json;

uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

float F32(const std::string& bytes, size_t at) {
  uint32_t bits = U32(bytes, at);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The JSON chunk of a glTF binary file, after checking the container and
// every accessor against the binary chunk; bin receives that chunk.
Json ReadGlb(const std::string& glb, std::string& bin) {
  EXPECT_GE(glb.size(), 20u);
  if (glb.size() < 20) return Json();
  EXPECT_EQ(U32(glb, 0), 0x46546C67u);  // "glTF"
  EXPECT_EQ(U32(glb, 4), 2u);
  EXPECT_EQ(U32(glb, 8), glb.size());
  uint32_t jsonLength = U32(glb, 12);
  EXPECT_EQ(U32(glb, 16), 0x4E4F534Au);
  EXPECT_EQ(jsonLength % 4, 0u);
  EXPECT_LE(20u + jsonLength, glb.size());
  Json gltf = Json::parse(glb.substr(20, jsonLength));
  size_t binAt = 20 + jsonLength;
  bin.clear();
  if (binAt < glb.size()) {
    uint32_t binLength = U32(glb, binAt);
    EXPECT_EQ(U32(glb, binAt + 4), 0x004E4942u);
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(binAt + 8 + binLength, glb.size());
    bin = glb.substr(binAt + 8, binLength);
  }
  EXPECT_EQ(gltf["asset"]["version"], "2.0");

  size_t bufferLength = gltf.contains("buffers") ? gltf["buffers"][0]["byteLength"].get<size_t>() : 0;
  EXPECT_LE(bufferLength, bin.size());
  for (const Json& view : gltf.value("bufferViews", Json::array())) {
    size_t offset = view["byteOffset"], length = view["byteLength"];
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_LE(offset + length, bufferLength);
  }
  for (const Json& accessor : gltf.value("accessors", Json::array())) {
    const Json& view = gltf["bufferViews"][accessor["bufferView"].get<size_t>()];
    size_t count = accessor["count"], offset = view["byteOffset"];
    EXPECT_GE(count, 1u);
    if (accessor["type"] == "VEC3") {
      EXPECT_EQ(view["byteLength"].get<size_t>(), count * 12);
      if (!accessor.contains("min")) continue;
      // The bounds are those of the positions in the buffer.
      for (size_t axis = 0; axis < 3; ++axis) {
        float low = F32(bin, offset + axis * 4), high = low;
        for (size_t i = 0; i < count; ++i) {
          low = std::min(low, F32(bin, offset + i * 12 + axis * 4));
          high = std::max(high, F32(bin, offset + i * 12 + axis * 4));
        }
        EXPECT_EQ(accessor["min"][axis].get<float>(), low);
        EXPECT_EQ(accessor["max"][axis].get<float>(), high);
      }
    } else {
      EXPECT_EQ(accessor["type"], "SCALAR");
      EXPECT_EQ(view["byteLength"].get<size_t>(), count * 4);
      EXPECT_EQ(count % 3, 0u);
    }
  }
  // Every index stays below the vertex count of its primitive's positions.
  for (const Json& mesh : gltf.value("meshes", Json::array()))
    for (const Json& primitive : mesh["primitives"]) {
      const Json& positions = gltf["accessors"][primitive["attributes"]["POSITION"].get<size_t>()];
      const Json& indices = gltf["accessors"][primitive["indices"].get<size_t>()];
      size_t at = gltf["bufferViews"][indices["bufferView"].get<size_t>()]["byteOffset"];
      for (size_t i = 0; i < indices["count"].get<size_t>(); ++i)
        EXPECT_LT(U32(bin, at + 4 * i), positions["count"].get<uint32_t>());
    }
  return gltf;
}

const char* const kSquareMesh = R"(<AssociatedXML name="Square">
  <Mesh>
    <Positions count="4">0 0 0  2 0 0  2 3 0  0 3 -1</Positions>
    <Face><Triangles count="2">0 1 2  0 2 3</Triangles></Face>
  </Mesh>
</AssociatedXML>)";

std::string Document(const std::string& entities) {
  return "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>" + entities +
         "</ProductStructure></Model_KOVEX>";
}

std::string Reference(int id, const char* name) {
  return "<Reference3D id='" + std::to_string(id) + "' name='" + name + "'/>";
}

std::string Instance(int id, const char* name, int parent, int reference, const char* matrix = nullptr) {
  std::string xml = "<Instance3D id='" + std::to_string(id) + "' name='" + name + "'><IsAggregatedBy>" +
                    std::to_string(parent) + "</IsAggregatedBy><IsInstanceOf>" + std::to_string(reference) +
                    "</IsInstanceOf>";
  if (matrix) xml += std::string("<RelativeMatrix>") + matrix + "</RelativeMatrix>";
  return xml + "</Instance3D>";
}

class KovexExportVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZEMToolAvailable()) GTEST_SKIP() << "built without the kovex tool";
  }

  // Exports the archive; the report as JSON, the file's JSON chunk in gltf.
  Json Export(const std::string& archive, Json& gltf, std::string& bin) {
    std::string out = _Folder.File("out.glb");
    ZEMToolRun run = ZEMRunTool(_Folder, "export " + archive + " -o " + ZEMShellQuote(out) + " --json");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Nothing on the standard error but a warning for each ReferenceRep skipped.
    std::string err;
    for (size_t start = 0, end; start < run.err.size(); start = end + 1) {
      end = run.err.find('\n', start);
      if (end == std::string::npos) end = run.err.size();
      std::string line = run.err.substr(start, end - start);
      if (line.find(": warning: skipped ReferenceRep ") == std::string::npos) err += line + "\n";
    }
    EXPECT_EQ(err, "");
    if (run.exitStatus != 0) return Json();
    gltf = ReadGlb(ZEMReadTestFile(out), bin);
    return Json::parse(run.out);
  }

  ZEMTestFolder _Folder;
};

}  // namespace

// The sample: one node per occurrence with its placement, the shaft's mesh
// shared, colours from the document's graphic properties.
TEST_F(KovexExportVerbTest, SampleNodesMeshesAndColours) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  Json gltf;
  std::string bin;
  Json report = Export(ZEMToolSample(), gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["occurrences"], 3);
  EXPECT_EQ(report["nodes"], 3);
  EXPECT_EQ(report["rootNode"], false);
  ASSERT_EQ(gltf["nodes"].size(), 3u);
  EXPECT_EQ(gltf["scenes"][0]["nodes"], Json::array({0, 1, 2}));
  EXPECT_EQ(gltf["asset"]["extras"]["occurrences"], 3);

  const Json& nodes = gltf["nodes"];
  EXPECT_EQ(nodes[0]["name"], "Housing.1");
  EXPECT_FALSE(nodes[0].contains("matrix"));  // the identity is left out
  EXPECT_EQ(nodes[1]["name"], "Shaft.1");
  EXPECT_EQ(nodes[1]["matrix"], Json::array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 20, 1}));
  EXPECT_EQ(nodes[2]["matrix"][14], -20);

  // Housing and shaft; the second shaft is drawn half transparent, so its mesh differs.
  ASSERT_EQ(gltf["meshes"].size(), 3u);
  EXPECT_EQ(report["meshes"], 3);
  EXPECT_EQ(gltf["meshes"][0]["name"], "Housing");
  EXPECT_EQ(gltf["meshes"][1]["name"], "Shaft");
  const Json& shaft = gltf["meshes"][nodes[1]["mesh"].get<size_t>()]["primitives"][0];
  const Json& glassShaft = gltf["meshes"][nodes[2]["mesh"].get<size_t>()]["primitives"][0];
  EXPECT_EQ(shaft["attributes"]["POSITION"], glassShaft["attributes"]["POSITION"]);
  EXPECT_EQ(gltf["accessors"][shaft["attributes"]["POSITION"].get<size_t>()]["count"], 8);
  EXPECT_EQ(gltf["accessors"][shaft["attributes"]["POSITION"].get<size_t>()]["min"], Json::array({-6, -6, -30}));

  const Json& blue = gltf["materials"][shaft["material"].get<size_t>()];
  const Json& glass = gltf["materials"][glassShaft["material"].get<size_t>()];
  EXPECT_FLOAT_EQ(blue["pbrMetallicRoughness"]["baseColorFactor"][2].get<float>(), 0.8f);
  EXPECT_FALSE(blue.contains("alphaMode"));
  // The instance gives only an alpha: the reference's blue stays.
  EXPECT_FLOAT_EQ(glass["pbrMetallicRoughness"]["baseColorFactor"][0].get<float>(), 0.2f);
  EXPECT_FLOAT_EQ(glass["pbrMetallicRoughness"]["baseColorFactor"][3].get<float>(), 0.5f);
  EXPECT_EQ(glass["alphaMode"], "BLEND");

  // The tolerance annotation is no mesh; the report says so.
  ASSERT_EQ(report["skipped"].size(), 1u);
  EXPECT_EQ(report["skipped"][0]["id"], 9);
}

// A cycle ends the walk there; nesting becomes glTF children; a rotation
// is written column by column; the root's own geometry gets a node.
TEST_F(KovexExportVerbTest, CyclesNestingAndRotations) {
  std::string document = Document(
      Reference(1, "Plant") + Reference(2, "Cell") + Reference(3, "Robot") +
      Instance(10, "Cell.1", 1, 2, "0 1 0 -1 0 0 0 0 1 5 6 7") + Instance(11, "Robot.1", 2, 3) +
      Instance(12, "Loop.1", 3, 2, "1 0 0 0 1 0 0 0 1 0 0 1") +
      "<ReferenceRep id='20' name='Square' format='Tessellated' version='1.0' associatedFile='urn:KOVEX:Square.xml'/>"
      "<InstanceRep id='21' name='Square.1'><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>20</IsInstanceOf>"
      "</InstanceRep><InstanceRep id='22' name='Square.2'><IsAggregatedBy>3</IsAggregatedBy>"
      "<IsInstanceOf>20</IsInstanceOf></InstanceRep>");
  std::string archive = ZEMShellQuote(
      ZEMWriteToolArchive(_Folder, "loop.kovex", document, {ZEMToolEntry("Square.xml", kSquareMesh)}));
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["occurrences"], 3);
  EXPECT_EQ(report["cycles"], 1);
  EXPECT_EQ(report["rootNode"], true);
  ASSERT_EQ(gltf["nodes"].size(), 4u);

  const Json& nodes = gltf["nodes"];
  EXPECT_EQ(nodes[0]["name"], "Plant");
  EXPECT_EQ(nodes[1]["name"], "Cell.1");
  EXPECT_EQ(nodes[1]["matrix"], Json::array({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
  EXPECT_EQ(nodes[1]["children"], Json::array({2}));
  EXPECT_EQ(nodes[2]["children"], Json::array({3}));
  EXPECT_EQ(nodes[3]["name"], "Loop.1");
  EXPECT_FALSE(nodes[3].contains("children"));
  EXPECT_EQ(gltf["scenes"][0]["nodes"], Json::array({0, 1}));
  // Two references of the same representation: its accessors are written once.
  EXPECT_FALSE(nodes[1].contains("mesh"));
  ASSERT_EQ(gltf["accessors"].size(), 2u);
  EXPECT_EQ(gltf["meshes"][nodes[0]["mesh"].get<size_t>()]["primitives"][0]["attributes"]["POSITION"], 0);
  EXPECT_EQ(gltf["meshes"][nodes[2]["mesh"].get<size_t>()]["primitives"][0]["attributes"]["POSITION"], 0);
  const Json& positions = gltf["accessors"][0];
  EXPECT_EQ(positions["min"], Json::array({0, 0, -1}));
  EXPECT_EQ(positions["max"], Json::array({2, 3, 0}));
}

// A document colour whose components read as "nan" or "inf" leaves valid numbers in the materials.
TEST_F(KovexExportVerbTest, ColoursThatAreNotNumbers) {
  std::string document = Document(
      Reference(1, "Root") + Reference(2, "Part") + Instance(3, "Part.1", 1, 2) +
      "<ReferenceRep id='20' name='Square' format='Tessellated' version='1.0' associatedFile='urn:KOVEX:Square.xml'/>"
      "<InstanceRep id='21' name='Square.1'><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>20</IsInstanceOf>"
      "</InstanceRep><GraphicPropertiesAspect xsi:type='GraphicPropertiesAspectType' aspectOwner='2'>"
      "<GraphicProperties><SurfaceAttributes xsi:type='SurfaceAttributesType'>"
      "<Color red='nan' green='inf' blue='0.5' alpha='nan'/></SurfaceAttributes></GraphicProperties>"
      "</GraphicPropertiesAspect>");
  std::string archive = ZEMShellQuote(
      ZEMWriteToolArchive(_Folder, "nan.kovex", document, {ZEMToolEntry("Square.xml", kSquareMesh)}));
  Json gltf;
  std::string bin;
  Export(archive, gltf, bin);
  ASSERT_EQ(gltf["materials"].size(), 1u);
  for (const Json& factor : gltf["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"]) {
    ASSERT_TRUE(factor.is_number()) << gltf["materials"];
    EXPECT_GE(factor.get<double>(), 0.0);
    EXPECT_LE(factor.get<double>(), 1.0);
  }
}

// Without any geometry the file is still valid: no buffer and no binary chunk.
TEST_F(KovexExportVerbTest, DocumentWithoutGeometry) {
  std::string archive = ZEMShellQuote(
      ZEMWriteToolArchive(_Folder, "empty.kovex", Document(Reference(1, "Empty") + Reference(2, "Part") +
                                                           Instance(3, "Part.1", 1, 2))));
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(gltf["nodes"].size(), 1u);
  EXPECT_FALSE(gltf.contains("buffers"));
  EXPECT_FALSE(gltf.contains("meshes"));
  EXPECT_TRUE(bin.empty());
  EXPECT_EQ(report["meshes"], 0);
}

// Failures are one line on the standard error and a non-zero exit; nothing is written.
TEST_F(KovexExportVerbTest, Failures) {
  std::string out = _Folder.File("never.glb");
  ZEMToolRun missing = ZEMRunTool(_Folder, "export " + ZEMShellQuote(_Folder.File("missing.kovex")) + " -o " +
                                               ZEMShellQuote(out));
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err.rfind("kovex: " + _Folder.File("missing.kovex") + ": open failed: ", 0), 0u) << missing.err;
  EXPECT_EQ(missing.out, "");

  if (ZEMToolSample().empty()) return;
  ZEMToolRun budget = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " + ZEMShellQuote(out) +
                                              " --max-occurrences 2");
  EXPECT_EQ(budget.exitStatus, 1);
  EXPECT_NE(budget.err.find("--max-occurrences"), std::string::npos) << budget.err;
  EXPECT_EQ(ZEMReadTestFile(out), "");

  ZEMToolRun unwritable = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " +
                                                  ZEMShellQuote(_Folder.File("no/such/dir/x.glb")));
  EXPECT_EQ(unwritable.exitStatus, 1);
  EXPECT_NE(unwritable.err.find("x.glb: write failed: "), std::string::npos) << unwritable.err;
}
