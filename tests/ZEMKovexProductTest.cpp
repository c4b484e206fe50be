// The gripper product of examples/product, packed by the build, opened as a
// host opens it and checked against the figures its sources give.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMReadLumo.h"
#include "ZEMTestArchive.h"
#include "ZEMToolRun.h"

namespace {

// Copies a list that counts from 1 into a vector of UTF-8 strings, so that a whole list can be
// compared in one expectation.
std::vector<std::string> Texts(const ZEMListValZEMUnicodeString& list) {
  std::vector<std::string> texts;
  for (int i = 1; i <= list.Size(); ++i) texts.push_back(list[i].Utf8());
  return texts;
}

// Opens the product afresh for every test. The occurrence numbers, the integrity switch and the
// trace capture are shared by the whole process, so TearDown resets them for the suites that
// follow. SetUp only records the status of the opening, which is why the tests that use the parser
// assert it first.
class KovexProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(ZEM_KOVEX_PRODUCT)
    // Skipping here keeps the test body from running, but TearDown still runs, with a null
    // _Parser.
    GTEST_SKIP() << "built without the product archive";
#else
    // The occurrence numbers of the view properties are those this opening files.
    ZEMKovexImportUtilities::ClearOccurences();
    // Read before the switch is forced on, since TearDown puts this value back.
    _IntegrityWasOn = ZEMKovexParser::IsIntegrityCheckEnabled();
    ZEMKovexParser::SetIntegrityCheckEnabled(true);
    // Set before the opening, which is when the certificate is checked. The lambda holds this
    // fixture, so TearDown must remove it before the fixture is destroyed.
    ZEMKovexImportToolsTraces.SetCapture([this](const std::string& line) { _TraceLines.push_back(line); });
    _Parser = new ZEMKovexParser;
    _Status = _Parser->InitParsing(ZEMUnicodeString(ZEM_KOVEX_PRODUCT));
#endif
  }
  void TearDown() override {
    // Released while the capture is still set, so anything traced on closing also stays off the
    // output.
    if (_Parser) _Parser->Release();
    ZEMKovexImportToolsTraces.SetCapture(nullptr);
    ZEMKovexParser::SetIntegrityCheckEnabled(_IntegrityWasOn);
    ZEMKovexImportUtilities::ClearOccurences();
  }

  // A failed lookup is recorded but doesn't end the test, and the element then stays null unless
  // the parser set it.
  ZEMLightXmlElementItf* Reference(int id) {
    ZEMLightXmlElementItf* element = nullptr;
    EXPECT_EQ(_Parser->GetReference3DFromLocalID(id, &element), S_OK);
    return element;
  }
  ZEMLightXmlElementItf* Instance(int id) {
    ZEMLightXmlElementItf* element = nullptr;
    EXPECT_EQ(_Parser->GetInstance3DFromLocalID(id, &element), S_OK);
    return element;
  }
  // Takes the element of a Reference3D or of an Instance3D; the tests use it for both.
  ZEMLightXmlElementItf* GraphicProperties(ZEMLightXmlElementItf* element) {
    ZEMLightXmlElementItf* properties = nullptr;
    EXPECT_EQ(_Parser->GetGraphicPropertiesNode(element, &properties), S_OK);
    return properties;
  }

  ZEMKovexParser* _Parser = nullptr;
  // Starts as a failure, so a test can't pass its first assertion unless the opening really
  // succeeded.
  HRESULT _Status = E_FAIL;
  bool _IntegrityWasOn = true;
  std::vector<std::string> _TraceLines;  // the certificate check's, kept off the output
  ZEMTestFolder _Folder;
};

}  // namespace

// Opened, certified, with the entity and occurrence counts of its sources.
TEST_F(KovexProductTest, OpensWithItsCounts) {
  ASSERT_EQ(_Status, S_OK);
  unsigned short major = 0, minor = 0;
  EXPECT_EQ(_Parser->GetKovexSchemaVersion(major, minor), S_OK);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 2);
  int references = 0, instances = 0, referenceReps = 0, instanceReps = 0;
  EXPECT_EQ(_Parser->GetEntityCounts(references, instances, referenceReps, instanceReps), S_OK);
  EXPECT_EQ(references, 7);
  // 8 instances below the root and 2 in the jaw assembly, which is stored once though used twice.
  // The occurrences below count those 2 once per use, hence 12 and not 10.
  EXPECT_EQ(instances, 10);
  EXPECT_EQ(referenceReps, 6);
  EXPECT_EQ(instanceReps, 6);
  // Two separate facts: whether the check ran, and whether the certificate held. Both start false,
  // so the call must set them.
  bool checked = false, certified = false;
  EXPECT_EQ(_Parser->GetIntegrityOutcome(checked, certified), S_OK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(certified);
  int occurrences = 0;
  EXPECT_EQ(_Parser->GetOccurenceCount(occurrences), S_OK);
  EXPECT_EQ(occurrences, 12);  // 8 below the gripper, 2 below each jaw assembly
}

