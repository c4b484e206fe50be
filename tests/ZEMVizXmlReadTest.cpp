// ZEMReadXML: XML representations read into scene representations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEMGraphicMaterial.h"
#include "ZEMLightXmlElementFactory.h"
#include "ZEMReadXML.h"
#include "ZEMTestXml.h"

namespace {

// Options that hand out one material per application and remember the calls.
class ZEMRecordingOptions : public ZEMVizXMLStreamOptions {
 public:
  // The base class gets a fixed format; the answers that matter to these tests come from the
  // override below.
  ZEMRecordingOptions() : ZEMVizXMLStreamOptions(ZEMVizXMLFormatKovex) {}
  // The name is recorded before the refusal is decided, so names lists refused applications too,
  // in the order of the calls. A refusal leaves material as the caller passed it.
  HRESULT UnStreamMaterial(const ZEMLightXmlElementItf& application, ZEMGraphicMaterial*& material) override {
    names.push_back(application.GetAttributeValue("ref").Utf8());
    if (application.GetAttributeValue("refuse") == "true") return E_FAIL;
    // A new material for each call, so two faces share one only if the reader passed the same one
    // on. The reference from Create goes out through the parameter and is not released here.
    material = ZEMGraphicMaterial::Create();
    material->SetName(application.GetAttributeValue("ref"));
    return S_OK;
  }
  std::vector<std::string> names;
};

// Destroys the representation when the test ends, also when a failed ASSERT returns early. A null
// rep, as after a refused read, is left alone.
struct ZEMRepHolder {
  ZEMRep* rep = nullptr;
  ~ZEMRepHolder() {
    if (rep) rep->Destroy();
  }
};

// Kept apart from E_FAIL, so that a text the parser rejects is not taken for a refusal by
// ZEMReadXML.
constexpr HRESULT kNotXml = static_cast<HRESULT>(0x8000FFFF);

// The element tree dies when this returns, while the tests look at holder afterwards: the
// representation must hold its own copies of names and numbers.
HRESULT ReadText(const std::string& text, ZEMVizXMLStreamOptions& options, ZEMRepHolder& holder) {
  std::unique_ptr<ZEMLightXmlElementItf> root = ZEMParseTestXml(text);
  if (!root) return kNotXml;
  return ZEMReadXML(*root, options, holder.rep);
}

// The outer node gives a colour but no material, the inner one a material but no colour, and each
// inner face overrides one of the two. That shows every look coming from the face, its node or a
// node further up. Numbers are split at white space alone, so "0,5 0,5 1" is one vertex and not
// five numbers.
const char* kSquare = R"(<AssociatedXML name="plate">
  <Color red="1" green="0" blue="0"/>
  <Mesh>
    <Face><Triangles count="2">0 1 2  0 2 3</Triangles></Face>
    <Positions count="4">0 0 0  1 0 0  1 1 0  0 1 0</Positions>
    <Normals>0 0 1 0 0 1 0 0 1 0 0 1</Normals>
  </Mesh>
  <Rep name="bolt">
    <MaterialApplication ref="steel"/>
    <Mesh>
      <Positions>0 0 0 1 0 0 1 1 0 0 1 0 0,5 0,5 1</Positions>
      <Face visible="false"><Color red="0" green="0.5" blue="1" alpha="0.5"/><Strip>0 1 3 2</Strip></Face>
      <Face><MaterialApplication ref="brass"/><Fan>4 0 1 2</Fan></Face>
    </Mesh>
    <Rep name="nut"/>
  </Rep>
</AssociatedXML>)";

}  // namespace

