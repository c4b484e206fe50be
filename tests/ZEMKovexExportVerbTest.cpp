// The export verb of the kovex tool: the glTF binary file it writes, read
// back and checked the way a glTF viewer reads it.
#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
  // Compressed views hold other bytes than the accessors read; their checks are the decoder's.
  bool compressed = gltf.contains("extensionsRequired");
  for (const Json& view : gltf.value("bufferViews", Json::array())) {
    if (compressed) break;
    size_t offset = view["byteOffset"], length = view["byteLength"];
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_LE(offset + length, bufferLength);
  }
  for (const Json& accessor : gltf.value("accessors", Json::array())) {
    if (compressed) break;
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
    } else if (accessor["type"] == "VEC4") {
      EXPECT_EQ(view["byteLength"].get<size_t>(), count * 16);
    } else {
      EXPECT_EQ(accessor["type"], "SCALAR");
      EXPECT_EQ(view["byteLength"].get<size_t>(), count * 4);
      EXPECT_EQ(count % 3, 0u);
    }
  }
  // Every index stays below the vertex count of its primitive's positions.
  for (const Json& mesh : gltf.value("meshes", Json::array()))
    for (const Json& primitive : mesh["primitives"]) {
      if (compressed) break;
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

// The floats an uncompressed accessor reads, component after component.
std::vector<float> Floats(const Json& gltf, const std::string& bin, size_t accessor) {
  const Json& a = gltf["accessors"][accessor];
  const Json& view = gltf["bufferViews"][a["bufferView"].get<size_t>()];
  size_t components = a["type"] == "VEC4" ? 4 : a["type"] == "VEC3" ? 3 : 1;
  std::vector<float> out;
  for (size_t i = 0; i < a["count"].get<size_t>() * components; ++i)
    out.push_back(F32(bin, view["byteOffset"].get<size_t>() + 4 * i));
  return out;
}

// The standard sRGB transfer function undone, as the materials must hold it.
float Linear(double srgb) {
  return static_cast<float>(srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4));
}

// The index of the node of an occurrence number, -1 when none has it.
int NodeOf(const Json& gltf, int occurrence) {
  for (size_t i = 0; i < gltf["nodes"].size(); ++i) {
    const Json& node = gltf["nodes"][i];
    if (node.contains("extras") && node["extras"]["kovex"].value("occurrence", -1) == occurrence)
      return static_cast<int>(i);
  }
  return -1;
}

const Json& RootNode(const Json& gltf) { return gltf["nodes"][gltf["scenes"][0]["nodes"][0].get<size_t>()]; }

const Json& MaterialOf(const Json& gltf, const Json& node, size_t primitive = 0) {
  const Json& mesh = gltf["meshes"][node["mesh"].get<size_t>()];
  return gltf["materials"][mesh["primitives"][primitive]["material"].get<size_t>()];
}

void ExpectLinearColour(const Json& material, double red, double green, double blue, double alpha) {
  const Json& factor = material["pbrMetallicRoughness"]["baseColorFactor"];
  EXPECT_FLOAT_EQ(factor[0].get<float>(), Linear(red)) << material;
  EXPECT_FLOAT_EQ(factor[1].get<float>(), Linear(green)) << material;
  EXPECT_FLOAT_EQ(factor[2].get<float>(), Linear(blue)) << material;
  EXPECT_FLOAT_EQ(factor[3].get<float>(), static_cast<float>(alpha)) << material;
}

// A ReferenceRep and its InstanceRep under reference owner, for the Square mesh entry.
std::string SquareRep(int rep, int repInstance, int owner, const char* entry = "Square.xml") {
  return "<ReferenceRep id='" + std::to_string(rep) + "' name='Square' format='Tessellated' version='1.0' "
         "associatedFile='urn:KOVEX:" + entry + "'/><InstanceRep id='" + std::to_string(repInstance) +
         "' name='Square.1'><IsAggregatedBy>" + std::to_string(owner) + "</IsAggregatedBy><IsInstanceOf>" +
         std::to_string(rep) + "</IsInstanceOf></InstanceRep>";
}

class KovexExportVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZEMToolAvailable()) GTEST_SKIP() << "built without the kovex tool";
  }

  // Exports the archive; the report as JSON, the file's JSON chunk in gltf.
  Json Export(const std::string& archive, Json& gltf, std::string& bin, const std::string& options = "") {
    std::string out = _Folder.File("out.glb");
    ZEMToolRun run =
        ZEMRunTool(_Folder, "export " + archive + " -o " + ZEMShellQuote(out) + " --json " + options);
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

  // Writes an archive of the document with the Square mesh entry; its path quoted for the shell.
  std::string SquareArchive(const std::string& name, const std::string& document) {
    return ZEMShellQuote(ZEMWriteToolArchive(_Folder, name, document, {ZEMToolEntry("Square.xml", kSquareMesh)}));
  }

  ZEMTestFolder _Folder;
};

}  // namespace

