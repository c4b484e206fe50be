// The Lumo binary format: ZEMWriteLumo, its adhesion switch and settings, and ZEMReadLumo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZEMGraphicMaterial.h"
#include "ZEMPixelImage.h"
#include "ZEMReadLumo.h"
#include "ZEMReadXML.h"
#include "ZEMTestXml.h"
#include "ZEMWriteLumo.h"

namespace {

// Owns the buffer ZEMWriteLumo hands back and releases it with free. The null start makes the
// destructor harmless when nothing was written. Keep it local and uncopied: a copy would free the
// same bytes twice.
struct ZEMBlock {
  char* bytes = nullptr;
  int length = 0;
  ~ZEMBlock() { std::free(bytes); }
  // The length has to be passed along because Lumo blocks contain zero bytes. Built from the
  // pointer alone, the string would end at the first zero, right after "LUMO" and the byte 1.
  std::string Text() const { return std::string(bytes, static_cast<size_t>(length)); }
};

// Destroys the rep on scope exit, so a failed ASSERT that leaves a test early still cleans up. The
// pointer is public because ZEMReadXML fills it as an output argument.
struct ZEMRepHolder {
  ZEMRep* rep = nullptr;
  ~ZEMRepHolder() {
    if (rep) rep->Destroy();
  }
};

// Options whose material applications name a material and, optionally, a PNG texture.
class ZEMTexturingOptions : public ZEMVizXMLStreamOptions {
 public:
  ZEMTexturingOptions() : ZEMVizXMLStreamOptions(ZEMVizXMLFormatKovex) {}
  // The base class decodes first, and the image is added only on exactly S_OK. S_FALSE also counts
  // as success but comes with no material, so testing with SUCCEEDED would let a null pointer
  // through to GetTextureName.
  HRESULT UnStreamMaterial(const ZEMLightXmlElementItf& application, ZEMGraphicMaterial*& material) override {
    HRESULT status = ZEMVizXMLStreamOptions::UnStreamMaterial(application, material);
    if (status == S_OK && !material->GetTextureName().IsEmpty()) {
      ZEMPixelImage* image = new ZEMPixelImage(material->GetTextureName(), kPng, sizeof kPng);
      material->SetTextureImage(image);
      // SetTextureImage takes its own reference, so giving up the one from new leaves the material
      // as sole owner of the image.
      image->Release();
    }
    return status;
  }
  // The signature and header of a 2 x 3 PNG.
  static constexpr unsigned char kPng[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                             'I',  'H', 'D', 'R', 0,    0,    0,    2,    0, 0, 0, 3};
};

// The top mesh is a unit square cut along the diagonal from vertex 0 to vertex 2: one triangle has
// a plain colour, the other a textured material. The child names its material on the rep and not
// on the face, so that face can only get "steel" by inheritance.
const char* kAssembly = R"(<AssociatedXML name="assembly">
  <Mesh>
    <Positions>0 0 0  1 0 0  1 1 0  0 1 0</Positions>
    <Normals>0 0 1  0 0 1  0 0 1  0 0 1</Normals>
    <Face><Color red="1" green="0" blue="0"/><Triangles>0 1 2</Triangles></Face>
    <Face>
      <MaterialApplication mappingType="EnvironmentMapping">
        <Material xsi:type="TextureMaterialType" name="wood" texture="wood.png" diffuse="0.75">
          <Color red="0.5" green="0.25" blue="0" alpha="1"/>
        </Material>
      </MaterialApplication>
      <Triangles>0 2 3</Triangles>
    </Face>
  </Mesh>
  <Rep name="child">
    <MaterialApplication><Material xsi:type="BasicMaterialType" name="steel" specular="0.5"/></MaterialApplication>
    <Mesh><Positions>0 0 5  1 0 5  0 1 5</Positions><Face><Triangles>0 1 2</Triangles></Face></Mesh>
  </Rep>
</AssociatedXML>)";

