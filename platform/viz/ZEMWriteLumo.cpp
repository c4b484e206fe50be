/*
 * Turns a scene tree into one binary block in two stages. Planning walks the tree once, checks the
 * meshes, numbers nodes and materials, and merges vertices if adhesion is on. Writing then runs
 * twice over that plan, first into a sink that only counts and then into a block of exactly the
 * counted size. Both runs must emit the same number of bytes, and the tree must not change in
 * between, because the plan points into it.
 */
#include "ZEMWriteLumo.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "ZEMGraphicMaterial.h"
#include "ZEMLumoFormat.h"
#include "ZEMPixelImage.h"

namespace {

// Read once at the start of a write, so switching it meanwhile affects only later writes.
std::atomic<int> gAdhesionActivated{0};

// Bytes go out little-endian whatever the machine; a sink without a block
// only counts them, so the block is sized exactly before it is written.
class ZEMLumoSink {
 public:
  explicit ZEMLumoSink(char* block) : _Block(block) {}
  // There is no bounds check: the block must hold at least what a counting run over the same data
  // measured. The test on count keeps memcpy away from the null pointer an empty vector may give.
  void Bytes(const void* bytes, size_t count) {
    if (_Block && count) std::memcpy(_Block + _Size, bytes, count);
    _Size += count;
  }
  void U8(uint8_t value) { Bytes(&value, 1); }
  void U16(uint16_t value) {
    unsigned char b[2] = {uint8_t(value), uint8_t(value >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t value) {
    unsigned char b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Bytes(b, 4);
  }
  // The bit pattern is copied unchanged, so 1.0f (0x3F800000) goes out as 00 00 80 3F.
  void F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
  }
  void Floats(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) F32(values[i]);
  }
  // The byte length goes first, so an empty text still takes four zero bytes.
  void Text(const ZEMUnicodeString& text) {
    U32(static_cast<uint32_t>(text.GetLengthInByte()));
    Bytes(text.ConvertToChar(), text.GetLengthInByte());
  }
  uint64_t Size() const { return _Size; }

 private:
  char* _Block;
  // Counted in 64 bits so that an oversized scene is seen as too large instead of wrapping round.
  uint64_t _Size = 0;
};

// A mesh as it is written: its own arrays, or the merged ones under adhesion.
struct ZEMMeshPlan {
  // Borrowed from the scene, and needed after merging too, since the faces are still read from it.
  const ZEMRepMesh* Mesh = nullptr;
  bool Merged = false;
  std::vector<float> Positions;       // merged only
  std::vector<float> Normals;         // merged only
  std::vector<uint32_t> NewIndex;     // merged only: old vertex -> written vertex
  const std::vector<float>& WrittenPositions() const { return Merged ? Positions : Mesh->Positions; }
  const std::vector<float>& WrittenNormals() const { return Merged ? Normals : Mesh->Normals; }
  // With merging on, old is used unchecked as a subscript; PlanMesh has already refused indices
  // beyond the vertex count.
  uint32_t Index(uint32_t old) const { return Merged ? NewIndex[old] : old; }
};

struct ZEMNodePlan {
  const ZEMRep* Node;
  // Position of the parent in the writer's node list, or kNone for the root.
  uint32_t Parent;
  std::vector<ZEMMeshPlan> Meshes;
};

struct ZEMVertexKey {
  // The last three values stay zero when normals are not written, so such vertices are compared by
  // position alone.
  float Values[6] = {0, 0, 0, 0, 0, 0};
  // Comparing bytes keeps 0.0 and -0.0 apart and lets identical NaN patterns match, which an
  // ordinary float comparison would not do. The hash reads the same bytes, so equal keys have
  // equal hashes.
  bool operator==(const ZEMVertexKey& other) const { return std::memcmp(Values, other.Values, sizeof Values) == 0; }
};
struct ZEMVertexKeyHash {
  size_t operator()(const ZEMVertexKey& key) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(key.Values);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key.Values; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
  }
};