// The sample: one root node named after the root reference carrying the
// change to metres and +Y up, one node per occurrence with its placement,
// the shaft's accessors shared, linear colours, the default view applied.
TEST_F(KovexExportVerbTest, SampleRootColoursAndDefaultView) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  Json gltf;
  std::string bin;
  Json report = Export(ZEMToolSample(), gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["occurrences"], 3);
  EXPECT_EQ(report["rootNode"], false);
  EXPECT_EQ(gltf["asset"]["extras"]["occurrences"], 3);

  ASSERT_EQ(gltf["scenes"][0]["nodes"].size(), 1u);
  const Json& root = RootNode(gltf);
  EXPECT_EQ(root["name"], "Gearbox");
  // Millimetres to metres, the document's +Z to glTF's +Y.
  EXPECT_EQ(root["matrix"], Json::array({0.001, 0, 0, 0, 0, 0, -0.001, 0, 0, 0.001, 0, 0, 0, 0, 0, 1}));
  const Json& rootExtras = root["extras"]["kovex"];
  EXPECT_EQ(rootExtras["root"], true);
  EXPECT_EQ(rootExtras["reference"], Json({{"id", 1}, {"name", "Gearbox"}}));
  EXPECT_EQ(rootExtras["unit"], "mm");
  EXPECT_EQ(rootExtras["unitScale"], 0.001);
  EXPECT_EQ(rootExtras["up"], "y");

  // The occurrences by the library's numbers: the housing is 2, the shafts 3 and 4.
  int housing = NodeOf(gltf, 2), shaft = NodeOf(gltf, 3), glassShaft = NodeOf(gltf, 4);
  ASSERT_GE(housing, 0);
  ASSERT_GE(shaft, 0);
  ASSERT_GE(glassShaft, 0);
  const Json& nodes = gltf["nodes"];
  for (int node : {housing, shaft, glassShaft})
    EXPECT_NE(std::find(root["children"].begin(), root["children"].end(), node), root["children"].end());
  EXPECT_EQ(nodes[housing]["name"], "Housing.1");
  EXPECT_FALSE(nodes[housing].contains("matrix"));  // the identity is left out
  // The default view moves the first shaft out to z = 60 and draws it red.
  EXPECT_EQ(nodes[shaft]["name"], "Shaft.1");
  EXPECT_EQ(nodes[shaft]["matrix"], Json::array({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 60, 1}));
  EXPECT_EQ(nodes[glassShaft]["matrix"][14], -20);
  const Json& shaftExtras = nodes[shaft]["extras"]["kovex"];
  EXPECT_EQ(shaftExtras["path"], Json::array({5}));
  EXPECT_EQ(shaftExtras["instance"], Json({{"id", 5}, {"name", "Shaft.1"}, {"attributes", Json::array()}}));
  EXPECT_EQ(shaftExtras["reference"]["name"], "Shaft");
  EXPECT_EQ(shaftExtras["representations"], Json::parse(R"([{"id": 8, "triangles": 12}, {"id": 9, "triangles": 0}])"));

  // One set of accessors for the shaft, whatever its colour; a NORMAL on every primitive.
  const Json& red = gltf["meshes"][nodes[shaft]["mesh"].get<size_t>()]["primitives"];
  const Json& glass = gltf["meshes"][nodes[glassShaft]["mesh"].get<size_t>()]["primitives"];
  EXPECT_EQ(red[0]["attributes"], glass[0]["attributes"]);
  for (const Json& mesh : gltf["meshes"])
    for (const Json& primitive : mesh["primitives"]) EXPECT_TRUE(primitive["attributes"].contains("NORMAL")) << mesh;

  ExpectLinearColour(MaterialOf(gltf, nodes[shaft]), 0.9, 0.1, 0.1, 1);
  EXPECT_EQ(MaterialOf(gltf, nodes[shaft])["name"], "colour 0.9 0.1 0.1");
  // The instance gives only an alpha: the reference's blue stays, the alpha unchanged.
  const Json& glassMaterial = MaterialOf(gltf, nodes[glassShaft]);
  ExpectLinearColour(glassMaterial, 0.2, 0.3, 0.8, 0.5);
  EXPECT_EQ(glassMaterial["alphaMode"], "BLEND");
  EXPECT_EQ(glassMaterial["name"], "colour 0.2 0.3 0.8 alpha 0.5");
  // The housing is a box without a bottom: seen from both sides. The shaft is closed.
  const Json& housingMaterial = MaterialOf(gltf, nodes[housing]);
  EXPECT_EQ(housingMaterial["doubleSided"], true);
  ExpectLinearColour(housingMaterial, 0.6, 0.6, 0.62, 1);
  EXPECT_FALSE(MaterialOf(gltf, nodes[shaft]).contains("doubleSided"));

  // The view's camera under the root node: its frame in millimetres, scaled back to metres.
  ASSERT_EQ(gltf["cameras"].size(), 1u);
  const Json& camera = gltf["cameras"][0];
  EXPECT_EQ(camera["type"], "perspective");
  EXPECT_NEAR(camera["perspective"]["yfov"].get<double>(), 35 * M_PI / 180, 1e-9);
  EXPECT_NEAR(camera["perspective"]["znear"].get<double>(), 0.005, 1e-12);
  EXPECT_NEAR(camera["perspective"]["zfar"].get<double>(), 10, 1e-9);
  const Json& scene = gltf["scenes"][0]["extras"]["kovex"];
  ASSERT_EQ(scene["views"].size(), 1u);
  const Json& view = scene["views"][0];
  EXPECT_EQ(view["name"], "Exploded");
  EXPECT_EQ(view["default"], true);
  EXPECT_EQ(scene["appliedView"], 0);
  const Json& cameraNode = nodes[view["cameraNode"].get<size_t>()];
  EXPECT_EQ(cameraNode["camera"], 0);
  EXPECT_EQ(cameraNode["translation"], Json::array({0, -200, 150}));
  EXPECT_EQ(cameraNode["scale"], Json::array({1000, 1000, 1000}));
  // Looking along the sight (0 0.8 -0.6): a turn about x whose cosine is 0.6.
  const Json& q = cameraNode["rotation"];
  EXPECT_NEAR(q[0].get<double>(), std::sin(std::acos(0.6) / 2), 1e-6);
  EXPECT_NEAR(q[3].get<double>(), std::cos(std::acos(0.6) / 2), 1e-6);
  // The view's properties as the document gives them.
  EXPECT_EQ(view["properties"][0], Json::parse(R"({"occurrence": 2, "hidden": false, "selectable": false})"));
  EXPECT_EQ(view["properties"][1]["occurrence"], 3);
  EXPECT_EQ(view["properties"][1]["color"], Json::array({0.9, 0.1, 0.1, 1.0}));
  EXPECT_EQ(view["properties"][1]["matrix"], Json::array({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 60}));
  EXPECT_EQ(scene["background"], nullptr);  // the sample has no session properties

  // The tolerance annotation is no mesh; the report says so.
  ASSERT_EQ(report["skipped"].size(), 1u);
  EXPECT_EQ(report["skipped"][0]["id"], 9);
}