// Fills a holder instead of returning the rep, because the ASSERT macros compile only in functions
// that return void.
void ReadAssembly(ZEMRepHolder& holder) {
  std::unique_ptr<ZEMLightXmlElementItf> root = ZEMParseTestXml(kAssembly);
  ASSERT_TRUE(root);
  ZEMTexturingOptions options;
  ASSERT_EQ(ZEMReadXML(*root, options, holder.rep), S_OK);
}

// Writes the rep and reads the block straight back, with no colour map. It returns a value, so it
// has to use EXPECT where a void function could use ASSERT. The block is freed on return, which
// means the scene must hold its own copies of everything the callers look at.
ZEMLumoScene WriteAndRead(ZEMRep* rep, ZEMSettingLumo setting, unsigned char withBounds = 0) {
  ZEMBlock block;
  EXPECT_EQ(ZEMWriteLumo(rep, block.bytes, block.length, setting, nullptr, withBounds), 0);
  ZEMLumoScene scene;
  EXPECT_EQ(ZEMReadLumo(block.bytes, static_cast<size_t>(block.length), scene), S_OK);
  return scene;
}

// A triangle mesh whose two triangles repeat the vertices of their shared edge.
ZEMRep* SplitQuad() {
  ZEMRep* rep = ZEMRep::Create();
  rep->GetMeshes().emplace_back();
  ZEMRepMesh& mesh = rep->GetMeshes().back();
  // Six vertices for a square: 3 repeats 0 at (0,0,0) and 4 repeats 2 at (1,1,0). No normals are
  // set, so position alone decides whether two of them coincide.
  mesh.Positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.Faces.emplace_back();
  mesh.Faces.back().Triangles = {0, 1, 2, 3, 4, 5};
  return rep;
}

// The adhesion switch is set back even when an assertion fails.
struct ZEMAdhesionGuard {
  // Read when the guard is constructed, so the guard must be declared before the test touches the
  // switch. The switch is global, and a value left behind would change the vertex counts other
  // tests see.
  int saved = ZEMGetLUMOAdhesionActivated();
  ~ZEMAdhesionGuard() { ZEMSetLUMOAdhesionActivated(saved); }
};

}  // namespace

