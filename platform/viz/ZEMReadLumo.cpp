/*
 * Decodes a Lumo block from memory into a ZEMLumoScene, field by field in stored order. One
 * ZEMLumoSource travels through the header, the materials and then the nodes with their meshes and
 * faces; it holds the read position and a good flag that is never raised again once lowered. The
 * readers after the header return nothing and report trouble through that flag, which ReadScene
 * checks at the end. Each stored count is tested against the bytes left before a container is
 * resized to it.
 */
#include "ZEMReadLumo.h"

#include <cstring>
#include <new>

#include "ZEMLumoFormat.h"

namespace {

// Reads little-endian fields; any read past the end marks the source bad
// and yields zeros, so a truncated block is found at the end of a record.
class ZEMLumoSource {
 public:
  ZEMLumoSource(const unsigned char* bytes, size_t length) : _Bytes(bytes), _Length(length) {}
  bool Good() const { return _Good; }
  void Fail() { _Good = false; }
  size_t Left() const { return _Length - _At; }
  // A count of items of itemSize bytes each must fit in what is left.
  bool Fits(uint64_t count, uint64_t itemSize) {
    // Dividing what is left, rather than multiplying the count, keeps the test free of overflow:
    // with 100 bytes left and items of 12, a count of 8 passes and 9 fails. After a failed read
    // every later test fails too.
    if (_Good && itemSize && count <= Left() / itemSize) return true;
    _Good = false;
    return false;
  }
  bool Bytes(void* out, size_t count) {
    if (!_Good || count > Left()) {
      _Good = false;
      // The caller's buffer is zeroed on failure so that the field readers never assemble a value
      // from uninitialised bytes.
      if (count) std::memset(out, 0, count);
      return false;
    }
    // An empty image may come with a null destination, which memcpy must not be given even for
    // zero bytes.
    if (count) std::memcpy(out, _Bytes + _At, count);
    _At += count;
    return true;
  }
  uint8_t U8() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
  }
  uint16_t U16() {
    unsigned char b[2];
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    unsigned char b[4];
    Bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  float F32() {
    uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  void Floats(std::vector<float>& values, uint64_t count) {
    // Refusing before the resize keeps a damaged count from causing a huge allocation; the vector
    // is then left as it was.
    if (!Fits(count, 4)) return;
    values.resize(count);
    for (float& value : values) value = F32();
  }
  void Text(std::string& text) {
    uint32_t length = U32();
    if (!Fits(length, 1)) return;
    text.assign(reinterpret_cast<const char*>(_Bytes + _At), length);
    _At += length;
  }

 private:
  const unsigned char* _Bytes;
  size_t _Length;
  size_t _At = 0;
  bool _Good = true;
};

void ReadAttribute(ZEMLumoSource& source, ZEMLumoAttribute& attribute) {
  uint8_t flags = source.U8();
  source.Bytes(attribute.Color, 4);
  unsigned char reserved[3];
  source.Bytes(reserved, 3);
  // A flag bit outside the two known ones fails the whole block; the three reserved bytes are
  // consumed but not looked at.
  if (flags & ~(ZEMLumo::kAttributeColor | ZEMLumo::kAttributeHidden)) source.Fail();
  attribute.HasColor = (flags & ZEMLumo::kAttributeColor) != 0;
  attribute.Hidden = (flags & ZEMLumo::kAttributeHidden) != 0;
}

bool ValidMaterial(uint32_t index, size_t materialCount) { return index == ZEMLumoNone || index < materialCount; }

void ReadMaterial(ZEMLumoSource& source, ZEMLumoMaterial& material) {
  source.Text(material.Name);
  for (float& component : material.Color) component = source.F32();
  material.Ambient = source.F32();
  material.Diffuse = source.F32();
  material.Specular = source.F32();
  material.Shininess = source.F32();
  material.Transparency = source.F32();
  material.MappingType = static_cast<int32_t>(source.U32());
  source.Text(material.TextureName);
  material.ImageFormat = source.U8();
  unsigned char reserved[3];
  source.Bytes(reserved, 3);
  material.ImageWidth = source.U32();
  material.ImageHeight = source.U32();
  uint32_t imageBytes = source.U32();
  if (!source.Fits(imageBytes, 1)) return;
  material.ImageBytes.resize(imageBytes);
  source.Bytes(material.ImageBytes.data(), imageBytes);
}

// A face record holds at least its attribute, material and triangle count.
constexpr uint64_t kFaceMinimum = ZEMLumo::kAttributeSize + 8;
constexpr uint64_t kMeshMinimum = 12;
constexpr uint64_t kNodeMinimum = 16 + ZEMLumo::kAttributeSize;
// In order: name length, nine floats, mapping type, texture name length, then 16 bytes for format
// with padding, width, height and image size. That makes 64, so 640 bytes left admit at most 10
// materials.
constexpr uint64_t kMaterialMinimum = 4 + 36 + 4 + 4 + 16;

void ReadFace(ZEMLumoSource& source, size_t vertexCount, size_t materialCount, ZEMLumoFace& face) {
  ReadAttribute(source, face.Attribute);
  face.Material = source.U32();
  if (!ValidMaterial(face.Material, materialCount)) source.Fail();
  uint32_t triangles = source.U32();
  // Widened to 64 bits before the multiplication, since three times a 32-bit count can wrap; 100
  // triangles need 300 indices, thus 1200 bytes.
  if (!source.Fits(uint64_t(triangles) * 3, 4)) return;
  face.Triangles.resize(size_t(triangles) * 3);
  for (uint32_t& index : face.Triangles) {
    index = source.U32();
    if (index >= vertexCount) source.Fail();
  }
}

void ReadMesh(ZEMLumoSource& source, size_t materialCount, ZEMLumoMesh& mesh) {
  uint32_t flags = source.U32();
  if (flags & ~(ZEMLumo::kMeshNormals | ZEMLumo::kMeshBounds)) source.Fail();
  uint32_t vertices = source.U32();
  source.Floats(mesh.Positions, uint64_t(vertices) * 3);
  if (flags & ZEMLumo::kMeshNormals) source.Floats(mesh.Normals, uint64_t(vertices) * 3);
  mesh.HasBounds = (flags & ZEMLumo::kMeshBounds) != 0;
  if (mesh.HasBounds) {
    for (float& value : mesh.Min) value = source.F32();
    for (float& value : mesh.Max) value = source.F32();
  }
  uint32_t faces = source.U32();
  if (!source.Fits(faces, kFaceMinimum)) return;
  mesh.Faces.resize(faces);
  for (ZEMLumoFace& face : mesh.Faces) {
    if (!source.Good()) return;
    ReadFace(source, vertices, materialCount, face);
  }
}

void ReadNode(ZEMLumoSource& source, uint32_t index, size_t materialCount, ZEMLumoNode& node) {
  node.Parent = source.U32();
  // A parent must have a smaller index, so node 3 may name 0, 1 or 2 and node 0 can only be a
  // root. This rules out cycles and lets a tree be built in one forward pass.
  if (node.Parent != ZEMLumoNone && node.Parent >= index) source.Fail();
  source.Text(node.Name);
  ReadAttribute(source, node.Attribute);
  node.Material = source.U32();
  if (!ValidMaterial(node.Material, materialCount)) source.Fail();
  uint32_t meshes = source.U32();
  if (!source.Fits(meshes, kMeshMinimum)) return;
  node.Meshes.resize(meshes);
  for (ZEMLumoMesh& mesh : node.Meshes) {
    if (!source.Good()) return;
    ReadMesh(source, materialCount, mesh);
  }
}

bool ReadHeader(ZEMLumoSource& source, size_t length, ZEMLumoScene& scene, uint32_t& materials, uint32_t& nodes) {
  unsigned char magic[4];
  source.Bytes(magic, 4);
  scene.Version = source.U16();
  uint16_t flags = source.U16();
  scene.Setting = source.U32();
  uint32_t total = source.U32();
  materials = source.U32();
  nodes = source.U32();
  // Good comes first so that a block shorter than the header is refused before its zeroed fields
  // are compared. The stored total must equal the length given, so a cut or extended block fails
  // here.
  if (!source.Good() || std::memcmp(magic, ZEMLumo::kMagic, 4) != 0 || scene.Version != ZEMLumo::kVersion ||
      (flags & ~(ZEMLumo::kHeaderAdhesion | ZEMLumo::kHeaderBounds)) || total != length)
    return false;
  scene.Adhesion = (flags & ZEMLumo::kHeaderAdhesion) != 0;
  scene.Bounds = (flags & ZEMLumo::kHeaderBounds) != 0;
  return source.Fits(materials, kMaterialMinimum) && source.Fits(nodes, kNodeMinimum);
}

HRESULT ReadScene(ZEMLumoSource& source, size_t length, ZEMLumoScene& scene) {
  uint32_t materials = 0, nodes = 0;
  if (!ReadHeader(source, length, scene, materials, nodes)) return E_FAIL;
  scene.Materials.resize(materials);
  for (ZEMLumoMaterial& material : scene.Materials) {
    if (!source.Good()) return E_FAIL;
    ReadMaterial(source, material);
  }
  scene.Nodes.resize(nodes);
  for (uint32_t i = 0; i < nodes && source.Good(); ++i) ReadNode(source, i, materials, scene.Nodes[i]);
  // Bytes left over after the last node count as an error, just like missing ones.
  return source.Good() && source.Left() == 0 ? S_OK : E_FAIL;
}

}  // namespace

HRESULT ZEMReadLumo(const void* block, size_t length, ZEMLumoScene& scene) {
  scene = ZEMLumoScene();
  if (!block && length) return E_INVALIDARG;
  ZEMLumoSource source(static_cast<const unsigned char*>(block), length);
  HRESULT status;
  try {
    status = ReadScene(source, length, scene);
  } catch (const std::bad_alloc&) {
    status = E_OUTOFMEMORY;
  }
  // ReadScene fills the scene as it goes, so a failure midway leaves partial records that must be
  // dropped.
  if (FAILED(status)) scene = ZEMLumoScene();
  return status;
}