// The gripper: names, identity and typed attributes in extras, the material
// named after the document's, the red pad only on the first jaw assembly,
// the session's lights and background.
TEST_F(KovexExportVerbTest, GripperFieldByField) {
#if !defined(ZEM_KOVEX_PRODUCT)
  GTEST_SKIP() << "built without the product";
#else
  Json gltf;
  std::string bin;
  Json report = Export(ZEMShellQuote(ZEM_KOVEX_PRODUCT), gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["occurrences"], 12);
  const Json& root = RootNode(gltf);
  EXPECT_EQ(root["name"], "Gripper");
  EXPECT_EQ(root["extras"]["kovex"]["description"], "Two-jaw parallel gripper, 60 mm stroke");
  const Json& nodes = gltf["nodes"];

  // Occurrence numbers as the views name them: Bolt.1 is 4, JawAssembly.1 8, its pad 10, JawAssembly.2 11.
  int bolt = NodeOf(gltf, 4), firstAssembly = NodeOf(gltf, 8), firstPad = NodeOf(gltf, 10),
      secondAssembly = NodeOf(gltf, 11), secondPad = NodeOf(gltf, 13);
  ASSERT_TRUE(bolt >= 0 && firstAssembly >= 0 && firstPad >= 0 && secondAssembly >= 0 && secondPad >= 0);
  EXPECT_EQ(nodes[bolt]["name"], "Bolt.1");
  EXPECT_EQ(nodes[bolt]["extras"]["kovex"]["instance"]["attributes"],
            Json::parse(R"([{"name": "Torque", "type": "decimal", "value": "10.5"}])"));
  const Json& boltReference = nodes[bolt]["extras"]["kovex"]["reference"];
  EXPECT_EQ(boltReference["id"], 5);
  EXPECT_EQ(boltReference["attributes"][0], Json::parse(R"({"name": "PartNumber", "type": "string", "value": "ISO-4762-M6x16"})"));
  // The two pads share a name; their paths tell them apart.
  EXPECT_EQ(nodes[firstPad]["name"], "Pad.1");
  EXPECT_EQ(nodes[secondPad]["name"], "Pad.1");
  EXPECT_EQ(nodes[firstPad]["extras"]["kovex"]["path"], Json::array({16, 19}));
  EXPECT_EQ(nodes[secondPad]["extras"]["kovex"]["path"], Json::array({17, 19}));
  EXPECT_NE(std::find(nodes[firstAssembly]["children"].begin(), nodes[firstAssembly]["children"].end(), firstPad),
            nodes[firstAssembly]["children"].end());
  // The view draws the first pad red; the second keeps the document's orange.
  ExpectLinearColour(MaterialOf(gltf, nodes[firstPad]), 0.9, 0.1, 0.1, 1);
  ExpectLinearColour(MaterialOf(gltf, nodes[secondPad]), 0.95, 0.45, 0.1, 1);
  EXPECT_EQ(nodes[secondAssembly]["matrix"][12], -50);  // opened 15 mm further by the view
  // The jaws: the basic material of the material set, by its name.
  int jaw = NodeOf(gltf, 9);
  ASSERT_GE(jaw, 0);
  const Json& anodised = MaterialOf(gltf, nodes[jaw]);
  EXPECT_EQ(anodised["name"], "hard anodised aluminium");
  ExpectLinearColour(anodised, 0.25, 0.4, 0.75, 1);
  EXPECT_FLOAT_EQ(anodised["pbrMetallicRoughness"]["roughnessFactor"].get<float>(), 0.25f);
  // The base plate: 77/255 in the document is about 0.073 linear, not 0.3.
  ExpectLinearColour(MaterialOf(gltf, nodes[NodeOf(gltf, 2)]), 0.3, 0.32, 0.35, 1);

  // Every primitive has unit normals; the closed box's point away from its centre.
  for (const Json& mesh : gltf["meshes"])
    for (const Json& primitive : mesh["primitives"]) {
      ASSERT_TRUE(primitive["attributes"].contains("NORMAL"));
      std::vector<float> normals = Floats(gltf, bin, primitive["attributes"]["NORMAL"]);
      for (size_t i = 0; i < normals.size(); i += 3)
        EXPECT_NEAR(normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2], 1, 1e-5);
    }
  const Json& plate = gltf["meshes"][nodes[NodeOf(gltf, 2)]["mesh"].get<size_t>()]["primitives"][0];
  std::vector<float> positions = Floats(gltf, bin, plate["attributes"]["POSITION"]);
  std::vector<float> normals = Floats(gltf, bin, plate["attributes"]["NORMAL"]);
  EXPECT_EQ(positions.size(), 24u * 3);  // eight corners, each on three flat sides
  for (size_t i = 0; i < positions.size(); i += 3) {
    double outward = normals[i] * positions[i] + normals[i + 1] * positions[i + 1] +
                     normals[i + 2] * (positions[i + 2] - 5);
    EXPECT_GT(outward, 0);
  }
  EXPECT_FALSE(MaterialOf(gltf, nodes[NodeOf(gltf, 2)]).contains("doubleSided"));

  // The session: a directional and a point light, the background in the scene's extras.
  ASSERT_TRUE(gltf.contains("extensionsUsed"));
  EXPECT_NE(std::find(gltf["extensionsUsed"].begin(), gltf["extensionsUsed"].end(), "KHR_lights_punctual"),
            gltf["extensionsUsed"].end());
  const Json& lights = gltf["extensions"]["KHR_lights_punctual"]["lights"];
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0]["type"], "directional");
  EXPECT_FLOAT_EQ(lights[0]["color"][1].get<float>(), Linear(0.98f));
  EXPECT_FLOAT_EQ(lights[0]["intensity"].get<float>(), 0.9f);
  EXPECT_EQ(lights[1]["type"], "point");
  const Json& scene = gltf["scenes"][0]["extras"]["kovex"];
  EXPECT_EQ(scene["background"], Json::parse(R"({"color": [0.85, 0.88, 0.92], "graduated": true})"));
  const Json& pointNode = nodes[scene["lights"][1]["node"].get<size_t>()];
  EXPECT_EQ(pointNode["extensions"]["KHR_lights_punctual"]["light"], 1);
  EXPECT_EQ(pointNode["translation"], Json::array({0, -300, 200}));
  // The directional light shines along the document's sight: its node's -Z.
  const Json& sunNode = nodes[scene["lights"][0]["node"].get<size_t>()];
  const Json& q = sunNode["rotation"];
  double x = q[0], y = q[1], z = q[2], w = q[3];
  double minusZ[3] = {-(2 * (x * z + w * y)), -(2 * (y * z - w * x)), -(1 - 2 * (x * x + y * y))};
  double length = std::sqrt(0.3 * 0.3 + 0.4 * 0.4 + 0.866 * 0.866);
  EXPECT_NEAR(minusZ[0], -0.3 / length, 1e-5);
  EXPECT_NEAR(minusZ[1], 0.4 / length, 1e-5);
  EXPECT_NEAR(minusZ[2], -0.866 / length, 1e-5);
  // The camera: 40 degrees, planes from 10 mm to 2 m.
  EXPECT_NEAR(gltf["cameras"][0]["perspective"]["yfov"].get<double>(), 40 * M_PI / 180, 1e-9);
  EXPECT_NEAR(gltf["cameras"][0]["perspective"]["znear"].get<double>(), 0.01, 1e-9);
  EXPECT_NEAR(gltf["cameras"][0]["perspective"]["zfar"].get<double>(), 2, 1e-9);