// Plan must succeed once before Write is called. Write changes nothing in the writer, which is
// what allows the counting run and the real run to share one plan.
class ZEMLumoWriter {
 public:
  ZEMLumoWriter(unsigned setting, ZEMColorMap* colorMap, bool withBounds, bool adhesion)
      : _Setting(setting), _ColorMap(colorMap), _WithBounds(withBounds), _Adhesion(adhesion) {}

  int Plan(const ZEMRep& root);
  void Write(ZEMLumoSink& sink) const;

 private:
  bool Has(unsigned bit) const { return (_Setting & bit) != 0; }
  // Merge and WriteMesh both ask this, so the normals that told vertices apart are the ones that
  // get written.
  bool WritesNormals(const ZEMRepMesh& mesh) const { return Has(ZEMSettingLumoNormals) && !mesh.Normals.empty(); }
  bool WritesFace(const ZEMRepFace& face) const { return Has(ZEMSettingLumoHiddenFaces) || !face.Attribute.Hidden; }
  uint32_t MaterialIndex(const ZEMGraphicMaterial* material);
  uint32_t WrittenMaterial(const ZEMGraphicMaterial* material) const;
  int PlanMesh(const ZEMRepMesh& mesh, ZEMMeshPlan& plan);
  void Merge(ZEMMeshPlan& plan) const;
  void WriteMaterial(ZEMLumoSink& sink, const ZEMGraphicMaterial& material) const;
  void WriteAttribute(ZEMLumoSink& sink, const ZEMGraphicAttribute& attribute) const;
  void WriteMesh(ZEMLumoSink& sink, const ZEMMeshPlan& plan) const;

  unsigned _Setting;
  ZEMColorMap* _ColorMap;
  bool _WithBounds;
  bool _Adhesion;
  std::vector<ZEMNodePlan> _Nodes;
  std::vector<const ZEMGraphicMaterial*> _Materials;
  std::unordered_map<const ZEMGraphicMaterial*, uint32_t> _MaterialIndex;
};

// Numbers materials in the order they are first met: A, B, A gives 0, 1, 0 and a table of two. The
// pointer is the identity, so two equal materials at different addresses get two entries.
uint32_t ZEMLumoWriter::MaterialIndex(const ZEMGraphicMaterial* material) {
  if (!material || !Has(ZEMSettingLumoMaterials)) return ZEMLumo::kNone;
  auto [found, added] = _MaterialIndex.emplace(material, static_cast<uint32_t>(_Materials.size()));
  if (added) _Materials.push_back(material);
  return found->second;
}

uint32_t ZEMLumoWriter::WrittenMaterial(const ZEMGraphicMaterial* material) const {
  if (!material || !Has(ZEMSettingLumoMaterials)) return ZEMLumo::kNone;
  // at() throws for a material that was never planned, so Plan has to register the material of
  // every node and every written face.
  return _MaterialIndex.at(material);
}

// Vertices that agree bit for bit in position and written normal become one.
void ZEMLumoWriter::Merge(ZEMMeshPlan& plan) const {
  const ZEMRepMesh& mesh = *plan.Mesh;
  bool normals = WritesNormals(mesh);
  size_t count = mesh.GetVertexCount();
  std::unordered_map<ZEMVertexKey, uint32_t, ZEMVertexKeyHash> seen;
  seen.reserve(count);
  plan.NewIndex.resize(count);
  for (size_t v = 0; v < count; ++v) {
    ZEMVertexKey key;
    std::memcpy(key.Values, &mesh.Positions[3 * v], 3 * sizeof(float));
    if (normals) std::memcpy(key.Values + 3, &mesh.Normals[3 * v], 3 * sizeof(float));
    // The candidate index is computed before the vertex is appended, so it is the place the vertex
    // will take. Vertices P, Q, P leave six floats in plan.Positions and 0, 1, 0 in NewIndex.
    auto [found, added] = seen.emplace(key, static_cast<uint32_t>(plan.Positions.size() / 3));
    if (added) {
      plan.Positions.insert(plan.Positions.end(), key.Values, key.Values + 3);
      if (normals) plan.Normals.insert(plan.Normals.end(), key.Values + 3, key.Values + 6);
    }
    plan.NewIndex[v] = found->second;
  }
  // From here on the plan's accessors answer the merged arrays, even if no two vertices were
  // alike.
  plan.Merged = true;
}