// The tree: the root's instances in identifier order, a shared sub-assembly, and placements.
TEST_F(KovexProductTest, StructureAndPlacements) {
  ASSERT_EQ(_Status, S_OK);
  ZEMLightXmlElementItf* root = nullptr;
  ASSERT_EQ(_Parser->GetProductStructureRootReference(&root), S_OK);
  ASSERT_NE(root, nullptr);
  ZEMUnicodeString name;
  // The status is dropped on purpose: the comparison of the name that follows decides.
  static_cast<void>(_Parser->GetName(root, name));
  EXPECT_EQ(name.Utf8(), "Gripper GR-60");

  ZEMRawCollPV children;
  ASSERT_EQ(_Parser->GetInstancesFromReference3D(1, &children), S_OK);
  std::vector<int> ids;
  for (int i = 1; i <= children.Size(); ++i) {
    // If the lookup sets nothing, -1 ends up in the list and shows in the comparison below.
    int id = -1;
    static_cast<void>(_Parser->GetEntityLocalID(static_cast<ZEMLightXmlElementItf*>(children[i]), id));
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));

  for (int jawAssembly : {16, 17}) {
    ZEMLightXmlElementItf* reference = nullptr;
    ASSERT_EQ(_Parser->GetReference3DFromInstance3D(jawAssembly, &reference), S_OK);
    // Compares the pointers, not the contents: both instances must lead to the very same element,
    // which is what makes the sub-assembly shared.
    EXPECT_EQ(reference, Reference(2));
  }

  // The second jaw assembly turned half a turn about z; the actuator a quarter turn about y.
  struct Placement {
    // Twelve numbers: nine for the rotation, then three for the position. For instance 17 the half
    // turn negates x and y, keeps z, and the part sits at (-35, 0, 10).
    int instance;
    std::vector<double> matrix;
  } placements[] = {{17, {-1, 0, 0, 0, -1, 0, 0, 0, 1, -35, 0, 10}},
                    {11, {0, 0, -1, 0, 1, 0, 1, 0, 0, -25, 0, 25}},
                    {19, {1, 0, 0, 0, 1, 0, 0, 0, 1, -6, 0, 45}}};
  for (const Placement& placement : placements) {
    double* matrix = nullptr;
    ASSERT_EQ(_Parser->GetInstanceMatrix(Instance(placement.instance), &matrix), S_OK);
    ASSERT_NE(matrix, nullptr);
    // Exact comparison works here because all the expected figures are whole numbers, which a
    // double holds exactly.
    EXPECT_EQ(std::vector<double>(matrix, matrix + 12), placement.matrix) << placement.instance;
    // The parser allocates the array with each call, and the caller frees it.
    delete[] matrix;
  }
}

// Colours, line attributes, the basic material and a behaviour, as the aspects give them.
TEST_F(KovexProductTest, GraphicProperties) {
  ASSERT_EQ(_Status, S_OK);
  ZEMLightXmlElementItf* plate = GraphicProperties(Reference(3));
  ASSERT_NE(plate, nullptr);
  ZEMLightXmlElementItf* colour = nullptr;
  // Success is told by kind, not by S_OK: 9 comes with a colour element, and 10, further down,
  // with the identifier of a material.
  ASSERT_EQ(_Parser->GetSurfaceAttributesElement(plate, &colour), 9);
  // -2 is no colour component, so an output the call didn't touch can be recognised. Alpha is
  // expected to keep it, as the plate writes none.
  double red = -2, green = -2, blue = -2, alpha = -2;
  EXPECT_EQ(_Parser->GetColor(colour, red, green, blue, alpha), 21);  // no alpha written
  EXPECT_DOUBLE_EQ(red, 0.3);
  EXPECT_DOUBLE_EQ(green, 0.32);
  EXPECT_DOUBLE_EQ(blue, 0.35);
  EXPECT_EQ(alpha, -2);
  unsigned int lineType = 0;
  float thickness = 0;
  // Reuses the three colour variables, which still add up to 0.97 from the surface. The sum of 0
  // below therefore shows that the line's own colour, black, replaced them.
  EXPECT_EQ(_Parser->GetLineAttributes(plate, red, green, blue, lineType, thickness), S_OK);
  EXPECT_EQ(lineType, 1u);  // Solid
  EXPECT_FLOAT_EQ(thickness, 1.5f);
  EXPECT_EQ(red + green + blue, 0);

  ZEMLightXmlElementItf* pad = GraphicProperties(Reference(7));
  ASSERT_EQ(_Parser->GetSurfaceAttributesElement(pad, &colour), 9);
  // The pad does write its alpha, so the result is 20 instead of 21 and alpha is set.
  EXPECT_EQ(_Parser->GetColor(colour, red, green, blue, alpha), 20);
  EXPECT_DOUBLE_EQ(alpha, 1);

  ZEMLightXmlElementItf* materialId = nullptr;
  // The surface holds only the identifier, as text. The material itself is found by a second
  // lookup with that number.
  ASSERT_EQ(_Parser->GetSurfaceAttributesElement(GraphicProperties(Reference(6)), &materialId), 10);
  EXPECT_EQ(materialId->GetValue().Utf8(), "50");
  ZEMLightXmlElementItf* material = nullptr;
  EXPECT_EQ(_Parser->GetGraphicMaterialNode(50, &material), 13);  // basic material
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetAttributeValue("name").Utf8(), "hard anodised aluminium");

  // 9 is neither of the expected values, and those differ from each other, so outputs left unset
  // or swapped would both fail.
  unsigned char visible = 9, selectable = 9;
  EXPECT_EQ(_Parser->GetBehaviourAttributes(GraphicProperties(Instance(11)), visible, selectable), S_OK);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(selectable, 0);
}