#endif
}

// The unit and axis options keep the document's frame; without the view
// its placements and colours stay unapplied but listed.
TEST_F(KovexExportVerbTest, UnitsAxesAndUnappliedView) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  struct Case {
    const char* options;
    Json matrix;  // null: none
    const char* unit;
    double scale;
    const char* up;
  };
  const Case cases[] = {
      {"--units mm --up z", Json::array({0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 1}), "mm", 0.001, "z"},
      {"--units m --up z", Json(), "m", 1, "z"},
      {"--units in", Json::array({0.0254, 0, 0, 0, 0, 0, -0.0254, 0, 0, 0.0254, 0, 0, 0, 0, 0, 1}), "in", 0.0254, "y"},
      {"--unit-scale 0.01", Json::array({0.01, 0, 0, 0, 0, 0, -0.01, 0, 0, 0.01, 0, 0, 0, 0, 0, 1}), "cm", 0.01, "y"},
      {"--unit-scale 2 --up z", Json::array({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}), nullptr, 2, "z"},
  };
  for (const Case& c : cases) {
    Json gltf;
    std::string bin;
    Export(ZEMToolSample(), gltf, bin, c.options);
    ASSERT_FALSE(gltf.is_null()) << c.options;
    const Json& root = RootNode(gltf);
    if (c.matrix.is_null())
      EXPECT_FALSE(root.contains("matrix")) << c.options;
    else
      EXPECT_EQ(root["matrix"], c.matrix) << c.options;
    EXPECT_EQ(root["extras"]["kovex"]["unit"], c.unit ? Json(c.unit) : Json()) << c.options;
    EXPECT_EQ(root["extras"]["kovex"]["unitScale"], c.scale) << c.options;
    EXPECT_EQ(root["extras"]["kovex"]["up"], c.up) << c.options;
    // Planes in metres whatever the scale.
    EXPECT_NEAR(gltf["cameras"][0]["perspective"]["znear"].get<double>(), 5 * c.scale, 1e-12) << c.options;
  }

  Json gltf;
  std::string bin;
  Export(ZEMToolSample(), gltf, bin, "--no-view");
  const Json& shaft = gltf["nodes"][NodeOf(gltf, 3)];
  EXPECT_EQ(shaft["matrix"][14], 20);
  ExpectLinearColour(MaterialOf(gltf, shaft), 0.2, 0.3, 0.8, 1);
  EXPECT_EQ(gltf["scenes"][0]["extras"]["kovex"]["appliedView"], -1);
  EXPECT_EQ(gltf["scenes"][0]["extras"]["kovex"]["views"][0]["properties"].size(), 2u);

  ZEMToolRun bad = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o x.glb --units furlong");
  EXPECT_NE(bad.exitStatus, 0);
  ZEMToolRun both = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o x.glb --units mm --unit-scale 1");
  EXPECT_NE(both.exitStatus, 0);
}