int ZEMLumoWriter::PlanMesh(const ZEMRepMesh& mesh, ZEMMeshPlan& plan) {
  plan.Mesh = &mesh;
  size_t count = mesh.GetVertexCount();
  // Normals must be absent or match the positions float for float: 12 position floats with 9
  // normal floats are refused, even when the setting leaves normals out.
  if (mesh.Positions.size() % 3 != 0 || (!mesh.Normals.empty() && mesh.Normals.size() != mesh.Positions.size()) ||
      count > ZEMLumo::kNone)
    return ZEMWriteLumoBadRep;
  for (const ZEMRepFace& face : mesh.Faces) {
    // Hidden faces are checked as well, but the material of a face that is left out does not enter
    // the table.
    if (face.Triangles.size() % 3 != 0) return ZEMWriteLumoBadRep;
    for (uint32_t index : face.Triangles)
      if (index >= count) return ZEMWriteLumoBadRep;
    if (WritesFace(face)) MaterialIndex(face.Material.Get());
  }
  // Merging comes after the checks because it reads three normal floats for each vertex without
  // testing the size.
  if (_Adhesion) Merge(plan);
  return 0;
}

// Nodes in depth-first pre-order, so that a parent always comes first.
int ZEMLumoWriter::Plan(const ZEMRep& root) {
  std::vector<std::pair<const ZEMRep*, uint32_t>> pending{{&root, ZEMLumo::kNone}};
  while (!pending.empty()) {
    auto [node, parent] = pending.back();
    pending.pop_back();
    uint32_t index = static_cast<uint32_t>(_Nodes.size());
    _Nodes.push_back({node, parent, {}});
    MaterialIndex(node->GetMaterial());
    // This reference holds only until the next push into _Nodes, which comes in a later round of
    // the loop.
    ZEMNodePlan& plan = _Nodes.back();
    plan.Meshes.resize(node->GetMeshes().size());
    for (size_t m = 0; m < plan.Meshes.size(); ++m)
      if (int error = PlanMesh(node->GetMeshes()[m], plan.Meshes[m])) return error;
    const std::vector<ZEMRep*>& children = node->GetChildren();
    // Children are pushed last to first so that the first one is popped first. A root with
    // children A and B, where A has a child C, is numbered root 0, A 1, C 2, B 3.
    for (size_t c = children.size(); c-- > 0;) pending.push_back({children[c], index});
  }
  return 0;
}

// Takes eight bytes whatever the setting: one of flags, four of colour and three reserved. Without
// a colour the bytes are opaque white and the colour flag stays clear; without the attribute bit
// the hidden flag is dropped too.
void ZEMLumoWriter::WriteAttribute(ZEMLumoSink& sink, const ZEMGraphicAttribute& attribute) const {
  uint8_t flags = 0;
  unsigned char rgba[4] = {255, 255, 255, 255};
  if (Has(ZEMSettingLumoAttributes)) {
    if (attribute.HasColor) {
      flags |= ZEMLumo::kAttributeColor;
      rgba[0] = attribute.Red;
      rgba[1] = attribute.Green;
      rgba[2] = attribute.Blue;
      rgba[3] = attribute.Alpha;
      // The map works on the local copy, so the scene keeps its colours. It is applied in both
      // runs, hence twice for each coloured attribute.
      if (_ColorMap) _ColorMap->Apply(rgba);
    }
    if (attribute.Hidden) flags |= ZEMLumo::kAttributeHidden;
  }
  sink.U8(flags);
  sink.Bytes(rgba, 4);
  const unsigned char reserved[3] = {0, 0, 0};
  sink.Bytes(reserved, 3);
}