// The prefixed attributes with the types the schema entry declares.
TEST_F(KovexProductTest, UserDefinedAttributesWithTypes) {
  ASSERT_EQ(_Status, S_OK);
  ZEMListValZEMUnicodeString names, types, values;
  // The three lists run in parallel: the entry at one index gives the name, type and value of one
  // attribute. Values stay text whatever their type, such as "0.01" for a double, and the
  // ampersand, which XML must escape, arrives decoded.
  ASSERT_EQ(_Parser->GetUserDefinedAttributes(Reference(7), names, types, values), S_OK);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"PartNumber", "Mass", "Supplier"}));
  EXPECT_EQ(Texts(types), (std::vector<std::string>{"string", "double", "string"}));
  EXPECT_EQ(Texts(values), (std::vector<std::string>{"GR-60-202", "0.01", "Rubber & Seals"}));

  // Fresh lists, so the expectations don't depend on what the first call left in the others.
  // Instances can carry such attributes as well as references.
  ZEMListValZEMUnicodeString boltNames, boltTypes, boltValues;
  ASSERT_EQ(_Parser->GetUserDefinedAttributes(Instance(14), boltNames, boltTypes, boltValues), S_OK);
  EXPECT_EQ(Texts(boltNames), std::vector<std::string>{"Torque"});
  EXPECT_EQ(Texts(boltTypes), std::vector<std::string>{"decimal"});
  EXPECT_EQ(Texts(boltValues), std::vector<std::string>{"10.5"});
}

// The default view: a perspective viewpoint and view properties found by occurrence key.
TEST_F(KovexProductTest, DefaultViewAndViewpoint) {
  ASSERT_EQ(_Status, S_OK);
  ZEMRawCollint views;
  ASSERT_EQ(_Parser->GetAlternateViewList(views), S_OK);
  ASSERT_EQ(views.Size(), 1);
  ZEMLightXmlElementItf* view = nullptr;
  ZEMUnicodeString name, description;
  ASSERT_EQ(_Parser->GetAlternateView(0, &view, name, description), S_OK);
  EXPECT_EQ(name.Utf8(), "Open jaws");

  ZEMLightXmlElementItf* viewpoint = nullptr;
  ASSERT_EQ(_Parser->GetAlternateViewViewpoint(view, &viewpoint), 18);  // perspective
  // The call allocates these four arrays, and the test frees each with delete[] further down.
  float *position = nullptr, *sight = nullptr, *right = nullptr, *up = nullptr;
  float target = 0, nearPlane = 0, farPlane = 0, fieldOfView = 0;
  EXPECT_EQ(_Parser->GetConicViewpointData(viewpoint, &position, &sight, &right, &up, target, nearPlane, farPlane,
                                           fieldOfView),
            S_OK);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{180, -220, 160}));
  // 312.6 has no exact binary form, so it is compared with a tolerance, unlike the whole numbers
  // of the position.
  EXPECT_FLOAT_EQ(target, 312.6f);
  EXPECT_FLOAT_EQ(farPlane, 2000);
  EXPECT_FLOAT_EQ(fieldOfView, 40);
  delete[] position;
  delete[] sight;
  delete[] right;
  delete[] up;

  // Depth first from 2: the plate 2, the actuator 3, the bolts 4 to 7, the
  // first jaw assembly 8 with its jaw 9 and pad 10, the second 11.
  ZEMRawCollint occurrences;
  // The numbers run from 2 to 13 for the 12 occurrences. They hold only because SetUp clears the
  // occurrences before opening; numbers left by an earlier document would shift them.
  ASSERT_EQ(_Parser->GetOccurenceIdList(view, occurrences), S_OK);
  ASSERT_EQ(occurrences.Size(), 3);
  // The order counts too: the identifiers are expected as 11, 10, 4, not sorted.
  EXPECT_EQ(std::vector<int>({occurrences[1], occurrences[2], occurrences[3]}), (std::vector<int>{11, 10, 4}));
  ZEMLightXmlElementItf* property = nullptr;
  // Occurrence 11 is the second jaw assembly.
  ASSERT_EQ(_Parser->GetAlternateViewProperty(view, 11, &property), S_OK);
  double* relativePosition = nullptr;
  ZEMLightXmlElementItf* graphicProperties = nullptr;
  ZEMUnicodeString alternate;
  ASSERT_EQ(_Parser->GetAlternateViewPropertyData(property, &relativePosition, &graphicProperties, alternate), S_OK);
  ASSERT_NE(relativePosition, nullptr);
  // In the layout of the instance matrices, index 9 is the x of the position, after the nine
  // rotation numbers.
  EXPECT_EQ(relativePosition[9], -50);
  delete[] relativePosition;
}