// Hidden by the view (an assembly: its subtree too) or by the document: no
// mesh on the node, the mesh it would show in extras.
TEST_F(KovexExportVerbTest, HiddenOccurrences) {
  const std::string hide = "<GraphicProperties><GeneralAttributes xsi:type='GeneralAttributesType' visible='false' "
                           "selectable='true'/></GraphicProperties>";
  std::string document =
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>" +
      Reference(1, "Root") + Reference(2, "Cell") + Reference(3, "Part") + Instance(10, "Cell.1", 1, 2) +
      Instance(11, "Part.1", 2, 3) + Instance(12, "Part.2", 1, 3) + Instance(13, "Part.3", 1, 3) + SquareRep(20, 21, 3) +
      "<GraphicPropertiesAspect xsi:type='GraphicPropertiesAspectType' aspectOwner='13'>" + hide +
      "</GraphicPropertiesAspect></ProductStructure>"
      "<DefaultView name='Hiding'><DefaultViewProperty><OccurenceId>2</OccurenceId>" + hide +
      "</DefaultViewProperty></DefaultView></Model_KOVEX>";
  std::string archive = SquareArchive("hidden.kovex", document);
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["hidden"], 3);
  const Json& nodes = gltf["nodes"];
  // Cell.1 is 2, Part.1 below it 3, Part.2 4, Part.3 5.
  for (int occurrence : {2, 3, 5}) {
    const Json& node = nodes[NodeOf(gltf, occurrence)];
    EXPECT_FALSE(node.contains("mesh")) << node;
    EXPECT_EQ(node["extras"]["kovex"]["hidden"], true) << node;
  }
  EXPECT_EQ(nodes[NodeOf(gltf, 2)]["extras"]["kovex"]["hiddenBy"], "view");
  EXPECT_EQ(nodes[NodeOf(gltf, 3)]["extras"]["kovex"]["hiddenBy"], "view");
  EXPECT_EQ(nodes[NodeOf(gltf, 5)]["extras"]["kovex"]["hiddenBy"], "document");
  const Json& shown = nodes[NodeOf(gltf, 4)];
  ASSERT_TRUE(shown.contains("mesh"));
  EXPECT_EQ(nodes[NodeOf(gltf, 3)]["extras"]["kovex"]["mesh"], shown["mesh"]);
  EXPECT_FALSE(shown["extras"]["kovex"].contains("hidden"));

  // Unapplied, the view hides nothing; the document still does.
  Export(archive, gltf, bin, "--no-view");
  EXPECT_TRUE(gltf["nodes"][NodeOf(gltf, 3)].contains("mesh"));
  EXPECT_FALSE(gltf["nodes"][NodeOf(gltf, 5)].contains("mesh"));
  EXPECT_EQ(gltf["scenes"][0]["extras"]["kovex"]["views"][0]["properties"][0]["hidden"], true);
}