void ZEMLumoWriter::WriteMaterial(ZEMLumoSink& sink, const ZEMGraphicMaterial& material) const {
  sink.Text(Has(ZEMSettingLumoNames) ? material.GetName() : ZEMUnicodeString::Empty());
  double rgba[4];
  material.GetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  for (double component : rgba) sink.F32(static_cast<float>(component));
  for (double value : {material.GetAmbient(), material.GetDiffuse(), material.GetSpecular(), material.GetShininess(),
                       material.GetTransparency()})
    sink.F32(static_cast<float>(value));
  bool textures = Has(ZEMSettingLumoTextures);
  sink.U32(static_cast<uint32_t>(textures ? material.GetMappingType() : ZEMMappingTypeNone));
  sink.Text(textures ? material.GetTextureName() : ZEMUnicodeString::Empty());
  // Without an image the format, width, height and byte count are still written, as zeros, so the
  // fields keep their order and no image bytes follow.
  const ZEMPixelImage* image = textures ? material.GetTextureImage() : nullptr;
  sink.U8(image ? static_cast<uint8_t>(image->GetFormat()) : 0);
  const unsigned char reserved[3] = {0, 0, 0};
  sink.Bytes(reserved, 3);
  sink.U32(image ? image->GetWidth() : 0);
  sink.U32(image ? image->GetHeight() : 0);
  sink.U32(image ? static_cast<uint32_t>(image->GetEncodedBytes().size()) : 0);
  if (image) sink.Bytes(image->GetEncodedBytes().data(), image->GetEncodedBytes().size());
}

void ZEMLumoWriter::WriteMesh(ZEMLumoSink& sink, const ZEMMeshPlan& plan) const {
  const std::vector<float>& positions = plan.WrittenPositions();
  bool normals = WritesNormals(*plan.Mesh);
  // An empty mesh gets no box, since the box starts from the first vertex.
  bool bounds = _WithBounds && !positions.empty();
  sink.U32((normals ? ZEMLumo::kMeshNormals : 0) | (bounds ? ZEMLumo::kMeshBounds : 0));
  sink.U32(static_cast<uint32_t>(positions.size() / 3));
  sink.Floats(positions.data(), positions.size());
  if (normals) sink.Floats(plan.WrittenNormals().data(), plan.WrittenNormals().size());
  if (bounds) {
    float low[3] = {positions[0], positions[1], positions[2]}, high[3] = {low[0], low[1], low[2]};
    // The remainder of i by 3 selects the axis. Vertices (1, 5, 0) and (3, 2, 0) give low (1, 2,
    // 0) and high (3, 5, 0).
    for (size_t i = 0; i < positions.size(); ++i) {
      low[i % 3] = positions[i] < low[i % 3] ? positions[i] : low[i % 3];
      high[i % 3] = positions[i] > high[i % 3] ? positions[i] : high[i % 3];
    }
    sink.Floats(low, 3);
    sink.Floats(high, 3);
  }
  // The count precedes the faces, so it is taken beforehand with the same test that the writing
  // loop uses to skip faces.
  uint32_t faces = 0;
  for (const ZEMRepFace& face : plan.Mesh->Faces) faces += WritesFace(face) ? 1 : 0;
  sink.U32(faces);
  for (const ZEMRepFace& face : plan.Mesh->Faces) {
    if (!WritesFace(face)) continue;
    WriteAttribute(sink, face.Attribute);
    sink.U32(WrittenMaterial(face.Material.Get()));
    sink.U32(static_cast<uint32_t>(face.Triangles.size() / 3));
    for (uint32_t index : face.Triangles) sink.U32(plan.Index(index));
  }
}