// Nested nodes, positions, normals, triangles, strips, fans and inherited looks.
TEST(ZEMVizXmlRead, ReadsNestedMeshesWithInheritedLooks) {
  ZEMRecordingOptions options;
  ZEMRepHolder holder;
  ASSERT_EQ(ReadText(kSquare, options, holder), S_OK);
  ZEMRep& top = *holder.rep;
  EXPECT_EQ(top.GetName(), "plate");
  ASSERT_EQ(top.GetMeshes().size(), 1u);
  const ZEMRepMesh& plate = top.GetMeshes()[0];
  EXPECT_EQ(plate.GetVertexCount(), 4u);
  // Normals are stored flat, three floats for each of the 4 vertices.
  EXPECT_EQ(plate.Normals.size(), 12u);
  ASSERT_EQ(plate.Faces.size(), 1u);
  EXPECT_EQ(plate.Faces[0].Triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // Colour parts run from 0 to 1 in the XML and from 0 to 255 in the attribute.
  EXPECT_EQ(plate.Faces[0].Attribute.Red, 255);
  EXPECT_TRUE(plate.Faces[0].Attribute.HasColor);
  // The steel of the child node does not reach up to its parent, and these options give no default
  // of their own.
  EXPECT_EQ(plate.Faces[0].Material.Get(), nullptr);

  ASSERT_EQ(top.GetChildren().size(), 1u);
  ZEMRep& bolt = *top.GetChildren()[0];
  EXPECT_EQ(bolt.GetName(), "bolt");
  ASSERT_NE(bolt.GetMaterial(), nullptr);
  EXPECT_EQ(bolt.GetMaterial()->GetName(), "steel");
  const ZEMRepMesh& mesh = bolt.GetMeshes()[0];
  // Element 12 is the x of the fifth vertex: 4 vertices of 3 floats come before it.
  EXPECT_FLOAT_EQ(mesh.Positions[12], 0.5f);  // decimal comma
  EXPECT_TRUE(mesh.Normals.empty());
  // The strip 0 1 3 2 keeps its winding: (0 1 3) then (3 1 2).
  EXPECT_EQ(mesh.Faces[0].Triangles, (std::vector<uint32_t>{0, 1, 3, 3, 1, 2}));
  EXPECT_EQ(mesh.Faces[0].Attribute.Blue, 255);
  // 0.5 * 255 is 127.5, which is rounded up and not cut to 127.
  EXPECT_EQ(mesh.Faces[0].Attribute.Alpha, 128);
  EXPECT_TRUE(mesh.Faces[0].Attribute.Hidden);
  // Compares pointers: the face shares the node's material object, not merely one of the same
  // name.
  EXPECT_EQ(mesh.Faces[0].Material.Get(), bolt.GetMaterial());  // inherited from the node
  // The first index of a fan is its hub: 4 0 1 2 gives (4 0 1) and (4 1 2).
  EXPECT_EQ(mesh.Faces[1].Triangles, (std::vector<uint32_t>{4, 0, 1, 4, 1, 2}));
  EXPECT_EQ(mesh.Faces[1].Material.Get()->GetName(), "brass");
  // Neither this face nor the bolt node has a colour, so the lookup goes two levels up.
  EXPECT_EQ(mesh.Faces[1].Attribute.Red, 255);  // the colour of the plate node
  ASSERT_EQ(bolt.GetChildren().size(), 1u);
  EXPECT_EQ(bolt.GetChildren()[0]->GetName(), "nut");
  // Two applications, two calls: the face that inherits steel causes no call of its own.
  EXPECT_EQ(options.names, (std::vector<std::string>{"steel", "brass"}));
}

// A refused material application keeps the geometry and answers S_FALSE.
TEST(ZEMVizXmlRead, RefusedMaterialGivesPartialSuccess) {
  ZEMRecordingOptions options;
  ZEMRepHolder holder;
  // ZEMRecordingOptions answers E_FAIL for this application because of its refuse attribute.
  // S_FALSE is a success code too, so the test compares the exact status.
  ASSERT_EQ(ReadText(R"(<R><Mesh><Positions>0 0 0 1 0 0 0 1 0</Positions>
      <Face><MaterialApplication ref="lost" refuse="true"/><Triangles>0 1 2</Triangles></Face></Mesh></R>)",
                     options, holder),
            S_FALSE);
  ASSERT_NE(holder.rep, nullptr);
  EXPECT_EQ(holder.rep->GetMeshes()[0].Faces[0].Material.Get(), nullptr);
  EXPECT_EQ(holder.rep->GetMeshes()[0].Faces[0].Triangles.size(), 3u);
}

// Faces without colour or material get the options' defaults.
TEST(ZEMVizXmlRead, DefaultsComeFromTheOptions) {
  class ZEMBlueOptions : public ZEMVizXMLStreamOptions {
   public:
    // The member initializer of _Default runs before this body, so the material exists when it is
    // named.
    ZEMBlueOptions() : ZEMVizXMLStreamOptions(ZEMVizXMLFormatKovex) { _Default->SetName("default"); }
    // Gives back the reference that Create returned.
    ~ZEMBlueOptions() override { _Default->Release(); }
    ZEMGraphicAttribute GetDefaultFaceAttribute() const override {
      ZEMGraphicAttribute blue;
      // Blue is left at the attribute's initial value, which the test expects to be 255.
      blue.Red = blue.Green = 0;
      blue.HasColor = 1;
      return blue;
    }
    // Lent to the reader: the reference stays with these options until their destructor.
    ZEMGraphicMaterial* GetDefaultMaterial() const override { return _Default; }
    ZEMGraphicMaterial* _Default = ZEMGraphicMaterial::Create();
  } options;
  // Declared after options and so destroyed first: the face lets go of the default material before
  // the options release theirs.
  ZEMRepHolder holder;
  ASSERT_EQ(ReadText("<R><Mesh><Positions>0 0 0 1 0 0 0 1 0</Positions><Face><Triangles>0 1 2</Triangles></Face>"
                     "</Mesh></R>",
                     options, holder),
            S_OK);
  const ZEMRepFace& face = holder.rep->GetMeshes()[0].Faces[0];
  EXPECT_EQ(face.Attribute.Red, 0);
  EXPECT_EQ(face.Attribute.Blue, 255);
  EXPECT_EQ(face.Material.Get(), options._Default);
}