// A cycle ends the walk there; nesting becomes glTF children; a rotation
// is written column by column; the root's own geometry is on the root node.
TEST_F(KovexExportVerbTest, CyclesNestingAndRotations) {
  std::string document = Document(
      Reference(1, "Plant") + Reference(2, "Cell") + Reference(3, "Robot") +
      Instance(10, "Cell.1", 1, 2, "0 1 0 -1 0 0 0 0 1 5 6 7") + Instance(11, "Robot.1", 2, 3) +
      Instance(12, "Loop.1", 3, 2, "1 0 0 0 1 0 0 0 1 0 0 1") + SquareRep(20, 21, 1) +
      "<InstanceRep id='22' name='Square.2'><IsAggregatedBy>3</IsAggregatedBy>"
      "<IsInstanceOf>20</IsInstanceOf></InstanceRep>");
  std::string archive = SquareArchive("loop.kovex", document);
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["occurrences"], 3);
  EXPECT_EQ(report["cycles"], 1);
  EXPECT_EQ(report["rootNode"], true);
  ASSERT_EQ(gltf["nodes"].size(), 4u);

  const Json& nodes = gltf["nodes"];
  const Json& root = RootNode(gltf);
  EXPECT_EQ(root["name"], "Plant");
  EXPECT_TRUE(root.contains("mesh"));
  int cell = NodeOf(gltf, 2), robot = NodeOf(gltf, 3), loop = NodeOf(gltf, 4);
  EXPECT_EQ(nodes[cell]["name"], "Cell.1");
  EXPECT_EQ(nodes[cell]["matrix"], Json::array({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
  EXPECT_EQ(nodes[cell]["children"], Json::array({robot}));
  EXPECT_EQ(nodes[robot]["children"], Json::array({loop}));
  EXPECT_EQ(nodes[loop]["name"], "Loop.1");
  EXPECT_EQ(nodes[loop]["extras"]["kovex"]["cycle"], true);
  EXPECT_FALSE(nodes[loop].contains("children"));
  EXPECT_EQ(root["children"], Json::array({cell}));
  // Two references of the same representation: its accessors are written once.
  EXPECT_FALSE(nodes[cell].contains("mesh"));
  ASSERT_EQ(gltf["accessors"].size(), 3u);
  EXPECT_EQ(gltf["meshes"][root["mesh"].get<size_t>()]["primitives"][0]["attributes"]["POSITION"], 0);
  EXPECT_EQ(gltf["meshes"][nodes[robot]["mesh"].get<size_t>()]["primitives"][0]["attributes"]["POSITION"], 0);
  const Json& positions = gltf["accessors"][0];
  EXPECT_EQ(positions["min"], Json::array({0, 0, -1}));
  EXPECT_EQ(positions["max"], Json::array({2, 3, 0}));
}

// A document colour whose components read as "nan" or "inf" leaves valid numbers in the materials.
TEST_F(KovexExportVerbTest, ColoursThatAreNotNumbers) {
  std::string document = Document(
      Reference(1, "Root") + Reference(2, "Part") + Instance(3, "Part.1", 1, 2) + SquareRep(20, 21, 2) +
      "<GraphicPropertiesAspect xsi:type='GraphicPropertiesAspectType' aspectOwner='2'>"
      "<GraphicProperties><SurfaceAttributes xsi:type='SurfaceAttributesType'>"
      "<Color red='nan' green='inf' blue='0.5' alpha='nan'/></SurfaceAttributes></GraphicProperties>"
      "</GraphicPropertiesAspect>");
  std::string archive = SquareArchive("nan.kovex", document);
  Json gltf;
  std::string bin;
  Export(archive, gltf, bin);
  ASSERT_EQ(gltf["materials"].size(), 1u);
  for (const Json& factor : gltf["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"]) {
    ASSERT_TRUE(factor.is_number()) << gltf["materials"];
    EXPECT_GE(factor.get<double>(), 0.0);
    EXPECT_LE(factor.get<double>(), 1.0);
  }
  // An open square: both sides shown. Its two triangles share an edge at
  // 18 degrees: smooth across it, one normal a vertex.
  EXPECT_EQ(gltf["materials"][0]["doubleSided"], true);
  EXPECT_EQ(gltf["accessors"][0]["count"], 4);
}

// Repeated leaf placements of one mesh under one parent become one node
// with EXT_mesh_gpu_instancing; a placement that is no rotation and scale
// stays a node of its own.
TEST_F(KovexExportVerbTest, Instancing) {
  std::string entities = Reference(1, "Root") + Reference(2, "Bolt") + SquareRep(20, 21, 2);
  for (int i = 0; i < 4; ++i)
    entities += Instance(30 + i, ("Bolt." + std::to_string(i + 1)).c_str(), 1, 2,
                         ("1 0 0 0 1 0 0 0 1 " + std::to_string(10 * i) + " 0 0").c_str());
  entities += Instance(34, "Bolt.5", 1, 2, "0 1 0 -1 0 0 0 0 1 0 0 5");  // a quarter turn about z
  entities += Instance(35, "Bolt.6", 1, 2, "2 0 0 0 2 0 0 0 2 0 0 0");   // twice the size
  entities += Instance(36, "Sheared.1", 1, 2, "1 0 0 1 1 0 0 0 1 0 0 0");
  std::string archive = SquareArchive("bolts.kovex", Document(entities));
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin, "--instancing");
  ASSERT_FALSE(gltf.is_null());
  EXPECT_EQ(report["instancedNodes"], 1);
  EXPECT_NE(std::find(gltf["extensionsUsed"].begin(), gltf["extensionsUsed"].end(), "EXT_mesh_gpu_instancing"),
            gltf["extensionsUsed"].end());
  const Json* instanced = nullptr;
  for (const Json& node : gltf["nodes"])
    if (node.contains("extensions") && node["extensions"].contains("EXT_mesh_gpu_instancing")) instanced = &node;
  ASSERT_NE(instanced, nullptr);
  EXPECT_EQ((*instanced)["name"], "Bolt");
  const Json& attributes = (*instanced)["extensions"]["EXT_mesh_gpu_instancing"]["attributes"];
  std::vector<float> t = Floats(gltf, bin, attributes["TRANSLATION"]);
  std::vector<float> r = Floats(gltf, bin, attributes["ROTATION"]);
  std::vector<float> s = Floats(gltf, bin, attributes["SCALE"]);
  ASSERT_EQ(t.size(), 6u * 3);
  ASSERT_EQ(r.size(), 6u * 4);
  EXPECT_EQ(t[3 * 3], 30);
  EXPECT_EQ(t[4 * 3 + 2], 5);
  EXPECT_NEAR(r[4 * 4 + 2], std::sqrt(0.5), 1e-6);  // z of the quarter turn
  EXPECT_NEAR(r[4 * 4 + 3], std::sqrt(0.5), 1e-6);
  EXPECT_EQ(s[5 * 3], 2);
  const Json& instances = (*instanced)["extras"]["kovex"]["instances"];
  ASSERT_EQ(instances.size(), 6u);
  EXPECT_EQ(instances[0]["occurrence"], 2);
  EXPECT_EQ(instances[0]["name"], "Bolt.1");
  EXPECT_EQ(instances[5]["instance"]["id"], 35);
  int sheared = NodeOf(gltf, 8);
  ASSERT_GE(sheared, 0);
  EXPECT_EQ(gltf["nodes"][sheared]["name"], "Sheared.1");
  EXPECT_EQ(gltf["nodes"][sheared]["mesh"], instanced->at("mesh"));
}

// With --compress every buffer view is EXT_meshopt_compression data that
// decodes to exactly the bytes of the plain export.
TEST_F(KovexExportVerbTest, CompressedGeometryDecodesToThePlainBytes) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  Json plain, packed;
  std::string plainBin, packedBin;
  Export(ZEMToolSample(), plain, plainBin, "--instancing");
  Export(ZEMToolSample(), packed, packedBin, "--instancing --compress");
  ASSERT_FALSE(packed.is_null());
  EXPECT_EQ(packed["extensionsRequired"], Json::array({"EXT_meshopt_compression"}));
  ASSERT_EQ(packed["buffers"].size(), 2u);
  EXPECT_EQ(packed["buffers"][1]["extensions"]["EXT_meshopt_compression"]["fallback"], true);
  EXPECT_FALSE(packed["buffers"][1].contains("uri"));
  EXPECT_LT(packedBin.size(), plainBin.size());
  ASSERT_EQ(packed["bufferViews"].size(), plain["bufferViews"].size());
  for (size_t i = 0; i < packed["bufferViews"].size(); ++i) {
    const Json& view = packed["bufferViews"][i];
    const Json& meshopt = view["extensions"]["EXT_meshopt_compression"];
    size_t count = meshopt["count"], stride = meshopt["byteStride"];
    std::vector<unsigned char> decoded(count * stride);
    const auto* source = reinterpret_cast<const unsigned char*>(packedBin.data()) + meshopt["byteOffset"].get<size_t>();
    int status = meshopt["mode"] == "TRIANGLES"
                     ? meshopt_decodeIndexBuffer(decoded.data(), count, stride, source, meshopt["byteLength"])
                     : meshopt_decodeVertexBuffer(decoded.data(), count, stride, source, meshopt["byteLength"]);
    ASSERT_EQ(status, 0) << view;
    EXPECT_EQ(view["byteLength"].get<size_t>(), decoded.size());
    const Json& plainView = plain["bufferViews"][i];
    EXPECT_EQ(plainBin.substr(plainView["byteOffset"], plainView["byteLength"]),
              std::string(decoded.begin(), decoded.end()))
        << view;
  }
}