void ZEMLumoWriter::Write(ZEMLumoSink& sink) const {
  // The header takes 24 bytes: magic 4, version 2, flags 2, setting 4, total length 4, then the
  // material and node counts at 4 each.
  sink.Bytes(ZEMLumo::kMagic, 4);
  sink.U16(ZEMLumo::kVersion);
  sink.U16((_Adhesion ? ZEMLumo::kHeaderAdhesion : 0) | (_WithBounds ? ZEMLumo::kHeaderBounds : 0));
  sink.U32(_Setting);
  sink.U32(0);  // total length, patched once known
  sink.U32(static_cast<uint32_t>(_Materials.size()));
  sink.U32(static_cast<uint32_t>(_Nodes.size()));
  for (const ZEMGraphicMaterial* material : _Materials) WriteMaterial(sink, *material);
  for (const ZEMNodePlan& node : _Nodes) {
    sink.U32(node.Parent);
    sink.Text(Has(ZEMSettingLumoNames) ? node.Node->GetName() : ZEMUnicodeString::Empty());
    WriteAttribute(sink, node.Node->GetAttribute());
    sink.U32(WrittenMaterial(node.Node->GetMaterial()));
    sink.U32(static_cast<uint32_t>(node.Meshes.size()));
    for (const ZEMMeshPlan& mesh : node.Meshes) WriteMesh(sink, mesh);
  }
}

int WriteBlock(const ZEMRep& rep, char*& block, int& length, unsigned setting, ZEMColorMap* colorMap,
               bool withBounds) {
  ZEMLumoWriter writer(setting, colorMap, withBounds, ZEMGetLUMOAdhesionActivated() != 0);
  if (int error = writer.Plan(rep)) return error;
  ZEMLumoSink counter(nullptr);
  writer.Write(counter);
  // The length is returned as an int, hence this limit. It also covers the 32-bit casts of sizes
  // made while writing, because data too big for them would push the 64-bit total past it.
  if (counter.Size() > static_cast<uint64_t>(INT_MAX)) return ZEMWriteLumoTooLarge;
  // The header alone makes the size non-zero, so a null result can only mean that memory ran out.
  char* made = static_cast<char*>(std::malloc(counter.Size()));
  if (!made) return ZEMWriteLumoNoMemory;
  ZEMLumoSink sink(made);
  writer.Write(sink);
  uint32_t total = static_cast<uint32_t>(counter.Size());
  unsigned char totalBytes[4] = {uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24)};
  // The length field follows magic, version, flags and setting: 4 + 2 + 2 + 4 = 12.
  std::memcpy(made + 12, totalBytes, 4);
  // The caller's variables are set last, so an error return leaves them as they were.
  block = made;
  length = static_cast<int>(total);
  return 0;
}

}  // namespace

int ZEMWriteLumo(ZEMRep* rep, char*& block, int& length, ZEMSettingLumo setting, ZEMColorMap* colorMap,
                 unsigned char withBounds) {
  if (!rep) return ZEMWriteLumoNullRep;
  unsigned bits = static_cast<unsigned>(setting);
  // A setting of 0x40 is refused, while 0 is accepted and gives geometry without the optional
  // parts.
  if (bits & ~static_cast<unsigned>(ZEMSettingLumoAll)) return ZEMWriteLumoBadSetting;
  // No exception leaves this function: exhausted memory and any other failure both become result
  // codes.
  try {
    return WriteBlock(*rep, block, length, bits, colorMap, withBounds != 0);
  } catch (const std::bad_alloc&) {
    return ZEMWriteLumoNoMemory;
  } catch (...) {
    return ZEMWriteLumoBadRep;
  }
}

int ZEMGetLUMOAdhesionActivated() { return gAdhesionActivated.load(); }

void ZEMSetLUMOAdhesionActivated(int activated) { gAdhesionActivated.store(activated); }