// XML mesh -> Lumo block -> reader gives back the same nodes, vertices, triangles, colours and materials.
TEST(ZEMLumoFormat, RoundTripKeepsGeometryAndMaterials) {
  ZEMRepHolder holder;
  ReadAssembly(holder);
  ZEMLumoScene scene = WriteAndRead(holder.rep, ZEMSettingLumoStandard);
  EXPECT_EQ(scene.Version, 1);
  EXPECT_EQ(scene.Setting, 55u);
  EXPECT_FALSE(scene.Adhesion);
  ASSERT_EQ(scene.Nodes.size(), 2u);
  const ZEMLumoNode& top = scene.Nodes[0];
  EXPECT_EQ(top.Parent, ZEMLumoNone);
  EXPECT_EQ(top.Name, "assembly");
  ASSERT_EQ(top.Meshes.size(), 1u);
  const ZEMLumoMesh& mesh = top.Meshes[0];
  // Exact comparison works because the coordinates travel as binary floats and never as text. It
  // also needs adhesion off, as checked above, since merging could drop or renumber vertices.
  EXPECT_EQ(mesh.Positions, holder.rep->GetMeshes()[0].Positions);
  EXPECT_EQ(mesh.Normals, holder.rep->GetMeshes()[0].Normals);
  ASSERT_EQ(mesh.Faces.size(), 2u);
  EXPECT_EQ(mesh.Faces[0].Triangles, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(mesh.Faces[0].Attribute.HasColor);
  // The red of 1 in the XML becomes the byte 255 in the face attribute.
  EXPECT_EQ(mesh.Faces[0].Attribute.Color[0], 255);
  EXPECT_EQ(mesh.Faces[0].Attribute.Color[1], 0);
  // A plain colour lives in the attribute and creates no material, so the index holds the "none"
  // marker.
  EXPECT_EQ(mesh.Faces[0].Material, ZEMLumoNone);
  EXPECT_EQ(mesh.Faces[1].Triangles, (std::vector<uint32_t>{0, 2, 3}));

  // One entry for wood and one for steel, although steel is used by both the child node and its
  // face.
  ASSERT_EQ(scene.Materials.size(), 2u);
  const ZEMLumoMaterial& wood = scene.Materials[mesh.Faces[1].Material];
  EXPECT_EQ(wood.Name, "wood");
  EXPECT_FLOAT_EQ(wood.Color[0], 0.5f);
  EXPECT_FLOAT_EQ(wood.Color[1], 0.25f);
  EXPECT_FLOAT_EQ(wood.Diffuse, 0.75f);
  EXPECT_EQ(wood.MappingType, ZEMMappingTypeEnvironment);
  EXPECT_EQ(wood.TextureName, "wood.png");
  EXPECT_EQ(wood.ImageFormat, ZEMPixelImage::PNG);
  // Width and height come from the PNG header: its last eight bytes are two big-endian numbers, 2
  // and 3.
  EXPECT_EQ(wood.ImageWidth, 2u);
  EXPECT_EQ(wood.ImageHeight, 3u);
  EXPECT_EQ(wood.ImageBytes.size(), sizeof ZEMTexturingOptions::kPng);

  const ZEMLumoNode& child = scene.Nodes[1];
  // Parent is an index into Nodes, so 0 means "assembly". A parent has to stand before its
  // children; the reader refuses any other order.
  EXPECT_EQ(child.Parent, 0u);
  EXPECT_EQ(child.Name, "child");
  ASSERT_NE(child.Material, ZEMLumoNone);
  EXPECT_EQ(scene.Materials[child.Material].Name, "steel");
  EXPECT_FLOAT_EQ(scene.Materials[child.Material].Specular, 0.5f);
  EXPECT_EQ(child.Meshes[0].Faces[0].Material, child.Material);  // inherited, one table entry
  EXPECT_FLOAT_EQ(child.Meshes[0].Positions[2], 5.0f);
}

// The bytes of the smallest scene, field by field as docs/lumo-format.md lays them out.
TEST(ZEMLumoFormat, BytesFollowTheDocumentedLayout) {
  ZEMRepHolder holder;
  holder.rep = ZEMRep::Create();
  holder.rep->SetName("ab");
  ZEMBlock block;
  ASSERT_EQ(ZEMWriteLumo(holder.rep, block.bytes, block.length, ZEMSettingLumoStandard, nullptr, 0), 0);
  // The explicit 50 keeps the embedded zeros, where a plain literal would stop at the first one.
  // The name is a separate literal because "\x00ab" would be read as a single hex escape,
  // swallowing both letters. Numbers are stored low byte first. The sum is 24 bytes of header and
  // counts, 4 for the parent, 6 for the name, 8 for the attribute, 4 for the material and 4 for
  // the mesh count.
  const std::string expected("LUMO\x01\x00\x00\x00"  // magic, version 1, flags
                             "\x37\x00\x00\x00"      // setting 55
                             "\x32\x00\x00\x00"      // total length 50
                             "\x00\x00\x00\x00"      // no material
                             "\x01\x00\x00\x00"      // one node
                             "\xFF\xFF\xFF\xFF"      // no parent
                             "\x02\x00\x00\x00" "ab" // name
                             "\x00\xFF\xFF\xFF\xFF\x00\x00\x00"  // attribute: no colour
                             "\xFF\xFF\xFF\xFF"      // no material
                             "\x00\x00\x00\x00",     // no mesh
                             50);
  EXPECT_EQ(block.Text(), expected);
}

// The adhesion switch is read back as set, and merges coincident vertices while it is on.
TEST(ZEMLumoFormat, AdhesionSwitchMergesCoincidentVertices) {
  ZEMAdhesionGuard guard;
  ZEMSetLUMOAdhesionActivated(1);
  EXPECT_EQ(ZEMGetLUMOAdhesionActivated(), 1);
  ZEMRepHolder holder;
  holder.rep = SplitQuad();
  ZEMLumoScene merged = WriteAndRead(holder.rep, ZEMSettingLumoStandard);
  EXPECT_TRUE(merged.Adhesion);
  const ZEMLumoMesh& mesh = merged.Nodes[0].Meshes[0];
  EXPECT_EQ(mesh.GetVertexCount(), 4u);
  // Vertex 3 folds into 0 and 4 into 2, and 5 moves up to become 3. The second triangle therefore
  // changes from 3, 4, 5 to 0, 2, 3.
  EXPECT_EQ(mesh.Faces[0].Triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

  ZEMSetLUMOAdhesionActivated(0);
  EXPECT_EQ(ZEMGetLUMOAdhesionActivated(), 0);
  // Writing the same rep again gives all six vertices, which also shows that the merging write
  // left the rep itself unchanged.
  ZEMLumoScene kept = WriteAndRead(holder.rep, ZEMSettingLumoStandard);
  EXPECT_FALSE(kept.Adhesion);
  EXPECT_EQ(kept.Nodes[0].Meshes[0].GetVertexCount(), 6u);
}

// Vertices with the same position but different normals stay apart under adhesion.
TEST(ZEMLumoFormat, AdhesionKeepsVerticesWithOtherNormals) {
  ZEMAdhesionGuard guard;
  ZEMSetLUMOAdhesionActivated(1);
  ZEMRepHolder holder;
  holder.rep = SplitQuad();
  // The first triangle faces up and the second down, so the pairs 0/3 and 2/4 share a position but
  // not a normal.
  holder.rep->GetMeshes()[0].Normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
  EXPECT_EQ(WriteAndRead(holder.rep, ZEMSettingLumoStandard).Nodes[0].Meshes[0].GetVertexCount(), 6u);
  // Without the normals setting the normals are not written, and no longer keep vertices apart.
  ZEMLumoScene flat = WriteAndRead(holder.rep, ZEMSettingLumo(ZEMSettingLumoStandard & ~ZEMSettingLumoNormals));
  EXPECT_TRUE(flat.Nodes[0].Meshes[0].Normals.empty());
  EXPECT_EQ(flat.Nodes[0].Meshes[0].GetVertexCount(), 4u);
}

// Setting bits: hidden faces, names, materials and colours are written only when asked for.
TEST(ZEMLumoFormat, SettingChoosesWhatIsWritten) {
  ZEMRepHolder holder;
  ReadAssembly(holder);
  holder.rep->GetMeshes()[0].Faces[0].Attribute.Hidden = 1;
  ZEMLumoScene standard = WriteAndRead(holder.rep, ZEMSettingLumoStandard);
  // Face 0, the coloured one, is the one dropped; the textured face remains.
  EXPECT_EQ(standard.Nodes[0].Meshes[0].Faces.size(), 1u);
  ZEMLumoScene all = WriteAndRead(holder.rep, ZEMSettingLumoAll);
  ASSERT_EQ(all.Nodes[0].Meshes[0].Faces.size(), 2u);
  EXPECT_TRUE(all.Nodes[0].Meshes[0].Faces[0].Attribute.Hidden);

  // With only the hidden faces bit set, face 0 is still written and is the face that has a colour
  // in the rep. The missing colour below is thus due to the setting.
  ZEMLumoScene bare = WriteAndRead(holder.rep, ZEMSettingLumoHiddenFaces);
  EXPECT_TRUE(bare.Materials.empty());
  EXPECT_EQ(bare.Nodes[0].Name, "");
  EXPECT_TRUE(bare.Nodes[0].Meshes[0].Normals.empty());
  EXPECT_FALSE(bare.Nodes[0].Meshes[0].Faces[0].Attribute.HasColor);
  // Without a material table there is nothing to point into, so the inherited steel disappears as
  // well.
  EXPECT_EQ(bare.Nodes[1].Meshes[0].Faces[0].Material, ZEMLumoNone);

  // Dropping textures also resets the mapping type: wood was read with EnvironmentMapping but
  // comes back with none.
  ZEMLumoScene untextured = WriteAndRead(holder.rep, ZEMSettingLumo(ZEMSettingLumoAll & ~ZEMSettingLumoTextures));
  for (const ZEMLumoMaterial& material : untextured.Materials) {
    EXPECT_EQ(material.TextureName, "");
    EXPECT_TRUE(material.ImageBytes.empty());
    EXPECT_EQ(material.MappingType, ZEMMappingTypeNone);
  }
}

// Bounding boxes on request, and colours substituted through a colour map.
TEST(ZEMLumoFormat, BoundsAndColorMap) {
  ZEMRepHolder holder;
  ReadAssembly(holder);
  // Bounds are asked for by a separate argument and not by a setting bit.
  ZEMLumoScene boxed = WriteAndRead(holder.rep, ZEMSettingLumoStandard, 1);
  EXPECT_TRUE(boxed.Bounds);
  const ZEMLumoMesh& child = boxed.Nodes[1].Meshes[0];
  ASSERT_TRUE(child.HasBounds);
  // The child's vertices are (0,0,5), (1,0,5) and (0,1,5), so the box is flat in z and its upper
  // corner (1,1,5) is not a vertex. Copying into vectors makes the check compare values and not
  // addresses.
  EXPECT_EQ(std::vector<float>(child.Min, child.Min + 3), (std::vector<float>{0, 0, 5}));
  EXPECT_EQ(std::vector<float>(child.Max, child.Max + 3), (std::vector<float>{1, 1, 5}));

  ZEMColorMap map;
  const unsigned char red[4] = {255, 0, 0, 255}, grey[4] = {128, 128, 128, 255};
  // The key has to equal the colour as bytes, alpha included: the first face's red is 255, 0, 0,
  // 255. WriteAndRead passes no map, hence the direct calls below.
  map.Map(red, grey);
  ZEMBlock block;
  ASSERT_EQ(ZEMWriteLumo(holder.rep, block.bytes, block.length, ZEMSettingLumoStandard, &map, 0), 0);
  ZEMLumoScene scene;
  ASSERT_EQ(ZEMReadLumo(block.bytes, static_cast<size_t>(block.length), scene), S_OK);
  EXPECT_EQ(scene.Nodes[0].Meshes[0].Faces[0].Attribute.Color[0], 128);
}

// Writer failures leave the caller's block and length as they were.
TEST(ZEMLumoFormat, WriterRefusesWhatItCannotWrite) {
  // A recognisable address and an impossible length expose any write by a failing call. ZEMBlock
  // would not do here, as its destructor would free this stack variable.
  char sentinel = 0;
  char* block = &sentinel;
  int length = -7;
  EXPECT_EQ(ZEMWriteLumo(nullptr, block, length, ZEMSettingLumoStandard, nullptr, 0), ZEMWriteLumoNullRep);
  ZEMRepHolder holder;
  holder.rep = SplitQuad();
  EXPECT_EQ(ZEMWriteLumo(holder.rep, block, length, ZEMSettingLumo(0x40), nullptr, 0), ZEMWriteLumoBadSetting);
  // Vertices run from 0 to 5, so 6 is one past the end. Adding 0 and 1 completes a third triangle,
  // leaving the bad index as the only thing to refuse.
  holder.rep->GetMeshes()[0].Faces[0].Triangles.push_back(6);
  holder.rep->GetMeshes()[0].Faces[0].Triangles.push_back(0);
  holder.rep->GetMeshes()[0].Faces[0].Triangles.push_back(1);
  EXPECT_EQ(ZEMWriteLumo(holder.rep, block, length, ZEMSettingLumoStandard, nullptr, 0), ZEMWriteLumoBadRep);
  EXPECT_EQ(block, &sentinel);
  EXPECT_EQ(length, -7);
}

// Every block cut short by one byte or more is refused, as are blocks with damaged fields.
TEST(ZEMLumoFormat, ReaderRefusesDamagedBlocks) {
  ZEMRepHolder holder;
  ReadAssembly(holder);
  ZEMBlock block;
  // All settings plus bounds put the optional sections into the block; the offsets computed below
  // count on normals and bounds being present.
  ASSERT_EQ(ZEMWriteLumo(holder.rep, block.bytes, block.length, ZEMSettingLumoAll, nullptr, 1), 0);
  const std::string good = block.Text();
  ZEMLumoScene scene;
  // Starts at a length of 0, which with a valid pointer is a damaged block (E_FAIL) and not a bad
  // argument.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_EQ(ZEMReadLumo(good.data(), cut, scene), E_FAIL) << "cut at " << cut;
  EXPECT_TRUE(scene.Nodes.empty());

  // Works on a copy and replaces as many bytes as it inserts, so the offsets computed from the
  // good block stay valid.
  auto patched = [&good](size_t at, const std::string& bytes) {
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  auto patched32 = [&](size_t at, uint32_t value) {
    return patched(at, std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)});
  };
  // The first node record follows the materials: no parent, then the name "assembly".
  size_t firstNode = good.find(std::string("\xFF\xFF\xFF\xFF\x08\x00\x00\x00", 8) + "assembly");
  ASSERT_NE(firstNode, std::string::npos);
  size_t mesh = firstNode + 4 + 4 + 8 + 8 + 4 + 4;        // parent, name, attribute, material, mesh count
  // Each of the 4 vertices takes 12 bytes of positions and 12 of normals, and the bounds are two
  // corners of three floats. That puts the first face 8 + 48 + 48 + 24 + 4 = 132 bytes after the
  // mesh start.
  size_t firstFace = mesh + 8 + 4 * 12 + 4 * 12 + 24 + 4;  // flags, count, positions, normals, bounds, face count
  // Skips the face's attribute, material index and triangle count.
  size_t firstIndex = firstFace + 8 + 4 + 4;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Limits are probed just past the end: index 4 with vertices 0 to 3, material 2 with entries 0
  // and 1. A vertex count of 0x40000000 times 12 bytes wraps to 0 in 32 bits, so a size check done
  // in 32 bits would let it pass. The trailing byte case raises the header length to match,
  // leaving the surplus byte itself as the only reason to refuse.
  const Case kCases[] = {
      {"magic", patched(0, "LUMA")},
      {"version 2", patched(4, std::string("\x02\x00", 2))},
      {"unknown header flag", patched(6, std::string("\x04\x00", 2))},
      {"total length", patched32(12, static_cast<uint32_t>(good.size() + 1))},
      {"material count beyond the block", patched32(16, 0x7FFFFFFF)},
      {"node count beyond the block", patched32(20, 0xFFFFFFFF)},
      {"parent not before its child", patched32(firstNode, 0)},
      {"vertex count beyond the block", patched32(mesh + 4, 0x40000000)},
      {"unknown mesh flag", patched32(mesh, 0x80)},
      {"index beyond the vertices", patched32(firstIndex, 4)},
      {"material beyond the table", patched32(firstFace + 8, 2)},
      {"triangle count beyond the block", patched32(firstFace + 12, 0x55555555)},
      {"trailing byte", patched32(12, static_cast<uint32_t>(good.size() + 1)) + '\0'},
  };
  for (const Case& c : kCases) EXPECT_EQ(ZEMReadLumo(c.bytes.data(), c.bytes.size(), scene), E_FAIL) << c.what;
  EXPECT_EQ(ZEMReadLumo(nullptr, 10, scene), E_INVALIDARG);
}