// -o NAME.gltf: the JSON with its buffer in NAME.bin beside it; -o -: the
// binary on the standard output and the report on the standard error.
TEST_F(KovexExportVerbTest, GltfFilesAndStandardOutput) {
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  std::string glb = _Folder.File("same.glb");
  ASSERT_EQ(ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " + ZEMShellQuote(glb)).exitStatus, 0);
  std::string glbBin;
  Json fromGlb = ReadGlb(ZEMReadTestFile(glb), glbBin);

  ZEMToolRun gltf = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " + ZEMShellQuote(_Folder.File("a.gltf")));
  ASSERT_EQ(gltf.exitStatus, 0) << gltf.err;
  Json text = Json::parse(ZEMReadTestFile(_Folder.File("a.gltf")));
  EXPECT_EQ(text["buffers"][0]["uri"], "a.bin");
  std::string bin = ZEMReadTestFile(_Folder.File("a.bin"));
  EXPECT_EQ(text["buffers"][0]["byteLength"], bin.size());
  EXPECT_EQ(bin, glbBin);
  text["buffers"][0].erase("uri");
  EXPECT_EQ(text, fromGlb);

  ZEMToolRun piped = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o - --json");
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(piped.out, ZEMReadTestFile(glb));
  // The report (after the warning about the tolerances) goes to the standard error.
  ASSERT_NE(piped.err.find('{'), std::string::npos) << piped.err;
  EXPECT_EQ(Json::parse(piped.err.substr(piped.err.find('{')))["output"], "-");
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
  EXPECT_EQ(gltf["nodes"].size(), 2u);  // the root and the part
  EXPECT_FALSE(gltf.contains("buffers"));
  EXPECT_FALSE(gltf.contains("meshes"));
  EXPECT_TRUE(bin.empty());
  EXPECT_EQ(report["meshes"], 0);
  ZEMToolRun gltfRun = ZEMRunTool(_Folder, "export " + archive + " -o " + ZEMShellQuote(_Folder.File("e.gltf")));
  EXPECT_EQ(gltfRun.exitStatus, 0);
  EXPECT_FALSE(std::filesystem::exists(_Folder.File("e.bin")));
}

// The files of a folder, by name.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Failures are one line on the standard error and a non-zero exit; nothing
// is written, an existing file stays as it was, no temporary file is left.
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
  EXPECT_FALSE(std::filesystem::exists(out));

  ZEMToolRun unwritable = ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " +
                                                  ZEMShellQuote(_Folder.File("no/such/dir/x.glb")));
  EXPECT_EQ(unwritable.exitStatus, 1);
  EXPECT_NE(unwritable.err.find("x.glb: write failed: No such file or directory"), std::string::npos)
      << unwritable.err;
}