// Malformed or inconsistent meshes each give a negative status and no representation.
TEST(ZEMVizXmlRead, MalformedInputIsRefused) {
  // Three vertices, so the valid indices are 0 to 2.
  const std::string p3 = "<Positions>0 0 0 1 0 0 0 1 0</Positions>";
  struct Case {
    const char* what;
    std::string xml;
  };
  // Each text is well-formed XML, since ZEMParseTestXml would otherwise fail the test by itself.
  // Some values sit at a limit: a triangle count of 2 needs 6 indices where 3 are given,
  // 4294967295 is the largest 32-bit unsigned number, so three floats for each vertex no longer
  // fit 32 bits, and 1e300 fits a double but not a float.
  const Case kCases[] = {
      {"index beyond the vertices", "<R><Mesh>" + p3 + "<Face><Triangles>0 1 3</Triangles></Face></Mesh></R>"},
      {"triangle list not a multiple of 3", "<R><Mesh>" + p3 + "<Face><Triangles>0 1</Triangles></Face></Mesh></R>"},
      {"triangle count that does not match",
       "<R><Mesh>" + p3 + "<Face><Triangles count=\"2\">0 1 2</Triangles></Face></Mesh></R>"},
      {"absurd vertex count", "<R><Mesh><Positions count=\"4294967295\">0 0 0</Positions></Mesh></R>"},
      {"vertex count not a number", "<R><Mesh><Positions count=\"many\">0 0 0</Positions></Mesh></R>"},
      {"position not a number", "<R><Mesh><Positions>0 0 x</Positions></Mesh></R>"},
      {"position overflowing a float", "<R><Mesh><Positions>0 0 1e300</Positions></Mesh></R>"},
      {"position infinite", "<R><Mesh><Positions>0 0 inf</Positions></Mesh></R>"},
      {"positions not triples", "<R><Mesh><Positions>0 0 0 1</Positions></Mesh></R>"},
      {"no positions", "<R><Mesh><Face><Triangles>0 1 2</Triangles></Face></Mesh></R>"},
      {"two position lists", "<R><Mesh>" + p3 + p3 + "</Mesh></R>"},
      {"normals of another count", "<R><Mesh>" + p3 + "<Normals>0 0 1</Normals></Mesh></R>"},
      {"negative index", "<R><Mesh>" + p3 + "<Face><Triangles>0 -1 2</Triangles></Face></Mesh></R>"},
      {"index not a number", "<R><Mesh>" + p3 + "<Face><Triangles>0 1 2.5</Triangles></Face></Mesh></R>"},
      {"strip of two", "<R><Mesh>" + p3 + "<Face><Strip>0 1</Strip></Face></Mesh></R>"},
      {"fan beyond the vertices", "<R><Mesh>" + p3 + "<Face><Fan>0 1 2 7</Fan></Face></Mesh></R>"},
      {"colour without blue", "<R><Color red=\"1\" green=\"1\"/></R>"},
      {"face colour not a number",
       "<R><Mesh>" + p3 + "<Face><Color red=\"1\" green=\"1\" blue=\"z\"/></Face></Mesh></R>"},
      {"nested too deep", [] {
         std::string deep;
         // The <= makes one Rep more than the limit, below the R that is a node as well.
         for (int i = 0; i <= ZEMReadXMLMaxDepth; ++i) deep += "<Rep>";
         for (int i = 0; i <= ZEMReadXMLMaxDepth; ++i) deep += "</Rep>";
         return "<R>" + deep + "</R>";
       }()},
  };
  for (const Case& c : kCases) {
    // Fresh options and holder for each case, so nothing left by one can hide the result of the
    // next.
    ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
    ZEMRepHolder holder;
    EXPECT_LT(ReadText(c.xml, options, holder), 0) << c.what;
    EXPECT_EQ(holder.rep, nullptr) << c.what;
  }
}

// Nesting just under the limit is read; a hundred thousand levels are refused without a stack overflow.
TEST(ZEMVizXmlRead, DeepNestingIsBounded) {
  auto nested = [](int levels) {
    std::string text = "<R>";
    for (int i = 0; i < levels; ++i) text += "<Rep>";
    for (int i = 0; i < levels; ++i) text += "</Rep>";
    return text + "</R>";
  };
  ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
  ZEMRepHolder ok;
  // With the R around them, these levels make exactly ZEMReadXMLMaxDepth nested elements.
  ASSERT_EQ(ReadText(nested(ZEMReadXMLMaxDepth - 1), options, ok), S_OK);
  ZEMRepHolder deep;
  // The exact E_FAIL matters: kNotXml would mean that the XML parser gave up before ZEMReadXML saw
  // the depth.
  EXPECT_EQ(ReadText(nested(100000), options, deep), E_FAIL);
}

// Unknown elements are passed over, so newer writers stay readable.
TEST(ZEMVizXmlRead, UnknownElementsAreIgnored) {
  ZEMVizXMLStreamOptions options(ZEMVizXMLFormatKovex);
  ZEMRepHolder holder;
  // One unknown element stands beside the mesh and one inside it. A mesh without faces is accepted
  // as well.
  ASSERT_EQ(ReadText("<R><Lines>1 2</Lines><Mesh><Edges/><Positions>0 0 0</Positions></Mesh></R>", options, holder),
            S_OK);
  EXPECT_EQ(holder.rep->GetMeshes()[0].GetVertexCount(), 1u);
}