// Each mesh source converts to a Lumo block holding the triangles it describes.
TEST_F(KovexProductTest, MeshesConvertToLumo) {
  ASSERT_EQ(_Status, S_OK);
  // Boxes have 12 triangles; a cylinder of n sides 2n round it and n on each cap.
  struct Mesh {
    // A cylinder of n sides thus has 4n triangles: 48 for 12 sides and 32 for 8. The vertex counts
    // fit 4n + 2, giving 50 and 34.
    int referenceRep;
    size_t vertices, triangles;
  } meshes[] = {{30, 8, 12}, {31, 50, 48}, {32, 34, 32}, {33, 8, 12}, {34, 8, 12}};
  for (const Mesh& mesh : meshes) {
    ZEMLightXmlElementItf* referenceRep = nullptr;
    ASSERT_EQ(_Parser->GetReferenceRepFromLocalID(mesh.referenceRep, &referenceRep), S_OK);
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString docType;
    ASSERT_EQ(_Parser->GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType), S_OK)
        << mesh.referenceRep;
    EXPECT_EQ(docType.Utf8(), "REP_DOC_TYPE_TG1");
    ZEMLumoScene scene;
    // The result is kept and asserted only after the buffer is freed, because a failing ASSERT
    // leaves the test at once and would leak it. This buffer goes back through free, unlike the
    // matrices, which need delete[]. The scene is read afterwards, so it can't rely on the buffer.
    HRESULT read = ZEMReadLumo(buffer, length, scene);
    std::free(buffer);
    ASSERT_EQ(read, S_OK);
    size_t vertices = 0, triangles = 0;
    // Summed over all nodes and meshes, so the test doesn't depend on how the conversion divides a
    // source into parts.
    for (const ZEMLumoNode& node : scene.Nodes)
      for (const ZEMLumoMesh& part : node.Meshes) {
        vertices += part.GetVertexCount();
        // Three entries make one triangle, so the 12 triangles of a box come from 36 entries.
        for (const ZEMLumoFace& face : part.Faces) triangles += face.Triangles.size() / 3;
      }
    EXPECT_EQ(vertices, mesh.vertices) << mesh.referenceRep;
    EXPECT_EQ(triangles, mesh.triangles) << mesh.referenceRep;
  }
}

// The tool agrees: the product is one to trust, and its session properties apply.
TEST_F(KovexProductTest, ToolCheckAndSession) {
  // Whether the tool is there is asked at run time. The product's path is a macro, so the code
  // that names it must also be left out of a build without the product.
  if (!ZEMToolAvailable()) GTEST_SKIP() << "built without the kovex tool";
#if defined(ZEM_KOVEX_PRODUCT)
  std::string product = ZEMShellQuote(ZEM_KOVEX_PRODUCT);
  ZEMToolRun check = ZEMRunTool(_Folder, "check " + product);
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("integrity:      passed\n"), std::string::npos) << check.out;

  ZEMToolRun session = ZEMRunTool(_Folder, "session " + product + " --json");
  // Asserted before parsing, since a failed run may print no JSON and the parser throws on
  // malformed text.
  ASSERT_EQ(session.exitStatus, 0) << session.err;
  nlohmann::json report = nlohmann::json::parse(session.out);
  EXPECT_EQ(report["projection"], "perspective");
  EXPECT_EQ(report["graduated"], true);
  // Must stop the test on a mismatch, because the next two lines index both lights. Their order is
  // part of the expectation.
  ASSERT_EQ(report["lights"].size(), 2u);
  EXPECT_EQ(report["lights"][0]["kind"], "directional");
  EXPECT_EQ(report["lights"][1]["kind"], "point");
#endif
}