// A file system that refuses the bytes half way (a file size limit stands
// in for a full disk): the export and rep fail and leave the old file whole.
TEST_F(KovexExportVerbTest, FailedWriteLeavesNoPartialFile) {
#if defined(ZEM_KOVEX_TOOL)
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  ZEMTestFolder target;
  std::string glb = target.File("kept.glb"), rep = target.File("kept.lumo");
  ZEMWriteTestFile(glb, "old contents");
  ZEMWriteTestFile(rep, "old contents");
  std::vector<std::string> before = FolderNames(target.Path());
  for (const std::string& arguments : {"export " + ZEMToolSample() + " -o " + ZEMShellQuote(glb),
                                       "rep " + ZEMToolSample() + " 7 -o " + ZEMShellQuote(rep)}) {
    // No byte may go to a file: every write fails as on a full disk. The
    // messages pass through a pipe, which the limit does not stop.
    std::string command = "{ trap '' XFSZ; ulimit -f 0; " + ZEMShellQuote(ZEM_KOVEX_TOOL) + " " + arguments +
                          " 2>&1 >/dev/null; echo \"exit $?\"; } | cat >" + ZEMShellQuote(_Folder.File("err.txt"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string err = ZEMReadTestFile(_Folder.File("err.txt"));
    EXPECT_NE(err.find("kovex: "), std::string::npos) << arguments << ": " << err;
    EXPECT_NE(err.find("write failed: "), std::string::npos) << arguments << ": " << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << arguments << ": the cause is lost: " << err;
    EXPECT_NE(err.find("exit 1\n"), std::string::npos) << arguments << ": " << err;
  }
  EXPECT_EQ(ZEMReadTestFile(glb), "old contents");
  EXPECT_EQ(ZEMReadTestFile(rep), "old contents");
  EXPECT_EQ(FolderNames(target.Path()), before);
#endif
}

// A device that takes no byte (/dev/full, a full disk) is a write failure
// that says so, whether the bytes went out in one large write or at the end.
TEST_F(KovexExportVerbTest, FullDeviceSaysWhy) {
#if defined(ZEM_KOVEX_TOOL)
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string& arguments :
       {"export " + ZEMToolSample() + " -o /dev/full", "rep " + ZEMToolSample() + " 7 -o /dev/full"}) {
    ZEMToolRun run = ZEMRunTool(_Folder, arguments);
    EXPECT_EQ(run.exitStatus, 1) << arguments;
    EXPECT_NE(run.err.find(std::string(": ") + std::strerror(ENOSPC) + "\n"), std::string::npos) << arguments << ": " << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
#endif
}

// On a terminal the export tells how far it is on the standard error; into
// a file or a pipe it writes no such line.
TEST_F(KovexExportVerbTest, ProgressOnlyOnATerminal) {
#if defined(ZEM_KOVEX_TOOL)
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give the tool a terminal";
  std::string out = ZEMShellQuote(_Folder.File("tty.glb"));
  std::string command = "script -qec " +
                        ZEMShellQuote(ZEMShellQuote(ZEM_KOVEX_TOOL) + " export " + ZEMToolSample() + " -o " + out +
                                      " 2>" + ZEMShellQuote(_Folder.File("tty-err.txt"))) +
                        " /dev/null >/dev/null";
  // The tool's standard error is the file here, no terminal: no progress line.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ZEMReadTestFile(_Folder.File("tty-err.txt")).find("kovex export:"), std::string::npos);
  std::string onTerminal = "script -qec " +
                           ZEMShellQuote(ZEMShellQuote(ZEM_KOVEX_TOOL) + " export " + ZEMToolSample() + " -o " + out) +
                           " /dev/null >" + ZEMShellQuote(_Folder.File("tty.txt"));
  ASSERT_EQ(std::system(onTerminal.c_str()), 0);
  std::string screen = ZEMReadTestFile(_Folder.File("tty.txt"));
  EXPECT_NE(screen.find("\rkovex export: 3 of 3 occurrences (100%)"), std::string::npos) << screen;
  std::string quiet = "script -qec " +
                      ZEMShellQuote(ZEMShellQuote(ZEM_KOVEX_TOOL) + " export " + ZEMToolSample() + " -o " + out +
                                    " --no-progress") +
                      " /dev/null >" + ZEMShellQuote(_Folder.File("tty.txt"));
  ASSERT_EQ(std::system(quiet.c_str()), 0);
  EXPECT_EQ(ZEMReadTestFile(_Folder.File("tty.txt")).find("kovex export:"), std::string::npos);
#endif
}

// A tree deeper than --max-depth is refused: viewers walk nodes recursively
// and every node lists its path.
TEST_F(KovexExportVerbTest, DepthBudget) {
  std::string entities = Reference(1, "Root");
  for (int level = 2; level <= 6; ++level) {
    entities += Reference(level, ("Level" + std::to_string(level)).c_str());
    entities += Instance(100 + level, ("Level" + std::to_string(level) + ".1").c_str(), level - 1, level);
  }
  std::string archive = ZEMShellQuote(ZEMWriteToolArchive(_Folder, "deep.kovex", Document(entities)));
  std::string out = ZEMShellQuote(_Folder.File("deep.glb"));
  ZEMToolRun refused = ZEMRunTool(_Folder, "export " + archive + " -o " + out + " --max-depth 4");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("deeper than 4 levels (--max-depth)"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(_Folder.File("deep.glb")));
  Json gltf;
  std::string bin;
  Json report = Export(archive, gltf, bin, "--max-depth 5");
  EXPECT_EQ(report["occurrences"], 5);
  EXPECT_EQ(gltf["nodes"][NodeOf(gltf, 6)]["extras"]["kovex"]["path"], Json::array({102, 103, 104, 105, 106}));
}

// A parallel viewpoint without an up vector: an orthographic camera whose
// up comes from the right vector; an ambient light has no glTF form and is
// listed in the scene's extras only.
TEST_F(KovexExportVerbTest, ParallelViewpointAndAmbientLight) {
  std::string document =
      "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header><ProductStructure root='1'>" +
      Reference(1, "Root") + Reference(2, "Part") + Instance(3, "Part.1", 1, 2) + SquareRep(20, 21, 2) +
      "</ProductStructure><DefaultView name='Top'><Viewpoint xsi:type='ParallelViewpointType' targetDistance='100' "
      "visualizedHeight='300' nearPlaneDistance='0' farPlaneDistance='500'><Position>0 0 200</Position>"
      "<Sight>0 0 -1</Sight><Right>0 1 0</Right></Viewpoint></DefaultView>"
      "<DefaultSessionProperties><Light xsi:type='AmbientLightType' intensity='0.3'><Color red='1' green='1' "
      "blue='1'/></Light></DefaultSessionProperties></Model_KOVEX>";
  Json gltf;
  std::string bin;
  Json report = Export(SquareArchive("top.kovex", document), gltf, bin);
  ASSERT_FALSE(gltf.is_null());
  ASSERT_EQ(gltf["cameras"].size(), 1u);
  const Json& camera = gltf["cameras"][0];
  EXPECT_EQ(camera["name"], "Top");
  EXPECT_EQ(camera["type"], "orthographic");
  EXPECT_NEAR(camera["orthographic"]["ymag"].get<double>(), 0.15, 1e-12);
  EXPECT_NEAR(camera["orthographic"]["xmag"].get<double>(), 0.15, 1e-12);
  EXPECT_EQ(camera["orthographic"]["znear"], 0);
  EXPECT_NEAR(camera["orthographic"]["zfar"].get<double>(), 0.5, 1e-12);
  // Looking down -Z with the right vector +Y: the camera's +Y is -X, a quarter turn about z.
  const Json& scene = gltf["scenes"][0]["extras"]["kovex"];
  const Json& node = gltf["nodes"][scene["views"][0]["cameraNode"].get<size_t>()];
  EXPECT_NEAR(node["rotation"][2].get<double>(), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(node["rotation"][3].get<double>(), std::sqrt(0.5), 1e-6);
  EXPECT_EQ(report["lights"], 0);
  EXPECT_FALSE(gltf.contains("extensions"));
  ASSERT_EQ(scene["lights"].size(), 1u);
  EXPECT_EQ(scene["lights"][0]["kind"], "ambient");
  EXPECT_EQ(scene["lights"][0]["node"], -1);
  EXPECT_EQ(scene["background"], Json::object());  // session properties without a background
}

// A target that is no regular file (a pipe here, /dev/null or /dev/stdout
// alike) is written in place, not replaced by a renamed file.
TEST_F(KovexExportVerbTest, PipeTargetWrittenInPlace) {
#if defined(ZEM_KOVEX_TOOL)
  if (ZEMToolSample().empty()) GTEST_SKIP() << "built without the sample";
  std::string pipe = _Folder.File("pipe.glb"), copy = _Folder.File("copy.glb"), plain = _Folder.File("plain.glb");
  ASSERT_EQ(ZEMRunTool(_Folder, "export " + ZEMToolSample() + " -o " + ZEMShellQuote(plain)).exitStatus, 0);
  // The reader gives up after a while, so that a tool that never opens the pipe fails the test, not hangs it.
  std::string command = "mkfifo " + ZEMShellQuote(pipe) + " && { timeout 60 cat " + ZEMShellQuote(pipe) + " >" +
                        ZEMShellQuote(copy) + " & " + ZEMShellQuote(ZEM_KOVEX_TOOL) + " export " + ZEMToolSample() +
                        " -o " + ZEMShellQuote(pipe) + " >/dev/null 2>&1; status=$?; wait; exit $status; }";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(ZEMReadTestFile(copy), ZEMReadTestFile(plain));
#endif
}
